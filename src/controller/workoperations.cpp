#include "controller/work.h"

#include "platform/syslog.h"

// Operations the timers and the start-up reach that are not part of this program yet:
// each logs that it is not available and changes no state.
namespace {

void NotAvailable(const char* operation)
{
    SysLog(LOG_DEBUG, "%s: operation not available", operation);
}

} // namespace

void Work::CheckAutoHeadClean()
{
    NotAvailable("CheckAutoHeadClean");
}

void Work::StartAutoCirculationThread(int)
{
    NotAvailable("StartAutoCirculationThread");
}

void Work::InternalStorageDiskCheck()
{
    NotAvailable("InternalStorageDiskCheck");
}

int Work::GetUsbCount() const
{
    NotAvailable("GetUsbCount");
    return 0;
}

void Work::CancelRunningOperationForLid()
{
    NotAvailable("CancelRunningOperationForLid");
}

void Work::RetryPlatformEngage()
{
    NotAvailable("RetryPlatformEngage");
}

void Work::AddedDevice(const QString&)
{
    NotAvailable("AddedDevice");
}

void Work::RemovedDevice(const QString&)
{
    NotAvailable("RemovedDevice");
}

void Work::ChangedDevice(const QString&)
{
    NotAvailable("ChangedDevice");
}

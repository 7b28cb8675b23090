// Print start and the print thread: placeholders until the print is built. Each logs
// that it is not available and starts nothing.
#include "controller/work.h"
#include "core/logger.h"

namespace {

void NotAvailable(const char* what)
{
    logger() << Logger::info(QStringLiteral("%1: not available").arg(QLatin1String(what)));
}

} // namespace

bool Work::StartPrintThread(bool)
{
    NotAvailable("Print start");
    return false;
}

QThread* Work::PrintThread() const
{
    return nullptr;
}

bool Work::PrintLayerWaiting() const
{
    return false;
}

void Work::EndPrintLayerWait() {}

void Work::CancelPrintThread() {}

bool Work::PrintingNozzlePattern() const
{
    return false;
}

bool Work::PlatformErrorDialog(int, bool& ignored, int)
{
    NotAvailable("Platform error dialog");
    ignored = false;
    return false;
}

#include "devices/ezusb.h"

#include "core/qelexception.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/usbport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr uint8_t VENDOR_ENDPOINT_REQUEST = 0x42;

void WaitMicroseconds(unsigned long delayUsecs)
{
    if (delayUsecs == 0)
        return;
    const auto scaled = std::llround(double(delayUsecs) * Clock::Scale());
    std::this_thread::sleep_for(std::chrono::microseconds(std::max(1LL, scaled)));
}

} // namespace

EzUSB::EzUSB(const char* deviceName)
{
    pthread_mutex_init(&mutex, nullptr);
    fd = UsbPort::Open(deviceName);
    if (fd < 0) {
        SysLog(LOG_ERR, "failed to open %s", deviceName);
        return;
    }
    const char* failure = nullptr;
    if (UsbPort::SetConfiguration(fd, 1) < 0)
        failure = "USBDEVFS_SETCONFIGURATION failed";
    else if (UsbPort::ClaimInterface(fd, 0) < 0)
        failure = "USBDEVFS_CLAIMINTERFACE failed";
    else if (UsbPort::SetInterface(fd, 0, 0) < 0)
        failure = "USBDEVFS_SETINTERFACE failed";
    if (failure) {
        UsbPort::Close(fd);
        pthread_mutex_destroy(&mutex);
        throw QELException(failure);
    }
}

EzUSB::~EzUSB()
{
    pthread_mutex_destroy(&mutex);
    UsbPort::Close(fd);
}

bool EzUSB::SetBulkTransferTimeout(int timeout)
{
    MutexLock lock(mutex);
    bulkTimeout = timeout;
    return true;
}

bool EzUSB::SetCtrlTransferTimeout(int timeout)
{
    MutexLock lock(mutex);
    ctrlTimeout = timeout;
    return true;
}

bool EzUSB::SendCtrlCode(uint8_t direction, uint8_t request, uint16_t value, uint16_t index,
                         uint16_t length, void* data)
{
    MutexLock lock(mutex);
    if (fd < 0)
        return false;
    return UsbPort::Control(fd, direction | VENDOR_ENDPOINT_REQUEST, request, value, index, length,
                            data, unsigned(ctrlTimeout)) >= 0;
}

bool EzUSB::SendCtrlCodeRead(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                             void* data)
{
    return SendCtrlCode(0x80, request, value, index, length, data);
}

bool EzUSB::SendCtrlCodeWrite(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                              void* data)
{
    return SendCtrlCode(0x00, request, value, index, length, data);
}

bool EzUSB::XferBulkData(uint32_t endPoint, uint32_t length, void* data, unsigned long delayUsecs,
                         bool write)
{
    MutexLock lock(mutex);
    WaitMicroseconds(delayUsecs);
    if (fd < 0)
        return false;
    const unsigned address = write ? (endPoint & ~0x80u) : (endPoint | 0x80u);
    auto* bytes = static_cast<uint8_t*>(data);
    // A short piece counts as a failure: the caller relies on every byte moving.
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(BULK_PIECE, length - done);
        if (UsbPort::Bulk(fd, address, piece, bytes + done, unsigned(bulkTimeout)) != int(piece))
            return false;
        done += piece;
    }
    return true;
}

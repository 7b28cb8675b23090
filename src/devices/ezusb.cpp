/*
 * Serialises vendor control requests and bulk transfers to one usbdevfs node and recovers when the
 * device drops off the bus. Each transfer takes the mutex, asks Reachable for an open descriptor,
 * issues its request and hands the outcome to Note, which closes the descriptor on ENODEV. The
 * next transfer then finds fd negative with lost set, and that pair is what tells Reachable to
 * open and set up the node again.
 */
#include "devices/ezusb.h"

#include "core/qelexception.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/usbport.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr uint8_t VENDOR_ENDPOINT_REQUEST = 0x42;

void WaitMicroseconds(unsigned long delayUsecs)
{
    if (delayUsecs == 0)
        return;
    // Scaling can round a short delay down to nothing: 100 at a factor of 0.001 gives 0, which is
    // raised to 1 so that a nonzero delay still sleeps.
    const auto scaled = std::llround(double(delayUsecs) * Clock::Scale());
    std::this_thread::sleep_for(std::chrono::microseconds(std::max(1LL, scaled)));
}

// Configuration 1, interface 0 and its alternate setting 0; what failed, or null.
const char* SetUp(int fd)
{
    if (UsbPort::SetConfiguration(fd, 1) < 0)
        return "USBDEVFS_SETCONFIGURATION failed";
    if (UsbPort::ClaimInterface(fd, 0) < 0)
        return "USBDEVFS_CLAIMINTERFACE failed";
    if (UsbPort::SetInterface(fd, 0, 0) < 0)
        return "USBDEVFS_SETINTERFACE failed";
    return nullptr;
}

} // namespace

EzUSB::EzUSB(const char* deviceName) : path(deviceName)
{
    pthread_mutex_init(&mutex, nullptr);
    fd = UsbPort::Open(path);
    if (fd < 0) {
        SysLog(LOG_ERR, "failed to open %s", deviceName);
        return;
    }
    if (const char* failure = SetUp(fd)) {
        // The destructor does not run when a constructor throws, so the descriptor and the mutex
        // are released here first.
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

bool EzUSB::Reachable()
{
    if (fd >= 0)
        return true;
    if (!lost.load())
        return false; // never opened
    const int reopened = UsbPort::Open(path);
    if (reopened < 0)
        return false;
    if (SetUp(reopened)) {
        UsbPort::Close(reopened);
        return false;
    }
    // lost stays set until Note sees a request succeed, so a device that drops out again straight
    // away is not logged as gone twice.
    fd = reopened;
    ++reconnections;
    SysLog(LOG_INFO, "%s is back", path.c_str());
    return true;
}

bool EzUSB::Note(bool succeeded)
{
    if (succeeded) {
        lost.store(false);
        return true;
    }
    // Other errors, such as a timeout, leave the node open for the next call.
    if (errno != ENODEV)
        return false;
    if (!lost.exchange(true))
        SysLog(LOG_ERR, "%s went away", path.c_str());
    UsbPort::Close(fd);
    fd = -1;
    return false;
}

bool EzUSB::SendCtrlCode(uint8_t direction, uint8_t request, uint16_t value, uint16_t index,
                         uint16_t length, void* data)
{
    MutexLock lock(mutex);
    if (!Reachable())
        return false;
    // The request type becomes 0xC2 for a read and 0x42 for a write.
    return Note(UsbPort::Control(fd, direction | VENDOR_ENDPOINT_REQUEST, request, value, index,
                                 length, data, unsigned(ctrlTimeout)) >= 0);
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
    // The wait runs with the mutex held, so no other transfer can slip in between the delay and
    // the data.
    WaitMicroseconds(delayUsecs);
    if (!Reachable())
        return false;
    const unsigned address = write ? (endPoint & ~0x80u) : (endPoint | 0x80u);
    auto* bytes = static_cast<uint8_t*>(data);
    // A short piece counts as a failure: the caller relies on every byte moving.
    for (uint32_t done = 0; done < length;) {
        // 40000 bytes go as 16384, 16384 and 7232; a length of 0 sends nothing and succeeds.
        const uint32_t piece = std::min(BULK_PIECE, length - done);
        // A short transfer sets no errno, so an ENODEV left from earlier would make Note close a
        // working device.
        errno = 0;
        if (!Note(UsbPort::Bulk(fd, address, piece, bytes + done, unsigned(bulkTimeout)) ==
                  int(piece)))
            return false;
        done += piece;
    }
    return true;
}

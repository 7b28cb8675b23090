#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

// Scope guard: locks a POSIX mutex for its lifetime.
class MutexLock
{
public:
    explicit MutexLock(pthread_mutex_t& mutex) : mutex(mutex) { pthread_mutex_lock(&mutex); }
    ~MutexLock() { pthread_mutex_unlock(&mutex); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t& mutex;
};

// One usbdevfs device node: configuration and interface, vendor control requests and
// bulk transfers in pieces. Every operation holds the node's mutex for its whole length.
// A device that went away (ENODEV) is closed; each later operation opens and claims the
// node again first, so the device is reached again once it is back.
class EzUSB
{
public:
    // Opens the node at the platform path `deviceName` and claims interface 0. A node that
    // does not open is only logged (every transfer then fails); a refused set-up throws.
    explicit EzUSB(const char* deviceName);
    virtual ~EzUSB();

    EzUSB(const EzUSB&) = delete;
    EzUSB& operator=(const EzUSB&) = delete;

    // Bulk transfers move at most this many bytes per request.
    static constexpr uint32_t BULK_PIECE = 16384;

    bool SetBulkTransferTimeout(int bulkTimeout);
    bool SetCtrlTransferTimeout(int ctrlTimeout);

    bool SendCtrlCode(uint8_t direction, uint8_t request, uint16_t value, uint16_t index,
                      uint16_t length, void* data);
    bool SendCtrlCodeRead(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                          void* data);
    bool SendCtrlCodeWrite(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                           void* data);
    // Waits `delayUsecs` (scaled by the clock factor), then moves `length` bytes on
    // `endPoint`: out when `write`, in otherwise.
    bool XferBulkData(uint32_t endPoint, uint32_t length, void* data, unsigned long delayUsecs,
                      bool write);

    // True from a failure because the device went away until an operation succeeds.
    bool LinkLost() const { return lost.load(); }
    // How often the node was opened again after the device went away.
    int Reconnections() const { return reconnections.load(); }

private:
    // Mutex held. Opens the node again when the device had gone away; false while closed.
    bool Reachable();
    // Mutex held. Notes the result of a request: a device that went away is closed.
    bool Note(bool succeeded);

    const std::string path;
    pthread_mutex_t mutex;
    std::atomic<bool> lost{false};
    std::atomic<int> reconnections{0};
    int fd = -1;
    int bulkTimeout = 2000;
    int ctrlTimeout = 1000;
};

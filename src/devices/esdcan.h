#pragma once

#include "core/msgevent.h"
#include "devices/candevice.h"
#include "devices/canlib.h"

#include <QMutex>
#include <QRunnable>
#include <QWaitCondition>
#include <atomic>
#include <map>
#include <vector>

// The process-wide CAN bus object. Sends frames, matches each incoming frame to the
// request that waits for it by identifier, and turns the boards' broadcasts into printer
// control events for its event receiver. Its receiver runs as a task of the global
// thread pool from opening until StopReceiverThread; when the far end of the bus socket
// closes, it opens the socket again until the bus is back, and requests fail meanwhile.
//
// Without a bus (non-hardware mode) every operation succeeds at once, sends nothing
// and leaves reply buffers as the caller set them.
class ESDCAN : public CANDevice, public QRunnable, public EventSender
{
public:
    // Opens the bus and starts the receiver; when the bus cannot be opened the object
    // stays closed and non-hardware mode starts. Throws QELException when the thread
    // pool refuses the receiver.
    ESDCAN();
    ~ESDCAN() override;

    ESDCAN(const ESDCAN&) = delete;
    ESDCAN& operator=(const ESDCAN&) = delete;

    bool SendRequest(int id) override;
    bool SendData(int id, const uint8_t* data, uint8_t dataLen) override;
    bool ReadData(int id, uint8_t* data, uint8_t dataLen, int timeoutMS) override;
    bool SendRequestReadData(int id, uint8_t* rdata, uint8_t rdataLen, int timeoutMS) override;
    bool SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, uint8_t* rdata,
                          uint8_t rdataLen, int timeoutMS) override;
    bool SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, int rid, uint8_t* rdata,
                          uint8_t rdataLen, int timeoutMS) override;
    bool BusGone() override;

    // The receiver: waits for frames in short polls until stopped.
    void run() override;

    // Reads waiting for their frame now.
    int PendingReads();

    // Stops the receiver and returns once it has ended (at once when none runs).
    void StopReceiverThread();

    // The bus object, opened by the first call.
    static ESDCAN* GetCANDevice();
    static bool IsInstanceCreated() { return InstanceCreated.load(); }
    static bool IsCanPresent() { return canPresent.load(); }
    static void SetCanPresentState(bool present) { canPresent.store(present); }

    // How long one receiver poll blocks; also the pause after a socket failure.
    static constexpr int RECEIVER_POLL_MS = 50;

private:
    // One pending read, on the reading thread's stack while it waits.
    struct MSGREAD_t
    {
        int id;
        uint8_t* buffer;
        uint8_t readLen;
        QWaitCondition w;
        bool filled = false; // written by the receiver under readLock
    };

    // A frame to send before waiting; `remote` for a request without data.
    struct Outgoing
    {
        int id;
        const uint8_t* data;
        uint8_t length;
        bool remote;
    };

    static bool OpenBus(NTCAN_HANDLE& opened);
    void Reconnect();
    void SetBusGone(bool gone);
    bool Send(const Outgoing& frame);
    bool Transmit(const Outgoing& frame);
    bool Exchange(const Outgoing* request, int rid, uint8_t* rdata, uint8_t rdataLen,
                  int timeoutMS);
    bool AwaitFilled(MSGREAD_t& waiter, int timeoutMS);
    void Withdraw(MSGREAD_t& waiter);
    bool TakeUnclaimed(MSGREAD_t& waiter);
    void DropCompletionsBefore(int id);
    void DropCompletionsStartedBy(int id);
    int TakeWaitingFrames();
    void Match(const CMSG& frame);
    static bool Deliver(MSGREAD_t& waiter, const CMSG& frame);

    NTCAN_HANDLE handle = -1;
    CMSG txmsg{};
    QMutex readLock;
    QMutex sendLock;
    std::vector<MSGREAD_t*> readPending;
    // Completion frames (move done, Z stopped) that came while nobody waited, by
    // identifier; kept for the next waiter until a new move of that board is seen or sent.
    std::map<int, CMSG> unclaimedCompletions;
    // Broadcasts of the frames taken, oldest first, until the receiver posts them; under
    // readLock.
    std::vector<QEvent*> unposted;
    bool busGone = false; // the bus socket's far end went; under readLock
    // A send found the far end of the open socket gone; written under sendLock.
    std::atomic<bool> writeEndGone{false};
    std::atomic<bool> stopReceiverThread{false};
    std::atomic<bool> receiverThreadRunning{false};

    static std::atomic<bool> InstanceCreated;
    static std::atomic<bool> canPresent;
};

#include "devices/esdcan.h"

#include "core/qelexception.h"
#include "devices/canbroadcast.h"
#include "devices/canid.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstring>

std::atomic<bool> ESDCAN::InstanceCreated{false};
std::atomic<bool> ESDCAN::canPresent{true};

namespace {

constexpr int MAX_DATA = 8;

// Motion boards send a frame of their own when a move or a Z run ends; a new move of
// the same board (sent by us or by the carriage FPGA) makes an earlier one stale.
constexpr int MSG_SET_DESTINATION = 2;
constexpr int MSG_MOVE_COMPLETED = 11;
constexpr int MSG_HOME = 14;
constexpr int MSG_Z_AXIS = 24;
constexpr int MSG_Z_STOPPED = 29;

bool IsCompletion(int id)
{
    const int message = CanId::Message(id);
    return CanId::Group(id) == CanId::GROUP_MOTION &&
           (message == MSG_MOVE_COMPLETED || message == MSG_Z_STOPPED);
}

// The completion message that `id` starts, or -1 when it starts none.
int CompletionStartedBy(int id)
{
    if (CanId::Group(id) != CanId::GROUP_MOTION)
        return -1;
    switch (CanId::Message(id)) {
    case MSG_SET_DESTINATION:
    case MSG_HOME:
        return MSG_MOVE_COMPLETED;
    case MSG_Z_AXIS:
        return MSG_Z_STOPPED;
    default:
        return -1;
    }
}

bool Refused(int id, uint8_t length)
{
    SysLog(LOG_ERR, "ESDCAN: refused frame id=%d length=%d", id, int(length));
    return false;
}

bool Sendable(int id, const uint8_t* data, uint8_t length)
{
    return (CanId::IsValid(id) && length <= MAX_DATA && (data || length == 0)) ||
           Refused(id, length);
}

// A reply buffer may be null: the reply is then awaited and not copied.
bool Readable(int id, uint8_t length)
{
    return (CanId::IsValid(id) && length <= MAX_DATA) || Refused(id, length);
}

} // namespace

ESDCAN::ESDCAN()
{
    if (!OpenBus(handle)) {
        handle = -1;
        canPresent.store(false);
        return;
    }
    setAutoDelete(false);
    receiverThreadRunning.store(true);
    if (!QThreadPool::globalInstance()->tryStart(this)) {
        receiverThreadRunning.store(false);
        canClose(handle);
        handle = -1;
        throw QELException("failed to start CAN message receiver thread");
    }
    InstanceCreated.store(true);
}

ESDCAN::~ESDCAN()
{
    StopReceiverThread();
    if (handle >= 0)
        canClose(handle);
    for (QEvent* broadcast : unposted) { // taken by a send after the receiver's last round
        DeletePayload(broadcast);
        delete broadcast;
    }
}

ESDCAN* ESDCAN::GetCANDevice()
{
    static ESDCAN device;
    return &device;
}

void ESDCAN::StopReceiverThread()
{
    stopReceiverThread.store(true);
    while (receiverThreadRunning.load())
        QThread::msleep(1);
}

int ESDCAN::PendingReads()
{
    QMutexLocker lock(&readLock);
    return int(readPending.size());
}

bool ESDCAN::SendRequest(int id)
{
    return Send({id, nullptr, 0, true});
}

bool ESDCAN::SendData(int id, const uint8_t* data, uint8_t dataLen)
{
    return Send({id, data, dataLen, false});
}

bool ESDCAN::ReadData(int id, uint8_t* data, uint8_t dataLen, int timeoutMS)
{
    return Exchange(nullptr, id, data, dataLen, timeoutMS);
}

bool ESDCAN::SendRequestReadData(int id, uint8_t* rdata, uint8_t rdataLen, int timeoutMS)
{
    const Outgoing request{id, nullptr, 0, true};
    return Exchange(&request, id, rdata, rdataLen, timeoutMS);
}

bool ESDCAN::SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, uint8_t* rdata,
                              uint8_t rdataLen, int timeoutMS)
{
    return SendDataReadData(id, sdata, sdataLen, id, rdata, rdataLen, timeoutMS);
}

bool ESDCAN::SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, int rid,
                              uint8_t* rdata, uint8_t rdataLen, int timeoutMS)
{
    const Outgoing request{id, sdata, sdataLen, false};
    return Exchange(&request, rid, rdata, rdataLen, timeoutMS);
}

bool ESDCAN::Send(const Outgoing& frame)
{
    if (!canPresent.load())
        return true;
    if (!Sendable(frame.id, frame.data, frame.length))
        return false;
    if (CompletionStartedBy(frame.id) < 0)
        return Transmit(frame);
    QMutexLocker lock(&readLock);
    DropCompletionsBefore(frame.id);
    return Transmit(frame);
}

bool ESDCAN::Transmit(const Outgoing& frame)
{
    QMutexLocker lock(&sendLock);
    txmsg = CMSG{};
    txmsg.id = frame.id | CMSG_EXTENDED_ID;
    txmsg.len = frame.remote ? CMSG_LEN_REMOTE : frame.length;
    if (frame.length > 0)
        std::memcpy(txmsg.data, frame.data, frame.length);
    int32_t count = 1;
    const int result = canWrite(handle, &txmsg, &count);
    if (result == CANLIB_BUS_GONE)
        writeEndGone.store(true);
    return result == CANLIB_SUCCESS && count == 1;
}

// The waiter is registered before the request leaves, so a fast reply is not missed.
bool ESDCAN::Exchange(const Outgoing* request, int rid, uint8_t* rdata, uint8_t rdataLen,
                      int timeoutMS)
{
    if (!canPresent.load())
        return true;
    if (!Readable(rid, rdataLen) ||
        (request && !Sendable(request->id, request->data, request->length)))
        return false;

    MSGREAD_t waiter{rid, rdata, rdataLen, {}, false};
    QMutexLocker lock(&readLock);
    if (busGone)
        return false;
    if (request)
        DropCompletionsBefore(request->id);
    if (!TakeUnclaimed(waiter))
        readPending.push_back(&waiter);
    if (request && !Transmit(*request)) {
        Withdraw(waiter);
        return false;
    }
    return AwaitFilled(waiter, timeoutMS);
}

// readLock is held. Waits out spurious wake-ups; on a time-out, or when the bus goes, the
// waiter is withdrawn under the lock, so the receiver can no longer write into it.
bool ESDCAN::AwaitFilled(MSGREAD_t& waiter, int timeoutMS)
{
    const QDeadlineTimer deadline(Clock::ReplyTimeout(timeoutMS));
    while (!waiter.filled && !busGone) {
        if (!waiter.w.wait(&readLock, deadline))
            break;
    }
    if (waiter.filled)
        return true;
    Withdraw(waiter);
    if (busGone)
        return false;
    SysLog(LOG_DEBUG,
           "ESDCAN::ReadData: timeout id=0x%04X group=0x%X device=0x%X msg=0x%X param=0x%X",
           unsigned(waiter.id), CanId::Group(waiter.id), CanId::Device(waiter.id),
           CanId::Message(waiter.id), CanId::Parameter(waiter.id));
    return false;
}

void ESDCAN::Withdraw(MSGREAD_t& waiter)
{
    const auto found = std::find(readPending.rbegin(), readPending.rend(), &waiter);
    if (found != readPending.rend())
        readPending.erase(std::next(found).base());
}

bool ESDCAN::TakeUnclaimed(MSGREAD_t& waiter)
{
    const auto held = unclaimedCompletions.find(waiter.id);
    if (held == unclaimedCompletions.end() || !Deliver(waiter, held->second))
        return false;
    unclaimedCompletions.erase(held);
    return true;
}

// readLock is held. A completion the board sent before a move of `id` goes out belongs to
// an earlier move, also when it still waits unread in the socket: the frames there are
// matched first.
void ESDCAN::DropCompletionsBefore(int id)
{
    if (CompletionStartedBy(id) < 0)
        return;
    {
        QMutexLocker lock(&sendLock); // the receiver reopens the socket under it
        if (handle >= 0)
            TakeWaitingFrames(); // a socket gone or failing is the receiver's to handle
    }
    DropCompletionsStartedBy(id);
}

void ESDCAN::DropCompletionsStartedBy(int id)
{
    const int completion = CompletionStartedBy(id);
    if (completion < 0)
        return;
    for (auto held = unclaimedCompletions.begin(); held != unclaimedCompletions.end();) {
        const bool stale = CanId::Device(held->first) == CanId::Device(id) &&
                           CanId::Message(held->first) == completion;
        held = stale ? unclaimedCompletions.erase(held) : std::next(held);
    }
}

// Copies the frame into the waiter when it carries enough data.
bool ESDCAN::Deliver(MSGREAD_t& waiter, const CMSG& frame)
{
    if (waiter.readLen > (frame.len & CMSG_LEN_MASK))
        return false;
    if (waiter.buffer && waiter.readLen > 0)
        std::memcpy(waiter.buffer, frame.data, waiter.readLen);
    waiter.filled = true;
    return true;
}

bool ESDCAN::OpenBus(NTCAN_HANDLE& opened)
{
    return canOpen(60, 256, 1, 16, 0, 0, &opened) == CANLIB_SUCCESS;
}

// The far end of the bus socket went (the simulated machine stopped): the socket is
// opened again, once a poll, until the bus is back. Meanwhile every request fails at once,
// and so do the reads that were waiting: no board answers a bus that is not there.
void ESDCAN::Reconnect()
{
    bool went = false;
    bool back = false;
    {
        // Not under readLock: a sender takes sendLock while it holds readLock.
        QMutexLocker lock(&sendLock);
        if (handle >= 0) {
            canClose(handle);
            handle = -1;
            went = true;
        }
        back = OpenBus(handle);
        if (back)
            writeEndGone.store(false);
    }
    if (went) {
        SysLog(LOG_ERR, "CAN bus went away");
        SetBusGone(true);
    }
    if (back) {
        SetBusGone(false);
        SysLog(LOG_INFO, "CAN bus is back");
        return;
    }
    QThread::msleep(RECEIVER_POLL_MS);
}

// A send may see the far end gone before the receiver does.
bool ESDCAN::BusGone()
{
    if (writeEndGone.load())
        return true;
    QMutexLocker lock(&readLock);
    return busGone;
}

void ESDCAN::SetBusGone(bool gone)
{
    QMutexLocker lock(&readLock);
    busGone = gone;
    if (!gone)
        return;
    for (MSGREAD_t* waiter : readPending)
        waiter->w.wakeOne();
}

// Frames are taken from the socket under readLock only, so a sender that holds it sees
// every frame that came before its own. Only the receiver posts the broadcasts, outside
// the lock and in the order their frames were taken, also those a sender took.
void ESDCAN::run()
{
    while (!stopReceiverThread.load()) {
        int result = handle < 0 ? CANLIB_BUS_GONE : canWaitFrame(handle, RECEIVER_POLL_MS);
        std::vector<QEvent*> broadcasts;
        {
            QMutexLocker lock(&readLock);
            if (result == CANLIB_SUCCESS)
                result = TakeWaitingFrames();
            broadcasts.swap(unposted);
        }
        for (QEvent* broadcast : broadcasts)
            PostEvent(broadcast);
        if (result == CANLIB_BUS_GONE)
            Reconnect();
        else if (result != CANLIB_SUCCESS)
            QThread::msleep(RECEIVER_POLL_MS); // a failing socket: no busy loop
    }
    receiverThreadRunning.store(false);
}

// readLock is held: matches the frames waiting in the socket, in their order.
int ESDCAN::TakeWaitingFrames()
{
    for (;;) {
        CMSG frame{};
        int32_t count = 1;
        const int taken = canTake(handle, &frame, &count, 0);
        if (taken != CANLIB_SUCCESS || count == 0)
            return taken;
        Match(frame);
    }
}

void ESDCAN::Match(const CMSG& frame)
{
    const int id = frame.id & CMSG_ID_MASK;
    for (auto waiter = readPending.rbegin(); waiter != readPending.rend(); ++waiter) {
        if ((*waiter)->id == id && Deliver(**waiter, frame)) {
            (*waiter)->w.wakeOne();
            readPending.erase(std::next(waiter).base());
            return;
        }
    }
    DropCompletionsStartedBy(id);
    if (IsCompletion(id))
        unclaimedCompletions[id] = frame;
    else if (QEvent* broadcast = CanBroadcastEvent(id, frame.data, frame.len & CMSG_LEN_MASK))
        unposted.push_back(broadcast);
}

/*
 * Carries CAN frames between client sockets and board models through one poll loop on a thread of
 * its own. Client datagrams and frames queued by Send meet in Dispatch, which logs each one,
 * offers it to the boards and forwards it to the other clients. Public calls from other threads
 * reach the sockets, boards and timers by queueing tasks, with an eventfd waking the poll.
 * taskMutex guards the queue and the stop flag, while logMutex guards the log and the violations,
 * which can be read from any thread.
 */
#include "sim/simbus.h"

#include "devices/canid.h"
#include "platform/clock.h"
#include "sim/seqpacketlistener.h"
#include "sim/simboard.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Ceiling of one poll while no timer is due, so a stop is never missed.
constexpr int IDLE_POLL_MS = 1000;

// A long run keeps the newer half of its frames.
constexpr size_t DEFAULT_LOG_LIMIT = 200000;

} // namespace

QString SimFrame::Describe() const
{
    const int id = Id();
    return QString("%1 id=0x%2 (group %3 device %4 msg %5 param %6)%7 [%8]")
        .arg(from)
        .arg(id, 8, 16, QChar('0'))
        .arg(CanId::Group(id))
        .arg(CanId::Device(id))
        .arg(CanId::Message(id))
        .arg(CanId::Parameter(id))
        .arg(Remote() ? " remote" : "")
        .arg(QString::fromLatin1(Data().toHex(' ')));
}

// Cuts the id to 29 bits and the payload to 8 bytes, so 10 bytes of data give can_dlc 8. A remote
// frame keeps the length of `data` too.
can_frame SimFrame::Make(int id, const QByteArray& data, bool remote)
{
    can_frame frame{};
    frame.can_id = (canid_t(id) & CAN_EFF_MASK) | CAN_EFF_FLAG | (remote ? CAN_RTR_FLAG : 0);
    frame.can_dlc = __u8(std::min<int>(data.size(), CAN_MAX_DLEN));
    std::memcpy(frame.data, data.constData(), frame.can_dlc);
    return frame;
}

SimBus::SimBus()
    : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), logLimit(DEFAULT_LOG_LIMIT),
      started(std::chrono::steady_clock::now())
{
    // Started in the body, once every member is constructed, because Loop uses them at once.
    thread = std::thread([this] { Loop(); });
}

SimBus::~SimBus()
{
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        stopping = true;
    }
    Wake();
    // The join comes before the descriptors are closed, since the loop may still be polling them
    // and runs the tasks left in the queue before it returns.
    thread.join();
    for (int fd : clients)
        close(fd);
    if (listenFd >= 0) {
        close(listenFd);
        unlink(listenPath.c_str());
    }
    close(wakeFd);
}

bool SimBus::Listen(const std::string& path)
{
    const int fd = ListenSeqPacket(path, 8);
    if (fd < 0)
        return false;
    Call([&] {
        listenFd = fd;
        listenPath = path;
    });
    return true;
}

int SimBus::Connect()
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // Call returns only once the bus end is registered, so the bus already polls it when the
    // caller gets its own end.
    Call([&] {
        clients.push_back(pair[1]);
        clientNumbers[pair[1]] = nextClientNumber++;
    });
    return pair[0];
}

void SimBus::Attach(SimBoard* board)
{
    Call([&] {
        boards.push_back(board);
        board->bus.store(this);
    });
}

void SimBus::Detach(SimBoard* board)
{
    Call([&] {
        boards.erase(std::remove(boards.begin(), boards.end(), board), boards.end());
        board->bus.store(nullptr);
        for (auto timer = timers.begin(); timer != timers.end();)
            timer = timer->second.board == board ? timers.erase(timer) : std::next(timer);
    });
}

// Only queues the frame, even on the bus thread: a board that answers from OnFrame has its reply
// dispatched after the current frame has reached the other nodes.
void SimBus::Send(const can_frame& frame, const QString& from, SimBoard* board)
{
    const SimFrame::Source source = board ? SimFrame::Source::Board : SimFrame::Source::Outside;
    std::lock_guard<std::mutex> lock(taskMutex);
    tasks.push_back([this, frame, from, board, source] {
        SimFrame entry;
        entry.source = source;
        entry.from = from;
        entry.frame = frame;
        Dispatch(entry, -1, board);
    });
    Wake();
}

void SimBus::Call(const std::function<void()>& task)
{
    // Waiting here on the bus thread would deadlock, as that thread is the one that runs the
    // queue.
    if (std::this_thread::get_id() == thread.get_id()) {
        task();
        return;
    }
    std::promise<void> done;
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        tasks.push_back([&] {
            // Frames a client sent before this call are handled first, even when the
            // loop's last poll ran before they arrived: a call is a flush.
            for (int fd : std::vector<int>(clients))
                ReadClient(fd);
            task();
            done.set_value();
        });
    }
    Wake();
    done.get_future().wait();
}

int SimBus::Schedule(int ms, std::function<void()> task, SimBoard* board)
{
    const int id = nextTimer++;
    timers[id] = {std::chrono::steady_clock::now() + std::chrono::milliseconds(Clock::Scaled(ms)),
                  std::move(task), board};
    return id;
}

void SimBus::Cancel(int timer)
{
    timers.erase(timer);
}

void SimBus::SetStrict(bool on)
{
    Call([&] { strict = on; });
}

void SimBus::SetBitRate(int bitsPerSecond)
{
    Call([&] { bitRate = std::max(0, bitsPerSecond); });
}

// Waits out the frame's wire time: 67 bits of an extended data frame and 8 per data byte
// (no stuffing). It spins: a sleep would overshoot a frame's 75 to 131 microseconds.
void SimBus::HoldForWireTime(const can_frame& frame)
{
    if (bitRate <= 0)
        return;
    const int bits = 67 + 8 * ((frame.can_id & CAN_RTR_FLAG) ? 0 : frame.can_dlc);
    const auto now = std::chrono::steady_clock::now();
    // The cast to 64 bits is needed: 131 bits times 1000000000 overflows an int. At 500000 bit/s a
    // frame with 8 data bytes takes 67 + 64 = 131 bits, or 262 microseconds. After an idle spell
    // the time counts from now, not from the old busFreeAt.
    busFreeAt =
        std::max(now, busFreeAt) + std::chrono::nanoseconds(int64_t(bits) * 1000000000 / bitRate);
    while (std::chrono::steady_clock::now() < busFreeAt) {
    }
}

void SimBus::AddViolation(const QString& text)
{
    qWarning("simulated bus: %s", qPrintable(text));
    std::lock_guard<std::mutex> lock(logMutex);
    violations.append(text);
}

QStringList SimBus::Violations() const
{
    std::lock_guard<std::mutex> lock(logMutex);
    return violations;
}

std::vector<SimFrame> SimBus::Log() const
{
    std::lock_guard<std::mutex> lock(logMutex);
    return log;
}

std::vector<SimFrame> SimBus::Frames(qint64 from, size_t max) const
{
    std::lock_guard<std::mutex> lock(logMutex);
    // Binary search works because Dispatch numbers frames in log order. With 100 to 199 logged,
    // from 150 and max 20 give 150 to 169; a `from` below 100 starts at 100, and one above 199
    // gives an empty result.
    const auto first =
        std::lower_bound(log.begin(), log.end(), from,
                         [](const SimFrame& frame, qint64 index) { return frame.index < index; });
    const auto end = first + std::ptrdiff_t(std::min(max, size_t(log.end() - first)));
    return std::vector<SimFrame>(first, end);
}

qint64 SimBus::NextIndex() const
{
    std::lock_guard<std::mutex> lock(logMutex);
    return nextIndex;
}

void SimBus::SetLogLimit(size_t limit)
{
    std::lock_guard<std::mutex> lock(logMutex);
    // At least 2, because half of a one-frame log rounds to 0 and trimming would remove nothing.
    logLimit = std::max<size_t>(limit, 2);
}

void SimBus::ClearLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    log.clear();
    violations.clear();
}

// `done` is checked at once and again after each logged frame. It runs with logMutex held, so it
// must use the vector it is given and not call Log, Frames or Violations. On the bus thread the
// wait would hold up the very frames it waits for.
bool SimBus::WaitFor(const std::function<bool(const std::vector<SimFrame>&)>& done,
                     int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(logMutex);
    return logChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return done(log); });
}

void SimBus::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
}

int SimBus::PollTimeout() const
{
    const auto now = std::chrono::steady_clock::now();
    int timeout = IDLE_POLL_MS;
    for (const auto& timer : timers) {
        // Rounds down, so a timer is not overslept: with 2.7 ms left poll waits 2 ms, then returns
        // at once until the timer is due.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(timer.second.due - now).count();
        timeout = std::min<int>(timeout, left > 0 ? int(left) : 0);
    }
    return timeout;
}

void SimBus::Loop()
{
    for (;;) {
        std::vector<pollfd> watched{{wakeFd, POLLIN, 0}};
        if (listenFd >= 0)
            watched.push_back({listenFd, POLLIN, 0});
        for (int fd : clients)
            watched.push_back({fd, POLLIN, 0});
        poll(watched.data(), watched.size(), PollTimeout());

        for (const pollfd& entry : watched) {
            if (!entry.revents || entry.fd == wakeFd)
                continue;
            if (entry.fd == listenFd)
                AcceptClients();
            else
                ReadClient(entry.fd);
        }
        RunDueTimers();
        uint64_t count;
        // Drained before RunTasks: a task queued after this point signals the eventfd again, so
        // the next poll returns at once instead of sleeping on it.
        while (read(wakeFd, &count, sizeof count) > 0) {
        }
        RunTasks();
        std::lock_guard<std::mutex> lock(taskMutex);
        // Stops only with an empty queue, so tasks queued before the stop still run; pending
        // timers do not.
        if (stopping && tasks.empty())
            return;
    }
}

void SimBus::RunTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(taskMutex);
            if (tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs without the lock, so a task may queue others through Send; those run in this same
        // pass.
        task();
    }
}

// Timers that came due together run in the order of their due times, as they would have
// on time: a bus thread woken late must not let a later event overtake an earlier one.
void SimBus::RunDueTimers()
{
    // Read once, so a timer scheduled by one of these tasks waits for the next round. Equal due
    // times sort by id, which is the order of scheduling.
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<TimePoint, int>> due;
    for (const auto& timer : timers) {
        if (timer.second.due <= now)
            due.emplace_back(timer.second.due, timer.first);
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        const auto timer = timers.find(id);
        if (timer == timers.end()) // cancelled by an earlier one
            continue;
        // Moved out and erased first, so the task can schedule or cancel timers without touching
        // its own entry.
        const std::function<void()> task = std::move(timer->second.task);
        timers.erase(timer);
        task();
    }
}

// Accepts until accept4 fails, which requires a non-blocking listening socket; a blocking one
// would stall the whole bus here.
void SimBus::AcceptClients()
{
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        clients.push_back(fd);
        clientNumbers[fd] = nextClientNumber++;
    }
}

void SimBus::ReadClient(int fd)
{
    for (;;) {
        can_frame frame{};
        const ssize_t got = recv(fd, &frame, sizeof frame, MSG_DONTWAIT);
        if (got < 0 && errno == EAGAIN)
            return;
        // A result of 0 means the client closed its end; other errors drop it as well. DropClient
        // closes fd, so the loop must not read it again.
        if (got <= 0) {
            DropClient(fd);
            return;
        }
        // A length above 8 would make SimFrame::Data read past the frame's data array. Such
        // datagrams are recorded as violations even outside strict mode and go no further.
        if (size_t(got) != sizeof frame || frame.can_dlc > CAN_MAX_DLEN) {
            AddViolation(
                QString("%1 sent a malformed datagram of %2 bytes").arg(ClientName(fd)).arg(got));
            continue;
        }
        SimFrame entry;
        entry.source = SimFrame::Source::Client;
        entry.from = ClientName(fd);
        entry.frame = frame;
        Dispatch(entry, fd, nullptr);
    }
}

void SimBus::DropClient(int fd)
{
    close(fd);
    clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end());
    // The system reuses descriptor numbers, so the entry goes with the client; the next one on
    // this fd gets a fresh number.
    clientNumbers.erase(fd);
}

QString SimBus::ClientName(int fd) const
{
    const auto number = clientNumbers.find(fd);
    return QString("client %1").arg(number == clientNumbers.end() ? -1 : number->second);
}

// Bus thread only. The frame is logged before boards see it, so it precedes their replies in the
// log.
void SimBus::Dispatch(const SimFrame& received, int fromClient, SimBoard* fromBoard)
{
    HoldForWireTime(received.frame);
    SimFrame entry = received;
    entry.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
                   .count();
    {
        std::lock_guard<std::mutex> lock(logMutex);
        // At the default limit, the 200001st frame first removes the oldest 100000, leaving 100001
        // with itself.
        if (log.size() >= logLimit)
            log.erase(log.begin(), log.begin() + std::ptrdiff_t(log.size() / 2));
        entry.index = nextIndex++;
        log.push_back(entry);
    }
    logChanged.notify_all();

    bool expected = false;
    for (SimBoard* board : boards) {
        if (board != fromBoard)
            expected = board->OnFrame(entry) || expected;
    }
    if (strict && !expected && entry.source == SimFrame::Source::Client)
        AddViolation("no board expects " + entry.Describe());

    for (int fd : clients) {
        // A client that does not read loses frames, as on a bus with a full receive queue.
        if (fd != fromClient)
            send(fd, &entry.frame, sizeof entry.frame, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <linux/can.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimBoard;

// One frame as the simulated bus carried it.
struct SimFrame
{
    enum class Source
    {
        Client,
        Board,
        Outside
    };

    qint64 index = 0; // running number on the bus, from 0; kept across ClearLog
    qint64 ms = 0;    // since the bus started
    Source source = Source::Outside;
    QString from; // "client <n>", the board's name, or what injected it
    can_frame frame{};

    int Id() const { return int(frame.can_id & CAN_EFF_MASK); }
    int Length() const { return frame.can_dlc; }
    bool Remote() const { return frame.can_id & CAN_RTR_FLAG; }
    QByteArray Data() const
    {
        return QByteArray(reinterpret_cast<const char*>(frame.data), Length());
    }
    QString Describe() const;

    // An extended-format frame on `id` with up to 8 bytes of `data`.
    static can_frame Make(int id, const QByteArray& data, bool remote = false);
};

// The simulated CAN bus. Clients (the printer program's sockets) and board models
// sit on it; every frame goes to every other node, never back to its sender, and is
// kept in a frame log. In strict mode a client frame that no board expects is recorded
// as a violation.
//
// The bus runs one thread of its own: board models, their timers and posted tasks all
// run there, one at a time, so board code needs no locks of its own for bus work.
class SimBus
{
public:
    SimBus();
    ~SimBus();

    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Accepts clients on a SOCK_SEQPACKET socket at the host path `path`.
    bool Listen(const std::string& path);
    // A new client connected through a socket pair; returns its end (the caller owns it).
    int Connect();

    // Boards are not owned and must stay alive while attached. A detached board's
    // pending timers are dropped.
    void Attach(SimBoard* board);
    void Detach(SimBoard* board);

    // Puts a frame on the bus from any thread, as the node `from`. `board` is the board
    // that sends it (it does not hear its own frame), or null.
    void Send(const can_frame& frame, const QString& from, SimBoard* board = nullptr);

    // Runs `task` on the bus thread, after the frames clients sent before the call, and
    // returns once it has run.
    void Call(const std::function<void()>& task);
    // Bus thread only: runs `task` of `board` after `ms` milliseconds of simulated time
    // (scaled by the clock factor). Returns an id for Cancel.
    int Schedule(int ms, std::function<void()> task, SimBoard* board);
    void Cancel(int timer);

    void SetStrict(bool strict);
    // Holds every frame on the bus for its wire time at `bitsPerSecond` (0: no wire time),
    // as a real bus of that speed does.
    void SetBitRate(int bitsPerSecond);
    // Called by boards (bus thread) for a frame that breaks the protocol.
    void AddViolation(const QString& text);
    QStringList Violations() const;

    std::vector<SimFrame> Log() const;
    // At most `max` logged frames from the running number `from` on, oldest first.
    std::vector<SimFrame> Frames(qint64 from, size_t max) const;
    // The running number the next frame will get.
    qint64 NextIndex() const;
    void ClearLog();
    // Once the log holds `limit` frames it drops its older half (default 200000).
    void SetLogLimit(size_t limit);
    // Waits until `done` holds for the frame log, or `timeoutMs` of real time passed.
    bool WaitFor(const std::function<bool(const std::vector<SimFrame>&)>& done,
                 int timeoutMs) const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Timer
    {
        TimePoint due;
        std::function<void()> task;
        SimBoard* board;
    };

    void Loop();
    void Wake();
    int PollTimeout() const;
    void RunTasks();
    void RunDueTimers();
    void AcceptClients();
    void ReadClient(int fd);
    void DropClient(int fd);
    void Dispatch(const SimFrame& entry, int fromClient, SimBoard* fromBoard);
    void HoldForWireTime(const can_frame& frame);
    QString ClientName(int fd) const;

    int wakeFd = -1;
    int listenFd = -1;
    std::string listenPath;
    std::vector<int> clients;         // bus thread only
    std::map<int, int> clientNumbers; // fd -> number, bus thread only
    int nextClientNumber = 0;
    std::vector<SimBoard*> boards; // bus thread only
    std::map<int, Timer> timers;   // bus thread only
    int nextTimer = 1;
    bool strict = false;   // bus thread only
    int bitRate = 0;       // bus thread only
    TimePoint busFreeAt{}; // bus thread only
    bool stopping = false; // under taskMutex

    std::mutex taskMutex;
    std::deque<std::function<void()>> tasks;

    mutable std::mutex logMutex;
    mutable std::condition_variable logChanged;
    std::vector<SimFrame> log;
    size_t logLimit;
    qint64 nextIndex = 0;
    QStringList violations;

    const TimePoint started;
    std::thread thread;
};

/*
 * Runs the packets of a received image stream in order on a worker thread. Receive cuts the wire
 * bytes into packets and queues them, or runs a timeless one at once in the caller's thread; Loop
 * takes the front packet through Run and Complete. One mutex guards the shared state, and the
 * condition variable wakes the worker for new packets, pausing, stopping and resets. Waits and the
 * frame sink run with the lock released, so a changed resets counter is how the worker learns that
 * ResetImage cut in.
 */
#include "sim/simswathexecutor.h"

#include "platform/clock.h"

#include <QtEndian>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr int MARK_BYTE = 3;
constexpr int MOVE_POLL_MS = 5;
constexpr int MOVE_WAIT_LIMIT_MS = 60000;
constexpr int DAC_MASK = 0x3FF;

int64_t RoundUpToBlock(int64_t offset)
{
    // Adding 511 before the division rounds up: 0 stays 0, 1 gives 512 and 513 gives 1024.
    return (offset + SimSwathExecutor::BLOCK_SIZE - 1) / SimSwathExecutor::BLOCK_SIZE *
           SimSwathExecutor::BLOCK_SIZE;
}

} // namespace

SimSwathExecutor::SimSwathExecutor()
{
    thread = std::thread([this] { Loop(); });
}

SimSwathExecutor::~SimSwathExecutor()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void SimSwathExecutor::Receive(const QByteArray& wire)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (SimPacket& packet : stream.Feed(wire)) {
        // The level is noted on arrival, even if a reset later drops the packet. It is the low ten
        // bits of the last two bytes, low byte first: 34 FD reads as 0xFD34 and gives 0x134.
        for (const auto& waveform : packet.waveforms)
            if (waveform.second.size() >= 2)
                receivedLevels[waveform.first] =
                    qFromLittleEndian<uint16_t>(waveform.second.constData() +
                                                waveform.second.size() - 2) &
                    DAC_MASK;
        // An idle engine runs a packet of setups and waveforms as it arrives: it takes no
        // time, so no image reset that follows can come before it.
        if (queue.empty() && !paused && TakesNoTime(packet)) {
            Load(packet);
            Complete(packet);
        } else {
            queue.push_back(std::move(packet));
        }
    }
    errors.append(stream.TakeErrors());
    changed.notify_all();
}

void SimSwathExecutor::Loop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (queue.empty() || paused) {
            changed.wait(lock);
            continue;
        }
        // A copy, because Run gives up the lock and ResetImage may clear the queue meanwhile. The
        // packet stays at the front while it runs, so Receive finds the queue not empty and cannot
        // run a later packet ahead of it.
        const SimPacket packet = queue.front();
        const int64_t resetsBefore = resets;
        Run(packet, lock);
        if (stopping)
            return;
        // The reset already cleared the queue, so a pop here would hit an empty queue or drop a
        // packet that came after the reset.
        if (resets != resetsBefore)
            continue;
        queue.pop_front();
        Complete(packet);
        changed.notify_all();
    }
}

bool SimSwathExecutor::TakesNoTime(const SimPacket& packet)
{
    return packet.fireRecords == 0 && packet.moves.empty();
}

void SimSwathExecutor::Load(const SimPacket& packet)
{
    for (const auto& setup : packet.setups)
        setups[setup.first] = setup.second;
    for (const auto& waveform : packet.waveforms)
        waveforms[waveform.first] = waveform.second;
}

void SimSwathExecutor::Complete(const SimPacket& packet)
{
    // Memory is freed in whole blocks: an end offset of 700 frees up to 1024. The maximum keeps
    // the offset from moving back.
    freedOffset = std::max(freedOffset, RoundUpToBlock(packet.endOffset));
    ++packetsRun;
    if (packet.fireRecords > 0) {
        ++swathsCompleted;
        triggers.push_back(packet.trigger);
    }
}

void SimSwathExecutor::Run(const SimPacket& packet, std::unique_lock<std::mutex>& lock)
{
    Load(packet);
    for (const SimPacket::Move& move : packet.moves)
        if (!move.afterFiring)
            SendMove(move, lock);
    // An image reset aborts the swath: nothing after its firing happens.
    const int64_t resetsAtStart = resets;
    if (packet.fireRecords > 0 && !Sleep(lock, swathMs))
        return;
    for (const SimPacket::Move& move : packet.moves)
        if (move.afterFiring && resets == resetsAtStart)
            SendMove(move, lock);
}

void SimSwathExecutor::SendMove(const SimPacket::Move& move, std::unique_lock<std::mutex>& lock)
{
    bool marked = false;
    const can_frame frame = Frame(move.frame, &marked);
    // The limit counts nominal poll steps, 60000 / 5 = 12000 of them, not measured time; after it
    // the frame goes out although moves still run.
    for (int waited = 0; marked && movesRunning && waited < MOVE_WAIT_LIMIT_MS;
         waited += MOVE_POLL_MS) {
        lock.unlock();
        const bool running = movesRunning();
        lock.lock();
        if (!running || !Sleep(lock, MOVE_POLL_MS))
            break;
    }
    // Copied under the lock and called without it, so the sink can call this object's getters
    // without a deadlock on the mutex.
    const FrameSink out = sink;
    lock.unlock();
    if (out)
        out(frame);
    lock.lock();
}

bool SimSwathExecutor::Sleep(std::unique_lock<std::mutex>& lock, int ms)
{
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(std::llround(ms * 1000.0 * Clock::Scale()));
    const int64_t resetsAtStart = resets;
    // The predicate's final value is negated, so true means the whole time passed. Other
    // notifications, such as those of Receive, only recheck it and do not shorten the wait.
    return !changed.wait_until(
        lock, due, [this, resetsAtStart] { return stopping || resets != resetsAtStart; });
}

// Needs an image of at least 12 bytes: a little-endian id, then eight data bytes. The top three id
// bits all set are the mark, so the id bytes 01 00 00 F2 mean marked, with id 0x12000001 before
// the extended-frame flag is added.
can_frame SimSwathExecutor::Frame(const QByteArray& image, bool* waitMarked)
{
    QByteArray unmarked = image;
    const auto top = uint8_t(image[MARK_BYTE]);
    *waitMarked = (top & WAIT_MARK) == WAIT_MARK;
    if (*waitMarked)
        unmarked[MARK_BYTE] = char(top - WAIT_MARK);
    can_frame frame{};
    frame.can_id =
        (qFromLittleEndian<uint32_t>(unmarked.constData()) & CAN_EFF_MASK) | CAN_EFF_FLAG;
    frame.can_dlc = 8;
    std::memcpy(frame.data, unmarked.constData() + 4, 8);
    return frame;
}

void SimSwathExecutor::SetFrameSink(FrameSink frameSink)
{
    std::lock_guard<std::mutex> lock(mutex);
    sink = std::move(frameSink);
}

void SimSwathExecutor::ResetImage()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++resets;
        queue.clear();
        stream.Restart();
        // Taking everything received as freed makes FullBlocks return 0 right after the reset.
        freedOffset = RoundUpToBlock(stream.Received());
        swathsCompleted = 0;
        triggers.clear();
    }
    changed.notify_all();
}

void SimSwathExecutor::SetMovesRunning(std::function<bool()> running)
{
    std::lock_guard<std::mutex> lock(mutex);
    movesRunning = std::move(running);
}

void SimSwathExecutor::SetSwathMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    swathMs = ms;
}

void SimSwathExecutor::SetPaused(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = pause;
    }
    changed.notify_all();
}

int SimSwathExecutor::FullBlocks() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int((RoundUpToBlock(stream.Received()) - freedOffset) / BLOCK_SIZE);
}

int SimSwathExecutor::SwathsCompleted() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return swathsCompleted;
}

int SimSwathExecutor::PacketsRun() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return packetsRun;
}

bool SimSwathExecutor::BetweenPackets() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return stream.BetweenPackets();
}

std::vector<int> SimSwathExecutor::Triggers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return triggers;
}

QByteArray SimSwathExecutor::HeadSetup(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = setups.find(address);
    return found == setups.end() ? QByteArray() : found->second;
}

QByteArray SimSwathExecutor::HeadWaveform(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = waveforms.find(address);
    return found == waveforms.end() ? QByteArray() : found->second;
}

int SimSwathExecutor::LastWaveformLevel(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = receivedLevels.find(address);
    return found == receivedLevels.end() ? -1 : found->second;
}

QStringList SimSwathExecutor::TakeErrors()
{
    std::lock_guard<std::mutex> lock(mutex);
    QStringList taken = errors;
    errors.clear();
    return taken;
}

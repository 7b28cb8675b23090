#pragma once

#include "sim/simimagestream.h"

#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <linux/can.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The FPGA's image memory and the engine that runs its packets in order. CAN frame
// records go out through the frame sink; a wait-marked frame first waits until the moves
// already started have ended. A packet with fire records (a print or spit swath) takes
// the time of its carriage move, then counts as a completed swath; one of setups and
// waveforms alone takes no time, so an idle engine runs it as it arrives. Every packet
// frees its memory once it has run.
class SimSwathExecutor
{
public:
    static constexpr int BLOCK_SIZE = 512;
    static constexpr int WAIT_MARK = 0xE0;

    SimSwathExecutor();
    ~SimSwathExecutor();

    SimSwathExecutor(const SimSwathExecutor&) = delete;
    SimSwathExecutor& operator=(const SimSwathExecutor&) = delete;

    // Wire bytes from endpoint 2.
    void Receive(const QByteArray& wire);

    using FrameSink = std::function<void(const can_frame&)>;
    void SetFrameSink(FrameSink sink);
    // Tells whether a move is still running; none is without it.
    void SetMovesRunning(std::function<bool()> running);
    void SetSwathMs(int ms);     // time of a swath's carriage move
    void SetPaused(bool paused); // a stalled engine runs nothing
    // The image reset: drops every packet not yet run (a running one ends uncounted) and
    // any partly received, empties the image memory and zeroes the swath count.
    void ResetImage();

    int FullBlocks() const;
    int SwathsCompleted() const;
    int PacketsRun() const;
    // Whether the image stream received stands between packets: no block or packet begun.
    bool BetweenPackets() const;
    // Trigger positions of the swaths completed since the last image reset, in order.
    std::vector<int> Triggers() const;
    // The last setup and waveform records each head address received.
    QByteArray HeadSetup(uint8_t address) const;
    QByteArray HeadWaveform(uint8_t address) const;
    // The DAC level of the last sample of the last waveform received for a head (counted
    // when it arrives, run or not); -1 before any.
    int LastWaveformLevel(uint8_t address) const;
    QStringList TakeErrors();

    // The frame a wait-marked frame image stands for, and whether it was marked.
    static can_frame Frame(const QByteArray& image, bool* waitMarked);

private:
    void Loop();
    static bool TakesNoTime(const SimPacket& packet);
    void Load(const SimPacket& packet);     // its setups and waveforms
    void Complete(const SimPacket& packet); // frees its memory and counts it
    void Run(const SimPacket& packet, std::unique_lock<std::mutex>& lock);
    void SendMove(const SimPacket::Move& move, std::unique_lock<std::mutex>& lock);
    // False when stopping or an image reset came meanwhile.
    bool Sleep(std::unique_lock<std::mutex>& lock, int ms);

    mutable std::mutex mutex;
    std::condition_variable changed;
    SimImageStream stream;
    std::deque<SimPacket> queue;
    int64_t freedOffset = 0;
    int swathMs = 200;
    bool paused = false;
    bool stopping = false;
    int swathsCompleted = 0;
    int packetsRun = 0;
    int64_t resets = 0;
    std::vector<int> triggers;
    FrameSink sink;
    std::function<bool()> movesRunning;
    std::map<uint8_t, QByteArray> setups;
    std::map<uint8_t, QByteArray> waveforms;
    std::map<uint8_t, int> receivedLevels;
    QStringList errors;
    std::thread thread;
};

#pragma once

#include "platform/usbport.h"
#include "sim/simswathexecutor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimControl;

// One request as the simulated carriage USB device received it.
struct SimUsbTransfer
{
    UsbWireRequest request{};
    QByteArray data; // OUT data
    int result = 0;  // as answered: bytes moved, or -errno
};

// The carriage's USB controller and FPGA as the printer program reaches them through
// usbdevfs: configuration and interface, the bitstream download by vendor requests 210
// to 212, register packets on endpoint 6 with replies on endpoint 8, and image data on
// endpoint 2. The FPGA configures only from a well-formed bitstream (BitstreamHeader,
// payload length, payload); until then it answers no register packet.
//
// Requests are served on a thread of the simulator's own; every public member may be
// called from any thread.
class SimFpga
{
public:
    static constexpr char BITSTREAM_MAGIC[5] = "QCFB";
    static constexpr int BITSTREAM_HEADER = 8; // magic, payload length (32-bit little-endian)
    static constexpr int PACKET_SIZE = 512;
    static constexpr int BLOCK_SIZE = 512;

    SimFpga();
    ~SimFpga();

    SimFpga(const SimFpga&) = delete;
    SimFpga& operator=(const SimFpga&) = delete;

    // Serves clients on a SOCK_SEQPACKET socket at the host path `path`.
    bool Listen(const std::string& path);
    // A new client through a socket pair; returns its end (the caller owns it).
    int Connect();

    // A bitstream the FPGA accepts, with `payload` as its body.
    static QByteArray MakeBitstream(const QByteArray& payload);
    static bool IsValidBitstream(const QByteArray& bitstream);

    // Where the carriage is, in inches along its axis; the encoder counts from it.
    void SetPositionSource(std::function<double()> inches);
    void SetCountsPerInch(double counts);

    // Knobs.
    void SetEncoderFrozen(bool frozen);
    void SetLinkDead(bool dead);          // every request fails with ENODEV
    void SetImageRefused(bool refused);   // image data transfers fail with EIO
    void SetLogging(bool on);             // keep the request log (on at start)
    void SetReservedBlocks(int blocks);   // image memory taken by something else
    void SetRefusedSetup(UsbPort::Op op); // that set-up request fails (0: none)
    void SetSwathMs(int ms);              // simulated time to print one swath
    void SetCompletedAhead(int swaths);   // the swath counter reads that many above
    // The device goes away as an unplugged one does: every client's link closes and the
    // FPGA loses its configuration. A client that connects again finds it unconfigured.
    void Unplug();
    // Readings of the image memory's full blocks and the completed swaths (by register
    // address) come from `source` while it returns true: it is asked at each read of the
    // counter's first byte, with the FPGA's own count in `value`. Called under the FPGA's
    // lock.
    void SetCounterSource(std::function<bool(uint8_t address, uint32_t& value)> source);
    // Runs the packets of the image stream.
    SimSwathExecutor& Executor() { return executor; }

    // State.
    bool Configured() const;
    QByteArray Bitstream() const;
    uint8_t ControlRegister() const;
    bool HighVoltageOn() const; // the head amplifier's control bit
    uint32_t OutputRegister(uint8_t address) const;
    int EncoderCount() const; // as it would latch now
    int DramFullBlocks() const;
    int SwathsCompleted() const;
    int ImageTransfers() const;
    int TimeFireStarts() const; // times the time-fire bit was set
    QString Describe() const;

    std::vector<SimUsbTransfer> Log() const;
    void ClearLog();
    QStringList Violations() const;
    QStringList TakeViolations(); // and forgets them

    void AddCommands(SimControl& control);

private:
    void Loop();
    void Serve(int fd);
    // The answer to one request; IN data go to `in`. Under the mutex.
    int Answer(const UsbWireRequest& request, const QByteArray& out, QByteArray& in);
    int Setup(const UsbWireRequest& request);
    int Control(const UsbWireRequest& request, QByteArray& in);
    int Bulk(const UsbWireRequest& request, const QByteArray& out, QByteArray& in);
    int RegisterPacket(const QByteArray& packet);
    void TakeCounterSource(uint8_t address); // at a read of `address`
    void WriteRegister(uint8_t address, uint8_t value);
    void PutRegister32(uint8_t address, uint32_t value);
    int FullBlocks() const;
    int RawCount() const;
    int Violation(const QString& text, int error);
    QString Command(const QStringList& arguments);

    mutable std::mutex mutex;
    bool configuration = false;
    bool claimed = false;
    bool downloading = false;
    bool configured = false;
    QByteArray bitstream;
    uint8_t registers[256] = {};
    uint32_t outputs[256] = {};
    QByteArray pendingRead;
    int encoderOffset = 0;
    std::function<double()> position;
    std::function<bool(uint8_t, uint32_t&)> counterSource;
    double countsPerInch = 1200.0;
    bool encoderFrozen = false;
    bool linkDead = false;
    bool imageRefused = false;
    bool logging = true;
    int reservedBlocks = 0;
    int completedAhead = 0;
    int timeFireStarts = 0;
    uint32_t refusedSetup = 0;
    mutable SimSwathExecutor executor;
    int imageTransfers = 0;
    std::vector<SimUsbTransfer> log;
    mutable QStringList violations;

    int wakeFd = -1;
    int listenFd = -1;
    std::string listenPath;
    std::vector<int> clients;   // under mutex
    std::vector<int> unplugged; // clients whose link closed, under mutex
    std::atomic<bool> stopping{false};
    std::thread thread;
};

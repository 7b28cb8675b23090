// The carriage FPGA's counters as the carriage reads them: the readings of the image
// memory's full blocks and of the completed swaths come from the input, 4 bytes (little
// endian) a reading, the FPGA's own counts once the input is used up. The carriage reads
// the completed swaths and the full blocks, sends a print swath (waiting for room in the
// image memory) and reads the completed swaths again. Every count it returns holds what
// its reading allows; a swath goes only after a reading that leaves room for it, and one
// not sent has waited every poll; the FPGA sees no broken request.
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "fuzzroot.h"
#include "platform/clock.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr int READING = 4;
constexpr size_t MAX_READINGS_BYTES = 4096;
constexpr int FIRES = 8;
constexpr uint8_t HEAD_ADDRESS = 3;
constexpr int FRAME_BYTES = 12;

// The readings of one input, handed out as the FPGA is asked; what each register read.
class Readings
{
public:
    void Set(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> hold(lock);
        bytes.assign(data, data + size);
        next = 0;
        taken.clear();
    }

    bool Take(uint8_t address, uint32_t& value)
    {
        std::lock_guard<std::mutex> hold(lock);
        const bool fromInput = bytes.size() - next >= READING;
        if (fromInput) {
            value = qFromLittleEndian<uint32_t>(bytes.data() + next);
            next += READING;
        }
        taken.push_back({address, int32_t(value)});
        return fromInput;
    }

    // The values read of `address` since the last call.
    std::vector<int32_t> TakeRead(uint8_t address)
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<int32_t> values;
        for (const auto& reading : taken)
            if (reading.first == address)
                values.push_back(reading.second);
        taken.clear();
        return values;
    }

private:
    std::mutex lock;
    std::vector<uint8_t> bytes;
    size_t next = 0;
    std::vector<std::pair<uint8_t, int32_t>> taken;
};

// A one-head carriage on the simulated FPGA behind the USB port; the packet of its swath
// fills `packetBlocks` of the image memory.
struct Rig
{
    Rig()
    {
        AppSettings::Config().ENCODER_COUNT_PER_INCH = 1200.0;
        const QString bitstream = SysRoot::AppDir() + Carriage::BITSTREAM_FILE;
        QDir().mkpath(QFileInfo(bitstream).absolutePath());
        const QByteArray bytes = SimFpga::MakeBitstream("fuzz");
        WriteInput(bitstream, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
        UsbPort::SetFactory([this](const std::string&) { return fpga.Connect(); });
        bool found = false;
        carriage = new Carriage({{"K1", "black", HEAD_ADDRESS, 9, 0.5}}, nullptr, found, nullptr);
        Check(found);
        carriage->SetDestinationFrameBuilder(
            [](bool, float, bool) { return QByteArray(FRAME_BYTES, '\1'); });
        fpga.SetLogging(false);
        // Nothing runs: the image memory holds what was sent until the next input.
        fpga.Executor().SetPaused(true);
        fpga.SetCounterSource(
            [this](uint8_t address, uint32_t& value) { return readings.Take(address, value); });
        image = Carriage::Compress(FireRecords(), false);
        Check(SendSwath());
        packetBlocks = fpga.Executor().FullBlocks();
        readings.TakeRead(Carriage::DramFullBlockRegister);
    }

    static QByteArray FireRecords()
    {
        QByteArray record("\x30\x00", 2);
        record.append(char(HEAD_ADDRESS)).append(Carriage::FIRE_BYTES, '\x55');
        return record.repeated(FIRES);
    }

    bool SendSwath()
    {
        return carriage->SendLayerSwath(10.0, 5.0, 2.0, 1.0, FIRES, false,
                                        reinterpret_cast<const uchar*>(image.constData()),
                                        image.size(), FireRecords().size(), false);
    }

    // Room for the swath: a count of the memory that leaves more than the packet free.
    bool Room(int32_t blocks) const
    {
        return blocks >= 0 && blocks < Carriage::DRAM_BLOCKS - packetBlocks;
    }

    SimFpga fpga;
    Carriage* carriage = nullptr; // lives until exit, with the FPGA's thread
    Readings readings;
    QByteArray image;
    int packetBlocks = 0;
};

// The count returned for a completed-swath reading: the reading.
void CheckCompleted(Rig& rig, int returned)
{
    const std::vector<int32_t> read = rig.readings.TakeRead(Carriage::SwathCompletedRegister);
    Check(read.size() == 1 && returned == read.front());
}

// A full-block count within the memory as read; anything else as a full memory.
void CheckFullBlocks(Rig& rig, int returned)
{
    const std::vector<int32_t> read = rig.readings.TakeRead(Carriage::DramFullBlockRegister);
    Check(read.size() == 1);
    const bool counted = read.front() >= 0 && read.front() <= Carriage::DRAM_BLOCKS;
    Check(returned == (counted ? read.front() : Carriage::DRAM_BLOCKS));
}

// Sent at the first reading with room; else not sent after every poll.
void CheckSwath(Rig& rig, bool sent)
{
    const std::vector<int32_t> read = rig.readings.TakeRead(Carriage::DramFullBlockRegister);
    Check(!read.empty() && read.size() <= size_t(Carriage::ROOM_WAIT_POLLS) + 1);
    for (size_t at = 0; at + 1 < read.size(); ++at)
        Check(!rig.Room(read[at]));
    Check(sent == rig.Room(read.back()));
    if (!sent)
        Check(read.size() == size_t(Carriage::ROOM_WAIT_POLLS) + 1);
    Check(rig.fpga.Executor().FullBlocks() == (sent ? rig.packetBlocks : 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitBoardFuzzing(argc, argv);
    // The wait for room polls 121 times, a second apart, before it gives up.
    Clock::SetScale(0.000001);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig* rig = new Rig; // lives until exit, with the FPGA's thread
    if (size > MAX_READINGS_BYTES)
        return 0;
    rig->fpga.Executor().ResetImage();
    rig->readings.Set(data, size);
    CheckCompleted(*rig, rig->carriage->GetSwathCompleted());
    CheckFullBlocks(*rig, rig->carriage->GetDramFullBlocks());
    CheckSwath(*rig, rig->SendSwath());
    CheckCompleted(*rig, rig->carriage->GetSwathCompleted());
    Check(rig->fpga.Violations().isEmpty());
    return 0;
}

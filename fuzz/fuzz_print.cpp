// Job files printed: the input is a job file, read by the job-file reader and printed by the
// print thread on the simulated machine (boards, carriage FPGA and its image memory) with a
// fast clock. Whatever the job's values, the image memory never holds more than it has and
// a print that dropped a move never ends as done. The program hands a swath's image data to
// the FPGA as the job holds them: when they are whole blocks of fire records, as a job
// should carry, the FPGA also sees no broken request, and the machine stays inside its travel:
// every move the FPGA forwards and every trigger of a printed swath lies within it.
#include "core/qelexception.h"
#include "fuzzmachine.h"
#include "jobs/printfileprocessor.h"
#include "platform/clock.h"
#include "sim/simimagestream.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

// The travel of the rig's axes: from 0 to twice home, and to twice the print start.
constexpr double CARRIAGE_END = 2 * SimPrintMachine::HOME;
constexpr double TABLE_END = 2 * SimPrintMachine::TABLE_START;
constexpr size_t MAX_JOB = 1 << 16;
constexpr int HEAD_BLOCKS = 3;
constexpr uint8_t SWATH_BLOCK = 5;
constexpr int BLOCK_HEAD = 5; // type, length

std::atomic<bool> droppedMove{false};
std::atomic<uint32_t> overfullBlocks{0}; // a reading beyond the image memory, else 0

// The print's own report that its swaths have stopped completing, or its end.
std::mutex printLock;
std::condition_variable printChanged;
bool printStalled = false; // under printLock
bool printEnded = false;   // under printLock

void NotePrint(bool& what)
{
    {
        std::lock_guard<std::mutex> hold(printLock);
        what = true;
    }
    printChanged.notify_all();
}

// Image data that continue a packet with fire records only, and end between blocks.
bool FireRecordsOnly(const QByteArray& data)
{
    SimImageStream stream;
    const std::vector<SimPacket> packets =
        stream.Feed(SimImageStream::Block(QByteArray::fromHex("00000000ffffffff")) + data +
                    SimImageStream::Block(QByteArray(2, '\0')));
    if (!stream.TakeErrors().isEmpty() || packets.size() != 1)
        return false;
    const SimPacket& packet = packets.front();
    return packet.mode == 0 && packet.moves.empty() && packet.setups.empty() &&
           packet.waveforms.empty();
}

// Whether every swath block after the job's head holds, in the image data its header
// counts, fire records only. Swaths the reader refuses are never sent and count as such.
bool ImageDataFireOnly(const QByteArray& job)
{
    int blocks = 0;
    for (qint64 at = 0; at + BLOCK_HEAD <= job.size(); ++blocks) {
        const qint64 length = qFromLittleEndian<uint32_t>(job.constData() + at + 1);
        const QByteArray block =
            job.mid(int(at + BLOCK_HEAD), int(std::min<qint64>(length, job.size())));
        const bool swath = blocks >= HEAD_BLOCKS && uint8_t(job[int(at)]) == SWATH_BLOCK;
        at += BLOCK_HEAD + length;
        if (!swath || block.size() < SWATH_INFO_t::HeaderSize)
            continue;
        const SWATH_INFO_t header = PrintfileProcessor::SwathHeader(block.constData());
        const int compressed = header.compressedDataLength;
        if (compressed >= 0 && compressed <= block.size() - SWATH_INFO_t::HeaderSize &&
            !FireRecordsOnly(block.mid(SWATH_INFO_t::HeaderSize, compressed)))
            return false;
    }
    return true;
}

bool Within(double value, double low, double high)
{
    return value >= low && value <= high;
}

void CheckMachine(SimPrintMachine& machine, bool fireOnly)
{
    Check(overfullBlocks.load() == 0, "image memory read as %u full blocks, it has %d",
          unsigned(overfullBlocks.load()), Carriage::DRAM_BLOCKS);
    const QStringList violations = machine.printer.fpga.TakeViolations();
    if (!fireOnly)
        return;
    Check(violations.isEmpty(), "FPGA saw a broken request: %s",
          qPrintable(violations.join(QStringLiteral("; "))));
    for (const QPair<int, int>& move : machine.ForwardedMoves()) {
        const bool carriage = move.first == SimPrinter::CARRIAGE_DEVICE;
        const double end = carriage ? CARRIAGE_END : TABLE_END;
        Check(Within(move.second / 100.0, 0, end),
              "forwarded %s move to %.2f in, travel 0 to %.2f in", carriage ? "carriage" : "table",
              move.second / 100.0, end);
    }
    for (const int trigger : machine.printer.fpga.Executor().Triggers())
        Check(Within(trigger / SimPrintMachine::ENCODER_PER_INCH, 0, CARRIAGE_END),
              "swath trigger at %d counts (%.2f in), travel 0 to %.2f in", trigger,
              trigger / SimPrintMachine::ENCODER_PER_INCH, CARRIAGE_END);
}

// A print whose swaths the simulated FPGA cannot run stops itself once they have stopped
// completing (after its own count of polls, on the fast clock); as soon as it reports that,
// it is cancelled as well, as an operator would.
void PrintToEnd(PrintControlThread& thread)
{
    {
        std::lock_guard<std::mutex> hold(printLock);
        printStalled = printEnded = false;
    }
    QObject::connect(&thread, &QThread::finished, [] { NotePrint(printEnded); });
    thread.start();
    std::unique_lock<std::mutex> hold(printLock);
    printChanged.wait(hold, [] { return printStalled || printEnded; });
    const bool stalled = !printEnded;
    hold.unlock();
    if (stalled)
        thread.CancelPrint();
    thread.wait();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitBoardFuzzing(argc, argv);
    QDir().mkpath(SysRoot::Path("/media/internal"));
    Clock::SetScale(0.0005);
    SimPrintMachine& machine = FuzzMachine();
    machine.printer.fpga.SetLogging(false);
    machine.printer.fpga.SetCounterSource([](uint8_t address, uint32_t& value) {
        if (address == Carriage::DramFullBlockRegister && value > uint32_t(Carriage::DRAM_BLOCKS))
            overfullBlocks.store(value);
        return false;
    });
    SetSysLogSink([](int, const std::string& line) {
        if (line.find("no frame for a move") != std::string::npos ||
            line.find("no trigger count") != std::string::npos)
            droppedMove.store(true);
        if (line.find("Print progress stopped at") != std::string::npos)
            NotePrint(printStalled);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MAX_JOB)
        return 0;
    static const QString path = SysRoot::Path("/media/internal/fuzz.tovarn");
    WriteInput(path, data, size);

    std::shared_ptr<PrintfileProcessor> reader;
    try {
        reader = std::make_shared<PrintfileProcessor>(path, false);
    } catch (const QELException&) {
        return 0;
    }
    SimPrintMachine& machine = FuzzMachine();
    // The image reset also drops what an earlier job's image data, no whole blocks, left
    // half received: every print starts on the image stream between packets.
    ResetFuzzMachine(machine);
    droppedMove.store(false);
    overfullBlocks.store(0);
    machine.printer.fpga.TakeViolations();
    PrintControlThread thread(machine.Machine(), reader, nullptr, false);
    PrintToEnd(thread);
    Check(!droppedMove.load() || thread.PrintStoppedByUser(),
          "a move was dropped, yet the print ended as done");
    CheckMachine(machine, ImageDataFireOnly(QByteArray::fromRawData(
                              reinterpret_cast<const char*>(data), int(size))));
    return 0;
}

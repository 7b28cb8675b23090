// Job files printed: the input is a job file, read by the job-file reader and printed by the
// print thread on the simulated machine (boards, carriage FPGA and its image memory) with a
// fast clock. Whatever the job's values, the machine stays inside its travel: every move
// the FPGA forwards and every trigger of a printed swath lies within it, the image memory
// never holds more than it has, and a print that dropped a move never ends as done.
#include "core/qelexception.h"
#include "fuzzmachine.h"
#include "jobs/printfileprocessor.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

// The travel of the rig's axes: from 0 to twice home, and to twice the print start.
constexpr double CARRIAGE_END = 2 * SimPrintMachine::HOME;
constexpr double TABLE_END = 2 * SimPrintMachine::TABLE_START;
constexpr size_t MAX_JOB = 1 << 16;
constexpr unsigned long IDLE_POLL_MS = 20;

std::atomic<bool> droppedMove{false};
std::atomic<bool> memoryOverfull{false};

bool Within(double value, double low, double high)
{
    return value >= low && value <= high;
}

void CheckMachine(SimPrintMachine& machine)
{
    Check(!memoryOverfull.load());
    for (const QPair<int, int>& move : machine.ForwardedMoves()) {
        const bool carriage = move.first == SimPrinter::CARRIAGE_DEVICE;
        Check(Within(move.second / 100.0, 0, carriage ? CARRIAGE_END : TABLE_END));
    }
    for (const int trigger : machine.printer.fpga.Executor().Triggers())
        Check(Within(trigger / SimPrintMachine::ENCODER_PER_INCH, 0, CARRIAGE_END));
}

// A print whose swaths the simulated FPGA cannot run waits for them without end: once the
// machine has run no packet and forwarded no move over a poll, the print is cancelled as an
// operator would.
void PrintToEnd(PrintControlThread& thread, SimPrintMachine& machine)
{
    int packets = -1;
    int moves = -1;
    thread.start();
    while (!thread.wait(IDLE_POLL_MS)) {
        const int packetsNow = machine.printer.fpga.Executor().PacketsRun();
        const int movesNow = machine.ForwardedMoves().size();
        if (packetsNow == packets && movesNow == moves)
            thread.CancelPrint();
        packets = packetsNow;
        moves = movesNow;
    }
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
            memoryOverfull.store(true);
        return false;
    });
    SetSysLogSink([](int, const std::string& line) {
        if (line.find("no frame for a move") != std::string::npos ||
            line.find("no trigger count") != std::string::npos)
            droppedMove.store(true);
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
    ResetFuzzMachine(machine);
    droppedMove.store(false);
    PrintControlThread thread(machine.Machine(), reader, nullptr, false);
    PrintToEnd(thread, machine);
    Check(!droppedMove.load() || thread.PrintStoppedByUser());
    CheckMachine(machine);
    return 0;
}

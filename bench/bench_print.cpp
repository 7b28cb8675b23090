// A print of a one-layer job of 64 MiB and of 512 MiB of swath data by the print thread
// on the in-process simulated printer. Counters:
//   cpu_ms_per_MiB   the print thread's CPU time per MiB of swath data;
//   peak_MiB         the process's peak resident memory above its size before the print
//                    (must not grow with the job);
//   rate_vs_intake   the print's rate, from its first swath to the last one printed, over
//                    the rate at which the simulated FPGA takes and prints the same swaths
//                    sent straight from memory, in the same run (>= 0.8);
//   whole_print_s    the whole print with its fixed steps (amplifier, platform, parking);
//   gui_stall_ms     the longest gap between two ticks of a 1 ms timer on the main thread,
//                    which takes the print's events, while the print runs.
#include "jobs/printfileprocessor.h"
#include "jobstream.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "printrig.h"
#include "tests/jobs/jobfilebuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

using JobFileBuilder::Block;
constexpr int SWATH_FIRES = 3000;
constexpr int HEADS = 6;
constexpr qint64 MiB = 1024 * 1024;
constexpr int ROUNDS = 3;

struct Swath
{
    QByteArray payload;
    int uncompressed = 0;
};

Swath MakeSwath()
{
    Swath swath;
    swath.payload = JobStream::SwathPayload(SWATH_FIRES, HEADS, 11, &swath.uncompressed);
    return swath;
}

// A job of one layer whose swaths carry `bytes` of swath data; returns the swath count.
int WriteJob(const QString& path, const Swath& swath, qint64 bytes)
{
    const int swaths = int((bytes + swath.payload.size() - 1) / swath.payload.size());
    QDir().mkpath(QFileInfo(path).path());
    QFile job(path);
    job.open(QIODevice::WriteOnly | QIODevice::Truncate);
    job.write(Block(1, "<UserSettings><XOffset>0</XOffset><YOffset>0</YOffset></UserSettings>"));
    job.write(Block(2, "<PrintSettings/>"));
    job.write(Block(3, QByteArray()));
    job.write(Block(4, QStringLiteral("<LayerSettings><hdpi>600</hdpi><vdpi>600</vdpi>"
                                      "<waveform head=\"Cyan\" value=\"3\"/><swathcount>%1"
                                      "</swathcount><inkusage><cyan one=\"1000\"/></inkusage>"
                                      "</LayerSettings>")
                           .arg(swaths)
                           .toUtf8()));
    JobFileBuilder::Swath fields;
    fields.data = swath.payload;
    fields.uncompressedDataLength = swath.uncompressed;
    fields.postPrintMediaAdvance = 60;
    fields.totalFires = SWATH_FIRES + 20;
    fields.emptyFiresToBegin = fields.emptyFiresToEnd = 10;
    const QByteArray block = JobFileBuilder::SwathBlock(fields);
    for (int i = 0; i < swaths; ++i)
        job.write(block);
    return swaths;
}

qint64 StatusKB(const char* field)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak resident size the kernel keeps for the process.
void ResetPeakMemory()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The print thread, timing its own CPU use.
class TimedPrint : public PrintControlThread
{
public:
    using PrintControlThread::PrintControlThread;
    double cpuSeconds = 0;

protected:
    void run() override
    {
        PrintControlThread::run();
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        cpuSeconds = double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    }
};

// Takes the print's events on the main thread and notes when the swaths began (progress
// 5) and when the last of them was printed (progress 100).
class Sink : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (!EventSender::isUserEvent(int(e->type())))
            return QObject::event(e);
        if (e->type() == QEvent::Type(EVENT_PRINTER_CONTROL)) {
            const ControlEventInfo& info = *static_cast<PrinterControlEvent*>(e)->value;
            if (info.ctrl_req == CTRL_PRINT_PROGRESS && info.ctrl_param1 == 5)
                swathsStartNs = clock.nsecsElapsed();
            if (info.ctrl_req == CTRL_PRINT_PROGRESS && info.ctrl_param1 == 100)
                swathsEndNs = clock.nsecsElapsed();
        }
        EventSender::DeletePayload(e);
        return true;
    }
    double SwathSeconds() const { return double(swathsEndNs - swathsStartNs) / 1e9; }

    QElapsedTimer clock;
    qint64 swathsStartNs = 0;
    qint64 swathsEndNs = 0;
};

std::unique_ptr<PrintRig> rig;

PrintRig& Rig()
{
    return *rig;
}

// Seconds the simulated FPGA takes to accept the swaths sent straight from memory.
double IntakeSeconds(const Swath& swath, int swaths)
{
    Carriage& carriage = *Rig().carriage;
    carriage.ImageReset();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < swaths; ++i)
        carriage.SendLayerSwath(12.0, 10.0, 12.0, 1.0, SWATH_FIRES, false,
                                reinterpret_cast<const uint8_t*>(swath.payload.constData()),
                                swath.payload.size(), swath.uncompressed, false);
    while (carriage.GetSwathCompleted() < swaths)
        QThread::usleep(200);
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Round
{
    double seconds = 1e9;      // from the start to the end of the thread
    double swathSeconds = 1e9; // from the first swath to the last one printed
    double cpuSeconds = 1e9;
    qint64 peakKB = 0; // above the resident size before the print
    qint64 longestGapMs = 0;
    bool stopped = false;
};

// One print of the job, with the main thread taking its events meanwhile.
Round PrintOnce(const QString& path, Sink& sink)
{
    sink.clock.start();
    auto reader = std::make_shared<PrintfileProcessor>(path, false);
    TimedPrint print(Rig().Machine(), reader, &sink, false);
    Round round;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { round.longestGapMs = qMax(round.longestGapMs, sinceTick.restart()); });
    const qint64 rssBefore = StatusKB("VmRSS:");
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    tick.start(1);
    QEventLoop loop;
    QObject::connect(&print, &QThread::finished, &loop, &QEventLoop::quit);
    print.start();
    loop.exec();
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    round.swathSeconds = sink.SwathSeconds();
    round.cpuSeconds = print.cpuSeconds;
    round.peakKB = StatusKB("VmHWM:") - rssBefore;
    round.stopped = print.PrintStoppedByUser();
    return round;
}

void BM_Print(benchmark::State& state)
{
    PrintRig& rig = Rig();
    rig.printer.fpga.SetSwathMs(0);
    rig.printer.fpga.SetLogging(false);
    SetSysLogSink([](int, const std::string&) {});
    const Swath swath = MakeSwath();
    const QString path = TestSupport::Root() + "/media/internal/bench.tovarn";
    const int swaths = WriteJob(path, swath, state.range(0) * MiB);
    const double dataMiB = double(swath.payload.size()) * swaths / MiB;
    Sink sink;
    for (auto _ : state) {
        // The machine is shared: the best of a few alternating rounds of each.
        double intake = 1e9;
        Round best;
        for (int round = 0; round < ROUNDS; ++round) {
            intake = std::min(intake, IntakeSeconds(swath, swaths));
            const Round print = PrintOnce(path, sink);
            best.seconds = std::min(best.seconds, print.seconds);
            best.swathSeconds = std::min(best.swathSeconds, print.swathSeconds);
            best.cpuSeconds = std::min(best.cpuSeconds, print.cpuSeconds);
            best.peakKB = std::max(best.peakKB, print.peakKB);
            best.longestGapMs = std::max(best.longestGapMs, print.longestGapMs);
            best.stopped = best.stopped || print.stopped;
        }
        state.counters["cpu_ms_per_MiB"] = best.cpuSeconds * 1000 / dataMiB;
        state.counters["peak_MiB"] = double(best.peakKB) / 1024;
        state.counters["rate_vs_intake"] = intake / best.swathSeconds;
        state.counters["whole_print_s"] = best.seconds;
        state.counters["gui_stall_ms"] = double(best.longestGapMs);
        state.counters["print_MiB_per_s"] = dataMiB / best.swathSeconds;
        state.counters["stopped"] = best.stopped;
    }
    QFile::remove(path);
}

BENCHMARK(BM_Print)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Clock::SetScale(0.01);
    rig = std::make_unique<PrintRig>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig.reset();
    return 0;
}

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
// A print that stops, is refused or leaves swaths unprinted fails the run. The job spreads
// its table advance over 9 in of the rig's 10-in table travel; --job-off-the-table makes it
// advance twice the travel, a job the print refuses (a check that such a run fails).
#include "benchmain.h"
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
#include <cstring>
#include <ctime>
#include <memory>

namespace {

using JobFileBuilder::Block;
constexpr int SWATH_FIRES = 3000;
constexpr int HEADS = 6;
constexpr qint64 MiB = 1024 * 1024;
constexpr int VDPI = 600;
constexpr double IMAGE_HEIGHT_IN = 9.0; // on the rig's table travel of 10 in
bool jobOffTheTable = false;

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

// The table advance after each of `swaths` swaths, in lines: together the image's height.
int AdvanceLines(int swaths)
{
    const double height = jobOffTheTable ? 2 * PrintRig::TABLE_START : IMAGE_HEIGHT_IN;
    return std::max(1, int(height * VDPI / swaths));
}

// A job of one layer whose swaths carry `bytes` of swath data; returns the swath count, 0
// when the file was not written whole.
int WriteJob(const QString& path, const Swath& swath, qint64 bytes)
{
    const int swaths = int((bytes + swath.payload.size() - 1) / swath.payload.size());
    QDir().mkpath(QFileInfo(path).path());
    QFile job(path);
    bool written = job.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const auto put = [&](const QByteArray& block) {
        written = written && job.write(block) == block.size();
    };
    put(Block(1, "<UserSettings><XOffset>0</XOffset><YOffset>0</YOffset></UserSettings>"));
    put(Block(2, "<PrintSettings/>"));
    put(Block(3, QByteArray()));
    put(Block(4, QStringLiteral("<LayerSettings><hdpi>600</hdpi><vdpi>%1</vdpi>"
                                "<waveform head=\"Cyan\" value=\"3\"/><swathcount>%2"
                                "</swathcount><inkusage><cyan one=\"1000\"/></inkusage>"
                                "</LayerSettings>")
                     .arg(VDPI)
                     .arg(swaths)
                     .toUtf8()));
    JobFileBuilder::Swath fields;
    fields.data = swath.payload;
    fields.uncompressedDataLength = swath.uncompressed;
    fields.postPrintMediaAdvance = AdvanceLines(swaths);
    fields.totalFires = SWATH_FIRES + 20;
    fields.emptyFiresToBegin = fields.emptyFiresToEnd = 10;
    const QByteArray block = JobFileBuilder::SwathBlock(fields);
    for (int i = 0; i < swaths; ++i)
        put(block);
    return written && job.flush() ? swaths : 0;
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
// 5), when the last of them was printed (progress 100) and what the print reported.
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
        if (e->type() == QEvent::Type(EVENT_INFO))
            reported = static_cast<InfoEvent*>(e)->value;
        EventSender::DeletePayload(e);
        return true;
    }
    void Start()
    {
        clock.start();
        swathsStartNs = swathsEndNs = -1;
        reported.clear();
    }
    bool SwathsPrinted() const { return swathsStartNs >= 0 && swathsEndNs >= swathsStartNs; }
    double SwathSeconds() const { return double(swathsEndNs - swathsStartNs) / 1e9; }

    QElapsedTimer clock;
    qint64 swathsStartNs = -1;
    qint64 swathsEndNs = -1;
    QString reported;
};

std::unique_ptr<PrintRig> rig;

PrintRig& Rig()
{
    return *rig;
}

// Seconds the simulated FPGA takes to accept the swaths sent straight from memory; a
// negative value when it did not take them all.
double IntakeSeconds(const Swath& swath, int swaths)
{
    Carriage& carriage = *Rig().carriage;
    carriage.ImageReset();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < swaths; ++i)
        if (!carriage.SendLayerSwath(12.0, 10.0, 12.0, 1.0, SWATH_FIRES, false,
                                     reinterpret_cast<const uint8_t*>(swath.payload.constData()),
                                     swath.payload.size(), swath.uncompressed, false))
            return -1;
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
    QString failure; // empty when every swath was printed
};

// One print of the job, with the main thread taking its events meanwhile.
Round PrintOnce(const QString& path, Sink& sink)
{
    sink.Start();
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
    QCoreApplication::sendPostedEvents(&sink);
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    round.swathSeconds = sink.SwathSeconds();
    round.cpuSeconds = print.cpuSeconds;
    round.peakKB = StatusKB("VmHWM:") - rssBefore;
    if (print.PrintStoppedByUser())
        round.failure =
            "the print stopped: " + (sink.reported.isEmpty() ? "no reason given" : sink.reported);
    else if (!sink.SwathsPrinted())
        round.failure = "the print ended without printing every swath";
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
    if (swaths == 0)
        return BenchMain::Fail(state, "the job file was not written");
    const double dataMiB = double(swath.payload.size()) * swaths / MiB;
    Sink sink;
    QString failure;
    for (auto _ : state) {
        // The machine is shared: the best of a few alternating rounds of each.
        double intake = 1e9;
        Round best;
        for (int round = 0; round < BenchMain::Sized(3, 1) && failure.isEmpty(); ++round) {
            intake = std::min(intake, IntakeSeconds(swath, swaths));
            const Round print = PrintOnce(path, sink);
            failure =
                intake < 0 ? QStringLiteral("the FPGA did not take the swaths") : print.failure;
            best.seconds = std::min(best.seconds, print.seconds);
            best.swathSeconds = std::min(best.swathSeconds, print.swathSeconds);
            best.cpuSeconds = std::min(best.cpuSeconds, print.cpuSeconds);
            best.peakKB = std::max(best.peakKB, print.peakKB);
            best.longestGapMs = std::max(best.longestGapMs, print.longestGapMs);
        }
        if (!failure.isEmpty())
            break;
        state.counters["cpu_ms_per_MiB"] = best.cpuSeconds * 1000 / dataMiB;
        state.counters["peak_MiB"] = double(best.peakKB) / 1024;
        state.counters["rate_vs_intake"] = intake / best.swathSeconds;
        state.counters["whole_print_s"] = best.seconds;
        state.counters["gui_stall_ms"] = double(best.longestGapMs);
        state.counters["print_MiB_per_s"] = dataMiB / best.swathSeconds;
    }
    QFile::remove(path);
    if (!failure.isEmpty())
        BenchMain::Fail(state, failure.toUtf8().constData());
}

BENCHMARK(BM_Print)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        BenchMain::Args(bench, {64, 512}, 4);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --job-off-the-table is taken out before the benchmark's own options are read.
void TakeOwnOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--job-off-the-table") == 0)
            jobOffTheTable = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv)
{
    TakeOwnOptions(argc, argv);
    QCoreApplication app(argc, argv);
    Clock::SetScale(0.01);
    rig = std::make_unique<PrintRig>();
    const int status = BenchMain::Run(&argc, argv);
    rig.reset();
    return status;
}

// The main screen's job area on a store of stored jobs, routed as the main window routes.
//   BM_SwipeToNextPreview/N   a fast swipe to the next job until its preview is painted,
//                             with N stored jobs; "after_scroll_ms" leaves out the scroll
//                             animation; "vs_10_jobs" is the time over that with 10 jobs,
//                             measured in the same run.
//   BM_GuiStallWhileReceiving the GUI thread's longest stall while a 1 GiB job arrives over
//                             TCP ("stall_ms", target under 50 ms), against the longest
//                             stall of the same idle loop over the same time
//                             ("idle_stall_ms").
#include "benchjobstream.h"
#include "benchmain.h"
#include "core/appsettings.h"
#include "core/printerstate.h"
#include "jobs/ipdevicethread.h"
#include "jobs/jobs.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "screens/jobarea.h"
#include "tests/jobs/jobfilebuilder.h"
#include "widgets/imagearea.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

QByteArray Preview(int n)
{
    return JobFileBuilder::PreviewPng(480, 360, QColor::fromHsv((n * 37) % 360, 200, 220));
}

// `count` jobs in a folder of their own, oldest first.
QStringList WriteJobs(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int n = 0; n < count; ++n) {
        const QString path = folder + QStringLiteral("/job%1.tovarn").arg(n, 4, 10, QChar('0'));
        JobFileBuilder::WriteJobFile(path,
                                     JobFileBuilder::Head(Preview(n)) +
                                         JobFileBuilder::Block(4, JobFileBuilder::LayerXml(1)) +
                                         JobFileBuilder::SwathBlock({}),
                                     -n);
        paths << path;
    }
    return paths;
}

// The job area of the 1280x800 screen with a job store behind it: job requests go to the
// store, the store's job-area events to the area, as the main window and the controller
// route them.
class Screen : public QWidget
{
public:
    Screen() : jobs(this, false), area(new JobAreaWidget(this))
    {
        resize(1280, 800);
        area->setGeometry(640, 0, 640, 700);
        area->setFixedSize(640, 700);
        area->init();
        jobs.SetPrinterStateSource([] { return int(PRINTER_IDLE); });
        show();
    }

    Jobs jobs;
    JobAreaWidget* area;
    int shown = 0; // jobs shown with their preview painted

protected:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (!EventSender::isUserEvent(type))
            return QWidget::event(e);
        if (type == EVENT_PRINTER_JOB)
            Dispatch(*static_cast<PrinterJobEvent*>(e)->value);
        if (EventSender::IsJobAreaEvent(type)) {
            area->ActionEvent(e);
            if (type == EVENT_JOB_VIEW) {
                area->Preview()->repaint();
                ++shown;
            }
            return true;
        }
        EventSender::DeletePayload(e);
        return true;
    }

private:
    void Dispatch(const PrinterJobEventInfo& info)
    {
        const QString& path = info.job_path;
        switch (info.job_req) {
        case JOB_REQ_SELECT:
            return jobs.JobSelect(path);
        case JOB_REQ_NEXT:
            return jobs.JobNext();
        case JOB_REQ_START:
            return jobs.JobStart(path);
        case JOB_REQ_PREVIEW_READY:
            return jobs.JobPreviewImageReady(path);
        case JOB_REQ_SAVED:
            return jobs.JobSaved(path);
        case JOB_REQ_CANCELED:
            return jobs.JobCanceled(path);
        default:
            return;
        }
    }
};

constexpr qint64 GIVE_UP_MS = 120000;

// Runs the event loop until `done`; false when it never came.
template <typename Done> bool RunUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > GIVE_UP_MS)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct SwipeTimes
{
    double totalMs = 0;
    double afterScrollMs = 0;
    bool shown = true; // every swipe showed its job
};

// Swipes through the jobs of `folder` from the oldest on, `swipes` times.
SwipeTimes Swipes(const QStringList& paths, int swipes)
{
    Screen screen;
    SwipeTimes times;
    screen.jobs.JobSelect(paths.first());
    times.shown = RunUntil([&] { return screen.shown == 1; });
    ImageArea* preview = screen.area->Preview();
    QElapsedTimer clock;
    qint64 scrollEnd = 0;
    QObject::connect(preview, &ImageArea::getNextImage, [&] { scrollEnd = clock.nsecsElapsed(); });
    for (int i = 0; i < swipes && times.shown; ++i) {
        if (!preview->HasNext()) {
            screen.jobs.JobSelect(paths.first());
            times.shown = RunUntil([&] { return screen.shown == i + 2; });
            ++swipes;
            continue;
        }
        const int before = screen.shown;
        clock.start();
        preview->goNextImage(-2500);
        times.shown = RunUntil([&] { return screen.shown > before; });
        const qint64 end = clock.nsecsElapsed();
        times.totalMs += double(end) / 1e6;
        times.afterScrollMs += double(end - scrollEnd) / 1e6;
    }
    times.totalMs /= swipes;
    times.afterScrollMs /= swipes;
    return times;
}

void BM_SwipeToNextPreview(benchmark::State& state)
{
    const int count = int(state.range(0));
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 2 * count;
    const QStringList paths =
        WriteJobs(SysRoot::Path(QStringLiteral("/media/jobs%1").arg(count)), count);
    const QStringList reference = WriteJobs(SysRoot::Path(QStringLiteral("/media/reference")), 10);
    const int swipes = BenchMain::Sized(30, 3);
    SwipeTimes measured, small;
    for (auto _ : state) {
        measured = Swipes(paths, swipes);
        small = Swipes(reference, swipes);
        state.SetIterationTime(measured.totalMs / 1e3);
    }
    if (!measured.shown || !small.shown)
        return BenchMain::Fail(state, "a swipe did not show its job");
    state.counters["swipe_ms"] = measured.totalMs;
    state.counters["after_scroll_ms"] = measured.afterScrollMs;
    state.counters["ref10_after_scroll_ms"] = small.afterScrollMs;
    state.counters["vs_10_jobs"] = measured.afterScrollMs / small.afterScrollMs;
}
BENCHMARK(BM_SwipeToNextPreview)
    ->Apply([](benchmark::internal::Benchmark* bench) { BenchMain::Args(bench, {1000}, 20); })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The longest gap between the ticks of a 1 ms timer on the GUI thread while `running`.
template <typename Running> double LongestStallMs(Running running)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    if (!RunUntil([&] { return !running(); }))
        return -1;
    return double(std::max(longest, clock.nsecsElapsed() - last)) / 1e6;
}

void BM_GuiStallWhileReceiving(benchmark::State& state)
{
    QDir().mkpath(Jobs::JobFolder());
    // The arriving job is shown as soon as its preview is stored.
    AppSettings::Config().AUTO_ADVANCE_TO_NEW_JOB = true;
    Jobs::GetJobInfo().ClearInfo();
    const BenchJobStream::JobStreamPieces job(qint64(state.range(0)) << 20,
                                              {JobFileBuilder::UserSettingsXml(1),
                                               JobFileBuilder::PrintSettingsXml(), Preview(1),
                                               JobFileBuilder::LayerXml(1000)});
    Screen screen;
    IPDeviceThread receiver(&screen, 0);
    receiver.moveToThread(&receiver);
    receiver.Start();
    while (receiver.TcpPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    double stall = 0, idleStall = 0, seconds = 0;
    bool ok = true;
    for (auto _ : state) {
        std::atomic<bool> sending{true};
        QElapsedTimer clock;
        clock.start();
        std::thread sender([&] {
            ok = job.Send(receiver.TcpPort());
            sending = false;
        });
        stall = LongestStallMs([&] { return sending.load() || screen.jobs.JobSaveInProgress(); });
        sender.join();
        const qint64 busyMs = clock.elapsed();
        seconds = double(busyMs) / 1e3;
        QElapsedTimer idle;
        idle.start();
        idleStall = LongestStallMs([&] { return idle.elapsed() < busyMs; });
    }
    receiver.Stop();
    receiver.wait();
    if (!ok || stall < 0)
        return BenchMain::Fail(state, "the job was not sent whole");
    if (QFileInfo(Jobs::JobFolder() + "/bench.tovarn").size() != job.JobFileBytes() ||
        screen.shown == 0)
        return BenchMain::Fail(state, "the job was not stored whole and shown");
    state.counters["stall_ms"] = stall;
    state.counters["idle_stall_ms"] = idleStall;
    state.counters["transfer_s"] = seconds;
    state.counters["jobs_shown"] = screen.shown;
}
BENCHMARK(BM_GuiStallWhileReceiving)
    ->Apply([](benchmark::internal::Benchmark* bench) { BenchMain::Args(bench, {1024}, 8); })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    SysRoot::SetRoot(QFile::encodeName(root.path()).toStdString());
    SetSysLogSink([](int, const std::string&) {});
    QApplication app(argc, argv);
    const int status = BenchMain::Run(&argc, argv);
    SysRoot::SetRoot("/");
    return status;
}

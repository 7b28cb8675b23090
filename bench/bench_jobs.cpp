// Showing one job of a folder of 1,000 stored jobs (listing the folder, opening the job,
// reading the previews of the job and its four neighbours) against listing the same folder
// with QDir alone in the same run. The counter "ratio" is the store's time over QDir's.
#include "benchmain.h"
#include "core/appsettings.h"
#include "jobs/jobs.h"
#include "platform/sysroot.h"
#include "tests/jobs/jobfilebuilder.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const int JobCount = BenchMain::Sized(1000, 50);

// Takes the store's events and frees their payloads.
class Sink : public QWidget
{
protected:
    bool event(QEvent* e) override
    {
        // Events outside the user range keep their normal QWidget handling; the rest end here,
        // since no other receiver would free what they carry.
        if (!EventSender::isUserEvent(e->type()))
            return QWidget::event(e);
        EventSender::DeletePayload(e);
        return true;
    }
};

QByteArray Preview()
{
    return JobFileBuilder::PreviewPng(240, 160, Qt::darkCyan);
}

QStringList WriteJobs()
{
    QDir().mkpath(Jobs::JobFolder());
    // The bytes are built once, so all the files hold the same job and differ only in name and in
    // the -n passed along.
    const QByteArray job = JobFileBuilder::Head(Preview()) +
                           JobFileBuilder::Block(4, JobFileBuilder::LayerXml(1)) +
                           JobFileBuilder::SwathBlock({});
    QStringList paths;
    for (int n = 0; n < JobCount; ++n) {
        const QString path = Jobs::JobFolder() + QStringLiteral("/job%1.tovarn").arg(n);
        JobFileBuilder::WriteJobFile(path, job, -n);
        paths << path;
    }
    return paths;
}

int QDirListing(const QString& folder)
{
    // Sorting by time, oldest first, needs the modification time of every match, so this costs
    // more than reading names.
    QDir dir(folder, QStringLiteral("*.tovarn"), QDir::Time | QDir::Reversed, QDir::Files);
    return dir.entryInfoList().size();
}

template <typename Step> double SecondsOf(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ShowOneJobOf1000(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the folder is written only once.
    static const QStringList paths = WriteJobs();
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 2 * JobCount;
    Sink sink;
    Jobs jobs(&sink, false);
    double storeSeconds = 0;
    double qdirSeconds = 0;
    int n = 0;
    for (auto _ : state) {
        // 37 shares no factor with 1000 or 50, so every job comes up once before any repeats: 0,
        // 37, ... 999, then 36.
        const QString& shown = paths[(n++ * 37) % JobCount];
        qdirSeconds += SecondsOf([] { benchmark::DoNotOptimize(QDirListing(Jobs::JobFolder())); });
        const double seconds = SecondsOf([&] { jobs.JobSelect(shown); });
        storeSeconds += seconds;
        // Only JobSelect counts as iteration time; the QDir listing and the event delivery stay
        // out of it.
        state.SetIterationTime(seconds);
        // No event loop runs here, so queued events would pile up with their payloads from one
        // iteration to the next.
        QCoreApplication::sendPostedEvents(&sink);
        if (Jobs::GetJobInfo().GetJobPath() != shown)
            return BenchMain::Fail(state, "the job was not shown");
    }
    // Both sums cover the same iterations, so their quotient needs no averaging, unlike qdir_ms
    // below.
    state.counters["ratio"] = storeSeconds / qdirSeconds;
    state.counters["qdir_ms"] = qdirSeconds * 1000 / double(state.iterations());
}
BENCHMARK(BM_ShowOneJobOf1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(BenchMain::Sized(2.0, 0.01));

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    SysRoot::SetRoot(root.path().toStdString());
    QApplication app(argc, argv);
    return BenchMain::Run(&argc, argv);
}

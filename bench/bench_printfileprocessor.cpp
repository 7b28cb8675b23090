// Reading every swath of a 1 GiB job file through the job-file reader, against reading
// the same file with plain read(2) in 1 MiB pieces in the same run. The counter
// "ratio" is the reader's throughput over the plain read's (target: at least 0.7).
// The check before a print (CheckWhole) of the same job against the same plain read: its
// counter "ratio" is the check's time over the plain read's (target: at most 0.01).
#include "benchmain.h"
#include "jobs/printfileprocessor.h"
#include "tests/jobs/jobfilebuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const qint64 JobBytes = BenchMain::Sized(qint64(1) << 30, qint64(16) << 20);
const int Layers = 4;
const int SwathBytes = 2 << 20;
const int PieceBytes = 1 << 20;

// The job file, written once per run and removed at exit.
class BenchJob
{
public:
    BenchJob()
    {
        char name[] = "/tmp/bench-job-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        path = QString::fromLatin1(name);
        Write();
    }
    ~BenchJob() { QFile::remove(path); }

    QString path;
    qint64 fileBytes = 0;  // 0 when the file was not written whole
    qint64 swathBytes = 0; // of every swath the reader hands out

private:
    void Write()
    {
        QFile file(path);
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const auto put = [&](const QByteArray& bytes) {
            written = written && file.write(bytes) == bytes.size();
        };
        JobFileBuilder::Swath swath;
        swath.data = QByteArray(SwathBytes - SWATH_INFO_t::HeaderSize, '\x5a');
        const QByteArray swathBlock = JobFileBuilder::SwathBlock(swath);
        const int swathsPerLayer = int(JobBytes / Layers / swathBlock.size());
        put(JobFileBuilder::Head());
        for (int layer = 0; layer < Layers; ++layer) {
            put(JobFileBuilder::Block(4, JobFileBuilder::LayerXml(swathsPerLayer)));
            for (int n = 0; n < swathsPerLayer; ++n)
                put(swathBlock);
        }
        written = written && file.flush();
        fileBytes = written ? file.size() : 0;
        swathBytes = qint64(Layers) * swathsPerLayer * SwathBytes;
    }
};

const BenchJob& Job()
{
    static BenchJob job;
    return job;
}

qint64 ReadEverySwath(const QString& path)
{
    PrintfileProcessor reader(path, false);
    qint64 bytes = 0;
    while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()}) {
        while (std::unique_ptr<char[]> swath{reader.ReadSwath()}) {
            benchmark::DoNotOptimize(swath.get());
            bytes += SwathBytes;
        }
    }
    return bytes;
}

qint64 PlainRead(const QString& path)
{
    const int fd = open(path.toLocal8Bit().constData(), O_RDONLY);
    std::vector<char> piece(PieceBytes);
    qint64 bytes = 0;
    for (ssize_t got; (got = read(fd, piece.data(), piece.size())) > 0;) {
        benchmark::DoNotOptimize(piece.data());
        bytes += got;
    }
    close(fd);
    return bytes;
}

template <typename Read> double SecondsOf(Read read, const QString& path, qint64* bytes)
{
    const auto start = std::chrono::steady_clock::now();
    *bytes = read(path);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `measure` on the job against a plain read of the same job in each iteration; the
// iteration's time is `measure`'s.
struct Timings
{
    double seconds = 0;
    double plainSeconds = 0;
    qint64 bytes = 0;
    qint64 plainBytes = 0;
    bool whole = true; // every read got the whole job
};

// `measure` must get `expected` bytes of the job, the plain read the whole file; a run
// where one does not fails.
template <typename Measure>
Timings AgainstPlainRead(benchmark::State& state, Measure measure, qint64 expected)
{
    Timings timings;
    const QString& path = Job().path;
    if (Job().fileBytes == 0) {
        BenchMain::Fail(state, "the job file was not written");
        timings.whole = false;
    }
    for (auto _ : state) {
        timings.plainSeconds += SecondsOf(PlainRead, path, &timings.plainBytes);
        const double seconds = SecondsOf(measure, path, &timings.bytes);
        timings.seconds += seconds;
        state.SetIterationTime(seconds);
        if (timings.whole && (timings.plainBytes != Job().fileBytes || timings.bytes != expected)) {
            BenchMain::Fail(state, "a read did not get the whole job");
            timings.whole = false;
        }
    }
    return timings;
}

void BM_ReadEverySwathOfJob(benchmark::State& state)
{
    const Timings timings = AgainstPlainRead(state, ReadEverySwath, Job().swathBytes);
    if (!timings.whole)
        return;
    state.SetBytesProcessed(timings.bytes * state.iterations());
    // Both read the whole file; the swaths are nearly all of it.
    state.counters["ratio"] = timings.plainSeconds / timings.seconds;
    state.counters["plain_GiBps"] =
        double(timings.plainBytes) * state.iterations() / timings.plainSeconds / JobBytes;
}
BENCHMARK(BM_ReadEverySwathOfJob)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(BenchMain::Sized(3.0, 0.01));

qint64 CheckWhole(const QString& path)
{
    PrintfileProcessor reader(path, false);
    return reader.CheckWhole().isEmpty() ? reader.GetFileSize() : 0;
}

void BM_CheckWholeJob(benchmark::State& state)
{
    const Timings timings = AgainstPlainRead(state, CheckWhole, Job().fileBytes);
    if (!timings.whole)
        return;
    state.counters["ratio"] = timings.seconds / timings.plainSeconds;
}
BENCHMARK(BM_CheckWholeJob)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(BenchMain::Sized(1.0, 0.01));

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

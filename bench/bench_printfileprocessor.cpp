// Reading every swath of a 1 GiB job file through the job-file reader, against reading
// the same file with plain read(2) in 1 MiB pieces in the same run. The counter
// "ratio" is the reader's throughput over the plain read's (target: at least 0.7).
// The check before a print (CheckWhole) of the same job against the same plain read: its
// counter "ratio" is the check's time over the plain read's (target: at most 0.01).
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

const qint64 JobBytes = qint64(1) << 30;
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

private:
    void Write()
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        JobFileBuilder::Swath swath;
        swath.data = QByteArray(SwathBytes - SWATH_INFO_t::HeaderSize, '\x5a');
        const QByteArray swathBlock = JobFileBuilder::SwathBlock(swath);
        const int swathsPerLayer = int(JobBytes / Layers / swathBlock.size());
        file.write(JobFileBuilder::Head());
        for (int layer = 0; layer < Layers; ++layer) {
            file.write(JobFileBuilder::Block(4, JobFileBuilder::LayerXml(swathsPerLayer)));
            for (int n = 0; n < swathsPerLayer; ++n)
                file.write(swathBlock);
        }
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
};

template <typename Measure> Timings AgainstPlainRead(benchmark::State& state, Measure measure)
{
    Timings timings;
    const QString& path = Job().path;
    for (auto _ : state) {
        timings.plainSeconds += SecondsOf(PlainRead, path, &timings.plainBytes);
        const double seconds = SecondsOf(measure, path, &timings.bytes);
        timings.seconds += seconds;
        state.SetIterationTime(seconds);
    }
    return timings;
}

void BM_ReadEverySwathOfJob(benchmark::State& state)
{
    const Timings timings = AgainstPlainRead(state, ReadEverySwath);
    state.SetBytesProcessed(timings.bytes * state.iterations());
    // Both read the whole file; the swaths are nearly all of it.
    state.counters["ratio"] = timings.plainSeconds / timings.seconds;
    state.counters["plain_GiBps"] =
        double(timings.plainBytes) * state.iterations() / timings.plainSeconds / JobBytes;
}
BENCHMARK(BM_ReadEverySwathOfJob)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

qint64 CheckWhole(const QString& path)
{
    PrintfileProcessor reader(path, false);
    reader.CheckWhole();
    return reader.GetFileSize();
}

void BM_CheckWholeJob(benchmark::State& state)
{
    const Timings timings = AgainstPlainRead(state, CheckWhole);
    state.counters["ratio"] = timings.seconds / timings.plainSeconds;
}
BENCHMARK(BM_CheckWholeJob)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

BENCHMARK_MAIN();

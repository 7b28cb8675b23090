// Reading every swath of a 1 GiB job file through the job-file reader, against reading
// the same file with plain read(2) in 1 MiB pieces in the same run. The counter
// "ratio" is the reader's throughput over the plain read's (target: at least 0.7).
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

void BM_ReadEverySwathOfJob(benchmark::State& state)
{
    double readerSeconds = 0;
    double plainSeconds = 0;
    qint64 readerBytes = 0;
    qint64 plainBytes = 0;
    const QString& path = Job().path;
    if (Job().fileBytes == 0)
        return BenchMain::Fail(state, "the job file was not written");
    for (auto _ : state) {
        plainSeconds += SecondsOf(PlainRead, path, &plainBytes);
        const double seconds = SecondsOf(ReadEverySwath, path, &readerBytes);
        readerSeconds += seconds;
        state.SetIterationTime(seconds);
        if (plainBytes != Job().fileBytes || readerBytes != Job().swathBytes)
            return BenchMain::Fail(state, "a read did not get the whole job");
    }
    state.SetBytesProcessed(readerBytes * state.iterations());
    // Both read the whole file; the swaths are nearly all of it.
    state.counters["ratio"] = plainSeconds / readerSeconds;
    state.counters["plain_GiBps"] =
        double(plainBytes) * state.iterations() / plainSeconds / JobBytes;
}
BENCHMARK(BM_ReadEverySwathOfJob)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(BenchMain::Sized(3.0, 0.01));

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

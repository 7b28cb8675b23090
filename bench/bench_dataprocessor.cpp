// Parsing a 256 MiB print stream in 64 KiB windows into a sink that does nothing, against
// memcpy of the same bytes measured in the same run. The counter "vs_memcpy" is the
// parser's speed as a fraction of memcpy's (1.0: as fast as copying the stream once).
#include "jobs/dataprocessor.h"
#include "platform/syslog.h"

#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

const size_t streamSize = size_t(256) << 20;
const int window = 65536;

class NullSink : public DataProcessor
{
public:
    NullSink() : DataProcessor(QStringLiteral("ip")) {}
    void startTransfer() override {}
    void completeTransfer() override {}
    int startData() override
    {
        delivered += blockHeaderSize;
        return 0;
    }
    int writeData(unsigned char*, int length) override { return count(length); }
    int lastData(unsigned char*, int length) override { return count(length); }
    int count(int length)
    {
        delivered += length;
        return length;
    }

    qint64 delivered = 0; // what a job file would hold
    void removedJob(QString, bool) override {}
    void queryString(QString) override {}
};

void AppendBlock(std::vector<unsigned char>& out, quint8 command, size_t length, quint32& seed)
{
    out.push_back(command);
    unsigned char header[4];
    qToLittleEndian<qint32>(qint32(length), header);
    out.insert(out.end(), header, header + 4);
    for (size_t i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out.push_back(static_cast<unsigned char>(seed >> 24));
    }
}

// A job of settings blocks and swath blocks of uneven sizes, so headers fall across windows.
const std::vector<unsigned char>& Stream()
{
    static const std::vector<unsigned char> stream = [] {
        std::vector<unsigned char> out;
        out.reserve(streamSize);
        quint32 seed = 1;
        const char name[] = "bench";
        out.push_back(CMD_JOB_NAME);
        unsigned char header[4];
        qToLittleEndian<qint32>(qint32(sizeof name - 1), header);
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), name, name + sizeof name - 1);
        AppendBlock(out, CMD_JOB_USER_SETTINGS, 700, seed);
        AppendBlock(out, CMD_JOB_PRINT_SETTINGS, 900, seed);
        AppendBlock(out, CMD_JOB_IMAGE_PREVIEW, 30000, seed);
        AppendBlock(out, CMD_JOB_LAYER_SETTINGS, 1200, seed);
        for (size_t swath = 0; out.size() < streamSize - (2 << 20); ++swath)
            AppendBlock(out, CMD_JOB_SWATH_DATA, 200000 + swath * 7919 % 300000, seed);
        AppendBlock(out, CMD_JOB_SWATH_DATA, streamSize - out.size() - 6, seed);
        out.push_back(CMD_JOB_DONE);
        return out;
    }();
    return stream;
}

// Returns the bytes handed to the sink.
qint64 Parse(std::vector<unsigned char>& stream)
{
    NullSink sink;
    size_t pos = 0;
    while (pos < stream.size()) {
        const int length = int(std::min<size_t>(window, stream.size() - pos));
        const int tail = sink.work(stream.data() + pos, length);
        pos += size_t(length - tail);
        if (tail == length) // the rest never completes: a broken stream
            break;
    }
    return sink.delivered;
}

double SecondsOf(void (*run)(std::vector<unsigned char>&, std::vector<unsigned char>&),
                 std::vector<unsigned char>& a, std::vector<unsigned char>& b)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run(a, b);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Copy(std::vector<unsigned char>& from, std::vector<unsigned char>& to)
{
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
}

void ParseOnly(std::vector<unsigned char>& from, std::vector<unsigned char>&)
{
    Parse(from);
}

void BM_ParseStream(benchmark::State& state)
{
    SetSysLogSink([](int, const std::string&) {});
    std::vector<unsigned char> stream = Stream();
    std::vector<unsigned char> copy(stream.size());
    const double memcpySeconds = SecondsOf(Copy, stream, copy);
    const double parseSeconds = SecondsOf(ParseOnly, stream, copy);
    // Everything but the job name block and the job-done byte reaches the sink.
    if (Parse(stream) != qint64(stream.size()) - 10 - 1) {
        state.SkipWithError("the parser did not deliver the whole job");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Parse(stream));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["vs_memcpy"] = memcpySeconds / parseSeconds;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3;
    state.counters["parse_ms"] = parseSeconds * 1e3;
}
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond);

void BM_MemcpyStream(benchmark::State& state)
{
    std::vector<unsigned char> stream = Stream();
    std::vector<unsigned char> copy(stream.size());
    for (auto _ : state)
        Copy(stream, copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_MemcpyStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Parsing a 256 MiB print stream in 64 KiB windows into a sink that keeps every byte as
// the job-file writer does (block header, then the block's data, here into memory),
// against memcpy of the same bytes measured in the same run. "parse_MBps" and
// "memcpy_MBps" are the two speeds; "vs_memcpy" is the parser's as a fraction of memcpy's
// (1.0: as fast as copying the stream once). The kept bytes are checked against the
// stream before anything is timed.
#include "benchmain.h"
#include "jobs/dataprocessor.h"
#include "platform/syslog.h"

#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

const size_t streamSize = BenchMain::Sized(size_t(256), size_t(8)) << 20;
const int window = 65536;

// The job file in memory: what the network receiver writes to its file, byte for byte.
class MemorySink : public DataProcessor
{
public:
    // `file` is made large enough beforehand, as the copy's target is.
    explicit MemorySink(std::vector<unsigned char>& file)
        : DataProcessor(QStringLiteral("ip")), file(file)
    {
    }
    void startTransfer() override {}
    void completeTransfer() override {}
    int startData() override
    {
        unsigned char header[blockHeaderSize] = {blockCmd};
        qToLittleEndian<qint32>(blockLengthSave, header + 1);
        return Keep(header, blockHeaderSize) < 0 ? -1 : 0;
    }
    int writeData(unsigned char* data, int length) override { return Keep(data, length); }
    int lastData(unsigned char* data, int length) override { return Keep(data, length); }
    void removedJob(QString, bool) override {}
    void queryString(QString) override {}

    std::vector<unsigned char>& file;
    size_t kept = 0;

private:
    int Keep(const unsigned char* data, int length)
    {
        if (kept + size_t(length) > file.size())
            return -1;
        std::memcpy(file.data() + kept, data, size_t(length));
        kept += size_t(length);
        return length;
    }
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

// Parses the whole stream into `sink`.
void Parse(std::vector<unsigned char>& stream, MemorySink& sink)
{
    size_t pos = 0;
    while (pos < stream.size()) {
        const int length = int(std::min<size_t>(window, stream.size() - pos));
        const int tail = sink.work(stream.data() + pos, length);
        pos += size_t(length - tail);
        if (tail == length) // the rest never completes: a broken stream
            break;
    }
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

void ParseOnly(std::vector<unsigned char>& from, std::vector<unsigned char>& to)
{
    MemorySink sink(to);
    Parse(from, sink);
    benchmark::ClobberMemory();
}

void BM_ParseStream(benchmark::State& state)
{
    SetSysLogSink([](int, const std::string&) {});
    std::vector<unsigned char> stream = Stream();
    std::vector<unsigned char> copy(stream.size());
    // Everything but the job name block (10 bytes) and the job-done byte reaches the file.
    MemorySink check(copy);
    Parse(stream, check);
    if (check.kept != stream.size() - 10 - 1 ||
        !std::equal(stream.begin() + 10, stream.end() - 1, copy.begin())) {
        BenchMain::Fail(state, "the parser did not deliver the whole job unchanged");
        return;
    }
    const double memcpySeconds = SecondsOf(Copy, stream, copy);
    const double parseSeconds = SecondsOf(ParseOnly, stream, copy);
    for (auto _ : state)
        ParseOnly(stream, copy);
    const double megabytes = double(stream.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["vs_memcpy"] = memcpySeconds / parseSeconds;
    state.counters["parse_MBps"] = megabytes / parseSeconds;
    state.counters["memcpy_MBps"] = megabytes / memcpySeconds;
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

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

// PackBits encoding and decoding of swath-like data, each against memcpy of the same
// bytes measured in the same run. Counters: time_vs_memcpy (how many memcpy times one
// pass takes), encoded_percent (encoded size against the raw size).
#include "benchmain.h"
#include "devices/packbitscompression.h"

#include <QRandomGenerator>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>

namespace {

// Generates one repeatable block of print-like bytes and times the PackBits coder on it. Each
// benchmark builds the block afresh and takes the fastest memcpy and the fastest coder call
// outside the library's loop for the ratio; the loop itself gives the reported time and
// throughput. Decoding is timed only after a round trip has matched.
constexpr int SWATH_BYTES = 4 * 1024 * 1024;

// Lines of a swath: blank margins, flat fills (long runs), dithered areas (literals and
// short runs).
QByteArray SwathData()
{
    // The fixed seed gives both benchmarks the same bytes in every run, so their figures can be
    // compared.
    QRandomGenerator random(20261217);
    QByteArray data;
    data.reserve(SWATH_BYTES);
    while (data.size() < SWATH_BYTES) {
        const int length = int(random.bounded(16, 2048));
        switch (random.bounded(4)) {
        case 0:
            data.append(length, '\0');
            break;
        case 1:
            data.append(length, char(random.bounded(1, 4)));
            break;
        default:
            for (int i = 0; i < length; ++i) {
                // One draw in five repeats its value 2 to 5 times. Adding repeat - 1 keeps i
                // counting bytes, but the last repeat can overshoot: at i = length - 1, a repeat
                // of 5 appends 4 bytes beyond length.
                const int repeat = random.bounded(5) == 0 ? int(random.bounded(2, 6)) : 1;
                data.append(repeat, char(random.bounded(4)));
                i += repeat - 1;
            }
        }
    }
    // The last stretch can run past the target; cutting it makes the size exact.
    data.truncate(SWATH_BYTES);
    return data;
}

double BestSeconds(const std::function<void()>& run)
{
    // Larger than any real pass, so the first one replaces it; the minimum of five drops passes
    // slowed by other work.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double MemcpySeconds(const QByteArray& data)
{
    // Allocated and filled before the timing starts, so only the copy is measured.
    QByteArray copy(data.size(), '\0');
    return BestSeconds([&] {
        std::memcpy(copy.data(), data.constData(), size_t(data.size()));
        benchmark::ClobberMemory();
    });
}

void BM_Encode(benchmark::State& state)
{
    const QByteArray data = SwathData();
    const double memcpySeconds = MemcpySeconds(data);
    const double encodeSeconds =
        BestSeconds([&] { benchmark::DoNotOptimize(PackbitsCompression::Encode(data, 12)); });
    // With no room reserved in front, the percentage counts encoded bytes alone: 1 MiB from 4 MiB
    // gives 25.
    const QByteArray encoded = PackbitsCompression::Encode(data, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(PackbitsCompression::Encode(data, 12));
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["time_vs_memcpy"] = encodeSeconds / memcpySeconds;
    state.counters["encoded_percent"] = 100.0 * encoded.size() / data.size();
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    const QByteArray data = SwathData();
    const QByteArray encoded = PackbitsCompression::Encode(data, 0);
    if (PackbitsCompression::Decode(encoded, data.size()) != data) {
        BenchMain::Fail(state, "decoding does not give the data back");
        return;
    }
    const double memcpySeconds = MemcpySeconds(data);
    const double decodeSeconds = BestSeconds(
        [&] { benchmark::DoNotOptimize(PackbitsCompression::Decode(encoded, data.size())); });
    for (auto _ : state)
        benchmark::DoNotOptimize(PackbitsCompression::Decode(encoded, data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["time_vs_memcpy"] = decodeSeconds / memcpySeconds;
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

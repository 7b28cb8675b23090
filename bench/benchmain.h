#pragma once

// What every benchmark program shares. A benchmark whose timed work did not happen in
// full reports it with Fail; the program then ends with status 1, so no figure of work
// that never happened passes for a result.
// With BENCH_SMALL=1 in the environment every benchmark runs once at a small size: a
// check that it still works, whose figures mean nothing.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace BenchMain {

inline bool Small()
{
    const char* value = std::getenv("BENCH_SMALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

// `full`, or `small` with BENCH_SMALL.
template <typename T> T Sized(T full, T small)
{
    return Small() ? small : full;
}

// The arguments a benchmark runs with: each of `full`, or `small` alone with BENCH_SMALL.
inline void Args(benchmark::internal::Benchmark* bench, std::initializer_list<int64_t> full,
                 int64_t small)
{
    if (Small()) {
        bench->Arg(small);
        return;
    }
    for (const int64_t arg : full)
        bench->Arg(arg);
}

inline std::atomic<bool>& Failed()
{
    static std::atomic<bool> failed{false};
    return failed;
}

// The work `state` times did not happen in full: the benchmark reports no figures and the
// program fails.
inline void Fail(benchmark::State& state, const char* why)
{
    Failed() = true;
    std::fprintf(stderr, "FAILED: %s\n", why);
    state.SkipWithError(why);
}

// Runs the benchmarks the command line picks; 1 when one of them failed (or none ran).
inline int Run(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return 1;
    const size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ran == 0)
        std::fprintf(stderr, "FAILED: no benchmark ran\n");
    return Failed() || ran == 0 ? 1 : 0;
}

} // namespace BenchMain

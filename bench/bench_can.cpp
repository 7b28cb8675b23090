// Request/reply round trips through the simulated CAN bus against a plain round trip
// over a loopback socket pair, and the CPU the open bus takes while idle.
#include "benchmain.h"
#include "devices/canid.h"
#include "devices/esdcan.h"
#include "sim/simboard.h"
#include "sim/simbus.h"
#include "tests/support/simcanrig.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int GROUP = CanId::GROUP_INK;
constexpr int DEVICE = 5;
constexpr int MSG_ECHO = 2;

// Answers every frame of its message at once with the same bytes.
class EchoBoard : public SimBoard
{
public:
    EchoBoard() : SimBoard("echo", GROUP, DEVICE) {}
    bool OnFrame(const SimFrame& frame) override
    {
        if (!AddressedToMe(frame) || CanId::Message(frame.Id()) != MSG_ECHO)
            return false;
        Send(frame.Id(), frame.Data());
        return true;
    }
};

struct Rig : SimBusRig
{
    Rig() { Connect({&board}); }
    ~Rig() { Disconnect(); }
    EchoBoard board;
};

std::unique_ptr<Rig> rig;
double loopbackRoundTripsPerSecond = 0;

double Seconds(const timeval& time)
{
    return time.tv_sec + time.tv_usec / 1e6;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Reference: one 16-byte datagram there and back through an echo thread.
void BM_LoopbackRoundTrip(benchmark::State& state)
{
    int ends[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends);
    std::thread echo([&] {
        can_frame frame;
        while (recv(ends[1], &frame, sizeof frame, 0) == ssize_t(sizeof frame))
            send(ends[1], &frame, sizeof frame, 0);
    });
    can_frame frame{};
    bool echoed = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        echoed = echoed && send(ends[0], &frame, sizeof frame, 0) == ssize_t(sizeof frame) &&
                 recv(ends[0], &frame, sizeof frame, 0) == ssize_t(sizeof frame);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    loopbackRoundTripsPerSecond = double(state.iterations()) / spent.count();
    shutdown(ends[0], SHUT_RDWR);
    echo.join();
    close(ends[0]);
    close(ends[1]);
    if (!echoed) {
        loopbackRoundTripsPerSecond = 0;
        return BenchMain::Fail(state, "a datagram did not come back");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

// One SendDataReadData per iteration, each thread on an identifier of its own.
void BM_SimulatedBusRoundTrip(benchmark::State& state)
{
    if (state.thread_index() == 0)
        rig = std::make_unique<Rig>();
    const int id = CanId::Make(GROUP, DEVICE, MSG_ECHO, state.thread_index());
    const uint8_t request[4] = {1, 2, 3, 4};
    uint8_t reply[4];
    int64_t failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!rig->can->SendDataReadData(id, request, 4, reply, 4, 1000))
            ++failed;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (failed > 0)
        BenchMain::Fail(state, "round trips failed");
    state.counters["failed"] = double(failed);
    state.SetItemsProcessed(state.iterations());
    if (loopbackRoundTripsPerSecond > 0)
        // Summed over the threads: the total rate against the loopback reference.
        state.counters["vs_loopback"] =
            double(state.iterations()) / spent.count() / loopbackRoundTripsPerSecond;
    if (state.thread_index() == 0)
        rig.reset();
}
BENCHMARK(BM_SimulatedBusRoundTrip)->UseRealTime()->Threads(1)->Threads(4);

// CPU time of the whole process (bus object and simulated bus) while the open bus idles.
void BM_IdleBusCpu(benchmark::State& state)
{
    const char* env = std::getenv("BENCH_IDLE_SECONDS");
    const int seconds = env ? std::atoi(env) : BenchMain::Sized(10, 1);
    for (auto _ : state) {
        Rig idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // settle
        const double before = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = CpuSeconds() - before;
        state.counters["cpu_ms"] = cpu * 1000;
        state.counters["cpu_percent"] = cpu / seconds * 100;
    }
}
BENCHMARK(BM_IdleBusCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

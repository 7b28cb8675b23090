// Flashing a 128 KiB image into a simulated board through its boot loader on a simulated
// bus timed like a 1 Mbit/s CAN bus: frames per page, wall time, and the wall time against
// the wire time of the frames carried (the reference, measured from the same run's log).
#include "benchmain.h"
#include "devices/candownloader.h"
#include "devices/esdcan.h"
#include "platform/cansocket.h"
#include "platform/clock.h"
#include "sim/firmwarefile.h"
#include "sim/simbootloader.h"
#include "sim/simbus.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr int BIT_RATE = 1000000;
constexpr int IMAGE_BYTES = 128 * 1024;

double WireSeconds(const std::vector<SimFrame>& log)
{
    double bits = 0;
    for (const SimFrame& frame : log)
        bits += 67 + 8 * (frame.Remote() ? 0 : frame.Length());
    return bits / BIT_RATE;
}

void BM_Flash128KiB(benchmark::State& state)
{
    const int pageSize = int(state.range(0));
    Clock::SetScale(1.0);
    QThreadPool::globalInstance()->setMaxThreadCount(32);
    SimBootLoader::Target target;
    FirmwareFile::Image image;
    if (pageSize == 1024) {
        target.mcuCode = image.mcuCode = 6;
        target.pageSizeCode = image.pageSizeCode = 2;
        target.appStart = image.start = 0x2000;
        target.appEnd = image.end = 0x3FFFF;
        image.length = IMAGE_BYTES - pageSize; // the last page holds the information block
    } else {
        target.mcuCode = image.mcuCode = 2;
        image.length = int(image.end - 10 - image.start); // up to the information block
    }
    const int group = pageSize == 1024 ? 2 : 3;
    const QString file = QDir::temp().filePath("bench_firmware.hex");
    QFile hex(file);
    if (!hex.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hex.write(FirmwareFile::Hex(image)) < 0) {
        BenchMain::Fail(state, "cannot write the image");
        return;
    }
    hex.close();

    SimBus bus;
    SimBootLoader loader(group);
    loader.AddBoard(1, target);
    bus.Attach(&loader);
    bus.SetBitRate(BIT_RATE);
    CanSocket::SetFactory([&bus] { return bus.Connect(); });
    auto can = std::make_unique<ESDCAN>();
    CanSocket::SetFactory(nullptr);
    CANDownloader downloader(can.get());

    int failed = 0;
    double wall = 0;
    double wire = 0;
    size_t frames = 0;
    for (auto _ : state) {
        bus.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        failed += downloader.DownloadFirmware(file, group, 1, false) != BootLoader::ERR_NONE;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<SimFrame> log = bus.Log();
        frames = log.size();
        wire = WireSeconds(log);
    }
    const int pages = IMAGE_BYTES / pageSize;
    if (failed > 0)
        BenchMain::Fail(state, "the firmware download failed");
    state.counters["failed"] = failed;
    state.counters["frames"] = double(frames);
    state.counters["frames_per_page"] = double(frames) / pages;
    state.counters["wall_s"] = wall;
    state.counters["wire_s"] = wire;
    // The hand-over wait of 800 ms is part of the wall time.
    state.counters["wall_vs_wire"] = wall / wire;
    can.reset();
    bus.Detach(&loader);
    QFile::remove(file);
}
BENCHMARK(BM_Flash128KiB)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        BenchMain::Args(bench, {512, 1024}, 1024);
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

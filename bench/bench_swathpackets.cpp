// Building and sending the packets of a layer of print swaths to the simulated FPGA,
// against memcpy of the same bytes in the same run. Counters: bytes_per_second of the
// packets sent, time_vs_memcpy (how many memcpy times one layer takes). No FPGA found or a
// failed send ends the run with an error and the program with status 1.
#include "benchmain.h"
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/packbitscompression.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>

namespace {

// Sends prepared swath images through a Carriage connected to an in-process SimFpga and compares
// the time with one memcpy. The setup order matters: the temporary root, the bitstream file and
// the USB factory are in place before the Carriage is constructed. The images are compressed ahead
// of the loop, so the send time leaves that work out. Each iteration then times one layer and one
// copy, and the counters come from the summed times.
constexpr int SWATHS = 8;
constexpr int FIRES = 2000; // firings per swath
const QVector<CarriageHead> HEADS = {{"C1", "cyan", 1, 9, 0.5},
                                     {"M1", "magenta", 2, 9, 1.5},
                                     {"Y1", "yellow", 3, 10, 0.5},
                                     {"K1", "black", 4, 10, 1.5}};

// One swath's data as a job holds them: fire records of every head, compressed.
QByteArray SwathImage(quint32 seed, int* uncompressed)
{
    QRandomGenerator random(seed);
    QByteArray plain;
    for (int fire = 0; fire < FIRES; ++fire)
        for (const CarriageHead& head : HEADS) {
            // A record is 2 fixed bytes, the head's address and 48 data bytes, 51 in all; 2000
            // fires of 4 heads make 408,000 bytes before compression. About two data bytes in
            // three are zero, which leaves runs to compress.
            plain += QByteArray::fromHex("3000") + char(head.address);
            for (int i = 0; i < 48; ++i)
                plain += random.bounded(3) ? '\0' : char(random.bounded(256));
        }
    *uncompressed = plain.size();
    QByteArray block = PackbitsCompression::Encode(plain, 12);
    // The first 12 bytes are the room asked of Encode, so they are not counted. Bytes 0 to 7 get
    // fixed values and bytes 8 to 11 this length, in the machine's byte order.
    const uint32_t length = uint32_t(block.size() - 12);
    block.replace(0, 8, QByteArray::fromHex("00000000eeeeeeee"));
    std::memcpy(block.data() + 8, &length, 4);
    return block;
}

QByteArray DestinationFrame(bool carriageAxis, float inches, bool)
{
    QByteArray frame(12, '\0');
    const uint32_t id = 2u << 25 | (carriageAxis ? 1u : 2u) << 21 | 2u << 13;
    const int32_t counts = int32_t(inches * 1000);
    std::memcpy(frame.data(), &id, 4);
    std::memcpy(frame.data() + 4, &counts, 4);
    return frame;
}

void BM_LayerOfSwaths(benchmark::State& state)
{
    QTemporaryDir root;
    SysRoot::SetRoot(QFile::encodeName(root.path()).toStdString());
    SetSysLogSink([](int, const std::string&) {});
    Clock::SetScale(0.0001);
    AppSettings::Config().ENCODER_COUNT_PER_INCH = 1200.0;
    // Opening a QFile for writing does not create missing folders.
    QDir().mkpath(SysRoot::AppDir() + "/fpga");
    QFile bitstream(SysRoot::AppDir() + Carriage::BITSTREAM_FILE);
    bitstream.open(QIODevice::WriteOnly);
    bitstream.write(SimFpga::MakeBitstream(QByteArray(64, 'b')));
    bitstream.close();

    SimFpga sim;
    sim.SetSwathMs(0);
    UsbPort::SetFactory([&sim](const std::string&) { return sim.Connect(); });
    // Runs on early returns too. Locals are destroyed in reverse order: the carriage goes first,
    // then this clears the factory while the simulator it refers to still exists, and the
    // temporary folder goes last.
    struct Restore
    {
        ~Restore()
        {
            UsbPort::SetFactory(nullptr);
            SysRoot::SetRoot("/");
        }
    } restore;
    bool found = false;
    Carriage carriage(HEADS, nullptr, found, nullptr);
    if (!found)
        return BenchMain::Fail(state, "no FPGA found");
    carriage.SetDestinationFrameBuilder(DestinationFrame);
    QVector<QByteArray> images;
    QVector<int> lengths;
    for (int swath = 0; swath < SWATHS; ++swath) {
        int uncompressed = 0;
        images.append(SwathImage(quint32(swath), &uncompressed));
        lengths.append(uncompressed);
    }
    // Counts the compressed images with their 12 leading bytes; the memcpy copies the same amount.
    qint64 bytes = 0;
    for (const QByteArray& image : images)
        bytes += image.size();

    QByteArray source(int(bytes), 'x');
    QByteArray target(int(bytes), '\0');
    double sendSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int swath = 0; swath < SWATHS; ++swath) {
            const QByteArray& image = images[swath];
            if (!carriage.SendLayerSwath(12.0, 1.0 + swath, 0.5, 1.0, FIRES, swath % 2,
                                         reinterpret_cast<const uint8_t*>(image.constData()),
                                         image.size(), lengths[swath], false))
                return BenchMain::Fail(state, "a swath was not sent");
        }
        sendSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.constData(), size_t(bytes));
        // Nothing reads the target, so without this the compiler could drop the copy.
        benchmark::DoNotOptimize(target.data());
        copySeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Divides by the send time alone, since the library's own time for the loop also includes the
    // memcpy.
    state.counters["bytes_per_second"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / sendSeconds);
    state.counters["time_vs_memcpy"] = sendSeconds / copySeconds;
}

BENCHMARK(BM_LayerOfSwaths)->Unit(benchmark::kMillisecond)->Iterations(BenchMain::Sized(5, 1));

} // namespace

int main(int argc, char** argv)
{
    return BenchMain::Run(&argc, argv);
}

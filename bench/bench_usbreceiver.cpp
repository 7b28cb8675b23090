// A print job through the USB receiver (stream parsed, spooled, appended to the job file,
// synced before it counts as saved) against plain loopback TCP socket-to-file copies of
// the same bytes in the same run. "vs_synced_tcp_file" is the receiver's throughput as a
// fraction of a copy that syncs as the receiver does (mark, folder and file),
// "vs_tcp_file" the same against a copy that syncs nothing; the job is written twice by
// design (spool, then job file). "peak_rss_growth_kib" is how far the process's peak
// memory rose during the run: it must not grow with the job.
// The job size is BENCH_JOB_MIB (default 1024).
#include "benchmain.h"
#include "benchsync.h"
#include "core/appsettings.h"
#include "core/msgevent.h"
#include "jobs/usbdevicethread.h"
#include "platform/printergadget.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "tests/jobs/jobfilebuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const int swathBytes = 1 << 20;
const int window = 65536;
double tcpBytesPerSecond = 0;
double syncedTcpBytesPerSecond = 0;

qint64 JobBytes()
{
    const char* env = std::getenv("BENCH_JOB_MIB");
    return qint64(env ? std::atoi(env) : BenchMain::Sized(1024, 8)) << 20;
}

// The job's stream, made piece by piece so the host side holds one swath at most.
class JobSource
{
public:
    explicit JobSource(qint64 bytes) : swaths(int(bytes / swathBytes)), payload(swathBytes, 0)
    {
        for (int i = 0; i < swathBytes; ++i)
            payload[i] = char(i * 131 + i / 256);
        payload.replace(28, 4, JobFileBuilder::Int32(swathBytes - 32));
        nameBlock = JobFileBuilder::Block(CMD_JOB_NAME, "benchjob");
        head = nameBlock + JobFileBuilder::Block(CMD_JOB_USER_SETTINGS, "<UserSettings/>") +
               JobFileBuilder::Block(CMD_JOB_PRINT_SETTINGS, "<PrintSettings/>") +
               JobFileBuilder::Block(CMD_JOB_IMAGE_PREVIEW, QByteArray()) +
               JobFileBuilder::Block(CMD_JOB_LAYER_SETTINGS, "<LayerSettings/>");
        swathHeader = JobFileBuilder::BlockHeader(CMD_JOB_SWATH_DATA, swathBytes);
    }

    // Writes the whole stream to `fd`; false when the other side failed.
    bool Send(int fd) const
    {
        if (!WriteAll(fd, head))
            return false;
        for (int swath = 0; swath < swaths; ++swath) {
            if (!WriteAll(fd, swathHeader) || !WriteAll(fd, payload))
                return false;
        }
        return WriteAll(fd, QByteArray(1, char(CMD_JOB_DONE)));
    }

    qint64 StreamBytes() const
    {
        return head.size() + qint64(swaths) * (swathHeader.size() + payload.size()) + 1;
    }

    // What the job file holds: every block but the job name and the job-done byte.
    qint64 JobFileBytes() const { return StreamBytes() - nameBlock.size() - 1; }

private:
    static bool WriteAll(int fd, const QByteArray& bytes)
    {
        for (int sent = 0; sent < bytes.size();) {
            const ssize_t put =
                write(fd, bytes.constData() + sent, size_t(std::min(window, bytes.size() - sent)));
            if (put <= 0)
                return false;
            sent += int(put);
        }
        return true;
    }

    int swaths;
    QByteArray payload;
    QByteArray nameBlock;
    QByteArray head;
    QByteArray swathHeader;
};

long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString JobFile()
{
    return SysRoot::Path("/media/internal/benchjob.tovarn");
}

void Report(benchmark::State& state, qint64 bytes, double seconds, long rssBefore)
{
    state.SetBytesProcessed(bytes);
    state.counters["MiB_per_s"] = bytes / seconds / (1 << 20);
    state.counters["peak_rss_growth_kib"] = double(PeakRssKib() - rssBefore);
    if (tcpBytesPerSecond > 0)
        state.counters["vs_tcp_file"] = bytes / seconds / tcpBytesPerSecond;
    if (syncedTcpBytesPerSecond > 0)
        state.counters["vs_synced_tcp_file"] = bytes / seconds / syncedTcpBytesPerSecond;
}

// Reference: the stream over a loopback TCP connection, written to a file as it arrives,
// with `likeAJob` synced as the receiver syncs a job file. Returns its bytes per second,
// 0 when the copy failed.
double TcpSocketToFile(benchmark::State& state, bool likeAJob)
{
    const JobSource source(JobBytes());
    double bytesPerSecond = 0;
    for (auto _ : state) {
        const long rss = PeakRssKib();
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(server, 1);
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
        const auto start = std::chrono::steady_clock::now();
        std::thread host([&] {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                source.Send(fd);
            close(fd);
        });
        const int connection = accept(server, nullptr, nullptr);
        const std::string path = QFile::encodeName(JobFile()).toStdString();
        std::unique_ptr<BenchSync::JobFileSyncs> syncs;
        if (likeAJob)
            syncs = std::make_unique<BenchSync::JobFileSyncs>(path);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (syncs)
            syncs->Opened(file);
        std::vector<char> buffer(window);
        qint64 total = 0;
        for (ssize_t got; (got = read(connection, buffer.data(), buffer.size())) > 0;) {
            if (write(file, buffer.data(), size_t(got)) != got)
                break;
            total += got;
        }
        if (syncs)
            syncs->Finished(file);
        host.join();
        close(file);
        close(connection);
        close(server);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        QFile::remove(JobFile());
        if (total != source.StreamBytes()) {
            BenchMain::Fail(state, "the copy did not store the whole stream");
            return 0;
        }
        bytesPerSecond = total / spent.count();
        Report(state, total, spent.count(), rss);
    }
    return bytesPerSecond;
}

void BM_TcpSocketToFile(benchmark::State& state)
{
    tcpBytesPerSecond = TcpSocketToFile(state, false);
}
BENCHMARK(BM_TcpSocketToFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SyncedTcpSocketToFile(benchmark::State& state)
{
    syncedTcpBytesPerSecond = TcpSocketToFile(state, true);
}
BENCHMARK(BM_SyncedTcpSocketToFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

class SavedWatch : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (int(event->type()) != EVENT_PRINTER_JOB)
            return QObject::event(event);
        const int request = static_cast<PrinterJobEvent*>(event)->value->job_req;
        finished = finished || request == JOB_REQ_SAVED || request == JOB_REQ_CANCELED;
        saved = saved || request == JOB_REQ_SAVED;
        EventSender::DeletePayload(event);
        return true;
    }
    bool finished = false;
    bool saved = false;
};

// One job from `hostFd` through a running receiver; `hostFd` is closed afterwards.
void RunReceiver(benchmark::State& state, int hostFd)
{
    const JobSource source(JobBytes());
    const long rss = PeakRssKib();
    SavedWatch watch;
    USBDeviceThread receiver(&watch, [](QString, QString& reply) { reply = "bench"; });
    receiver.Start();
    const auto start = std::chrono::steady_clock::now();
    std::thread host([&] { source.Send(hostFd); });
    while (!watch.finished) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    host.join();
    const qint64 stored = QFileInfo(JobFile()).size();
    QFile::remove(JobFile());
    if (!watch.saved || stored != source.JobFileBytes())
        return BenchMain::Fail(state, "job not saved whole");
    Report(state, source.StreamBytes(), spent.count(), rss);
}

// Through the stand-in the program uses under a root: a raw pseudo-terminal.
void BM_UsbReceiverTerminal(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string link = SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH));
        int slave = -1;
        const int master = PrinterGadget::CreateStandIn(link, &slave);
        RunReceiver(state, master);
        close(slave);
        close(master);
        unlink(link.c_str());
    }
}
BENCHMARK(BM_UsbReceiverTerminal)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Through a socket pair, the unit tests' form of the gadget: the receiver's own cost.
void BM_UsbReceiverSocketPair(benchmark::State& state)
{
    for (auto _ : state) {
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
        bool handedOut = false;
        PrinterGadget::SetFactory([&] {
            if (handedOut) {
                errno = ENOENT;
                return -1;
            }
            handedOut = true;
            return ends[0];
        });
        RunReceiver(state, ends[1]);
        PrinterGadget::SetFactory(nullptr);
        close(ends[1]);
    }
}
BENCHMARK(BM_UsbReceiverSocketPair)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A root of its own with the folders and the sync command the receiver uses.
std::string MakeRoot()
{
    char folder[] = "/tmp/bench-usb-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    SysRoot::SetRoot(folder);
    setenv("PRINTER_ROOT", folder, 1);
    for (const char* path : {"/media/internal", "/var/cache", "/dev", "/bin", "/usr/local/bin"})
        QDir().mkpath(SysRoot::Path(path));
    QFile sync(SysRoot::Path("/bin/sync"));
    sync.open(QIODevice::WriteOnly);
    sync.write("#!/bin/sh\nexit 0\n");
    sync.setPermissions(sync.permissions() | QFile::ExeOwner);
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = MakeRoot();
    QCoreApplication app(argc, argv);
    SetSysLogSink([](int, const std::string&) {});
    AppSettings::Config().JOB_TRANSFER_MAXJOBSIZE = 0;
    const int status = BenchMain::Run(&argc, argv);
    QDir(QString::fromStdString(root)).removeRecursively();
    return status;
}

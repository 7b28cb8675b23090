// A print job over loopback TCP into the network receiver (job file written, MD5 checked,
// synced to storage before it counts as saved), against plain loopback socket-to-file
// copies of the same bytes measured in the same run. Counters:
//   vs_synced_copy the receiver's speed as a fraction of a plain copy that syncs as the
//                  receiver does (mark, folder and file; target at least 0.9)
//   vs_plain_copy  the same against a plain copy that only syncs the file at its end
//   peak_rss_MiB   how far the process grew while the receiver took the job
#include "benchjobstream.h"
#include "benchmain.h"
#include "benchsync.h"
#include "jobs/ipdevicethread.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using BenchJobStream::JobStreamPieces;

// The reference: accept one connection and copy it into a file in 64 KiB reads, synced
// at the end, or with `likeAJob` synced as the receiver syncs a job file.
class PlainCopyServer
{
public:
    PlainCopyServer(const std::string& file, bool likeAJob) : path(file), jobSyncs(likeAJob)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        listen(listener, 1);
        worker = std::thread([this] { Serve(); });
    }
    ~PlainCopyServer()
    {
        worker.join();
        close(listener);
    }

    quint16 port = 0;

private:
    void Serve()
    {
        const int connection = accept(listener, nullptr, nullptr);
        std::unique_ptr<BenchSync::JobFileSyncs> syncs;
        if (jobSyncs)
            syncs = std::make_unique<BenchSync::JobFileSyncs>(path);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (syncs)
            syncs->Opened(file);
        std::vector<char> buffer(65536);
        ssize_t got;
        while ((got = recv(connection, buffer.data(), buffer.size(), 0)) > 0) {
            if (write(file, buffer.data(), size_t(got)) != got)
                break;
        }
        if (syncs)
            syncs->Finished(file);
        else
            fsync(file);
        close(file);
        close(connection);
    }

    std::string path;
    bool jobSyncs;
    int listener = -1;
    std::thread worker;
};

qint64 RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        qint64 value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
    }
    return 0;
}

// Samples the resident size while `run` runs; returns the peak growth in KiB.
template <typename Run> qint64 PeakGrowthKiB(Run run)
{
    const qint64 base = RssKiB();
    std::atomic<bool> done{false};
    std::atomic<qint64> peak{base};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max<qint64>(peak, RssKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    run();
    done = true;
    sampler.join();
    return peak - base;
}

// Takes the receiver's events and frees their payloads.
class EventSink : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (!EventSender::isUserEvent(int(e->type())))
            return QObject::event(e);
        EventSender::DeletePayload(e);
        return true;
    }
};

template <typename Run> double Seconds(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_IpReceiverJob(benchmark::State& state)
{
    QTemporaryDir root;
    SysRoot::SetRoot(QFile::encodeName(root.path()).toStdString());
    const QString media = SysRoot::Path("/media/internal");
    QDir().mkpath(media);
    const QString jobFile = media + "/bench.tovarn";
    const JobStreamPieces job(qint64(state.range(0)) << 20);

    EventSink eventSink;
    IPDeviceThread receiver(&eventSink, 0);
    receiver.moveToThread(&receiver);
    receiver.Start();
    while (receiver.TcpPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Best of three for each, alternating, as the storage's speed varies.
    double copySeconds = 1e9;
    double syncedCopySeconds = 1e9;
    double receiverSeconds = 1e9;
    qint64 peakKiB = 0;
    bool ok = true;
    const std::string plain = QFile::encodeName(media + "/plain").toStdString();
    const auto copy = [&](bool likeAJob) {
        const double seconds = Seconds([&] {
            PlainCopyServer server(plain, likeAJob);
            ok = job.Send(server.port) && ok;
        });
        ok = ok && QFileInfo(QString::fromStdString(plain)).size() == job.StreamBytes();
        QFile::remove(QString::fromStdString(plain));
        return seconds;
    };
    for (auto _ : state) {
        for (int round = 0; round < BenchMain::Sized(3, 1) && ok; ++round) {
            copySeconds = std::min(copySeconds, copy(false));
            syncedCopySeconds = std::min(syncedCopySeconds, copy(true));
            peakKiB = std::max(peakKiB, PeakGrowthKiB([&] {
                                   receiverSeconds = std::min(
                                       receiverSeconds,
                                       Seconds([&] { ok = job.Send(receiver.TcpPort()) && ok; }));
                               }));
            QCoreApplication::sendPostedEvents(); // frees the job events
            ok = ok && QFileInfo(jobFile).size() == job.JobFileBytes();
            QFile::remove(jobFile);
        }
    }
    receiver.Stop();
    receiver.wait();
    QCoreApplication::sendPostedEvents();
    SysRoot::SetRoot("/");
    if (!ok) {
        BenchMain::Fail(state, "the job was not stored whole");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * job.StreamBytes());
    state.counters["vs_synced_copy"] = syncedCopySeconds / receiverSeconds;
    state.counters["vs_plain_copy"] = copySeconds / receiverSeconds;
    state.counters["synced_copy_ms"] = syncedCopySeconds * 1e3;
    state.counters["plain_copy_ms"] = copySeconds * 1e3;
    state.counters["receiver_ms"] = receiverSeconds * 1e3;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024;
}
BENCHMARK(BM_IpReceiverJob)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        BenchMain::Args(bench, {256, 1024}, 8);
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetSysLogSink([](int, const std::string&) {});
    return BenchMain::Run(&argc, argv);
}

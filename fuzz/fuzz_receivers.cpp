// Print streams through the job receivers' whole path: name choice, pruning of the job
// folder, spooling (USB) or direct writing (network), MD5 completion and the job file.
// Two leading bytes set the scene: byte 0 bit 0 picks the USB receiver, bits 1-2 the
// storage limit (1 to 4), bit 3 too little free space, bits 4-6 which jobs already lie
// in the folder; byte 1 the size of each read (up to the receivers' read window).
#include "core/appsettings.h"
#include "fuzzroot.h"
#include "jobs/ipdevicethread.h"
#include "jobs/jobfiles.h"
#include "jobs/usbdevicethread.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const int readWindow = 65536;

QString Media()
{
    return SysRoot::Path("/media/internal");
}

// Every job the receivers name lies directly in the job folder as a job file.
void CheckReported(int event, const QString& path)
{
    if (event == JOB_EVENT_INFO || path.isEmpty())
        return;
    static const QRegularExpression jobFile(QStringLiteral("\\.tovarn(\\.temp)*$"));
    Check(QFileInfo(path).absolutePath() == Media());
    Check(jobFile.match(path).hasMatch());
    if (event == JOB_EVENT_COMPLETE)
        Check(QFileInfo(path).isFile());
}

void PlaceJobs(int mask)
{
    QDir(Media()).removeRecursively();
    QDir().mkpath(Media());
    const char* const names[] = {"testjob.tovarn", "testjob.tovarn.temp", "old.tovarn"};
    for (int i = 0; i < 3; ++i) {
        if (!(mask & 1 << i))
            continue;
        QFile file(Media() + "/" + names[i]);
        if (!file.open(QIODevice::WriteOnly) || file.write("older job") < 0)
            std::abort();
    }
}

// Hands the stream over in reads of `piece` bytes, keeping what the parser holds back in
// front of the next read, as the receivers do.
void Feed(DataProcessor& receiver, const uint8_t* data, size_t size, int piece)
{
    std::vector<unsigned char> buffer(readWindow);
    int kept = 0;
    for (size_t pos = 0; pos < size;) {
        const int fresh =
            int(std::min<size_t>(size - pos, size_t(std::min(piece, readWindow - kept))));
        std::copy(data + pos, data + pos + fresh, buffer.begin() + kept);
        pos += size_t(fresh);
        const int length = kept + fresh;
        const int tail = receiver.work(buffer.data(), length);
        Check(tail >= 0 && tail <= length && tail < readWindow);
        std::copy(buffer.begin() + (length - tail), buffer.begin() + length, buffer.begin());
        kept = tail;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitBoardFuzzing(argc, argv);
    // The USB receiver's wait for a job's end would hold every input for its real 30 s.
    Clock::SetScale(0.0001);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool usb = data[0] & 1;
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.JOB_TRANSFER_STORAGELIMIT = 1 + (data[0] >> 1 & 3);
    config.JOB_TRANSFER_MAXJOBSIZE = data[0] & 8 ? std::numeric_limits<qint64>::max() : 0;
    PlaceJobs(data[0] >> 4 & 7);
    const int piece = 1 + data[1] * (readWindow / 256);
    if (usb) {
        USBDataProcessor receiver;
        QObject::connect(&receiver, &USBDataProcessor::signalEvent, CheckReported);
        Feed(receiver, data + 2, size - 2, piece);
        receiver.endOfStream();
    } else {
        auto* receiver = new IPDataProcessor(new QTcpSocket);
        QObject::connect(receiver, &IPDataProcessor::signalEvent, CheckReported);
        Feed(*receiver, data + 2, size - 2, piece);
        delete receiver;
    }
    return 0;
}

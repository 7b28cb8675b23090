// A job file read while it is still arriving, as the print reads a job being received:
// byte 0 sets how much of the file is there when the reader opens it (0 to 255 parts of
// 255) and, by bit 0, whether the reception ends with its waiting switched off (saved)
// or cancelled as well; the rest is the job file. The reader waits for the rest,
// reads every layer and swath, rewinds and reads again.
#include "core/qelexception.h"
#include "fuzzroot.h"
#include "jobs/printfileprocessor.h"
#include "platform/clock.h"

#include <QFile>
#include <QtEndian>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace {

const int headBlocks = 4; // the reader opens a job only with its first four blocks

void ReadAll(PrintfileProcessor& reader)
{
    while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()}) {
        while (std::unique_ptr<char[]> swath{reader.ReadSwath()}) {
        }
    }
}

// True when the whole file holds the blocks the reader needs to open it; without them
// it would wait for ever, as for a job whose sender went away before its head.
bool HasHead(const QByteArray& job)
{
    qint64 position = 0;
    for (int block = 0; block < headBlocks; ++block) {
        if (job.size() - position < 5)
            return false;
        const qint32 length = qFromLittleEndian<qint32>(job.constData() + position + 1);
        position += 5 + qint64(length);
        if (length < 0 || position > job.size())
            return false;
    }
    return true;
}

void Append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FuzzRoot root;
    QDir().mkpath(SysRoot::Path("/media/internal"));
    Clock::SetScale(0.001);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray job(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (!HasHead(job))
        return 0;
    const int present = int(qint64(job.size()) * data[0] / 255);
    const bool saved = data[0] & 1;
    static const QString path = SysRoot::Path("/media/internal/arriving.tovarn");
    QFile::remove(path);
    Append(path, job.left(present));

    std::atomic<PrintfileProcessor*> opened{nullptr};
    std::thread print([&opened] {
        try {
            PrintfileProcessor reader(path, true);
            opened = &reader;
            try {
                ReadAll(reader);
                reader.RewindToPrint();
                ReadAll(reader);
            } catch (const QELException&) {
            }
            // The reception's end reaches the reader only while it exists.
            while (opened.load())
                std::this_thread::yield();
        } catch (const QELException&) {
            opened = reinterpret_cast<PrintfileProcessor*>(-1);
            while (opened.load())
                std::this_thread::yield();
        }
    });
    const int half = (job.size() - present) / 2;
    Append(path, job.mid(present, half));
    Append(path, job.mid(present + half));
    PrintfileProcessor* reader = nullptr;
    while (!(reader = opened.load()))
        std::this_thread::yield();
    if (reader != reinterpret_cast<PrintfileProcessor*>(-1)) {
        if (!saved)
            reader->ReadCancel();
        reader->SetWaitWhenReadError(false);
    }
    opened = nullptr;
    print.join();
    return 0;
}

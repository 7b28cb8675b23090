// Feeds arbitrary bytes to the print stream parser the way a receiver does and checks the
// parser's promises: sinks only see bytes of the current buffer, every data block is
// delivered whole and in order, held-back tails fit the read window, and job files stay in
// the media folder.
#include "fuzzroot.h"
#include "jobs/dataprocessor.h"
#include "platform/syslog.h"

#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const int window = 4096;

class CheckingSink : public DataProcessor
{
public:
    CheckingSink() : DataProcessor(QStringLiteral("usb"), window) {}

    void setBuffer(const unsigned char* begin, int length)
    {
        bufferBegin = begin;
        bufferEnd = begin + length;
    }

    void startTransfer() override
    {
        Check(!jobname.isEmpty());
        Check(QFileInfo(jobname).absolutePath() == getMediaPath());
        Check(!QFileInfo(jobname).fileName().startsWith('.'));
        open = true;
        stored = 0;
    }
    void completeTransfer() override { Check(!jobname.isEmpty()); }
    void clearTransfer() override
    {
        inBlock = false;
        open = false;
        DataProcessor::clearTransfer();
    }
    int startData() override
    {
        Check(blockCmd >= CMD_JOB_USER_SETTINGS && blockCmd <= CMD_JOB_SWATH_DATA);
        Check(blockLengthSave >= 0);
        inBlock = true;
        remaining = blockLengthSave;
        stored += blockHeaderSize;
        return 0;
    }
    int writeData(unsigned char* buf, int length) override
    {
        take(buf, length);
        Check(remaining > 0);
        return length;
    }
    int lastData(unsigned char* buf, int length) override
    {
        take(buf, length);
        Check(remaining == 0);
        inBlock = false;
        Check(!open || receivedLength + length == stored);
        return length;
    }
    void removedJob(QString, bool) override {}
    void queryString(QString) override {}

private:
    void take(const unsigned char* buf, int length)
    {
        Check(inBlock);
        Check(length >= 0 && length <= remaining);
        Check(buf >= bufferBegin && buf + length <= bufferEnd);
        remaining -= length;
        stored += length;
    }

    const unsigned char* bufferBegin = nullptr;
    const unsigned char* bufferEnd = nullptr;
    bool inBlock = false;
    bool open = false;
    qint64 remaining = 0;
    qint64 stored = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSysLogSink([](int, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input's size picks the read size and whether the receiver sees a pause in the
    // data after every read, so the seeds stay plain streams.
    const int piece = 1 + int(size % 64) * 64;
    const bool pauses = size % 3 == 0;
    CheckingSink sink;
    std::vector<unsigned char> buffer(window);
    int kept = 0;
    for (size_t pos = 0; pos < size;) {
        const int fresh = int(std::min<size_t>(size - pos, size_t(std::min(piece, window - kept))));
        std::copy(data + pos, data + pos + fresh, buffer.begin() + kept);
        pos += size_t(fresh);
        const int length = kept + fresh;
        sink.setBuffer(buffer.data(), length);
        const int tail = sink.work(buffer.data(), length);
        Check(tail >= 0 && tail <= length && tail < window);
        std::copy(buffer.begin() + (length - tail), buffer.begin() + length, buffer.begin());
        kept = tail;
        if (pauses && sink.rxqueueIsEmpty())
            kept = 0;
    }
    return 0;
}

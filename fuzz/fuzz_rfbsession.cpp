/*
 * Plays the input to an RfbSession as the bytes its server sends. Once the start succeeds, each
 * successful read of the whole screen is followed by a pointer event at (1, 1), until a read
 * fails.
 */
#include "rfbsession.h"

#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The server's bytes all at once; what the client sends goes nowhere.
class ServerBytes : public QIODevice
{
public:
    explicit ServerBytes(QByteArray bytes) : bytes(std::move(bytes))
    {
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    qint64 bytesAvailable() const override { return bytes.size() - position; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        // Reading at the end gives 0 bytes, not an error. With 10 bytes held and 8 already taken,
        // a request for 5 copies 2.
        const qint64 part = qMin(size, bytesAvailable());
        std::memcpy(data, bytes.constData() + position, size_t(part));
        position += part;
        return part;
    }
    qint64 writeData(const char*, qint64 size) override { return size; }

private:
    QByteArray bytes;
    qint64 position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ServerBytes server(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    RfbSession session(server);
    if (session.Start(QDeadlineTimer(1000)))
        while (session.ReadScreen(session.Screen().rect(), QDeadlineTimer(1000)))
            session.Pointer({1, 1}, 1, QDeadlineTimer(1000));
    return 0;
}

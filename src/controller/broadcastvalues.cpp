/*
 * Decodes the data bytes of broadcast system values and joins product code and serial number into
 * one text; a decoder answers with nullopt for data it cannot accept.
 */
#include "controller/broadcastvalues.h"

#include "controller/datetime.h"

namespace BroadcastValues {

namespace {

constexpr int CLOCK_BYTES = 7;
constexpr int COUNT_BYTES = 4;

int Byte(const QByteArray& data, int index)
{
    // Without the cast a byte such as 0xE8 would turn negative where char is signed.
    return uchar(data[index]);
}

} // namespace

std::optional<Clock> ClockOf(const QByteArray& data)
{
    if (data.size() < CLOCK_BYTES)
        return std::nullopt;
    // The year is low byte first: E8 07 gives 2024.
    const Clock clock{Byte(data, 0) | Byte(data, 1) << 8,
                      Byte(data, 2),
                      Byte(data, 3),
                      Byte(data, 4),
                      Byte(data, 5),
                      Byte(data, 6)};
    if (!DateTime::IsPlausible(clock.year, clock.month, clock.day, clock.hour, clock.minute,
                               clock.second))
        return std::nullopt;
    return clock;
}

std::optional<quint32> LifetimeCountOf(const QByteArray& data)
{
    if (data.size() < COUNT_BYTES)
        return std::nullopt;
    quint32 count = 0;
    // High byte first: 00 00 01 02 gives 258.
    for (int i = 0; i < COUNT_BYTES; ++i)
        count = count << 8 | quint32(Byte(data, i));
    return count;
}

std::optional<QString> TextOf(const QByteArray& data)
{
    // Ends at the first NUL or, for a field filled to its end, at the data's size.
    const QByteArray text(data.constData(), qstrnlen(data.constData(), uint(data.size())));
    if (text.isEmpty())
        return std::nullopt;
    for (char c : text) {
        if (c < 0x20 || c > 0x7e)
            return std::nullopt;
    }
    return QString::fromLatin1(text);
}

QString WithSerial(const QString& current, const QString& serial)
{
    const QString code =
        current.size() > SERIAL_BODY_CHARS ? current.left(PRODUCT_CODE_CHARS) : current;
    return (code + serial).left(SERIAL_CHARS);
}

QString WithProductCode(const QString& current, const QString& code)
{
    // More characters than a serial body mean a code in front, which is replaced.
    const QString body =
        current.size() > SERIAL_BODY_CHARS ? current.right(SERIAL_BODY_CHARS) : current;
    return (code + body).left(SERIAL_CHARS);
}

} // namespace BroadcastValues

/*
 * Packs system values into CAN frames and sends them, either for direct callers or for the
 * "broadcast" control command. The command handler checks the argument count and the number
 * ranges, then calls the same public methods, so both ways give the same bytes. Byte order differs
 * by value: the clock's year goes low byte first, the lifetime count high byte first.
 */
#include "sim/simsystemboard.h"

#include "devices/canid.h"
#include "sim/simcontrol.h"

namespace {

enum Message
{
    CLOCK = 0,
    LIFETIME_PRINTS = 1,
    SERIAL_NUMBER = 2,
    PRODUCT_CODE = 3
};
constexpr int SERIAL_BYTES = 8;
constexpr int PRODUCT_BYTES = 3;

// "AB" in a field of 3 becomes 41 42 00, while "ABCD" is cut to "ABC" and has no closing NUL.
QByteArray Padded(const QByteArray& text, int size)
{
    QByteArray field = text.left(size);
    field.append(size - field.size(), '\0');
    return field;
}

} // namespace

SimSystemBoard::SimSystemBoard() : SimBoard("system", CanId::GROUP_SYSTEM, 1) {}

void SimSystemBoard::BroadcastClock(int year, int month, int day, int hour, int minute, int second)
{
    // The year 2024 is 0x07E8 and goes out as E8 07.
    const char data[] = {char(year & 0xFF), char((year >> 8) & 0xFF),
                         char(month),       char(day),
                         char(hour),        char(minute),
                         char(second)};
    Send(Id(CLOCK), QByteArray(data, sizeof data));
}

void SimSystemBoard::BroadcastLifetimePrints(quint32 count)
{
    // A count of 258 goes out as 00 00 01 02.
    const char data[] = {char(count >> 24), char(count >> 16), char(count >> 8), char(count)};
    Send(Id(LIFETIME_PRINTS), QByteArray(data, sizeof data));
}

void SimSystemBoard::BroadcastSerialNumber(const QByteArray& text)
{
    Send(Id(SERIAL_NUMBER), Padded(text, SERIAL_BYTES));
}

void SimSystemBoard::BroadcastProductCode(const QByteArray& text)
{
    Send(Id(PRODUCT_CODE), Padded(text, PRODUCT_BYTES));
}

void SimSystemBoard::AddCommands(SimControl& control)
{
    control.Add("broadcast",
                "broadcast clock <year> <month> <day> <hour> <minute> <second> | "
                "broadcast lifetime <count> | broadcast serial <text> | "
                "broadcast product <text>",
                [this](const QStringList& arguments) { return Broadcast(arguments); });
}

QString SimSystemBoard::Broadcast(const QStringList& arguments)
{
    const QString what = arguments.value(0);
    if (what == "clock" && arguments.size() == 7) {
        long long fields[6];
        for (int i = 0; i < 6; ++i) {
            // The limits are those of the field's width, two bytes for the year and one for the
            // rest, so a month of 13 passes. All six fields are parsed before anything is sent.
            const long long max = i == 0 ? 0xFFFF : 0xFF;
            if (!SimControl::ParseNumber(arguments[i + 1], 0, max, &fields[i]))
                return SimControl::Error("bad clock field " + arguments[i + 1]);
        }
        BroadcastClock(int(fields[0]), int(fields[1]), int(fields[2]), int(fields[3]),
                       int(fields[4]), int(fields[5]));
        return SimControl::Ok();
    }
    long long count = 0;
    if (what == "lifetime" && arguments.size() == 2) {
        // The upper limit keeps the cast to 32 bits lossless.
        if (!SimControl::ParseNumber(arguments[1], 0, 0xFFFFFFFFLL, &count))
            return SimControl::Error("bad count " + arguments[1]);
        BroadcastLifetimePrints(quint32(count));
        return SimControl::Ok();
    }
    if (what == "serial" && arguments.size() == 2) {
        BroadcastSerialNumber(arguments[1].toLatin1());
        return SimControl::Ok();
    }
    if (what == "product" && arguments.size() == 2) {
        BroadcastProductCode(arguments[1].toLatin1());
        return SimControl::Ok();
    }
    return SimControl::Error("usage: broadcast clock|lifetime|serial|product ...");
}

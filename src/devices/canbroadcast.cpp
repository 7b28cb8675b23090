/*
 * Turns one received CAN frame into a new event, or null when there is nothing to deliver. The
 * identifier is split into group, device and message; system broadcasts then have their length
 * and, except for the print count, their contents checked before the bytes go into an event.
 * Rejected broadcasts are logged, while unknown frames are passed over silently.
 */
#include "devices/canbroadcast.h"

#include "core/msgevent.h"
#include "devices/canid.h"
#include "platform/syslog.h"

#include <QDate>
#include <QTime>

namespace {

constexpr int SYSTEM_DEVICE = 1;
constexpr int POWER_BOARD_DEVICE = 1;
constexpr int POWER_DOWN_NOTICE = 5;

enum SystemMessage
{
    MSG_CLOCK = 0,
    MSG_LIFETIME_PRINTS = 1,
    MSG_SERIAL = 2,
    MSG_PRODUCT = 3
};

constexpr int CLOCK_BYTES = 7;
constexpr int LIFETIME_BYTES = 4;
constexpr int SERIAL_BYTES = 8;
constexpr int PRODUCT_BYTES = 3;
constexpr int FIRST_CLOCK_YEAR = 1970;

// Needs 7 readable bytes: year (low byte first), month, day, hour, minute, second. E8 07 is
// 0x07E8, the year 2024. QDate also rejects days that the month lacks, such as 30 February.
bool ClockInRange(const uint8_t* data)
{
    const int year = data[0] | data[1] << 8;
    return year >= FIRST_CLOCK_YEAR && QDate::isValid(year, data[2], data[3]) &&
           QTime::isValid(data[4], data[5], data[6]);
}

// Printable ASCII, optionally padded with NULs at the end; never empty.
bool PrintableText(const uint8_t* data, int length)
{
    // Only NULs at the end are padding: "AB" and a NUL passes, but a NUL between two letters fails
    // the range check below.
    int end = length;
    while (end > 0 && data[end - 1] == 0)
        --end;
    if (end == 0)
        return false;
    for (int i = 0; i < end; ++i) {
        if (data[i] < 32 || data[i] > 126)
            return false;
    }
    return true;
}

// `bytes` is the fixed size of the message, not the frame length, so surplus bytes are not passed
// on.
template <class Event> QEvent* Make(const uint8_t* data, int bytes)
{
    return new Event(reinterpret_cast<const char*>(data), bytes);
}

// Returns null so that a caller can log and reject in one statement.
QEvent* Dropped(const char* what, int length)
{
    SysLog(LOG_WARNING, "CAN broadcast dropped: %s (%d data bytes)", what, length);
    return nullptr;
}

QEvent* SystemBroadcast(int message, const uint8_t* data, int length)
{
    switch (message) {
    case MSG_CLOCK:
        // The length is tested first, because ClockInRange reads all 7 bytes unchecked. The text
        // messages below rely on the same order.
        if (length < CLOCK_BYTES || !ClockInRange(data))
            return Dropped("clock out of range", length);
        return Make<SystemSetClockEvent>(data, CLOCK_BYTES);
    case MSG_LIFETIME_PRINTS:
        // Only the length is checked; the count itself is not judged here.
        if (length < LIFETIME_BYTES)
            return Dropped("short lifetime print count", length);
        return Make<SystemSetLifetimePrintEvent>(data, LIFETIME_BYTES);
    case MSG_SERIAL:
        if (length < SERIAL_BYTES || !PrintableText(data, SERIAL_BYTES))
            return Dropped("serial number not printable", length);
        return Make<SystemSetSerialNumberEvent>(data, SERIAL_BYTES);
    case MSG_PRODUCT:
        if (length < PRODUCT_BYTES || !PrintableText(data, PRODUCT_BYTES))
            return Dropped("product code not printable", length);
        return Make<SystemSetProductCodeEvent>(data, PRODUCT_BYTES);
    // Other messages of this device are no error, so they are not logged.
    default:
        return nullptr;
    }
}

} // namespace

QEvent* CanBroadcastEvent(int id, const uint8_t* data, int length)
{
    const int group = CanId::Group(id);
    const int device = CanId::Device(id);
    const int message = CanId::Message(id);
    // Caught here only to be logged; the end of the function would return null for it without a
    // trace.
    if (group == CanId::GROUP_POWER && device == POWER_BOARD_DEVICE &&
        message == POWER_DOWN_NOTICE) {
        SysLog(LOG_INFO, "Ignoring Power Down msg.");
        return nullptr;
    }
    // `data` is read only past this test; other frames are judged by their identifier alone.
    if (group == CanId::GROUP_SYSTEM && device == SYSTEM_DEVICE)
        return SystemBroadcast(message, data, length);
    return nullptr;
}

/*
 * Builds log lines and time stamps in a fixed buffer without the library calls a signal handler
 * must avoid. Each append goes through the string operator, which keeps the bound and the
 * terminator. The stamps split a time with LocalTime(), which adds an offset that
 * PrepareSignalSafeTime() must have stored beforehand. WriteTo() then sends the finished text.
 */
#include "platform/signalsafe.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace {

// Zero, meaning UTC, until PrepareSignalSafeTime() runs; the value then holds until its next call,
// even across a daylight saving change.
std::atomic<long> utcOffsetSeconds{0};

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct CivilTime
{
    long year;
    int month; // 1-12
    int day;
    int weekday; // 0 Sunday
    int hour;
    int minute;
    int second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
CivilTime LocalTime(std::time_t when)
{
    const long long local = static_cast<long long>(when) + utcOffsetSeconds.load();
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0, second
    // -1, which becomes day -1, 23:59:59.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    CivilTime t{};
    t.hour = int(seconds / 3600);
    t.minute = int(seconds / 60 % 60);
    t.second = int(seconds % 60);
    t.weekday = int((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    // Counts from 0000-03-01, so that a leap day falls at the end of its year. An era is 400
    // years, always 146097 days.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. For 1970-01-01 dayOfYear is 306, so mp is 10, the day 1 and
    // the month 1; January and February belong to the next calendar year, hence the 1 added below.
    const long long mp = (5 * dayOfYear + 2) / 153;
    t.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = long(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

} // namespace

SignalSafeText& SignalSafeText::operator<<(const char* text)
{
    // Null adds nothing, and text beyond 2047 characters is dropped.
    while (text && *text && length < sizeof buffer - 1)
        buffer[length++] = *text++;
    buffer[length] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::operator<<(char c)
{
    const char text[2] = {c, '\0'};
    return *this << text;
}

SignalSafeText& SignalSafeText::OneLine(const char* text)
{
    // "a\nb\r\n" becomes "a b"; a "\r\n" in the middle becomes two spaces.
    size_t end = text ? std::strlen(text) : 0;
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    for (size_t i = 0; i < end; ++i)
        *this << (text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
    return *this;
}

SignalSafeText& SignalSafeText::Number(unsigned long value, int width, char pad)
{
    char digits[24];
    int count = 0;
    // Digits come out last first and are appended in reverse. The loop runs at least once, so 0
    // prints as "0"; width pads but never cuts, so 123 at width 2 stays "123".
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value && count < int(sizeof digits));
    for (int i = count; i < width; ++i)
        *this << pad;
    while (count > 0)
        *this << digits[--count];
    return *this;
}

SignalSafeText& SignalSafeText::Hex(unsigned long value, int width)
{
    // Two digits for each byte hold the largest value, so the loop needs no bound.
    char digits[2 * sizeof value];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    for (int i = count; i < width; ++i)
        *this << '0';
    while (count > 0)
        *this << digits[--count];
    return *this;
}

SignalSafeText& SignalSafeText::LogStamp(std::time_t when)
{
    const CivilTime t = LocalTime(when);
    Number(static_cast<unsigned long>(t.year % 100), 2) << '-' << MonthNames[t.month - 1] << '-';
    Number(t.day, 2) << ", ";
    Number(t.hour, 2) << ':';
    Number(t.minute, 2) << ':';
    return Number(t.second, 2) << ", ";
}

SignalSafeText& SignalSafeText::SysLogStamp(std::time_t when)
{
    const CivilTime t = LocalTime(when);
    *this << MonthNames[t.month - 1] << ' ';
    Number(t.day, 2, ' ') << ' ';
    Number(t.hour, 2) << ':';
    Number(t.minute, 2) << ':';
    return Number(t.second, 2);
}

SignalSafeText& SignalSafeText::AscTime(std::time_t when)
{
    const CivilTime t = LocalTime(when);
    *this << DayNames[t.weekday] << ' ' << MonthNames[t.month - 1];
    // Width 3 includes the space after the month: day 5 gives "  5", day 15 gives " 15".
    Number(t.day, 3, ' ') << ' ';
    Number(t.hour, 2) << ':';
    Number(t.minute, 2) << ':';
    Number(t.second, 2) << ' ';
    return Number(static_cast<unsigned long>(t.year));
}

bool SignalSafeText::WriteTo(int fd) const
{
    // A partial write counts as failure and is not continued.
    return fd >= 0 && write(fd, buffer, length) == ssize_t(length);
}

void PrepareSignalSafeTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        utcOffsetSeconds = local.tm_gmtoff;
}

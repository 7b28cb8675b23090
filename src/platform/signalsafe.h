#pragma once

#include <cstddef>
#include <ctime>

// Text and times for signal handlers, which may not allocate, lock, or call snprintf,
// strftime or localtime: a line is built in a fixed buffer and written with write(2).
class SignalSafeText
{
public:
    SignalSafeText& operator<<(const char* text);
    SignalSafeText& operator<<(char c);
    // The text as one line: line breaks inside become spaces, those at its end go.
    SignalSafeText& OneLine(const char* text);
    // Decimal, at least `width` digits, padded with `pad` ('0' or ' ').
    SignalSafeText& Number(unsigned long value, int width = 0, char pad = '0');
    SignalSafeText& Hex(unsigned long value, int width);

    // "yy-Mon-dd, hh:mm:ss, " (the running log), "Mon dd hh:mm:ss" (the system log) and
    // "Www Mon dd hh:mm:ss yyyy" (asctime) of the local time at `when`.
    SignalSafeText& LogStamp(std::time_t when);
    SignalSafeText& SysLogStamp(std::time_t when);
    SignalSafeText& AscTime(std::time_t when);

    const char* Text() const { return buffer; }
    size_t Size() const { return length; }
    // The whole text with one write(2); false when it did not all get out.
    bool WriteTo(int fd) const;

private:
    char buffer[2048] = {};
    size_t length = 0;
};

// Takes the local time's offset from UTC for SignalSafeText's times. Not for handlers:
// call when the handlers are installed.
void PrepareSignalSafeTime();

#pragma once

#include <QDateTime>
#include <QString>

// Sets the computer's system clock and copies it to the real-time clock, through
// "/bin/date" and "/sbin/hwclock". Runs on the calling thread and blocks it for at most
// the two commands' limits.
class DateTime
{
public:
    static constexpr int DATE_TIMEOUT_MS = 5000;
    static constexpr int HWCLOCK_TIMEOUT_MS = 30000;
    // Years outside this range are taken for a board whose clock was never set.
    static constexpr int FIRST_YEAR = 2000;
    static constexpr int LAST_YEAR = 2099;

    // The computer's local date and time.
    static QDateTime GetDateTime();

    // "2024-3-7  9:05:07": the text given to "/bin/date" and shown to the operator.
    static QString DateText(int year, int month, int day, int hour, int minute, int second);

    // A real date and time within FIRST_YEAR..LAST_YEAR.
    static bool IsPlausible(int year, int month, int day, int hour, int minute, int second);

    // Sets the system clock, then on success the real-time clock. An implausible date
    // runs nothing. True when the system clock was set.
    static bool SetDateTime(int year, unsigned char month, unsigned char day, unsigned char hour,
                            unsigned char minute, unsigned char second);
    // The same for `dt`; milliseconds are dropped.
    static bool SetDateTime(const QDateTime& dt);
};

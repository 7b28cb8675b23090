/*
 * Checks a date before any program runs, then sets the system clock with one command and copies it
 * to the hardware clock with a second. Both setters end in the one that takes six numbers, which
 * refuses implausible input first. No state is kept between calls.
 */
#include "controller/datetime.h"

#include "platform/commandrunner.h"
#include "platform/syslog.h"

QDateTime DateTime::GetDateTime()
{
    return QDateTime::currentDateTime();
}

QString DateTime::DateText(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("%d-%d-%d %2d:%02d:%02d", year, month, day, hour, minute, second);
}

bool DateTime::IsPlausible(int year, int month, int day, int hour, int minute, int second)
{
    // QDate knows month lengths and leap years, so 2023-2-29 fails here although its year is in
    // range.
    return year >= FIRST_YEAR && year <= LAST_YEAR && QDate::isValid(year, month, day) &&
           QTime::isValid(hour, minute, second);
}

bool DateTime::SetDateTime(int year, unsigned char month, unsigned char day, unsigned char hour,
                           unsigned char minute, unsigned char second)
{
    if (!IsPlausible(year, month, day, hour, minute, second)) {
        SysLog(LOG_WARNING, "clock not set: implausible date %d-%d-%d %d:%d:%d", year, month, day,
               hour, minute, second);
        return false;
    }
    Command date;
    date.program = QStringLiteral("/bin/date");
    date.arguments = QStringList{"-s", DateText(year, month, day, hour, minute, second)};
    date.timeoutMs = DATE_TIMEOUT_MS;
    // Stopping here leaves the hardware clock alone, so it never receives a time the system clock
    // did not take.
    if (!CommandRunner::Instance().Run(date).ok())
        return false;

    Command hwclock;
    hwclock.program = QStringLiteral("/sbin/hwclock");
    hwclock.arguments = QStringList{"-w", "-l", "-f", "/dev/rtc1"};
    hwclock.timeoutMs = HWCLOCK_TIMEOUT_MS;
    // The result is ignored, so a failed copy still returns true.
    CommandRunner::Instance().Run(hwclock);
    return true;
}

bool DateTime::SetDateTime(const QDateTime& dt)
{
    // A null date has year 0, which the range check refuses whatever its other parts narrow to.
    const QDate d = dt.date();
    const QTime t = dt.time();
    return SetDateTime(d.year(), uchar(d.month()), uchar(d.day()), uchar(t.hour()),
                       uchar(t.minute()), uchar(t.second()));
}

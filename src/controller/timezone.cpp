/*
 * Lists the zones of the system's zone table, reads the zone in force and switches to another. A
 * new name is checked first, then written to the zone file and used as the target of the localtime
 * link. Both places are followed by a flush of their folder.
 */
#include "controller/timezone.h"

#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const ZONE_TABLE = "/usr/share/zoneinfo/zone.tab";
const char* const TIMEZONE_FILE = "/etc/timezone";
const char* const LOCALTIME_LINK = "/etc/localtime";
// Counted from zero: a zone.tab line holds country codes, coordinates, zone name and an optional
// remark, separated by tabs.
constexpr int ZONE_FIELD = 2;
constexpr qint64 MAX_LINE = 1024;

// Letters, digits, "_", "+" and "-" in parts separated by single "/".
bool PlainZoneName(const QString& tz)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$"));
    return name.match(tz).hasMatch();
}

// A rename is sure to outlast a power cut only once its folder is flushed too. A folder that
// cannot be opened is passed over.
void SyncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteZoneFile(const QString& tz)
{
    const QString path = SysRoot::Path(TIMEZONE_FILE);
    if (!WriteWholeFile(path, tz.toLatin1() + '\n'))
        return false;
    SyncFolder(path);
    return true;
}

// A new link beside the old one, renamed over it: the old zone stays until the new is in.
bool LinkLocalTime(const QString& tz)
{
    const QByteArray link = QFile::encodeName(SysRoot::Path(LOCALTIME_LINK));
    // symlink refuses a name that exists, so a leftover of an interrupted run is removed first.
    const QByteArray fresh = link + ".new";
    const QByteArray target = QFile::encodeName(QString::fromLatin1(TimeZone::ZONE_FOLDER) + tz);
    ::unlink(fresh.constData());
    if (::symlink(target.constData(), fresh.constData()) != 0)
        return false;
    // rename replaces the link itself, not the file it points to.
    if (::rename(fresh.constData(), link.constData()) != 0) {
        ::unlink(fresh.constData());
        return false;
    }
    SyncFolder(QFile::decodeName(link));
    return true;
}

} // namespace

TimeZone::TimeZone(QObject* parent) : QObject(parent) {}

QStringList TimeZone::GetTimeZoneList()
{
    QStringList zones;
    QFile table(SysRoot::Path(ZONE_TABLE));
    if (table.open(QIODevice::ReadOnly)) {
        // A blank line still holds its newline, so only the end of the table or a read error stops
        // the loop.
        for (QByteArray line = table.readLine(MAX_LINE); !line.isEmpty();
             line = table.readLine(MAX_LINE)) {
            if (line.startsWith('#') || line.startsWith(' '))
                continue;
            const QList<QByteArray> fields = line.split('\t');
            // Without a remark after it, the zone name is the last field and still carries the
            // newline.
            if (fields.size() > ZONE_FIELD)
                zones.append(QString::fromUtf8(fields[ZONE_FIELD]).remove('\n'));
        }
    }
    zones.sort(Qt::CaseSensitive);
    return zones;
}

QString TimeZone::GetTimeZone()
{
    QFile file(SysRoot::Path(TIMEZONE_FILE));
    QString zone;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray line = file.readLine(MAX_LINE);
        zone = QString::fromUtf8(line.constData()).remove('\n'); // up to the first NUL
    }
    return zone.isEmpty() ? QString::fromLatin1(DEFAULT_ZONE) : zone;
}

bool TimeZone::ApplyTimeZone(const QString& tz)
{
    // The name becomes part of the link's target path, so one like "../x" fails the pattern before
    // the table is even read.
    if (!PlainZoneName(tz) || !GetTimeZoneList().contains(tz)) {
        SysLog(LOG_WARNING, "time zone refused: not in the zone table: %s", qUtf8Printable(tz));
        return false;
    }
    // Both steps run even when the first fails, so the log line can tell the outcome of each.
    const bool written = WriteZoneFile(tz);
    const bool linked = LinkLocalTime(tz);
    if (!written || !linked)
        SysLog(LOG_ERR, "time zone %s: zone file %s, link %s", qUtf8Printable(tz),
               written ? "written" : "not written", linked ? "made" : "not made");
    return true;
}

void TimeZone::SetTimeZone(const QString& tz)
{
    if (ApplyTimeZone(tz))
        emit TimeZoneChanged(tz);
}

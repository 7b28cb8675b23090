/*
 * Takes memory figures out of the text of two system status files and compares them as a
 * percentage. Unreadable files, missing fields and bad numbers all become -1, which passes through
 * Percent and never asks for a restart.
 */
#include "controller/memorycheck.h"

#include "platform/sysroot.h"

#include <QFile>

namespace MemoryCheck {

namespace {

qint64 FieldKb(const QByteArray& text, const QByteArray& name)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name))
            continue;
        // "MemTotal:   2048 kB" leaves "2048" and "kB", giving 2048. A missing number leaves an
        // empty part, which fails to convert.
        const QList<QByteArray> parts = line.mid(name.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        return ok && value > 0 ? value : -1;
    }
    return -1;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

qint64 TotalKb(const QByteArray& meminfo)
{
    return FieldKb(meminfo, "MemTotal:");
}

qint64 VirtualSizeKb(const QByteArray& status)
{
    return FieldKb(status, "VmSize:");
}

qint64 ReadTotalKb()
{
    return TotalKb(ReadFile(SysRoot::Path("/proc/meminfo")));
}

qint64 ReadOwnVirtualSizeKb()
{
    return VirtualSizeKb(ReadFile(QStringLiteral("/proc/self/status")));
}

double Percent(qint64 currentKb, qint64 totalKb)
{
    if (currentKb <= 0 || totalKb <= 0)
        return -1;
    // With 970 of 1000 kB the result is 97.0, which just reaches the restart limit.
    return double(currentKb) * 100.0 / double(totalKb);
}

bool NeedsRestart(double percent)
{
    return percent >= RESTART_PERCENT;
}

} // namespace MemoryCheck

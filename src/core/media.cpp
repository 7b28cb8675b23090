/*
 * Finds entries under /media and follows their links to block devices. Entries and device paths
 * are returned without the system root, which SysRoot::Path adds for disk access; DevicePath needs
 * IsMounted, and both rest on LinkTarget.
 */
#include "core/media.h"

#include "platform/sysroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <unistd.h>

namespace Media {

const char* const INTERNAL = "/media/internal";
const char* const BACK_STICK = "/media/usbback";
const char* const FRONT_STICK_PREFIX = "/media/usbfront";
const char* const FRONT_STICK_PATTERN = "usbfront*";

QStringList Entries(const QStringList& patterns)
{
    QStringList entries;
    const QDir media(SysRoot::Path("/media"));
    for (const QString& name :
         media.entryList(patterns, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        entries.append(QStringLiteral("/media/") + name);
    return entries;
}

QString FrontStick()
{
    // Empty when no front stick is listed; with several, the unsorted listing decides.
    return Entries({FRONT_STICK_PATTERN}).value(0);
}

QString LinkTarget(const QString& path)
{
    const QString link = SysRoot::Path(path);
    char text[PATH_MAX];
    const ssize_t length = readlink(QFile::encodeName(link).constData(), text, sizeof text);
    // readlink() cuts a long target without notice, so a full buffer counts as failure.
    if (length <= 0 || length >= ssize_t(sizeof text))
        return QString();
    const QString target = QFile::decodeName(QByteArray(text, int(length)));
    // An absolute target is mapped through the root; a relative one starts at the link's folder,
    // so ../dev/sda1 in /media leads to the dev folder beside it.
    if (QDir::isAbsolutePath(target))
        return SysRoot::Path(target);
    return QDir::cleanPath(QFileInfo(link).absolutePath() + '/' + target);
}

bool IsMounted(const QString& path)
{
    const QString target = LinkTarget(path);
    return !target.isEmpty() && QFileInfo::exists(target);
}

bool IsKernelName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9]{0,31}$"));
    return pattern.match(name).hasMatch();
}

QString DevicePath(const QString& link)
{
    if (!IsMounted(link))
        return QString();
    // A target named sda1 gives /dev/sda1; a name such as sda-1 gives an empty path.
    const QString name = QFileInfo(LinkTarget(link)).fileName();
    return IsKernelName(name) ? QStringLiteral("/dev/") + name : QString();
}

} // namespace Media

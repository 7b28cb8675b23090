// Storage media: the media an action can write to, file copies and the unmount.
#include "controller/work.h"
#include "core/logger.h"
#include "platform/sysroot.h"
#include "widgets/inprogress.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QtConcurrent>

namespace {

const char* const INTERNAL_STORAGE = "/media/internal";
const char* const BACK_STICK = "/media/usbback";
const char* const FRONT_STICK_PATTERN = "usbfront*";
constexpr qint64 COPY_CHUNK = 1 << 16;

// The sticks present, front first, as real paths.
QStringList Sticks()
{
    QStringList sticks;
    const QDir media(SysRoot::Path("/media"));
    const QStringList front =
        media.entryList({FRONT_STICK_PATTERN}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (!front.isEmpty())
        sticks.append(media.filePath(front.first()));
    if (QDir(SysRoot::Path(BACK_STICK)).exists())
        sticks.append(SysRoot::Path(BACK_STICK));
    return sticks;
}

// Writes through a temporary file beside the destination: a full or pulled medium leaves
// the file that was there before.
bool CopyContents(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(COPY_CHUNK);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

} // namespace

void Work::UnmountUsbDevice(const QString& path)
{
    logger() << Logger::info(QStringLiteral("Unmount %1: not available").arg(path));
}

// Until the media picker is part of the program, the first medium found is taken.
QString Work::GetMediaPath(const QString& path, bool usbOnly)
{
    QStringList media = Sticks();
    if (!usbOnly)
        media.append(SysRoot::Path(INTERNAL_STORAGE));
    for (int i = media.size() - 1; i >= 0; --i) {
        if (!path.isEmpty() && SysRoot::IsInside(path, media[i]))
            media.removeAt(i);
    }
    if (media.isEmpty()) {
        MessageBox::warning(FindParent(__LINE__), tr("Media not found"),
                            tr("USB devices not found"));
        return QString();
    }
    return media.first();
}

bool Work::CopyFile(const QString& from, const QString& to)
{
    QFutureWatcher<bool> copy;
    QEventLoop wait;
    connect(&copy, &QFutureWatcher<bool>::finished, &wait, &QEventLoop::quit);
    InProgress busyIndicator(FindParent(__LINE__), 0);
    copy.setFuture(QtConcurrent::run(CopyContents, from, to));
    busyIndicator.display(false);
    if (!copy.isFinished())
        wait.exec();
    busyIndicator.clear();
    const bool copied = copy.result();
    if (!copied)
        logger() << Logger::info(QStringLiteral("Copy %1 to %2 failed").arg(from, to));
    return copied;
}

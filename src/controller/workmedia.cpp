// Storage media: sticks coming and going, the media an action can write to, file copies,
// the unmount and the daily check of the internal storage.
#include "controller/work.h"
#include "core/logger.h"
#include "core/media.h"
#include "devices/led.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "widgets/inprogress.h"
#include "widgets/messagebox.h"
#include "widgets/selectmediadialog.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent>
#include <cerrno>
#include <sys/vfs.h>

namespace {

constexpr qint64 COPY_CHUNK = 1 << 16;
// The mount script has made the mount point and the link this long after the kernel
// reported a device.
constexpr int DEVICE_SETTLE_MS = 1000;
// Limits of the system programs, not delays: not scaled.
constexpr int MOUNT_SCRIPT_TIMEOUT_MS = 10000;
constexpr int DISK_CHECK_TIMEOUT_MS = 60000;
const char* const MOUNT_SCRIPT = "/etc/udev/scripts/mount.sh";
const char* const DISK_CHECK = "/sbin/fsck.vfat";

// The media link of a socket, as a platform path; empty when there is none.
QString SocketLink(int socket)
{
    if (socket == USB_DEVICE_FRONT)
        return Media::FrontStick();
    return QFileInfo::exists(SysRoot::Path(Media::BACK_STICK)) ? QString(Media::BACK_STICK)
                                                               : QString();
}

// Writes through a temporary file beside the destination: a full or pulled medium leaves
// the file that was there before.
bool CopyContents(const QString& from, const QString& to)
{
    QFile source(from);
    QSaveFile target(to);
    // Unbuffered: a chunk the disk cuts short shows in the count written.
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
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

QString Work::GetMediaDevicePath(const QString& link)
{
    return Media::DevicePath(link);
}

int Work::GetUsbCount() const
{
    return Media::Entries({Media::FRONT_STICK_PATTERN, QFileInfo(Media::BACK_STICK).fileName()})
        .size();
}

void Work::AddedDevice(const QString& device)
{
    SysLog(LOG_DEBUG, "Device added: '%s'", qPrintable(device));
    QTimer::singleShot(Clock::Scaled(DEVICE_SETTLE_MS), this,
                       [this, device] { UpdateDevices(device, true); });
}

void Work::RemovedDevice(const QString& device)
{
    SysLog(LOG_DEBUG, "Device removed: '%s'", qPrintable(device));
    UpdateDevices(device, false);
}

void Work::ChangedDevice(const QString& device)
{
    SysLog(LOG_DEBUG, "Device changed: '%s'", qPrintable(device));
}

int Work::SocketMounting(const QString& kernelName) const
{
    const QString mountPoint = SysRoot::Path(QStringLiteral("/media/") + kernelName);
    for (int socket : {USB_DEVICE_FRONT, USB_DEVICE_BACK}) {
        const QString link = SocketLink(socket);
        if (link.isEmpty())
            continue;
        const QString target = Media::LinkTarget(link);
        SysLog(LOG_DEBUG, "Checking %s against %s", qPrintable(target), qPrintable(mountPoint));
        if (Media::IsMounted(link) && target == mountPoint)
            return socket;
    }
    return -1;
}

// A removed stick's mount point and link are gone by the time the kernel reports it: it
// is known by the kernel name it was added under.
void Work::UpdateDevices(const QString& device, bool added)
{
    const QString kernelName = QFileInfo(device).fileName();
    int socket = -1;
    if (added)
        socket = SocketMounting(kernelName);
    else if (!kernelName.isEmpty())
        socket = int(std::find(std::begin(stickDevice), std::end(stickDevice), kernelName) -
                     std::begin(stickDevice));
    if (socket < 0 || socket >= USB_DEVICE_MAX)
        return;
    eventSender.PostEvent(new JobMenuUsbEvent(
        new JobMenuUsbEventInfo(socket, added ? USB_EVENT_ADDED : USB_EVENT_REMOVED)));
    const QString stick =
        SysRoot::Path(socket == USB_DEVICE_FRONT ? Media::FRONT_STICK_PREFIX : Media::BACK_STICK);
    if (Jobs::GetJobInfo().GetJobPath().startsWith(stick) && GetPrinterState() != PRINTER_PRINTING)
        jobs.JobUnselectAll();
    SetStickDevice(socket, added ? kernelName : QString());
}

void Work::SetStickDevice(int socket, const QString& kernelName)
{
    stickDevice[socket] = kernelName;
    usbCount = int(std::count_if(std::begin(stickDevice), std::end(stickDevice),
                                 [](const QString& name) { return !name.isEmpty(); }));
    if (usbCount > 0)
        LED::sd_usb().On();
    else
        LED::sd_usb().Off();
}

// The sticks mounted before the program started.
void Work::RememberMountedSticks()
{
    for (int socket : {USB_DEVICE_FRONT, USB_DEVICE_BACK}) {
        const QString device = GetMediaDevicePath(SocketLink(socket));
        stickDevice[socket] = QFileInfo(device).fileName();
    }
}

void Work::UnmountUsbDevice(const QString& path)
{
    const QString device = GetMediaDevicePath(path);
    if (device.isEmpty())
        return;
    Command unmount;
    unmount.program = QString::fromLatin1(MOUNT_SCRIPT);
    unmount.environment = {{QStringLiteral("DEVNAME"), device},
                           {QStringLiteral("ACTION"), QStringLiteral("remove")}};
    unmount.timeoutMs = MOUNT_SCRIPT_TIMEOUT_MS;
    CommandRunner::Instance().Run(unmount);
    // The stick stays in its socket, but it is no longer there to use.
    const QString kernelName = QFileInfo(device).fileName();
    for (int socket : {USB_DEVICE_FRONT, USB_DEVICE_BACK}) {
        if (stickDevice[socket] == kernelName && !Media::IsMounted(path))
            SetStickDevice(socket, QString());
    }
}

QString Work::GetMediaPath(const QString& path, bool usbOnly)
{
    QStringList patterns = {Media::FRONT_STICK_PATTERN, QFileInfo(Media::BACK_STICK).fileName()};
    if (!usbOnly)
        patterns.append(QFileInfo(Media::INTERNAL).fileName());
    QList<QFileInfo> media;
    for (const QString& entry : Media::Entries(patterns)) {
        const QString medium = SysRoot::Path(entry);
        if (path.isEmpty() || !SysRoot::IsInside(path, medium))
            media.append(QFileInfo(medium));
    }
    if (media.size() == 1)
        return media.first().absoluteFilePath();
    if (media.isEmpty()) {
        MessageBox::warning(FindParent(__LINE__), tr("Media not found"),
                            tr("USB devices not found"));
        return QString();
    }
    SelectMediaDialog picker(media, mainwindow);
    return picker.exec() > 0 ? picker.SelectedPath() : QString();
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

QDateTime Work::NextDiskCheckTime(const QDateTime& now)
{
    return QDateTime(now.date().addDays(1), QTime(0, 0), now.timeSpec());
}

// Repairing a mounted file system under the job store can corrupt it: the check only
// reads, and waits while a job is being written or read for a print. Repairs belong to
// the start of the system, before the storage is mounted.
void Work::InternalStorageDiskCheck()
{
    const PRINTER_STATE state = GetPrinterState();
    if (jobs.JobSaveInProgress() || state == PRINTER_PRINTING || state == PRINTER_JOB_WAIT ||
        state == PRINTER_PREPARING) {
        SysLog(LOG_DEBUG, "Internal disk check postponed: the storage is in use");
        return;
    }
    const QString device = GetMediaDevicePath(Media::INTERNAL);
    if (!device.isEmpty()) {
        Command check;
        check.program = QString::fromLatin1(DISK_CHECK);
        check.arguments = QStringList{QStringLiteral("-n"), device};
        check.timeoutMs = DISK_CHECK_TIMEOUT_MS;
        const CommandResult result = CommandRunner::Instance().Run(check);
        if (!result.ok())
            SysLog(LOG_ERR, "Internal disk check of %s: exit status %d%s", qPrintable(device),
                   result.exitCode, result.timedOut ? ", timed out" : "");
        const QDateTime next = NextDiskCheckTime(QDateTime::currentDateTime());
        nextDiskCheckTimeEpoch = unsigned(next.toSecsSinceEpoch());
        SysLog(LOG_DEBUG, "Internal disk check completed. Next check at %s.",
               qPrintable(next.toString(Qt::ISODate)));
    }
    LogInternalStorageStats();
}

void Work::LogInternalStorageStats() const
{
    const QString target = Media::LinkTarget(Media::INTERNAL);
    if (target.isEmpty()) {
        SysLog(LOG_ERR, "Can't find mounted name for internal storage!");
        return;
    }
    struct statfs stats;
    if (statfs(QFile::encodeName(target).constData(), &stats) != 0) {
        SysLog(LOG_ERR, "Could not get stats for internal storage! (%d)", errno);
        return;
    }
    const unsigned long long blockSize = stats.f_bsize;
    SysLog(LOG_DEBUG, "Internal disk (%s) size=%llu free=%llu blocksize=%d", qPrintable(target),
           blockSize * stats.f_blocks, blockSize * stats.f_bavail, int(stats.f_bsize));
}

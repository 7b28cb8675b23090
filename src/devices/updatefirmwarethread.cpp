/*
 * Runs either a file copy or a board update on the new thread and reports through signals. An
 * update first waits until the receivers release the CAN bus, then hands the file to the
 * downloader to write or verify, and finally announces the result and, for an old boot loader, the
 * shutdown instructions. The copy path skips the bus entirely.
 */
#include "devices/updatefirmwarethread.h"

#include "core/appsettings.h"
#include "devices/canid.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int COPY_GROUP = -1;
constexpr int COPY_DEVICE = -1;
// cp's exit status for a copy that failed.
constexpr int COPY_FAILED = 1;

} // namespace

UpdateFirmwareThread::UpdateFirmwareThread(int group, int device, QString& hexFile, bool verifyOnly,
                                           CANDevice* bus)
    : CANGroup(group), CANDeviceIndex(device), hexfile(hexFile), downloader(bus),
      verifyOnly(verifyOnly)
{
    // This object lives in the thread that created it, not in the one run() executes on. With the
    // default connection type, progress emitted from run() is therefore queued, and SetStatus runs
    // in the creator's event loop.
    connect(&downloader, QOverload<QString>::of(&CANDownloader::callback), this,
            QOverload<QString>::of(&UpdateFirmwareThread::SetStatus));
    connect(&downloader, QOverload<QString, QString>::of(&CANDownloader::callback), this,
            QOverload<QString, QString>::of(&UpdateFirmwareThread::SetStatus));
}

void UpdateFirmwareThread::SetStatus(QString text)
{
    emit UpdateStatus(text);
}

void UpdateFirmwareThread::SetStatus(QString text, QString colour)
{
    emit UpdateStatus(text, colour);
}

void UpdateFirmwareThread::run()
{
    if (CANGroup == COPY_GROUP && CANDeviceIndex == COPY_DEVICE)
        CopyFirmware();
    else
        UpdateBoard();
}

void UpdateFirmwareThread::CopyFirmware()
{
    emit UpdateStatus(tr("Copying firmware ..."));
    emit UpdateDone(CopyIntoFirmwareFolder(), true);
}

// The file is copied in-process, so no path can be read as a program option. The copy
// replaces an older file of the same name only once it is complete.
int UpdateFirmwareThread::CopyIntoFirmwareFolder() const
{
    QFile source(hexfile);
    const QFileInfo info(hexfile);
    // Refuses directories and missing files before the target is opened. Only the file name is
    // used for the target, without its source folder.
    if (!info.isFile() || !source.open(QIODevice::ReadOnly))
        return COPY_FAILED;
    QSaveFile target(QDir(SysRoot::Path(QString(FIRMWARE_FOLDER))).filePath(info.fileName()));
    // Unbuffered: a chunk the disk cuts short shows in the count written.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return COPY_FAILED;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        // A failed read returns nothing while atEnd() can stay false, so without the empty test
        // the loop might not end. A file of 150000 bytes takes chunks of 65536, 65536 and 18928.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return COPY_FAILED;
        }
    }
    return target.commit() ? 0 : COPY_FAILED;
}

void UpdateFirmwareThread::UpdateBoard()
{
    WaitForBus();
    int result;
    if (verifyOnly) {
        result = downloader.VerifyFirmware(hexfile, CANGroup, CANDeviceIndex);
        SysLog(LOG_INFO, "Verify Firmware (CANGroup: %d, CANDeviceIndex: %d) result: %d\n",
               CANGroup, CANDeviceIndex, result);
    } else {
        result = downloader.DownloadFirmware(hexfile, CANGroup, CANDeviceIndex,
                                             CANGroup == CanId::GROUP_MOTION);
        SysLog(LOG_INFO, "Update Firmware (CANGroup: %d, CANDeviceIndex: %d) result: %d\n",
               CANGroup, CANDeviceIndex, result);
    }
    // Only the ink group with result 0 reports that no restart is needed; an ink failure or any
    // other group reports true.
    emit UpdateDone(result, !(CANGroup == CanId::GROUP_INK && result == 0));
    if (!downloader.IsOldBootloader())
        return;
    if (CANGroup == CanId::GROUP_POWER &&
        CANDeviceIndex == AppSettings::Config().CAN_DEVICE_INDEX.POWER_CONTROLLER) {
        emit UpdateStatus(tr("*** YOU MUST TURN OFF AND ON"), "red");
        emit UpdateStatus(tr("*** BACK SWITCH AFTER SHUTDOWN."), "red");
    }
    emit UpdateStatus("\n" + tr("Press Close to Shutdown..."));
}

// The answer comes back through the reference, so it must be written before emit returns. Without
// a receiver busy stays false and the update starts at once.
void UpdateFirmwareThread::WaitForBus()
{
    bool busy = false;
    emit CheckCartridgeInProcess(busy);
    while (busy) {
        emit UpdateStatus(tr("Waiting for CAN bus ...") + "\n");
        Clock::SleepMs(BUS_BUSY_WAIT_MS);
        // busy is still true when asked again, so a receiver has to write false to end the wait,
        // which has no time limit.
        emit CheckCartridgeInProcess(busy);
    }
}

#pragma once

#include "controller/settingsunits.h"
#include "core/storage.h"
#include "devices/canid.h"
#include "devices/powercontroller.h"
#include "fakecommandrunner.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "simworkrig.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace TestSupport {

// The bytes of the persistent storage as they are on disk.
inline QByteArray StorageOnDisk()
{
    QByteArray bytes;
    const QDir folder(SysRoot::Path(Storage::STORAGE_FLASH_DEVICE));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

// Spends the storage's write budget, so that the last change waits to be secured.
inline void HoldBackAStorageWrite(Storage& storage)
{
    static int value = 0;
    for (int i = 0; i <= Storage::MAX_TOKENS; ++i)
        storage.storeIntUnit(APP_SETTINGS_STOREIX_WIPEAFTERPRINT, ++value);
}

// The program told the simulated power board to switch off since the bus log was cleared.
inline bool PowerOffSent(const SimPrinter& printer)
{
    const std::vector<SimFrame> frames = printer.bus.Log();
    return std::any_of(frames.begin(), frames.end(), [](const SimFrame& frame) {
        return frame.source == SimFrame::Source::Client &&
               CanId::Group(frame.Id()) == CanId::GROUP_POWER &&
               CanId::Message(frame.Id()) == PowerController::MSG_POWER_OFF;
    });
}

// Records the commands run and, with each, what the storage held on disk and, given a
// simulated printer, whether its power board had been told to switch off by then.
// Answers as FakeCommandRunner does.
class RecordingRunner : public FakeCommandRunner
{
public:
    explicit RecordingRunner(const SimPrinter* printer = nullptr) : printer(printer) {}

    CommandResult Run(const Command& command) override
    {
        if (printer)
            FlushBus();
        const QMutexLocker lock(&mutex);
        ran << (command.arguments.isEmpty() ? command.program
                                            : command.program + " " + command.arguments.join(' '));
        storageWhenRun << StorageOnDisk();
        poweredOffWhenRun << (printer && PowerOffSent(*printer));
        return FakeCommandRunner::Run(command);
    }

    QMutex mutex;
    QStringList ran;
    QList<QByteArray> storageWhenRun;
    QList<bool> poweredOffWhenRun;

private:
    const SimPrinter* const printer;
};

} // namespace TestSupport

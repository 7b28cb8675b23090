#pragma once

#include "devices/candownloader.h"

#include <QString>
#include <QThread>

// Runs one board firmware update (or a flash comparison) on a thread of its own and
// turns the downloader's progress into signals for the log window. Group -1 with
// device -1 copies the firmware file into the firmware folder instead.
class UpdateFirmwareThread : public QThread
{
    Q_OBJECT

public:
    // `bus` is the CAN device to talk through; null takes the process-wide one.
    UpdateFirmwareThread(int group, int device, QString& hexFile, bool verifyOnly,
                         CANDevice* bus = nullptr);

    bool IsOldBootloader() const { return downloader.IsOldBootloader(); }

    // The folder the copy puts firmware files in (platform path).
    static constexpr const char* FIRMWARE_FOLDER = "/usr/firmware/";
    // The pause between two asks whether the CAN bus is free.
    static constexpr int BUS_BUSY_WAIT_MS = 500;

signals:
    void UpdateStatus(QString text);
    void UpdateStatus(QString text, QString colour);
    void UpdateDone(int result, bool restartNeeded);
    // Receivers connect directly and set busy while they need the CAN bus themselves.
    void CheckCartridgeInProcess(bool& busy);

public slots:
    void SetStatus(QString text);
    void SetStatus(QString text, QString colour);

protected:
    void run() override;

private:
    void CopyFirmware();
    void UpdateBoard();
    void WaitForBus();
    int CopyIntoFirmwareFolder() const;

    int CANGroup;
    int CANDeviceIndex;
    QString hexfile;
    CANDownloader downloader;
    bool verifyOnly;
};

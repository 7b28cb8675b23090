#pragma once

#include "core/msgevent.h"
#include "operations/cartridge.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

// What the manager drives besides the chips. Empty members do nothing.
struct CartridgeOutputs
{
    std::function<void(bool on)> inkErrorLamp;
    std::function<void(int canDevice)> restartInkSlotBoard;
};

// Keeps the six ink cartridges of the printer: checks them, keeps the ink status bar's
// labels, books the ink used and answers questions per colour. One object per process.
class CartridgeManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int BOARD_RESTART_WAIT_MS = 2000;

    // The state texts, indexed by state value; untranslated in the status reply.
    static const char* const CARTRIDGE_STATE_TEXT[CARTRIDGE_STATE_COUNT];

    static CartridgeManager* Self();

    // One cartridge per ink-slot channel as the settings configure them. Self() is the
    // process's one; tests make their own.
    CartridgeManager();
    ~CartridgeManager() override;

    void SetOutputs(const CartridgeOutputs& outputs);

    // Checks every cartridge; true when all are ready. Restarts a board whose three
    // slots all reported a bus error first, and switches the ink-error lamp.
    bool CheckCartridges(bool force);
    bool IsCartridgesReady();
    bool IsNoneCartridgeFound();
    InkLabelEventInfo* GetInkStates() { return &inkStates; }

    // Bookings in millilitres. Colour ids match ignoring case; unknown ones are skipped.
    void ConsumeInk(const QList<QString>& colours, double whiteInkUse, double colorInkUse);
    void ConsumeInk(double whiteInkUse, double colorInkUse);
    void ConsumeInk(const QList<QString>& colours, const QList<double>& amounts, bool);

    // -1 for a colour no slot has, -100 when the chip data cannot tell.
    double GetInkPercentage(const QString& colour);
    // CARTIDGE_UNKNOWN for a colour no slot has.
    CARTRIDGE_STATE GetInkState(const QString& colour);
    QString GetInkStatus(const QString& colour);
    QString GetInkExpireDate(const QString& colour);
    bool GetMfgInfo(const QString& colour, CARTRIDGE_MANUFACTURE_INFO* info);

    static QString GetStateName(CARTRIDGE_STATE state);
    static QString TranslateColor(const QString& colour);
    static QString GetInkStatusLabel();
    static uint8_t GetChipDataChecksum(const CARTRIDGE_DATA_t* data);

    void LogCartridgeStates();
    // One "<cartridgeN> color=... state=... level=...</cartridgeN>" line per cartridge in
    // slot order, for the status reply; empty while no cartridge is held.
    QString XmlCartridgeStates();
    // Swap mode: every slot shows SAFEMODE until the next check; no chip is read.
    void SafeMode();

private:
    void AddCartridge(const QString& colour, int CANDeviceIndex, int channel);
    void RestartBoardsWithBusErrors();
    QVector<Cartridge*> InSlotOrder() const;
    Cartridge* Find(const QString& colour) const;
    void Book(const QString& colour, double volumeInML);

    QHash<QString, Cartridge*> cartridges;
    QMutex lock;
    bool lastCheckResultOK = false;
    bool lastCheckAllCartridgeNotFound = false;
    InkLabelEventInfo inkStates;
    Cartridge* slot0[InkSlotController::CHANNELS] = {};
    Cartridge* slot1[InkSlotController::CHANNELS] = {};
    CartridgeOutputs outputs;
};

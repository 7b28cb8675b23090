// Board list, voltage and temperature logs, pump speeds, the platform sensor diagnosis,
// the platform verify slots and the table button.
#include "controller/platformlimits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/bootloader.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "devices/inkslotcontroller.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "operations/waitmotionrunnable.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "widgets/messagebox.h"

namespace {

// Service side of the printer controller: it works out which boards can be given firmware, turns
// damage to files and storage into messages, reads voltages and temperatures from the head boards,
// and drives the platform and table by hand. The board list lives in the shared settings as raw
// pointers, so it has to be built before boards held in their boot loader can be named from it.
// Messages for the operator are posted as events, while the platform diagnosis asks its questions
// in boxes and waits for the answers. A table move is started by the button and finished by a
// watcher's queued report; the button's target field links the two.
constexpr int HEAD_BOARDS = 6;
constexpr int DEFAULT_LOW_SPEED = 16;
constexpr int DEFAULT_MEDIUM_SPEED = 31;
constexpr int DEFAULT_HIGH_SPEED = 62;
constexpr float TABLE_OUT_INCHES = 22.0f;
constexpr int TABLE_STOP_PAUSE_MS = 500;
constexpr unsigned long TABLE_WATCH_MS = 15000;

// Writes the fallback into the referenced field as well as returning it, so the caller's record is
// changed too. A value of 0 counts as "not set"; other values, negative ones included, pass
// through.
int DefaultIfZero(int& value, int fallback)
{
    if (value == 0)
        value = fallback;
    return value;
}

// The list owns the new entry through a bare pointer; FreeBoardFirmwareList is the matching
// release.
void AppendBoard(QList<BoardInfo*>& list, const QString& name, int update, int readInfo)
{
    list.append(new BoardInfo(name, update, readInfo));
}

} // namespace

// Deletes the entries and then empties the list. Without the clear, the dead pointers would stay
// and be deleted again on the next call. Pointers taken from the list earlier are invalid
// afterwards; an empty list is fine.
void Work::FreeBoardFirmwareList()
{
    QList<BoardInfo*>& list = AppSettings::Config().BoardList;
    qDeleteAll(list);
    list.clear();
}

// Head boards are numbered from the first head address of the settings; a board outside
// the six numbers would name another board's codes and is left out.
void Work::CreateBoardFirmwareList()
{
    // Starting from an empty list makes a repeated call replace the entries instead of doubling
    // them, with names translated anew.
    FreeBoardFirmwareList();
    QList<BoardInfo*>& list = AppSettings::Config().BoardList;
    AppendBoard(list, tr("Carriage Motion Board"), ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD,
                ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD);
    AppendBoard(list, tr("Table Motion Board"), ACTION_CMD_UPDATE_TABLE_MOTION_BOARD,
                ACTION_CMD_READINFO_TABLE_MOTION_BOARD);
    AppendBoard(list, tr("Ink Slot Controller Board") + " 0",
                ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_0,
                ACTION_CMD_READINFO_INKSLOT_CONTROLLER_BOARD_0);
    AppendBoard(list, tr("Ink Slot Controller Board") + " 1",
                ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_1,
                ACTION_CMD_READINFO_INKSLOT_CONTROLLER_BOARD_1);
    AppendBoard(list, tr("Maintenance Station Board") + " 0",
                ACTION_CMD_UPDATE_MAINTENANCE_STATION_BOARD,
                ACTION_CMD_READINFO_MAINTENANCE_STATION_BOARD);
    AppendBoard(list, tr("Maintenance Station Board") + " 1", UPDATE_OTHER_STATION_BOARD,
                READINFO_OTHER_STATION_BOARD);
    AppendBoard(list, tr("Power Controller Board"), ACTION_CMD_UPDATE_POWER_MODULE_BOARD,
                ACTION_CMD_READINFO_POWER_MODULE_BOARD);
    AppendBoard(list, tr("Carriage SPI Chip"), ACTION_CMD_UPDATE_CARRIAGE_SPI_CHIP,
                ACTION_CMD_READINFO_CARRIAGE_SPI_CHIP);
    const int first = AppSettings::Config().CAN_DEVICE_INDEX.PRINT_HEAD_START;
    for (int i = 0; i < headConfig->boardCount(); ++i) {
        const int address = headConfig->GetBoard(i)->CANAddress;
        // The number comes from the address, not from the loop position, so a skipped or absent
        // board does not shift the others. With a first address of 40, a board at 42 gets index 2,
        // while one at 46 gets 6 and is left out.
        const int index = address - first;
        if (index < 0 || index >= HEAD_BOARDS) {
            logger() << Logger::info(
                QStringLiteral("Head drive board at address %1 is not a firmware target")
                    .arg(address));
            continue;
        }
        // Adding the index to the code of board 0 requires the six update codes, and likewise the
        // six information codes, to stay consecutive and in board order.
        AppendBoard(list, tr("Print Head Drive Board") + " " + QString::number(index),
                    ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_0 + index,
                    ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_0 + index);
    }
}

void Work::ReportBoardsInBootLoader(const std::vector<HeldBoard>& boards)
{
    for (const HeldBoard& held : boards) {
        // The general name stays when no list entry matches, for example when the list is empty,
        // so the operator is told of the board either way.
        QString name = tr("The board at CAN group %1, device %2").arg(held.group).arg(held.device);
        for (const BoardInfo* board : AppSettings::Config().BoardList) {
            // Entries carry only action codes, so the group and device are derived from the update
            // code and compared with those of the held board.
            const FirmwareTarget target = FirmwareTargetOf(board->updateAction);
            if (target.group == held.group && target.device == held.device)
                name = board->name;
        }
        eventSender.PostEvent(
            new InfoEvent(tr("%1 is in its boot loader and does not run. Update its firmware from "
                             "Maintenance > Firmware.")
                              .arg(name)));
    }
}

namespace {

// What the operator is told of a damaged file: kept aside or not, then what the printer
// started with instead.
struct RecoveryTexts
{
    // Callers fill these four texts by position. Reordering the fields would still compile but
    // would show the wrong sentences.
    QString keptAside;
    QString notKeptAside;
    QString startedFromLastGood;
    QString startedFromDefaults;
};

QString RecoveryText(const FileRecovery& recovery, const RecoveryTexts& texts)
{
    if (recovery.source == FileRecovery::None)
        return QString();
    // The two halves are chosen independently. With keptAside false and a source of LastGood, the
    // text is notKeptAside, a blank, then startedFromLastGood. A source that is neither None nor
    // LastGood is reported as a start from defaults.
    const QString& damage = recovery.keptAside ? texts.keptAside : texts.notKeptAside;
    const QString& start = recovery.source == FileRecovery::LastGood ? texts.startedFromLastGood
                                                                     : texts.startedFromDefaults;
    return damage + ' ' + start;
}

} // namespace

QString Work::SettingsRecoveryText(const FileRecovery& recovery)
{
    return RecoveryText(
        recovery,
        {tr("The settings file was damaged and has been kept as %1.")
             .arg(QString::fromLatin1(AppSettings::DAMAGED_FILE)),
         tr("The settings file is damaged and could not be kept aside."),
         tr("The printer started with its last good settings."),
         tr("The printer started with its default settings; have them checked by service.")});
}

QString Work::StorageRecoveryText(const FileRecovery& recovery)
{
    return RecoveryText(
        recovery,
        {tr("The stored print counts and settings were damaged and have been kept as %1.")
             .arg(QString::fromLatin1(Emc::blockFileName) + Emc::DAMAGED_SUFFIX),
         tr("The stored print counts and settings are damaged and could not be kept aside."),
         tr("The printer started with their backup copy."),
         tr("The printer started with print counts at zero, no serial number and its default "
            "settings; have them checked by service.")});
}

QString Work::StorageNotSavedText()
{
    return tr("Print counts and settings cannot be saved: their storage cannot be written. "
              "Changes are kept only until the printer is switched off; have the storage "
              "checked by service.");
}

void Work::ReportSettingsRecovery()
{
    const QString text = SettingsRecoveryText(AppSettings::Init()->recovery);
    if (!text.isEmpty())
        eventSender.PostEvent(new InfoEvent(text));
}

void Work::ReportStorageRecovery()
{
    const QString text = StorageRecoveryText(storage.recovery());
    if (!text.isEmpty())
        eventSender.PostEvent(new InfoEvent(text));
    // A storage can be recovered and still refuse to be written, so both messages may be posted,
    // the recovery first. The second one is dropped while initDone is false.
    if (storage.unsaved())
        ReportStorageNotSaved();
}

// Before idle the power-up reports it.
void Work::ReportStorageNotSaved()
{
    if (initDone)
        eventSender.PostEvent(new InfoEvent(StorageNotSavedText()));
}

QString Work::HeadVoltageLine(const HeadBoard& board)
{
    HeadDriveBoard drive(board.CANAddress);
    // Starting at 0 gives the line a defined value even if a read leaves its variable untouched,
    // so a 0 here need not be a measured voltage.
    double odd = 0;
    double even = 0;
    drive.GetOddVoltage(odd);
    drive.GetEvenVoltage(even);
    // The %g format drops trailing zeros: 24.50 is written as 24.5 and 24.00 as 24.
    return QString::asprintf("%s---ODD=%g, EVEN=%g\n", qPrintable(board.colors), odd, even);
}

void Work::LogVoltages()
{
    // The line goes through "%s" so that a percent sign in the colour names is not taken as a
    // format. It already ends with its own line end.
    for (int i = 0; i < headConfig->boardCount(); ++i)
        SysLog(LOG_DEBUG, "%s", qPrintable(HeadVoltageLine(*headConfig->GetBoard(i))));
}

void Work::LogPrintheadTemps()
{
    for (int i = 0; i < headConfig->boardCount(); ++i) {
        const HeadBoard* board = headConfig->GetBoard(i);
        double temperature = 0;
        HeadDriveBoard(board->CANAddress).GetHeaterTemp(temperature);
        // One decimal is kept: 41.26 for a board with colours K is logged as "K: 41.3 °C" after
        // the translated label.
        logger() << Logger::info(tr("Head Temp") + QStringLiteral(" %1: %2 %3C")
                                                       .arg(board->colors)
                                                       .arg(temperature, 0, 'f', 1)
                                                       .arg(QChar(0x00B0)));
    }
}

void Work::SetInkPumpSpeeds(int board)
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // Any board number other than 0 selects the second controller, so the array index stays within
    // 0 and 1.
    const int index = board == 0 ? 0 : 1;
    INK_SLOT_CONTROLLER_t& speeds = config.INK_SLOT_CONTROLLER[index];
    const int device = index == 0 ? config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0
                                  : config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_1;
    // Zero speeds are replaced in the live settings record too, though not stored by this method.
    // Configured speeds of 0, 40 and 0 are sent as 16, 40 and 62, and the record then holds those
    // values.
    InkSlotController(device).SetRunSpeedsByFrequency(
        DefaultIfZero(speeds.pumpLowSpeedIndex, DEFAULT_LOW_SPEED),
        DefaultIfZero(speeds.pumpMedSpeedIndex, DEFAULT_MEDIUM_SPEED),
        DefaultIfZero(speeds.pumpHighSpeedIndex, DEFAULT_HIGH_SPEED));
}

int Work::DiagnosePlatformSensors()
{
    // The motor has to let go before the box asks the operator to push the carriage by hand. The
    // carriage is still marked as released when this method returns, whatever the result.
    carriageMotion->MotorOn(false);
    bCarriageReleased = true;
    const QString title = tr("Platform Diagnose");
    MessageBox::warning(
        FindParent(__LINE__), title,
        tr("Physically slide Print Carriage to the right of the printer then press Okay."));
    MStation* station = MStation::Instance();
    if (station->VerifySensors(true) == PLATFORM_WORKING)
        return PLATFORM_DIAGNOSIS_WORKING;
    // The result of this second run is not used: its purpose here is the movement the operator is
    // asked about next. What the operator saw decides between a sensor fault and a platform fault.
    station->VerifySensors(false);
    if (MessageBox::question(FindParent(__LINE__), title,
                             tr("Did the Maintenance Station Platform move up and/or down?"),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        MessageBox::warning(FindParent(__LINE__), tr("Platform Error"),
                            tr("Your Maintenance Station Sensor is not working. Please contact "
                               "tech support at earliest convenience."));
        // With the platform seen moving, the sensor is blamed and the result depends on whether
        // homing succeeds.
        return station->PlatformHome() ? PLATFORM_DIAGNOSIS_WORKING : PLATFORM_DIAGNOSIS_FAILED;
    }
    MessageBox::critical(FindParent(__LINE__), tr("Platform Error"),
                         tr("Your Maintenance Station platform is not working. Please contact "
                            "tech support at earliest convenience."));
    PowerOffBoard();
    // The power-off has already been requested at this point, so a caller should not go on to use
    // the machine.
    return PLATFORM_DIAGNOSIS_POWERED_OFF;
}

// The counters, settings and files written so far are kept before the power goes.
void Work::PowerOffBoard()
{
    storage.secure();
    // Syncing follows the securing so that what the storage has just written is flushed as well.
    RunSync();
    PowerController().PowerOff();
}

void Work::PlatformVerifyUpdateLimits(QString& states)
{
    // The caller's text is replaced in both cases; without an open reader it becomes empty.
    states = platformLimits ? platformLimits->Take() : QString();
}

void Work::PlatformVerifyPlatformDown()
{
    MStation::Instance()->PlatformHome();
}

void Work::PlatformVerifyPlatformUp()
{
    MStation::Instance()->PlatformEngage(true);
}

// Each press acts on the current state: 5 (at load) starts the move out, 1 stops it, -5 (out)
// starts the move back, and -1 falls through to the last line and stops that. A table stopped
// halfway counts as having arrived, so the next press sends it the opposite way.
void Work::TableButton()
{
    if (tableButtonTarget >= 2) {
        tableMotion->SetDestination(TABLE_OUT_INCHES, false);
        tableButtonTarget = TABLE_MOVING_OUT;
        return SetTableMotionStoppedEvent();
    }
    if (tableButtonTarget == TABLE_MOVING_OUT)
        return StopTable(TABLE_OUT);
    if (tableButtonTarget < -1) {
        tableMotion->SetDestination(float(AppSettings::Config().TABLE_LOAD_POS), false);
        tableButtonTarget = TABLE_MOVING_BACK;
        return SetTableMotionStoppedEvent();
    }
    StopTable(TABLE_AT_LOAD);
}

// The motor lets go for a moment: the board drops the move it was running.
void Work::StopTable(int target)
{
    // The pause keeps the motor off for TABLE_STOP_PAUSE_MS before it is switched on again, and
    // the caller is held up for that time. The new state is set before the pause.
    tableMotion->MotorOn(false);
    tableButtonTarget = target;
    Clock::SleepMs(TABLE_STOP_PAUSE_MS);
    tableMotion->MotorOn(true);
}

void Work::SetTableMotionStoppedEvent()
{
    auto* watcher = new WaitMotionRunnable(tableMotion.get(), TABLE_WATCH_MS);
    // Connecting before the start ensures that a quick completion is not missed. The queued
    // connection runs the slot from the event loop of this object's thread, so the watcher does
    // not change the button state from its own side.
    connect(watcher, &WaitMotionRunnable::complete, this, &Work::TableMotionCompleted,
            Qt::QueuedConnection);
    watcher->start();
}

void Work::TableMotionCompleted(bool timedOut)
{
    SysLog(LOG_DEBUG, "Table motion completed or timed out");
    // Only the two moving states advance; after a stop the resting state is already set and stays.
    // A timeout also counts as arrival here, and is passed on only through the event.
    if (tableButtonTarget == TABLE_MOVING_OUT)
        tableButtonTarget = TABLE_OUT;
    else if (tableButtonTarget == TABLE_MOVING_BACK)
        tableButtonTarget = TABLE_AT_LOAD;
    eventSender.PostEvent(new TableStoppedMenuEvent(timedOut));
}

// The menu action dispatch and the machine actions: carriage and amplifier, station,
// table and laser, heads, ink-slot boards, power board, live readings, cover and
// cartridge boxes.
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/carriage.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "devices/inkslotcontroller.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "operations/homerunnables.h"
#include "platform/syslog.h"
#include "screens/dialogdisplay.h"
#include "widgets/inprogress.h"
#include "widgets/messagebox.h"

#include <QHash>
#include <QThreadPool>

namespace {

constexpr int TIME_FIRE_MS = 500;
constexpr int MANUAL_TABLE_STEPS = 100;
constexpr int AMP_SETTLE_MS = 1000;
// Periods handed to RunLiveReadingBox: 200 ms gives up to five laser readings a second, and the
// 500 ms lid period gives up to two.
constexpr int LASER_REFRESH_MS = 200;
constexpr int LID_REFRESH_MS = 500;
constexpr int RELEASE_WAIT_MS = 2000;
constexpr float RELEASE_SPEED = 3.0f;
constexpr float RELEASE_ACCELERATION = 30.0f;
constexpr float RELEASE_POSITION = 0.5f; // inches from home
constexpr unsigned long RELEASE_MOVE_MS = 10000;

using Request = Work::MenuActionRequest;

// Board 0 picks the first configured CAN index and any other number the second, so RunInkChannel
// and SetInkAux bring out-of-range numbers down to 0 before they call this.
InkSlotController InkBoard(unsigned board)
{
    const CAN_DEVICE_INDEX_t& devices = AppSettings::Config().CAN_DEVICE_INDEX;
    return InkSlotController(board == 0 ? devices.INK_SLOT_CONTROLLER_0
                                        : devices.INK_SLOT_CONTROLLER_1);
}

// Uses the same test as InkBoard, so a board number leads to the settings of the board that
// InkBoard addresses. Keep the two in step, or one board would receive the other's values. The
// result refers into the shared configuration and is not a copy.
const INK_SLOT_CONTROLLER_t& InkBoardSettings(unsigned board)
{
    return AppSettings::Config().INK_SLOT_CONTROLLER[board == 0 ? 0 : 1];
}

// Starts a homing task on the global pool that deletes itself when done.
void StartHoming(QELRunnable* homing)
{
    // Has to come before start(): once queued, the pool may run and delete the task at any moment.
    // For the same reason the pointer must not be used afterwards. The function returns without
    // waiting for the homing to end.
    homing->setAutoDelete(true);
    QThreadPool::globalInstance()->start(homing);
}

// Formats one board's heater temperature for ShowHeadReadings with two decimals and a degree sign:
// 38.456 becomes 38.46 °C after the board's colors text. The variable starts at 0, so a read that
// leaves it untouched shows 0.00.
QString TemperatureLine(const HeadBoard& board)
{
    double temperature = 0;
    HeadDriveBoard(board.CANAddress).GetHeaterTemp(temperature);
    return QStringLiteral("%1---%2 %3C\n")
        .arg(board.colors)
        .arg(temperature, 0, 'f', 2)
        .arg(QChar(0x00B0));
}

// The two boards' pump lines differ in punctuation; both are read by service staff.
QString InkChannelLines(unsigned board)
{
    const char* const format =
        board == 0
            ? "Pump %d\n\tspeed: %s\n\tdirection: %s\n\tpressure0: %0.2f\n\tpressure1: %0.2f\n"
            : "Pump %d:\n\tspeed: %s\n\tdirection: %s\n\tpressure0:%0.2f\n\tpressure1:%0.2f\n";
    InkSlotController controller = InkBoard(board);
    QString text = QString::asprintf("===========Controller %u===========\n", board);
    for (int channel = 0; channel < 3; ++channel) {
        PUMP_SPEED speed = OFF;
        PUMP_DIRECTION direction = COUNTER_CLOCKWISE;
        double pressure0 = 0;
        double pressure1 = 0;
        controller.GetChannelData(channel, &speed, &direction, &pressure0, &pressure1);
        // qPrintable returns a pointer into a temporary that lives until the end of this
        // statement, so the conversions must stay inside the call and not move into pointer
        // variables of their own.
        text += QString::asprintf(
            format, channel, qPrintable(InkSlotController::SpeedString(speed)),
            qPrintable(InkSlotController::DirectionString(direction)), pressure0, pressure1);
    }
    return text;
}

// The names are matched as text in GroupOf, where Cyan without White1 means the colour group.
// Renaming an ink here without changing that test would select another script.
QList<QString> ColorInks()
{
    return {"Cyan", "Magenta", "Yellow", "Black"};
}

QList<QString> WhiteInks()
{
    return {"White1", "White2"};
}

} // namespace

// Logs the action, looks up its handler, holds the busy mark and runs the handler on the calling
// thread. Calls can nest, as when StartCleanThread sends SECURE_CARRIAGE through here before a
// clean. Handlers that queue a task, such as homing, return before that work is over, so the mark
// does not span it.
void Work::MenuActionEvent(int action, int info1, int info2, double number)
{
    logger() << Logger::action_string(unsigned(action));
    const MenuActionHandler run = FindMenuAction(action);
    // An unknown code gives an empty handler, which is logged and dropped without marking the
    // machine busy.
    if (!run) {
        logger() << Logger::info(QStringLiteral("Unsupport menu action event: %1").arg(action));
        return;
    }
    // The state stays idle meanwhile: timer-driven work waits until the action ends.
    WorkBusy::Scope held(busy);
    run(*this, {action, info1, info2, number});
}

Work::MenuActionHandler Work::FindMenuAction(int code)
{
    // Built once, at the first lookup, and shared by later calls. The four parts must not repeat a
    // code: the assertion stops a debug build on a duplicate, while a release build would keep the
    // entry inserted last.
    static const QHash<int, MenuActionHandler> table = [] {
        QHash<int, MenuActionHandler> actions;
        for (const QVector<MenuActionEntry>& part :
             {MachineActions(), SettingsActions(), WaveformActions(), ServiceActions()}) {
            for (const MenuActionEntry& entry : part) {
                Q_ASSERT(!actions.contains(entry.code));
                actions.insert(entry.code, entry.run);
            }
        }
        return actions;
    }();
    return table.value(code);
}

// Pairs action codes with small handlers. The lambdas capture nothing: the Work object and the
// request arrive as arguments, so one static table can serve any call. Configuration is read
// inside the handlers, when the action runs; read while the table is being built, it would stay
// frozen at its first values.
QVector<Work::MenuActionEntry> Work::MachineActions()
{
    return {
        // Carriage and head amplifier
        {START_AMP, [](Work& w, const Request&) { w.carriage->StartAmp(); }},
        {STOP_AMP, [](Work& w, const Request&) { w.carriage->StopAmp(); }},
        {HOME_CARRIAGE,
         [](Work& w, const Request&) {
             StartHoming(
                 new HomeCarriageRunnable(w.carriage.get(), w.carriageMotion.get(), w.mainwindow));
         }},
        {HOME_TABLE,
         [](Work& w, const Request&) {
             StartHoming(new HomeTableRunnable(w.tableMotion.get(), w.mainwindow));
         }},
        {TIME_FIRE, [](Work& w, const Request&) { w.carriage->TimeFireNozzle(TIME_FIRE_MS); }},
        {READ_CARR_ENCODER, [](Work& w, const Request&) { w.ShowCarriagePosition(); }},
        {SECURE_CARRIAGE, [](Work& w, const Request&) { w.RehomeCarriage(tr("Secure Carriage")); }},

        // Maintenance station
        {MS_CMYKPUMP_ON, [](Work&, const Request&) { MStation::Instance()->CMYKPumpOn(); }},
        {MS_CMYKPUMP_OFF, [](Work&, const Request&) { MStation::Instance()->CMYKPumpOff(); }},
        {MS_WHITEPUMP_ON, [](Work&, const Request&) { MStation::Instance()->WhitePumpOn(); }},
        {MS_WHITEPUMP_OFF, [](Work&, const Request&) { MStation::Instance()->WhitePumpOff(); }},
        {MS_CMYKVALVE_ON, [](Work&, const Request&) { MStation::Instance()->CMYKValveOn(); }},
        {MS_CMYKVALVE_OFF, [](Work&, const Request&) { MStation::Instance()->CMYKValveOff(); }},
        {MS_WHITEVALVE_ON, [](Work&, const Request&) { MStation::Instance()->WhiteValveOn(); }},
        {MS_WHITEVALVE_OFF, [](Work&, const Request&) { MStation::Instance()->WhiteValveOff(); }},
        {MS_WIPER_HOME, [](Work&, const Request&) { MStation::Instance()->WiperHome(); }},
        {MS_WIPER_ENGAGE, [](Work&, const Request&) { MStation::Instance()->WiperEngage(); }},
        {MS_PLATFORM_HOME, [](Work&, const Request&) { MStation::Instance()->PlatformHome(); }},
        {MS_PLATFORM_ENGAGE,
         [](Work&, const Request&) { MStation::Instance()->PlatformEngage(true); }},
        {ACTION_CMD_MS_LIMIT_STATE_ON,
         [](Work&, const Request&) { MStation::Instance()->CheckLimitState(true); }},
        {ACTION_CMD_MS_LIMIT_STATE_OFF,
         [](Work&, const Request&) { MStation::Instance()->CheckLimitState(false); }},
        {MS_CHECK_WASTE_TANK, [](Work& w, const Request&) { w.ShowWasteTankState(); }},

        // Table, laser and axes
        {TABLE_UP,
         [](Work& w, const Request&) {
             // Direction and frequency must agree: true goes with up, false with down. The -1
             // stands where the manual moves pass a step count.
             w.tableMotion->ZAxis(true, AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY.up, -1);
         }},
        {TABLE_DOWN,
         [](Work& w, const Request&) {
             w.tableMotion->ZAxis(false, AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY.down, -1);
         }},
        {MANUAL_TABLE_UP,
         [](Work& w, const Request&) {
             w.tableMotion->ZAxis(true, AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY.up,
                                  MANUAL_TABLE_STEPS);
         }},
        {MANUAL_TABLE_DOWN,
         [](Work& w, const Request&) {
             w.tableMotion->ZAxis(false, AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY.down,
                                  MANUAL_TABLE_STEPS);
         }},
        {STOP_TABLE_UPDOWN, [](Work& w, const Request&) { w.tableMotion->ZAxisStop(); }},
        {LASER_ON, [](Work& w, const Request&) { w.tableMotion->LaserOn(true); }},
        {LASER_OFF, [](Work& w, const Request&) { w.tableMotion->LaserOn(false); }},
        {CARRIAGE_TO_DEST,
         [](Work& w, const Request& r) {
             w.carriageMotion->SetDestination(float(r.number), false);
         }},
        {TABLE_TO_DEST,
         [](Work& w, const Request& r) { w.tableMotion->SetDestination(float(r.number), false); }},
        {TABLE_BUTTON, [](Work& w, const Request&) { w.TableButton(); }},
        {READ_LASER_SENSOR,
         [](Work& w, const Request&) {
             w.RunLiveReadingBox(w.readLaserMbox, TIMER_READ_LASER, LASER_REFRESH_MS,
                                 tr("Laser Sensor Reading"));
         }},

        // Print heads
        {READ_HEAD_INFO, [](Work& w, const Request&) { w.ShowHeadInfo(); }},
        {READ_HEAD_VOLTAGE,
         [](Work& w, const Request&) {
             w.ShowHeadReadings(tr("Head Drive Voltages"), HeadVoltageLine);
         }},
        {READ_HEAD_TEMP,
         [](Work& w, const Request&) {
             w.ShowHeadReadings(tr("Head Drive Temps"), TemperatureLine);
         }},

        // Ink-slot boards
        {RUN_INK_CHANNEL,
         [](Work& w, const Request& r) { w.RunInkChannel(unsigned(r.info1), unsigned(r.info2)); }},
        {INK_CONTROLLER_STATE, [](Work& w, const Request&) { w.ShowInkControllerState(); }},
        {SET_INK_CONTROLLER_CONFIG, [](Work& w, const Request&) { w.SetInkControllerConfig(); }},
        {ACTION_CMD_RUN_FREQUENCY,
         [](Work&, const Request& r) {
             const INK_SLOT_CONTROLLER_t& speeds = InkBoardSettings(unsigned(r.info1));
             InkBoard(unsigned(r.info1))
                 .SetRunSpeedsByFrequency(speeds.pumpLowSpeedIndex, speeds.pumpMedSpeedIndex,
                                          speeds.pumpHighSpeedIndex);
         }},
        {ACTION_CMD_SET_INK_AUX,
         [](Work& w, const Request& r) { w.SetInkAux(unsigned(r.info1), r.info2); }},

        // Power board
        {POWER_FAN_ON, [](Work&, const Request&) { PowerController().Fan(true); }},
        {POWER_FAN_OFF, [](Work&, const Request&) { PowerController().Fan(false); }},
        {POWER_LID_ENGAGE, [](Work&, const Request&) { PowerController().Lid(true); }},
        {POWER_LID_DISENGAGE, [](Work&, const Request&) { PowerController().Lid(false); }},
        {POWER_OFF, [](Work& w, const Request&) { w.PowerOffBoard(); }},
        {POWER_GET_VOLTAGES, [](Work& w, const Request&) { w.ShowPowerVoltages(); }},
        {POWER_LID_STATE,
         [](Work& w, const Request&) {
             w.RunLiveReadingBox(w.readLidStateMbox, TIMER_READ_LID_STATE, LID_REFRESH_MS,
                                 tr("Lid State"));
         }},
        {ACTION_CMD_LID_OPEN, [](Work& w, const Request&) { w.ShowCoverOpen(); }},

        {RELEASE_CARRIAGE, [](Work& w, const Request&) { w.ReleaseCarriage(); }},

        // Maintenance operations
        {ACTION_CMD_LEVEL_CMYKWW_CLEAN, [](Work& w, const Request&) { w.Clean({}); }},
        {ACTION_CMD_LEVEL_CMYK_CLEAN, [](Work& w, const Request&) { w.Clean(ColorInks()); }},
        {ACTION_CMD_LEVEL_WW_CLEAN, [](Work& w, const Request&) { w.Clean(WhiteInks()); }},
        {STARTUP_FILL_PRINTLINES_START, [](Work& w, const Request&) { w.Fill({}); }},
        {STARTUP_FILL_PRINTLINES_CMYKWW_START, [](Work& w, const Request&) { w.Fill({}); }},
        {STARTUP_FILL_PRINTLINES_CMYK_START, [](Work& w, const Request&) { w.Fill(ColorInks()); }},
        {STARTUP_FILL_PRINTLINES_WW_START, [](Work& w, const Request&) { w.Fill(WhiteInks()); }},
        {CIRCULATION,
         [](Work& w, const Request&) {
             // Reduced to 0 or 1 because it indexes AUTO_CIRCULATION: any nonzero unit takes entry
             // 1. The speed counts on the first run, since the circulation task is created once
             // and then reused.
             const int unit = MStation::Instance()->GetUnit() ? 1 : 0;
             if (w.WasteTankFullMsg())
                 w.StartAutoCirculationThread(
                     AppSettings::Config().AUTO_CIRCULATION[unit].runspeed);
         }},
        {CIRCULATE_CYAN_ON, [](Work& w, const Request&) { w.Circulate("Cyan", true); }},
        {CIRCULATE_CYAN_OFF, [](Work& w, const Request&) { w.Circulate("Cyan", false); }},
        {CIRCULATE_MAGENTA_ON, [](Work& w, const Request&) { w.Circulate("Magenta", true); }},
        {CIRCULATE_MAGENTA_OFF, [](Work& w, const Request&) { w.Circulate("Magenta", false); }},
        {CIRCULATE_YELLOW_ON, [](Work& w, const Request&) { w.Circulate("Yellow", true); }},
        {CIRCULATE_YELLOW_OFF, [](Work& w, const Request&) { w.Circulate("Yellow", false); }},
        {CIRCULATE_BLACK_ON, [](Work& w, const Request&) { w.Circulate("Black", true); }},
        {CIRCULATE_BLACK_OFF, [](Work& w, const Request&) { w.Circulate("Black", false); }},
        {CIRCULATE_WHITE_1_ON, [](Work& w, const Request&) { w.Circulate("White1", true); }},
        {CIRCULATE_WHITE_1_OFF, [](Work& w, const Request&) { w.Circulate("White1", false); }},
        {CIRCULATE_WHITE_2_ON, [](Work& w, const Request&) { w.Circulate("White2", true); }},
        {CIRCULATE_WHITE_2_OFF, [](Work& w, const Request&) { w.Circulate("White2", false); }},

        // Cartridges and fill scripts
        {ACTION_CMD_CART_REMOVAL_SAFEMODE, [](Work& w, const Request&) { w.CartridgeSafeMode(); }},
        {STARTUP_FILL_PRINTLINES_LONG,
         [](Work&, const Request&) { AppSettings::Config().PRINTLINES_DURATION = FILLPRINT_LONG; }},
        {STARTUP_FILL_PRINTLINES_SHORT,
         [](Work&, const Request&) {
             // Stores the choice without starting a fill. FillScript and StartFillPrintThread read
             // it when the next fill begins, to pick the script and the ink usage.
             AppSettings::Config().PRINTLINES_DURATION = FILLPRINT_SHORT;
         }},
    };
}

// Sets two sources side by side: the encoder value comes from the carriage, the count from the
// motion axis. The destination is fetched because GetPosition takes both outputs, but it is not
// shown.
void Work::ShowCarriagePosition()
{
    int destination = 0;
    int position = 0;
    carriageMotion->GetPosition(&destination, &position);
    MessageBox::information(
        FindParent(__LINE__), tr("Carriage position"),
        QString::asprintf("encoder: %d\n\ncount: %d", carriage->GetEncoderPos(), position));
}

// The operator pushes the carriage by hand afterwards: the motor lets go of it.
void Work::ReleaseCarriage()
{
    bool ignored = false;
    // The move goes on in two cases: the platform homed, or it did not and the flag says the
    // failure was ignored. With a failure and the flag still false, the carriage stays where it
    // is.
    if (!PlatformHome(ignored) && !ignored)
        return;
    InProgress::ShowWait(FindParent(__LINE__), RELEASE_WAIT_MS);
    // The order matters: speed and acceleration are set before the move they apply to, and the
    // motor is switched off after the wait, since cutting it earlier could leave the carriage
    // short of its target.
    carriageMotion->SetVelAndAcc(RELEASE_SPEED, RELEASE_ACCELERATION);
    carriageMotion->SetDestination(RELEASE_POSITION, false);
    char reason = 0;
    carriageMotion->WaitForMotionComplete(RELEASE_MOVE_MS, &reason);
    carriageMotion->MotorOn(false);
    // Read by CheckAutoHeadClean, which starts no scheduled clean while the carriage is released.
    bCarriageReleased = true;
    StopTimer(TIMER_CAP_HEAD_DELAY);
}

// Starts a clean asked for by the operator: the two false arguments keep a failure message open
// until it is answered and select the plain script instead of the auto_clean one. An empty list
// stands for all inks, as GroupOf reads it.
void Work::Clean(const QList<QString>& inks)
{
    StartCleanThread(inks, AppSettings::Config().CIRCULATE_SPEEDS.clean, false, false);
}

void Work::Fill(const QList<QString>& inks)
{
    StartFillPrintThread(inks, AppSettings::Config().CIRCULATE_SPEEDS.fill);
    CheckOpenCover();
}

void Work::Circulate(const QString& ink, bool on)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    SetCirculateState(ink, on,
                      config.AUTO_CIRCULATION[MStation::Instance()->GetUnit() ? 1 : 0].runspeed);
}

void Work::ShowWasteTankState()
{
    MessageBox::information(FindParent(__LINE__), tr("MS Waste tank state"),
                            QString::number(MStation::Instance()->GetWasteTankState()));
}

// Out-of-range boards and channels fall back to board 0 and channel 0.
void Work::RunInkChannel(unsigned board, unsigned channel)
{
    // Negative menu values arrive here as huge unsigned numbers: -1 becomes 4294967295, passes the
    // test and ends as 0. The channel has to be valid before it indexes the settings array.
    if (channel > 2)
        channel = 0;
    if (board > 1)
        board = 0;
    const INK_SLOT_CHANNEL_t& settings = InkBoardSettings(board).channels[channel];
    InkBoard(board).SetChannelData(int(channel), settings.Speed, settings.Direction,
                                   settings.Pressure0, settings.Pressure1);
}

void Work::ShowInkControllerState()
{
    ShowText(tr("Ink Slot Controllers State"), InkChannelLines(0) + InkChannelLines(1));
}

// Writes the stored configuration to both boards: two boards with three channels and three
// auxiliary outputs make six channel writes and six output writes. Channel values go out just as
// RunInkChannel sends them for a single channel.
void Work::SetInkControllerConfig()
{
    for (unsigned board = 0; board < 2; ++board) {
        InkSlotController controller = InkBoard(board);
        for (int channel = 0; channel < 3; ++channel) {
            const INK_SLOT_CHANNEL_t& settings = InkBoardSettings(board).channels[channel];
            controller.SetChannelData(channel, settings.Speed, settings.Direction,
                                      settings.Pressure0, settings.Pressure1);
        }
        for (int output = 0; output < 3; ++output)
            controller.SetAuxOutput(output, ShouldAuxOutputBeOn(int(board), output));
    }
}

void Work::SetInkAux(unsigned board, int output)
{
    if (board > 1)
        board = 0;
    // The request names the output but not its state: ShouldAuxOutputBeOn decides on or off, so
    // the action brings the output in line and does not toggle it. Outputs other than 1 and 2,
    // negative ones included, become 0.
    if (output != 1 && output != 2)
        output = 0;
    InkBoard(board).SetAuxOutput(output, ShouldAuxOutputBeOn(int(board), output));
}

void Work::ShowHeadInfo()
{
    QString text;
    for (int i = 0; i < headConfig->boardCount(); ++i) {
        const HeadBoard* board = headConfig->GetBoard(i);
        HeadDriveBoard drive(board->CANAddress);
        double odd = 0;
        double even = 0;
        drive.GetOddVpp1(odd);
        drive.GetEvenVpp1(even);
        text += QString::asprintf("%s---P/N:%s, S/N: %s, ODD VPP1=%g, EVEN VPP1=%g\n",
                                  qPrintable(board->colors), qPrintable(drive.GetPN()),
                                  qPrintable(drive.GetSN()), odd, even);
    }
    ShowText(tr("Print head information"), text);
}

// The amplifier is left running: the readings need it.
void Work::ShowHeadReadings(const QString& title, QString (*line)(const HeadBoard&))
{
    // The wait gives the amplifier one second to settle, so start, wait and read must stay in this
    // order. The line function supplies the text for one board, which lets voltages and
    // temperatures share this path.
    carriage->StartAmp();
    InProgress::ShowWait(FindParent(__LINE__), AMP_SETTLE_MS);
    QString text;
    for (int i = 0; i < headConfig->boardCount(); ++i)
        text += line(*headConfig->GetBoard(i));
    MessageBox::information(FindParent(__LINE__), title, text.toHtmlEscaped());
}

void Work::ShowPowerVoltages()
{
    PowerController power;
    double plus12 = 0;
    double minus12 = 0;
    double plus5 = 0;
    double head = 0;
    double plus36 = 0;
    power.Get12V(&plus12);
    power.GetMinus12V(&minus12);
    power.Get5V(&plus5);
    power.Get24V(&head);
    power.Get36V(&plus36);
    // The minus sign of the -12V line is part of the format, so minus12 is taken as a magnitude:
    // 11.95 prints as -11.95. The head drive line shows the 24V reading.
    MessageBox::information(
        FindParent(__LINE__), tr("Voltages from Power Controller"),
        QString::asprintf("12V: %0.2f\n-12V: -%0.2f\n5V: %0.2f\n", plus12, minus12, plus5) +
            tr("Head Drive Voltage") + QString::asprintf(": %0.2f\n36V: %0.2f\n", head, plus36));
}

// The refresh timer writes the current reading into the box until the operator leaves.
void Work::RunLiveReadingBox(BoxSlot& slot, WorkTimer timer, int periodMs, const QString& title)
{
    StopTimer(timer);
    slot.Close(0);
    auto* box = new MessageBox(FindParent(__LINE__));
    box->setWindowTitle(title);
    box->setStandardButtons(QMessageBox::Cancel);
    // The slot has to hold the box before the timer starts, so that the first tick finds it.
    // exec() then blocks in its own event loop, in which the timer keeps firing.
    slot.Hold(box);
    StartTimer(timer, periodMs);
    box->exec(0);
    // Stopped before closing, so that no tick comes for a box that is gone.
    StopTimer(timer);
    slot.Close(0);
}

// The lid-switch handler closes the box with 1 when the lid closes.
void Work::ShowCoverOpen()
{
    auto* box = new MessageBox(FindParent(__LINE__));
    box->setWindowTitle(tr("Cover Open"));
    box->setInformativeText(tr("Please close cover"));
    box->setStandardButtons(QMessageBox::Ignore);
    box->setIcon(QMessageBox::Warning);
    // Held before exec() so that the lid-switch handler can reach the box while this call blocks.
    // The Close afterwards covers the case where the operator chose Ignore.
    lidOpenMessageBox.Hold(box);
    box->exec(0);
    lidOpenMessageBox.Close(0);
}

void Work::CartridgeSafeMode()
{
    // The state leaves idle for as long as the box is up; circulation requests for single inks and
    // the scheduled clean both test for idle and stay away. Idle comes back however the box is
    // dismissed.
    SetPrinterState(PRINTER_CARTSAFEMODE);
    MessageBox::information(FindParent(__LINE__), tr("Cartridge Safe Mode"),
                            tr("It is safe to remove and replace cartridges.  Hit OK after "
                               "cartridges are in place."));
    SetPrinterState(PRINTER_IDLE);
}

void Work::ShowText(const QString& title, const QString& text)
{
    DialogDisplay dialog(FindParent(__LINE__), false);
    dialog.setWindowTitle(title);
    dialog.ShowText(text);
    dialog.exec();
}

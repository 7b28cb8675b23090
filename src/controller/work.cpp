/*
 * Brings the printer up, keeps its hardware objects and worker threads, and takes it down again.
 * The constructor loads the settings and builds the hardware objects in order of need, then leaves
 * the slow part to an init thread; when that ends, the state turns idle and the remaining services
 * start. The destructor ends the threads before it releases the carriage and the head
 * configuration. Power-down and update secure the storage, then give a clean-up thread an exit
 * code and a box that stays open meanwhile. Both hold the busy scope throughout, as the restart
 * does.
 */
#include "controller/work.h"

#include "controller/memorycheck.h"
#include "controller/platformlimits.h"
#include "controller/settingsunits.h"
#include "core/appsettings.h"
#include "core/devicewatcher.h"
#include "core/exitstatus.h"
#include "core/logger.h"
#include "core/qelexception.h"
#include "core/translator.h"
#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "devices/interlockswitch.h"
#include "devices/lcd.h"
#include "devices/led.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "jobs/helper.h"
#include "operations/autocirculationthread.h"
#include "operations/cartridgemanager.h"
#include "operations/cleanupthread.h"
#include "operations/initthread.h"
#include "operations/printcontrolthread.h"
#include "platform/cansocket.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/hostname.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "remote/sarvente.h"
#include "widgets/inprogress.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QVector>

namespace {

// What the carriage needs of the configured heads.
QVector<CarriageHead> CarriageHeads(HeadConfiguration& config)
{
    QVector<CarriageHead> heads;
    for (int i = 0; i < config.headCount(); ++i) {
        const HeadElement* head = config.FindByIndex(i);
        heads.append({head->id, head->color, head->address, head->CANAddress, head->datumY});
    }
    return heads;
}

// Handed to the carriage as a callback; the board client lives for one reading only.
bool ReadHeadVpp1(int canAddress, bool oddSide, double& volts)
{
    HeadDriveBoard board(canAddress);
    return oddSide ? board.GetOddVpp1(volts) : board.GetEvenVpp1(volts);
}

// The opening lines of the splash and the power-down box.
QString ProductLines()
{
    // The paragraph is left open: callers append their own lines and the closing tag.
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    return QStringLiteral("<p align='center'>") + Work::tr("Pelum Printer") + "<br>" +
           Work::tr("Model") + " " + config.HARDWARE.model.get() + "<br>" + Work::tr("Version") +
           " " + config.HARDWARE.firmwareVersion;
}

const char* const CenteredBoxStyle = "QMessageBox { text-align: center; }";

Command Program(const char* program, const QStringList& arguments = {})
{
    Command command;
    command.program = QString::fromLatin1(program);
    command.arguments = arguments;
    return command;
}

// Handed to the carriage as its frame builder. The motion ids are looked up at each call, so the
// values the Work constructor takes from the settings apply.
QByteArray DestinationFrame(bool carriageAxis, float inches, bool checkObstruction)
{
    return Motion::SetDestinationMsg(carriageAxis ? Motion::CARRIAGE : Motion::TABLE, inches,
                                     checkObstruction);
}

// Handed to the interlock thread, which reads the lid through it with a fresh power controller
// client per call.
bool ReadLidState(bool* open)
{
    return PowerController().LidState(open);
}

} // namespace

Work::Work(QWidget* parent) : mainwindow(parent), eventSender(parent), jobs(parent)
{
    PrinterHelper* helper = PrinterHelper::Self();
    helper->SetPrinterState(printerState);
    helper->SetCartridgeStates([] { return CartridgeManager::Self()->XmlCartridgeStates(); });
    jobs.SetPrinterStateSource([this] { return printerState.load(); });

    LED::ready().Off();
    LED::sd_usb().Off();
    connect(&LCD::LcdInstance(), &LCD::touchEvent, this, &Work::ActiveTouch);
    LCD::StartMonitorTouchEvent();

    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The CAN ids and head set-up below depend on the loaded configuration, so a failed load ends
    // start-up here.
    if (!config.APPSETTINGS_LOADED_OK)
        throw QELException("Error Loading app configuration file");
    Motion::CARRIAGE = config.CAN_DEVICE_INDEX.CARRIAGE_MOTION;
    Motion::TABLE = config.CAN_DEVICE_INDEX.TABLE_MOTION;
    CheckCanInterface();
    LoadHeadConfiguration();
    // Needs the head configuration loaded just above, and the CAN state found before it.
    CreateCarriage();
    // The callback looks up the carriage member when it is called, so the destructor has to clear
    // it before the carriage goes.
    MStation::Instance()->SetCarriage([this] { return carriage->IsCarriageAtHome(); });
    carriageMotion = std::make_unique<CarriageMotion>();
    tableMotion = std::make_unique<TableMotion>();

    // A direct connection runs CancelPrint at once in the emitting thread rather than queueing it
    // for this object's event loop; the slot must therefore cope with being called from there.
    connect(&jobs, &Jobs::CancelPrint, this, &Work::CancelPrint, Qt::DirectConnection);
    connect(&storage, &Storage::writeFailed, this, &Work::ReportStorageNotSaved);
    jobs.SetHeadsCount(carriage->GetHeads().size());
    QDir::setCurrent(SysRoot::AppDir());
    // Stored values replace those of the configuration file, the language code among them, so this
    // comes before the language and font are chosen.
    LoadSettings();
    SelectLanguageAndFont();
    ESDCAN::GetCANDevice()->SetEventReceiver(mainwindow);
    SetExhaustFanState();
    SetInkPumpSpeeds(0);
    SetInkPumpSpeeds(1);

    PowerUpSplashShow();
    StartInitThread();
    StartLidReader();
    StartDeviceWatcher();
    RememberMountedSticks();
    usbCount = GetUsbCount();
    if (usbCount > 0)
        LED::sd_usb().On();
    InternalStorageDiskCheck();
    ReadTotalMemory();
}

Work::~Work()
{
    SysLog(LOG_DEBUG, "Work destructor called");
    printThread.reset(); // it drives the carriage and the motion boards until it has ended
    TurnOffExhaustFans();
    FreeBoardFirmwareList();
    // Stop asks the thread to end and wait sees it through; deleting a QThread that still runs
    // would crash the program.
    if (deviceWatcher) {
        deviceWatcher->Stop();
        deviceWatcher->wait();
        delete deviceWatcher;
    }
    if (interlockSwitch) {
        interlockSwitch->StopMonitor();
        interlockSwitch->wait();
        delete interlockSwitch;
        interlockSwitch = nullptr;
        SysLog(LOG_DEBUG, "Interlock thread exited");
    }
    // There is no stop request here: a clean-up under way is left to run to its end, and closing
    // takes as long as that does.
    if (cleanUpThread) {
        cleanUpThread->wait();
        delete cleanUpThread;
    }
    // After the clean-up, which may still wait for it; its run drives the station and pumps.
    autoCirculationThread.reset();
    if (initThread) { // closed during power-up: a platform question is answered with quit
        MStation::Instance()->RetryPlatformQuit();
        initThread->wait();
        delete initThread;
    }
    // The callback uses the carriage, so it goes before the carriage does.
    MStation::Instance()->SetCarriage(nullptr);
    headConfig.reset();
    carriage.reset();
    if (ESDCAN::IsInstanceCreated())
        ESDCAN::GetCANDevice()->StopReceiverThread();
    LED::ready().Off();
    LED::sd_usb().Off();
    LCD::StopMonitorTouchEvent();
    SysLog(LOG_DEBUG, "Work destructor done");
    PrinterHelper::Self()->ClearPrinterState();
}

// A missing interface is only recorded, not treated as an error; CreateCarriage tells the operator
// about missing hardware.
void Work::CheckCanInterface()
{
    if (!CanSocket::InterfacePresent())
        ESDCAN::SetCanPresentState(false);
}

void Work::LoadHeadConfiguration()
{
    headConfig = std::make_unique<HeadConfiguration>();
    // Unlike a missing board, a missing or unreadable head file is fatal, since the carriage is
    // built from its heads.
    if (!headConfig->FromXmlFile(SysRoot::AppDir() + "/HeadsConfiguration.xml"))
        throw QELException("Failed to load head configuration file");
    headConfig->SetTemps();
}

// Without a carriage board or a CAN device the program runs on in non-hardware mode.
void Work::CreateCarriage()
{
    bool found = false;
    // The constructor reports through found whether a carriage board is there.
    carriage =
        std::make_unique<Carriage>(CarriageHeads(*headConfig), ReadHeadVpp1, found, mainwindow);
    carriage->SetDestinationFrameBuilder(DestinationFrame);
    // Without a board the bus is marked absent as well, even if its interface exists. The two
    // cases exclude each other, so the operator sees one box at most.
    if (!found) {
        ShowNoHardwareBox(
            tr("No Carriage Board Detected"),
            tr("Carriage Controller Board was not detected.  Dropping into non-hardware mode."));
        ESDCAN::SetCanPresentState(false);
    } else if (!ESDCAN::IsCanPresent()) {
        ShowNoHardwareBox(tr("No CAN Device Detected"),
                          tr("CAN Device was not detected.  Dropping into non-hardware mode."));
    }
}

void Work::ShowNoHardwareBox(const QString& title, const QString& text)
{
    MessageBox box(mainwindow);
    box.setWindowTitle(title);
    box.setInformativeText(text);
    box.exec(NO_HARDWARE_BOX_MS);
}

// Lays the units the operator changed over the configuration, and fills the print counts and the
// serial number from storage.
void Work::LoadSettings()
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    for (const SettingsUnit& unit : UnitsBeforeHostName(config))
        LoadUnit(storage, unit);
    HostName::Set(GetPrinterName());
    for (const SettingsUnit& unit : UnitsAfterHostName(config))
        LoadUnit(storage, unit);
    quint64 projectCount = 0;
    quint64 lifetimeCount = 0;
    QDateTime lastPrint;
    storage.getPrintCount(&projectCount, &lifetimeCount, lastPrint);
    config.LIFETIME_PRINTCOUNT = lifetimeCount;
    config.PROJECT_PRINTCOUNT = projectCount;
    config.SERIAL_NUMBER = storage.getSerialNumber();
    // Without a stored unit the LCD keeps its level. A setting of 1 gives level 0, and 5 gives 2 *
    // (5 - 1) = 8.
    if (storage.getIntUnit(APP_SETTINGS_STOREIX_DISPLAYBRIGHTNESS, config.DISPLAY_BRIGHTNESS))
        LCD::brightness(2 * (config.DISPLAY_BRIGHTNESS - 1));
}

QString Work::GetPrinterName()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    QString model = config.HARDWARE.model.get();
    // A model "AB 12" with printer number 7 gives "AB_12-07"; a number of three digits is kept
    // whole, as the width is only a minimum.
    model.replace(' ', '_');
    return model + QStringLiteral("-%1").arg(config.PRINTER_NUMBER, 2, 10, QLatin1Char('0'));
}

QString Work::FontFamilyFor(const QString& languageCode)
{
    // Korean needs the exact code "ko", Chinese matches by prefix so that "zh_CN" and "zh_TW" both
    // count, and "ja" matches in either case. Any other code falls through to the last font.
    if (languageCode == QLatin1String("ko"))
        return QStringLiteral("NanumGothic");
    if (languageCode.startsWith(QLatin1String("zh")) ||
        languageCode.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Arial Unicode MS");
    return QStringLiteral("DejaVu Sans");
}

void Work::SelectLanguageAndFont()
{
    const QString code = AppSettings::Config().LANGUAGE_CODE;
    translator().select_language(code);
    SetFontFor(code);
}

void Work::SetFontFor(const QString& languageCode)
{
    // Starts from the current application font, so that size and weight stay and only the family
    // changes.
    QFont font = QApplication::font();
    font.setFamily(FontFamilyFor(languageCode));
    QApplication::setFont(font);
}

void Work::PowerUpSplashShow()
{
    auto* box = new MessageBox(mainwindow);
    box->setWindowTitle(QStringLiteral("TovArn"));
    box->setInformativeText(ProductLines() + "<br></p>");
    box->setStyleSheet(QString::fromLatin1(CenteredBoxStyle));
    box->setStandardButtons(QMessageBox::NoButton);
    // open returns at once, unlike exec, so start-up goes on behind the splash; the timer below
    // closes it.
    box->open();
    splashBox.Hold(box);
    // With this object as the receiver, the timer does nothing once Work is gone.
    QTimer::singleShot(Clock::Scaled(SPLASH_MS), this, &Work::PowerUpSplashClear);
}

void Work::PowerUpSplashClear()
{
    splashBox.Close(QDialog::Accepted);
}

void Work::ShowInProgress()
{
    // Made at the first use and kept for later ones; ClearInProgress does nothing before that.
    if (!progressIndicator)
        progressIndicator = new InProgress(mainwindow, 0);
    progressIndicator->display(false);
}

void Work::ClearInProgress()
{
    if (progressIndicator)
        progressIndicator->clear();
}

void Work::StartInitThread()
{
    initThread =
        new InitThread(carriage.get(), carriageMotion.get(), tableMotion.get(), mainwindow);
    // Connected before the start, so a quick end is not missed. The signal comes from the init
    // thread, so the slot is queued and runs in this object's thread, where it may touch widgets.
    connect(initThread, &QThread::finished, this, &Work::InitThreadDone);
    ShowInProgress();
    initThread->start();
}

void Work::StartLidReader()
{
    interlockSwitch = new InterlockSwitch(mainwindow, ReadLidState);
    connect(interlockSwitch, &InterlockSwitch::lidStateChange, this, &Work::LidStateChange);
    interlockSwitch->StartMonitor();
    interlockSwitch->start();
}

void Work::StartDeviceWatcher()
{
    // It has no parent, so the destructor deletes it.
    deviceWatcher = new DeviceWatcher();
    connect(deviceWatcher, &DeviceWatcher::deviceAdded, this, &Work::AddedDevice);
    connect(deviceWatcher, &DeviceWatcher::deviceRemoved, this, &Work::RemovedDevice);
    connect(deviceWatcher, &DeviceWatcher::deviceChanged, this, &Work::ChangedDevice);
    deviceWatcher->start();
}

void Work::ReadTotalMemory()
{
    // Read once at start-up; CheckCurrentMemoryUsage measures the program's size against it.
    totalMemoryInKB = MemoryCheck::ReadTotalKb();
    SysLog(LOG_DEBUG, "system total memory %lld kb\n", static_cast<long long>(totalMemoryInKB));
}

void Work::InitThreadDone()
{
    initDone = true;
    std::vector<HeldBoard> heldBoards;
    if (initThread) {
        // finished is emitted shortly before the thread has really ended, so the wait has to come
        // before the delete. The held boards are fetched in between, while the object still
        // exists.
        initThread->wait();
        heldBoards = initThread->BoardsInBootLoader();
        delete initThread;
        // A null pointer tells the destructor that no init thread is left to end.
        initThread = nullptr;
    }
    SetPrinterState(PRINTER_IDLE);
    PWM::buzzer().blink(200, 1, 0);
    LED::ready().Off();
    StartHeadCleanTimers();
    CartridgeManager::Self()->CheckCartridges(false);
    eventSender.PostEvent(new InkLabelEvent(CartridgeManager::Self()->GetInkStates()));
    CreateBoardFirmwareList();
    ReportBoardsInBootLoader(heldBoards);
    ReportSettingsRecovery();
    ReportStorageRecovery();
    // The indicator has been up since StartInitThread and goes only after the reports above.
    ClearInProgress();
    checkCartridgesCount = 0;
    // A unique connection keeps a repeated run of this slot from registering the handler twice.
    connect(&sarvente(), &Sarvente::registerEvent, this, &Work::SarventeRegistered,
            Qt::UniqueConnection);
    sarvente().Start();
}

bool Work::CheckCurrentMemoryUsage()
{
    // The share is taken from the program's virtual size, not from the memory it has resident;
    // MemoryCheck holds the limit that calls for a restart.
    currentMemoryInKB = MemoryCheck::ReadOwnVirtualSizeKb();
    const double percent = MemoryCheck::Percent(currentMemoryInKB, totalMemoryInKB);
    SysLog(LOG_DEBUG, "application vss memory %lld kb, %g percent\n",
           static_cast<long long>(currentMemoryInKB), percent);
    return MemoryCheck::NeedsRestart(percent);
}

// Timer-driven work waits meanwhile: the state stays idle through the power-down.
void Work::PowerDownNow(bool confirm)
{
    // The scope ends with the method, so declining the confirmation lifts the busy mark too.
    WorkBusy::Scope held(busy);
    if (confirm) {
        TimerBox confirmation(FindParent(), tr("Shutdown Confirmation"),
                              QStringLiteral("<p align='center'>") +
                                  tr("The printer will begin to shut down in %1 seconds") + "</p>",
                              SHUTDOWN_CONFIRM_SECONDS, false, true);
        const int result = confirmation.exec();
        // Acceptance comes either as the dialog code 1 or as the Ok button's value; any other
        // result leaves the printer running, with nothing secured or stopped yet.
        if (result != 1 && result != QMessageBox::Ok)
            return;
    }
    storage.secure();
    MessageBox box(FindParent());
    box.setWindowTitle(tr("Powering Down"));
    box.setInformativeText(ProductLines() + "<br><br>" + tr("Please wait until system is off") +
                           "</p>");
    box.setStyleSheet(QString::fromLatin1(CenteredBoxStyle));
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::NoButton);
    // The clean-up thread gets a pointer to this local box, so the thread must not use it after
    // exec returns.
    StartCleanUp(EXIT_POWER_DOWN, &box);
    box.exec();
}

void Work::UpdateNow()
{
    WorkBusy::Scope held(busy);
    storage.secure();
    MessageBox box(FindParent());
    box.setWindowTitle(tr("Prepare for updating printer"));
    box.setInformativeText(
        tr("The printer is going to update, please wait for the application to quit."));
    box.setStandardButtons(QMessageBox::NoButton);
    StartCleanUp(EXIT_UPDATE, &box);
    box.exec();
    // Reached only once the box has closed, with the same code the clean-up thread was given.
    CleanUpThread::QueueExit(EXIT_UPDATE);
}

void Work::StartCleanUp(int exitCode, MessageBox* box)
{
    // An earlier clean-up is waited for, which blocks the caller, so that two never drive the
    // carriage at the same time.
    if (cleanUpThread) {
        cleanUpThread->wait();
        delete cleanUpThread;
    }
    cleanUpThread =
        new CleanUpThread(carriage.get(), carriageMotion.get(), tableMotion.get(), exitCode, box);
    // Given before the start, so the thread has it from the beginning. The captured pointer stays
    // valid because the destructor waits for the clean-up before it resets the circulation thread.
    if (AutoCirculationThread* circulation = autoCirculationThread.get())
        cleanUpThread->WaitFirst(
            [circulation] { circulation->StopAndWait(*QThreadPool::globalInstance()); });
    cleanUpThread->start();
}

// Held-back storage writes are secured before the reboot, as before a power-down.
void Work::RestartPrinter()
{
    WorkBusy::Scope held(busy);
    TimerBox notice(FindParent(), tr("Restart Printer"),
                    QStringLiteral("<p align='center'>") +
                        tr("The system memory is low. The printer will restart in %1 seconds!") +
                        "</p>",
                    RESTART_NOTICE_SECONDS, false, true);
    notice.setStandardButtons(QMessageBox::Ok);
    // The result is not looked at: the restart follows however the notice closes.
    notice.exec();
    logger() << Logger::info(tr("Restart Printer"));
    storage.secure();
    // Pushes the system's file buffers to disk before the shutdown is asked for.
    CommandRunner::Instance().Run(Program("/bin/sync"));
    CommandRunner::Instance().Run(Program("/sbin/shutdown", {"-r", "now"}));
}

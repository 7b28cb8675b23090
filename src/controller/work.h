#pragma once

#include "controller/boxslot.h"
#include "controller/printkey.h"
#include "controller/workbusy.h"
#include "core/msgevent.h"
#include "core/printerstate.h"
#include "core/pumpsensortext.h"
#include "core/storage.h"
#include "jobs/jobs.h"
#include "jobs/jobvalues.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AutoCirculationThread;
class CalibrationThread;
class Carriage;
class CarriageMotion;
class CleanThread;
class CleanUpThread;
class FillInkThread;
class QAbstractButton;
class QDialog;
class QFileInfo;
class SequenceCommands;
class DeviceWatcher;
class ExerciseMotionThread;
struct HeadBoard;
struct FileRecovery;
struct SettingsUnit;
class HeadConfiguration;
class InProgress;
class InitThread;
struct HeldBoard;
class InterlockSwitch;
class PlatformLimits;
class PrintControlThread;
class PrintfileProcessor;
class MessageBox;
class QThread;
class QWidget;
class TableMotion;

// The printer controller: owns the job store, the persistent storage, the carriage and
// motion drivers and the worker threads, keeps the printer state and its timers, and
// takes the system's own events of the controller's range (1000-1099).
class Work : public QObject
{
    Q_OBJECT

public:
    // The controller's timers; each runs at most once.
    enum WorkTimer
    {
        TIMER_IDLE,
        TIMER_STANDBY,
        TIMER_EXHAUST_FAN_DELAY,
        TIMER_CAP_HEAD_DELAY,
        TIMER_CMYK_CLEAN,
        TIMER_WHITE_CLEAN,
        TIMER_READ_LASER,
        TIMER_READ_LID_STATE,
        TIMER_POWER_BUTTON,
        TIMER_TOGGLE_LCD,
        TIMER_COUNT
    };

    // Single-shot delays of the controller.
    static constexpr int SPLASH_MS = 5000;
    static constexpr int NO_HARDWARE_BOX_MS = 5000;
    static constexpr int CLEAN_CHECK_AFTER_IDLE_MS = 15000;
    static constexpr int CLEAN_CHECK_AFTER_TIMER_MS = 5000;
    static constexpr int SHUTDOWN_CONFIRM_SECONDS = 10;
    static constexpr int RESTART_NOTICE_SECONDS = 10;
    // The idle tick when automatic circulation is off: memory and disk checks still run.
    static constexpr int IDLE_TICK_WITHOUT_CIRCULATION_S = 600;

    // `parent` is the main window's central widget: parent of the controller's boxes and
    // receiver of its events. Starts the machine. Throws QELException when the settings
    // or the head configuration cannot be loaded. The main window deletes the controller.
    explicit Work(QWidget* parent);
    ~Work() override;

    // --- construction and start-up (work.cpp)
    // Copies the settings the operator changed, the counters and the serial number from
    // the persistent storage into the settings record; sets host name and brightness.
    void LoadSettings();
    // The network host name: the model with blanks as "_", then "-" and the printer number.
    static QString GetPrinterName();
    // The application font's family for an interface language.
    static QString FontFamilyFor(const QString& languageCode);
    // What the operator is told of a damaged settings file; empty when none was found.
    static QString SettingsRecoveryText(const FileRecovery& recovery);
    // The same for a damaged storage of counters and settings.
    static QString StorageRecoveryText(const FileRecovery& recovery);
    // What the operator is told when the storage cannot be written.
    static QString StorageNotSavedText();
    // Why a job refused for a value cannot be printed, in the screen's words.
    static QString JobRefusalText(const JobValues::Refusal& refusal);
    void PowerUpSplashShow();
    void ShowInProgress();
    void ClearInProgress();
    Storage& GetStorage() { return storage; }
    Carriage* GetCarriage() const { return carriage.get(); }
    bool IsInitDone() const { return initDone; }

    // --- state and timers (workstate.cpp)
    void SetPrinterState(PRINTER_STATE state);
    PRINTER_STATE GetPrinterState() const { return PRINTER_STATE(printerState.load()); }
    bool IsTimerRunning(WorkTimer timer) const { return timerIds[timer] != 0; }
    // (Re)starts a timer with a period of `ms` on the scaled clock (0: at every pass of the
    // event loop); timerEvent acts on it. Stopping one that does not run does nothing.
    void StartTimer(WorkTimer timer, qint64 ms);
    void StopTimer(WorkTimer timer);
    void ResetStandby();
    void EnterStandby();
    void LeaveStandby();
    void Wakeup();
    bool ShouldExhaustFanBeOn() const;
    void SetExhaustFanState();
    void TurnOffExhaustFans();
    static bool ShouldAuxOutputBeOn(int controller, int auxOutput);
    // (Re)starts the automatic head-clean timers from their periods in hours.
    void StartHeadCleanTimers();
    // Operations that keep the state idle hold one of these while they run.
    WorkBusy& Busy() { return busy; }

    // --- ways out (work.cpp)
    void PowerDownNow(bool confirm);
    void UpdateNow();
    void RestartPrinter();
    // True when the program uses RESTART_PERCENT of the memory or more; false when a
    // figure is unknown.
    bool CheckCurrentMemoryUsage();
    // Reads the total memory the check compares with.
    void ReadTotalMemory();

    // --- event dispatch and the PRINT key (workevents.cpp)
    // Handles one event; frees the payload of printer control and job events.
    void ActionEvent(QEvent* e);
    // Parent for a box: the active modal dialog, else the central widget. `site` names
    // the caller in the system log.
    QWidget* FindParent(int site = 0) const;
    // A new information box over FindParent's choice; the caller holds it in its slot.
    MessageBox* getInfoMessageBox();
    void putInfoMessageBox();
    // Asks every menu built so far to refresh its pages.
    void RefreshMenus();
    bool IsAdvancedMode() const { return advancedModeEnable; }
    // A cancel that came while a print was being prepared (job wait, pre-print boxes).
    // The print start honours it and clears it.
    bool IsPrintCancelPending() const { return printCancelPending; }
    void ClearPrintCancel() { printCancelPending = false; }
    // The "Print Job Delayed" box of a print start; the end of a job transfer closes it.
    BoxSlot& PrintJobDelayedBox() { return printJobDelayedBox; }
    Jobs& GetJobs() { return jobs; }

    // --- print start and the print thread (workprint.cpp)
    bool StartPrintThread(bool nozzlePattern);
    // The print thread of the running or last print; null when there is none.
    QThread* PrintThread() const;
    // The print thread waits between two layers.
    bool PrintLayerWaiting() const;
    void EndPrintLayerWait();
    void CancelPrintThread();
    bool PrintingNozzlePattern() const;
    // True when the operator chose Retry; `ignored` when Ignore.
    bool PlatformErrorDialog(int kind, bool& ignored, int cancelTimeout);

    // --- operator actions, media and diagnostics (workmenuactions.cpp, workmedia.cpp,
    // workdiagnostics.cpp)
    // Logs the code and runs its action; a code without one is logged as unsupported.
    void MenuActionEvent(int action, int info1, int info2, double number);
    // Unmounts the stick behind the media link `path` through the mount script.
    void UnmountUsbDevice(const QString& path);
    // A medium to write to other than the one holding `path` (real paths); sticks only
    // with `usbOnly`. Several: the operator picks one. Empty, after telling the operator,
    // when there is none, or when the operator cancels.
    QString GetMediaPath(const QString& path, bool usbOnly);
    // Copies a file behind the busy indicator; the destination is replaced only by a
    // complete copy. False when the copy failed.
    bool CopyFile(const QString& from, const QString& to);
    // "/dev/<kernel name>" of the device behind a media link; empty when there is none.
    static QString GetMediaDevicePath(const QString& link);
    // Matches a device added or removed against the two sockets and reports a match.
    void UpdateDevices(const QString& device, bool added);
    // Sticks the controller counts as present, 0 to 2, and the kernel name of the stick
    // in a socket (USB_DEVICE_FRONT or USB_DEVICE_BACK; empty for none).
    int UsbCount() const { return usbCount; }
    QString StickDevice(int socket) const { return stickDevice[socket]; }
    // When the next check of the internal storage is due, in seconds since 1970.
    unsigned NextDiskCheckTimeEpoch() const { return nextDiskCheckTimeEpoch; }
    // The check after one made at `now`: the next midnight, local time.
    static QDateTime NextDiskCheckTime(const QDateTime& now);

    // --- the menu action table (workmenuactions.cpp, worksettingsactions.cpp)
    struct MenuActionRequest
    {
        int code;
        int info1; // ctrl_param2
        int info2; // ctrl_param3
        double number;
    };
    using MenuActionHandler = void (*)(Work&, const MenuActionRequest&);
    // The action of a code; null for a code that is only logged.
    static MenuActionHandler FindMenuAction(int code);

    // --- board list, diagnostics and the table button (workdiagnostics.cpp)
    // Results of the platform sensor diagnosis.
    enum PlatformDiagnosis
    {
        PLATFORM_DIAGNOSIS_WORKING = 0,
        PLATFORM_DIAGNOSIS_FAILED = 1,
        PLATFORM_DIAGNOSIS_POWERED_OFF = -1, // the power board was told to switch off
    };
    // States of the table button: at the load position, moving out, out, moving back.
    enum TableButtonState
    {
        TABLE_AT_LOAD = 5,
        TABLE_MOVING_OUT = 1,
        TABLE_OUT = -5,
        TABLE_MOVING_BACK = -1,
    };
    int DiagnosePlatformSensors();
    // Head voltages to the system log, head temperatures to the printer log.
    void LogVoltages();
    void LogPrintheadTemps();
    // The bottom banner's table button: moves the table out or back, or stops it.
    void TableButton();
    int TableButtonTarget() const { return tableButtonTarget; }

    // --- operations started by the timers (workoperations.cpp)
    void CheckAutoHeadClean();
    void StartAutoCirculationThread(int speed);
    // Checks the internal storage's file system without repairing it (it is mounted) and
    // schedules the next check; postponed while a job is received or printed.
    void InternalStorageDiskCheck();
    void CreateBoardFirmwareList();
    void FreeBoardFirmwareList();
    // Names each board as the Firmware page lists it and asks for its firmware.
    void ReportBoardsInBootLoader(const std::vector<HeldBoard>& boards);
    // Tells the operator what replaced a damaged settings file at this start.
    void ReportSettingsRecovery();
    // Tells the operator what replaced a damaged storage at this start, and that it could
    // not be written since.
    void ReportStorageRecovery();
    // Tells the operator, once idle, that the storage could not be written.
    void ReportStorageNotSaved();
    void SetInkPumpSpeeds(int board);
    int GetUsbCount() const;
    // For an opened lid: cancels a running clean, circulation or fill, pauses an exercise.
    void CancelRunningOperationForLid();
    // Asks for the cover-open box, which shows when the printer is idle.
    void PostLidOpenBox();
    // Offers the platform error box until the platform engages or the operator stops.
    void RetryPlatformEngage();

    // --- service routines (workservice.cpp)
    // Exercises the table, the carriage or both until the operator presses Cancel.
    void ExerciseMotion(bool table, bool carriage);
    // Holds the exercise before its next move (the lid is open).
    void PauseExercise();
    // Runs the table height search for a table type behind its box; refused while one runs.
    void AutoTableHeight(int tableType);
    bool IsAutoTableHeightRunning() const { return autoTableHeightInProcess.load() != 0; }
    // Wipes the heads behind a box whose Cancel cuts the pass over the wiper short.
    void WipeNozzles();
    // The platform verify dialog, wired to the platform slots.
    void PlatformVerify();
    // Starts `thread` and shows a box with `title`, `text` and Cancel until it has ended;
    // a Cancel calls `cancel` and shows "Quit in progress." until then.
    void RunThreadBox(QThread& thread, const QString& title, const QString& text,
                      const std::function<void()>& cancel);

    // The name of a printer state; "BAD STATE (n)" for a number outside the states.
    static QString PrinterStateText(int state);

    // --- cleaning, fill and circulation routines, calibration and amplifier cycles
    // (workoperations.cpp). `heads` are ink colour ids; an empty list means all inks.
    // Runs one cleaning to its end behind a countdown box; `autoClose` times the failure
    // box out, `scheduled` picks the automatic cleaning's script and ink amounts.
    void StartCleanThread(const QList<QString>& heads, PUMP_SPEED speed, bool autoClose,
                          bool scheduled);
    // Runs one ink-line fill to its end behind a countdown box.
    void StartFillPrintThread(const QList<QString>& heads, PUMP_SPEED speed);
    // Switches the manual circulation of one ink (idle only).
    void SetCirculateState(const QString& color, bool on, PUMP_SPEED runSpeed);
    QStringList CirculatingInks() const { return circulateColors; }
    void StartCalibrateThread(bool recal);
    // Switches the head amplifier off and on again behind an information box.
    void CycleAmp();
    // The script and title names a list of inks selects.
    static QString CleanScript(const QList<QString>& heads, bool scheduled);
    static QString CleanTitle(const QList<QString>& heads);
    static QString FillScript(const QList<QString>& heads);
    static QString FillTitle(const QList<QString>& heads);
    bool IsAutoCirculating() const { return autoCirculationInProcess.load() != 0; }
    int AutoCirculationCount() const { return autoCirculationCount; }
    // The circulation's box while it exists (it is kept for the next run).
    MessageBox* AutoCirculationBox() const { return autoCirculationMbox; }

    // --- waveform files and head-voltage calibration (workwaveforms.cpp)
    // Regenerates every head's waveform files from the calibration (menu action 1064).
    void GenerateWaveforms();
    // A calibration of this printer's heads whose boxes the main thread shows. The caller
    // starts it and deletes it after its finished().
    CalibrationThread* NewCalibrationThread();

public slots:
    void AutoCirculationThreadDone();
    void AutoCirculationMessageboxButtonClicked(QAbstractButton* button);
    // Ends of the calibration and amplifier threads: the first returns to idle.
    void WorkerThreadDone();
    void BackgroundThreadDone();

public:
signals:
    // The PRINT key was released while the print waits between layers.
    void colorLayerStart();

public slots:
    // The platform verify dialog's readings and moves. The readings are the last the
    // dialog's reader took; empty while none is open or before its first reading.
    void PlatformVerifyUpdateLimits(QString& states);
    void PlatformVerifyPlatformDown();
    void PlatformVerifyPlatformUp();
    // The watcher of a table move started by the table button reported.
    void TableMotionCompleted(bool timedOut);
    // The end of the transfer of `path`, successful or not.
    void JobTransferComplete(const QString& path);
    // The remote management client's registration changed.
    void SarventeRegistered(bool registered);
    // Plain reads of the state field, also made from the network reception thread.
    void GetPrinterState(int& state);
    void GetPrinterTextState(QString& textState);
    // Called when the job being printed is withdrawn.
    void CancelPrint();
    void PowerUpSplashClear();
    // End of the power-up initialisation.
    void InitThreadDone();
    // A touch of the screen: wakes the printer from standby, and while it is idle starts
    // the standby countdown again.
    void ActiveTouch();
    void LidStateChange(bool open);
    // Hot-plug reports of storage devices.
    void AddedDevice(const QString& device);
    void RemovedDevice(const QString& device);
    void ChangedDevice(const QString& device);
    // A worker thread's box without a parent; the worker waits until it is closed.
    void ShowWorkerBox(bool warning, const QString& title, const QString& text);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    // --- construction steps (work.cpp)
    void CheckCanInterface();
    void LoadHeadConfiguration();
    void CreateCarriage();
    void ShowNoHardwareBox(const QString& title, const QString& text);
    void SelectLanguageAndFont();
    static void SetFontFor(const QString& languageCode);
    void StartInitThread();
    void StartLidReader();
    void StartDeviceWatcher();
    void StartCleanUp(int exitCode, MessageBox* box);

    // --- timers (workstate.cpp)
    void OnHeadCleanTimer(WorkTimer timer);
    void OnIdleTimer();
    void OnCapHeadTimer();
    void ShowLaserReading();
    void ShowLidReading();
    void ApplyStateChange(PRINTER_STATE next);
    int IdlePeriodSeconds() const;

    // --- event dispatch (workevents.cpp)
    void ShowInformation(const QString& text);
    void ShowJobError(const QString& reason, const QString& detail);
    void ShowInfoBox(const QString& title, const QString& text);
    void HandleControlRequest(const ControlEventInfo& info);
    void HandleJobRequest(const PrinterJobEventInfo& info);
    void StartShownJobPrint();
    void PrintKeyChange(int action);
    void PrintKeyReleased();
    void ColorLayerWait();
    // Closes `box` as cancelled when the running print ends before it is answered.
    void CloseWhenPrintEnds(QDialog& box);
    void TableMotorOff();
    void SetSystemClock(const QByteArray& data);
    void SetLifetimePrintCount(const QByteArray& data);
    void ClearProjectPrintCount();
    void SetSerialNumber(int request, const QByteArray& data);
    void NozzleCheck();
    void EncoderFail();
    // Re-homes the carriage behind a box with `title` that closes when it is done.
    void RehomeCarriage(const QString& title);
    void PlatformFail(int kind, int cancelTimeout);
    void OfferUpdate();
    void EjectUsb(int device);

    // --- storage media (workmedia.cpp)
    // The socket whose media link leads to the mount point of `kernelName`; -1 for none.
    int SocketMounting(const QString& kernelName) const;
    void RememberMountedSticks();
    void SetStickDevice(int socket, const QString& kernelName);
    void LogInternalStorageStats() const;

    // --- machine actions (workmenuactions.cpp)
    struct MenuActionEntry
    {
        int code;
        MenuActionHandler run;
    };
    static QVector<MenuActionEntry> MachineActions();
    static QVector<MenuActionEntry> SettingsActions();
    static QVector<MenuActionEntry> ServiceActions();
    static QVector<MenuActionEntry> WaveformActions(); // workwaveforms.cpp
    // Calibrates until the voltages are in tolerance or the operator closes, then
    // regenerates the waveforms (menu action 1041).
    void CalibrateHeadVoltage();
    void ShowCarriagePosition();
    void ReleaseCarriage();
    // A cleaning, fill or circulation of the inks named (none: all inks).
    void Clean(const QList<QString>& inks);
    void Fill(const QList<QString>& inks);
    void Circulate(const QString& ink, bool on);
    void ShowWasteTankState();
    void RunInkChannel(unsigned board, unsigned channel);
    void ShowInkControllerState();
    void SetInkControllerConfig();
    void SetInkAux(unsigned board, int output);
    void ShowHeadInfo();
    void ShowHeadReadings(const QString& title, QString (*line)(const HeadBoard&));
    void ShowPowerVoltages();
    void RunLiveReadingBox(BoxSlot& slot, WorkTimer timer, int periodMs, const QString& title);
    void ShowCoverOpen();
    void CartridgeSafeMode();
    // A read-only text in the text display dialog.
    void ShowText(const QString& title, const QString& text);

    // --- settings, information, logs, storage and firmware actions (worksettingsactions.cpp)
    // The board an update or information code names.
    struct FirmwareTarget
    {
        int group; // -1: the carriage board, whose file is copied into the firmware folder
        int device;
        int updateCode;
    };
    static FirmwareTarget FirmwareTargetOf(int code);
    static void UpdateBoardFirmware(Work& w, const MenuActionRequest& request);
    static void ShowBoardInfo(Work& w, const MenuActionRequest& request);
    void StoreSetting(int unitId);
    // Sets a settings field and stores the unit that holds it.
    void SetAndStore(bool& field, bool value);
    // Sets the field to `wanted` when it is 0 or 1, else flips it; stores it.
    void ToggleAndStore(bool& field, int wanted);
    void StoreUnitWhere(const std::function<bool(const SettingsUnit&)>& match);
    void StoreHeadCleanIntervals();
    void ShowPrintInfo();
    void ChangeLanguage(int index);
    void ShowInkDetails(int ink);
    void ShowBoxInfo();
    void CopyLogsToUsb();
    void SaveShownJob();
    bool CopyJob(const QFileInfo& job, const QString& destination, bool toInternal);
    void ClearInternalStorage();
    QString PickFirmwareFile(const QString& stick);
    bool ConfirmFirmware(const FirmwareTarget& target, const QString& file);

    // --- board diagnostics and the table button (workdiagnostics.cpp)
    // "<colours>---ODD=<volts>, EVEN=<volts>" and a line end, read from the board.
    static QString HeadVoltageLine(const HeadBoard& board);
    // Secures the storage, syncs and tells the power board to switch the printer off.
    void PowerOffBoard();
    void StopTable(int target);
    void SetTableMotionStoppedEvent();
    int tableButtonTarget = TABLE_AT_LOAD;

    // Service routines (workservice.cpp): the exercise threads while an exercise runs
    ExerciseMotionThread* exTableThread = nullptr;
    ExerciseMotionThread* exCarrThread = nullptr;
    std::atomic<int> autoTableHeightInProcess{0};
    std::unique_ptr<PlatformLimits> platformLimits; // while the platform verify dialog is open

    // Links and owned parts
    QWidget* mainwindow;
    EventSender eventSender;
    Jobs jobs;
    Storage storage;
    std::unique_ptr<HeadConfiguration> headConfig;
    std::unique_ptr<Carriage> carriage;
    std::unique_ptr<CarriageMotion> carriageMotion;
    std::unique_ptr<TableMotion> tableMotion;
    InterlockSwitch* interlockSwitch = nullptr;
    DeviceWatcher* deviceWatcher = nullptr;
    InitThread* initThread = nullptr;
    CleanUpThread* cleanUpThread = nullptr;

    // Printer state and flags; the state is read by the network thread too
    std::atomic<int> printerState{PRINTER_POWERUP};
    bool initDone = false;
    bool bCarriageReleased = false;
    bool idleWasInStandby = false;
    WorkBusy busy;
    int usbCount = 0;
    QString stickDevice[USB_DEVICE_MAX]; // kernel names of the sticks matched per socket
    unsigned nextDiskCheckTimeEpoch = 0;

    // Timers (0: not running) and their counters
    int timerIds[TIMER_COUNT] = {};
    int autoCirculationCount = 0;
    int autoHeadCleanCount = 0;
    int checkCartridgesCount = 0;
    int cmykCleanCount = 0;
    int whiteCleanCount = 0;
    bool cmykCleanAllHeads = false;
    bool cleanOneShotTimerInProcess = false;

    // Memory check figures in kB (-1: unknown)
    qint64 totalMemoryInKB = -1;
    qint64 currentMemoryInKB = -1;

    // Boxes kept open across calls, one slot each
    BoxSlot splashBox;
    BoxSlot infoMessageBox;
    BoxSlot lidOpenMessageBox;
    BoxSlot readLaserMbox;
    BoxSlot readLidStateMbox;
    InProgress* progressIndicator = nullptr;

    // Event dispatch and the PRINT key
    PrintKey printKey;
    bool advancedModeEnable = false;
    bool printCancelPending = false;
    BoxSlot printJobDelayedBox;
    // Requests handled in a box; the same request meanwhile is ignored
    bool colorLayerWaitOpen = false;
    bool encoderFailOpen = false;
    bool platformFailOpen = false;

    // Cleaning, fill and circulation routines (workoperations.cpp)
    // Cancels a circulation still running and waits for it before the task goes.
    struct CirculationTaskDeleter
    {
        void operator()(AutoCirculationThread* task) const;
    };
    enum class RoutineEnd
    {
        Done,
        Cancelled, // by the operator
        Failed,
        StoppedByLid
    };
    // Runs a clean or fill behind its countdown box, and behind "Quit in progress." after
    // a Cancel, until the thread has ended.
    RoutineEnd RunRoutineWithCountdown(SequenceCommands& routine, QWidget* parent,
                                       const QString& title, const QString& text);
    void StopRoutineForLid(SequenceCommands& routine);
    void ShowCleanFailure(const QString& title, bool autoClose, bool byLid);
    void EndRoutine();
    // Calls `cancel` and shows "Quit in progress." without buttons until `thread` has ended.
    void QuitThreadInProgress(QThread& thread, QWidget* parent, const QString& title,
                              const std::function<void()>& cancel);
    void CreateAutoCirculation(PUMP_SPEED speed);
    void RefuseAutoCirculation();
    void ShowThreadBox(const QString& title, const QString& text);
    CleanThread* cleanThread = nullptr;     // owned by its starter while it runs
    FillInkThread* fillInkThread = nullptr; // owned by its starter while it runs
    bool routineStoppedByLid = false;       // the running clean or fill
    std::unique_ptr<AutoCirculationThread, CirculationTaskDeleter> autoCirculationThread;
    MessageBox* autoCirculationMbox = nullptr; // owned by the main window
    std::atomic<int> autoCirculationInProcess{0};
    QStringList circulateColors;

    // === Print start, pre-print checks and print completion (workprint.cpp)
public:
    // The nozzle-check pattern job in the application folder.
    static QString NozzlePatternPath();
    // True while the lid is open; then asks for the lid-open box unless it is up.
    bool CheckOpenCover();
    // True when printing or the operation may go on.
    bool CartridgesCheckDialog(bool autoClose);
    bool WasteTankFullMsg();
    // True when the enabled checks find the voltages within tolerance.
    bool CheckVoltageLevels(QString& errStr, bool cycleAmp, bool recalibrate);
    // Lower or raise the station's platform, asking after each failure; true when done.
    bool PlatformHome(bool& ignored);
    bool PlatformEngage(bool& ignored);

public slots:
    // The print thread has finished.
    void PrintDone();
    // Re-reads the cartridges when the machine is not working; refreshes the ink status.
    void UpdateCartridgeStates();

private:
    void SecureCarriageAwayFromHome();
    bool WaitForEntireJob();
    bool JobValuesAccepted(const std::shared_ptr<PrintfileProcessor>& jobReader);
    bool PrintCancelHonoured(bool nozzlePattern);
    bool PrintNotStarted(bool nozzlePattern, bool logCancel);
    std::unique_ptr<PrintControlThread>
    CreatePrintThread(bool nozzlePattern, const std::shared_ptr<PrintfileProcessor>& jobReader);
    bool OpenNozzlePattern();
    bool VoltagesAccepted(bool nozzlePattern);
    bool PowerLevelsGood(QString& errStr);

    // The thread of the running or last print, replaced at the next print start.
    std::unique_ptr<PrintControlThread> printThread;
    // The reader of the nozzle-check pattern, made at its first print and kept.
    std::shared_ptr<PrintfileProcessor> nozzlePatternProcessor;
};

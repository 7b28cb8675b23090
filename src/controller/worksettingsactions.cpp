// Menu actions for settings, information, logs, job copies, the internal storage and the
// boards' firmware.
#include "controller/settingsunits.h"
#include "controller/timezone.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/buildtime.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "core/translator.h"
#include "devices/bootloader.h"
#include "devices/canid.h"
#include "devices/hexfile.h"
#include "devices/lcd.h"
#include "devices/mstation.h"
#include "devices/updatefirmwarethread.h"
#include "jobs/jobfiles.h"
#include "operations/cartridgemanager.h"
#include "platform/commandrunner.h"
#include "platform/hostname.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "remote/sarvente.h"
#include "screens/dialogdisplay.h"
#include "widgets/filebrowse.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>
#include <deque>

namespace {

using Request = Work::MenuActionRequest;

// The on-screen printer log shows at most this many of the newest lines. The system log passes 0
// instead and is narrowed by its tag.
constexpr int PRINTER_LOG_LINES = 500;
// Used to find the neighbouring station's address: below this value it is one up, at this value
// one down, so 12 gives 13 and 13 gives 12.
constexpr int LAST_STATION_ADDRESS = 13;
const char* const DATE_FORMAT = "hh:mm:ss MMM-d-yyyy";

// Hands out the live settings by reference. Writes through it take effect at once, and SetAndStore
// depends on the addresses of its fields.
APP_SETTINGS_CONFIG& Config()
{
    return AppSettings::Config();
}

// What marks this program's lines in the system log: " printer[" before the process id.
QString OwnSysLogTag()
{
    // The leading blank and the bracket keep out a program whose name merely ends or begins with
    // this one.
    return QStringLiteral(" %1[").arg(QLatin1String(SysLogIdentity));
}

// The lines of a log file that contain `tag`, or its last `lines` lines (0: all).
QString ReadLog(const QString& path, const QString& tag, int lines)
{
    // A file that cannot be opened gives an empty text, the same result as a log without matching
    // lines.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    std::deque<QString> kept;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // Filtering comes before counting, so with a tag and a limit together the limit would
        // count matching lines only.
        if (!tag.isEmpty() && !line.contains(tag))
            continue;
        kept.push_back(line);
        // The newest lines are kept by dropping the oldest as soon as there is one too many. With
        // a limit of 3, the lines a to e leave c, d and e, and memory use stays bounded however
        // long the log is.
        if (lines > 0 && int(kept.size()) > lines)
            kept.pop_front();
    }
    QStringList text(kept.begin(), kept.end());
    return text.join('\n');
}

// The log files a log copy takes: the printer logs and the system's messages files.
QStringList LogFiles()
{
    // The copy puts these files side by side in one folder under their bare names. The two
    // different name prefixes keep a printer log from meeting a system log there.
    QStringList files;
    const QDir app(SysRoot::AppDir());
    // The wildcard also takes files with a suffix after the base name, not just the log being
    // written now.
    for (const QString& name : app.entryList({"printerlog*"}, QDir::Files, QDir::Name))
        files.append(app.filePath(name));
    const QDir system(SysRoot::Path("/var/log"));
    for (const QString& name : system.entryList({"message*"}, QDir::Files, QDir::Name))
        files.append(system.filePath(name));
    return files;
}

// Maps the board code that a board reports about itself, which is a different number from the menu
// action code that ListedBoardName looks up.
QString BoardName(int code)
{
    switch (code) {
    case InfoBlock::BOARD_MAINTENANCESTATION:
        return Work::tr("Maintenance Station Board");
    case InfoBlock::BOARD_INKSLOTCONTROLLER:
        return Work::tr("Ink Slot Controller Board");
    case InfoBlock::BOARD_PRINTHEADDRIVE:
        return Work::tr("Printhead Drive Board");
    case InfoBlock::BOARD_CARRIAGESPI2CAN:
        return Work::tr("Carriage SPI Chip");
    case InfoBlock::BOARD_POWERCONTROLLER:
        return Work::tr("Power Controller Board");
    case InfoBlock::BOARD_CARRIAGMOTION:
        return Work::tr("Carriage Motion Board");
    case InfoBlock::BOARD_TABLEMOTION:
        return Work::tr("Table Motion Board");
    case InfoBlock::BOARD_CARRIAGMOTION_M4:
        // The M4 variants put an untranslated prefix before the same translated name, so they need
        // no translation of their own.
        return QStringLiteral("M4 ") + Work::tr("Carriage Motion Board");
    case InfoBlock::BOARD_TABLEMOTION_M4:
        return QStringLiteral("M4 ") + Work::tr("Table Motion Board");
    // ShowBoardInfo also passes this code when there is no boot loader to ask.
    case InfoBlock::BOARD_NOTAVAIL:
        return QStringLiteral("Unknown");
    default:
        // An unlisted code is shown with its number, so the board can still be identified from the
        // box.
        return QStringLiteral("Unknown Board ID=%1").arg(code);
    }
}

// The name the firmware list gives the board of an update code.
QString ListedBoardName(int updateCode)
{
    // The first entry with this update code wins. A code that is not in the list comes back as its
    // number, so the confirmation question always has something to name.
    for (const BoardInfo* board : AppSettings::Config().BoardList) {
        if (board->updateAction == updateCode)
            return board->name;
    }
    return QString::number(updateCode);
}

// The ink's name, text colour and background of the ink details box.
struct InkLook
{
    // Also the key for the cartridge lookups, so it must stay the untranslated ink name. The two
    // colours go into a style attribute and must be valid colour names there.
    QString name;
    QString text;
    QString background;
};

// Both whites share their colours but keep separate names, because each has its own cartridge
// state. An unknown index gives an empty name and background with black text.
InkLook InkLookOf(int ink)
{
    switch (ink) {
    case 0:
        return {"Black", "white", "black"};
    case 1:
        return {"Cyan", "black", "cyan"};
    case 2:
        return {"Magenta", "black", "magenta"};
    case 3:
        return {"Yellow", "black", "yellow"};
    case 4:
        return {"White1", "black", "white"};
    case 5:
        return {"White2", "black", "white"};
    default:
        return {QString(), "black", QString()};
    }
}

} // namespace

// Pairs each menu action code with a function that gets the Work object and the request. The
// functions capture nothing and call Config() when they run, so the table holds no settings
// values. Entries that only call StoreSetting change nothing themselves: they write whatever the
// field holds at that moment, so the new value must be in the configuration before the request
// arrives.
QVector<Work::MenuActionEntry> Work::SettingsActions()
{
    return {
        // Settings stored as storage units
        {OBSTRUCTION_DETECT_ON,
         [](Work& w, const Request&) { w.SetAndStore(Config().OBSTRUCTION_DETECT, true); }},
        {OBSTRUCTION_DETECT_OFF,
         [](Work& w, const Request&) { w.SetAndStore(Config().OBSTRUCTION_DETECT, false); }},
        {WIPE_BEFORE_PRINT_ON,
         [](Work& w, const Request&) { w.SetAndStore(Config().WIPE_BEFORE_PRINT, true); }},
        {WIPE_BEFORE_PRINT_OFF,
         [](Work& w, const Request&) { w.SetAndStore(Config().WIPE_BEFORE_PRINT, false); }},
        {AUTO_ADVANCE_TO_NEW_JOB_TOGGLE,
         [](Work& w, const Request& r) {
             // Here info1 carries the wanted state, 0 for off and 1 for on; any other value flips
             // the setting. The toggles below work the same way.
             w.ToggleAndStore(Config().AUTO_ADVANCE_TO_NEW_JOB, r.info1);
         }},
        {WAITFORSAVE_TOGGLE,
         [](Work& w, const Request& r) {
             w.ToggleAndStore(Config().JOB_TRANSFER_WAITFORSAVE, r.info1);
         }},
        {ACTION_CMD_VOLTAGECHECK_TOGGLE,
         [](Work& w, const Request& r) {
             w.ToggleAndStore(Config().PREPRINT_VOLTAGE_CHECK, r.info1);
         }},
        {ACTION_CMD_COLORCHECK_TOGGLE,
         [](Work& w, const Request& r) {
             w.ToggleAndStore(Config().PREPRINT_HEAD_CHECK_COLOR, r.info1);
         }},
        {ACTION_CMD_WHITECHECK_TOGGLE,
         [](Work& w, const Request& r) {
             w.ToggleAndStore(Config().PREPRINT_HEAD_CHECK_WHITE, r.info1);
         }},
        {ACTION_CMD_SAVE_AUTO_HEADCLEAN,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_AUTOHEADCLEAN); }},
        {ACTION_CMD_SAVE_WIPEAFTERPRINT,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_WIPEAFTERPRINT); }},
        {ACTION_CMD_SAVE_CAPHEADDELAY,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_CAPPRINTHEADDELAY); }},
        {ETHERNET_SETNOW,
         [](Work& w, const Request&) {
             // Mode, address, mask and gateway are separate storage units, and each needs its own
             // write.
             for (APP_SETTINGS_STOREIX unit :
                  {APP_SETTINGS_STOREIX_NETWORKMODE, APP_SETTINGS_STOREIX_NETWORKIP,
                   APP_SETTINGS_STOREIX_NETWORKMASK, APP_SETTINGS_STOREIX_GATEWAY})
                 w.StoreSetting(unit);
         }},
        {PRINTER_NUMBER,
         [](Work& w, const Request&) {
             w.StoreSetting(APP_SETTINGS_STOREIX_PRINTERNUMER);
             // The host name is set from the printer name in the same action, so a changed number
             // does not leave the old name in use.
             HostName::Set(GetPrinterName());
         }},
        {MAXSTORAGE_SET,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_MAXJOBSTORAGE); }},
        {ACTION_CMD_FAN_MODE_SET,
         [](Work& w, const Request&) {
             w.StoreSetting(APP_SETTINGS_STOREIX_EXHAUSTFANMODE);
             // Switches the fan by the new mode at once. Mode 0, for example, turns it on even
             // while the printer is idle.
             w.SetExhaustFanState();
         }},
        {ACTION_CMD_FAN_OFF_DELAY_SET,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_EXHAUSTFANOFFDELAY); }},
        {CAL_DEFAULT_START_POS,
         [](Work& w, const Request&) {
             // The default actions copy the regular setting over the calibration value and store
             // only the calibration unit; the regular setting is left as it is. The matching
             // CAL_SET action stores the calibration value already present.
             Config().CALIBRATION_X_START_POS = Config().TABLE_PRINT_X_START_POS;
             w.StoreSetting(APP_SETTINGS_STOREIX_CALXSTARTPOS);
         }},
        {CAL_SET_START_POS,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_CALXSTARTPOS); }},
        {CAL_DEFAULT_HOME_POS,
         [](Work& w, const Request&) {
             Config().CALIBRATION_HOME_POS = Config().CARRIAGE_HOME_POS;
             w.StoreSetting(APP_SETTINGS_STOREIX_CALHOMEPOS);
         }},
        {CAL_SET_HOME_POS,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_CALHOMEPOS); }},
        {CAL_DEFAULT_TABLE_FEED_FACTOR,
         [](Work& w, const Request&) {
             Config().CALIBRATION_TABLE_FEED_FACTOR = Config().TABLE_FEED_FACTOR;
             w.StoreSetting(APP_SETTINGS_STOREIX_CALTABLEFEEDFACTOR);
         }},
        {CAL_SET_TABLE_FEED_FACTOR,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_CALTABLEFEEDFACTOR); }},
        {CAL_DEFAULT_RIGHT_LEFT_ADJUSTMENT,
         [](Work& w, const Request&) {
             Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT = Config().RIGHT_LEFT_ADJUSTMENT;
             w.StoreSetting(APP_SETTINGS_STOREIX_CALRIGHTLEFTADJUST);
         }},
        {CAL_SET_RIGHT_LEFT_ADJUSTMENT,
         [](Work& w, const Request&) { w.StoreSetting(APP_SETTINGS_STOREIX_CALRIGHTLEFTADJUST); }},
        {ACTION_CMD_SET_DISPLAY_BRIGHTNESS,
         [](Work& w, const Request&) {
             // The setting counts from 1 while the display gets steps of two from 0: setting 1
             // gives 0, setting 2 gives 2, setting 5 gives 8.
             LCD::brightness((Config().DISPLAY_BRIGHTNESS - 1) * 2);
             // What is stored is the setting itself, not the scaled display value, so the formula
             // above can be applied to it again.
             w.storage.storeIntUnit(APP_SETTINGS_STOREIX_DISPLAYBRIGHTNESS,
                                    Config().DISPLAY_BRIGHTNESS);
         }},
        {ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME,
         [](Work& w, const Request&) { w.StoreHeadCleanIntervals(); }},
        {CLEAR_PRINTCOUNT, [](Work& w, const Request&) { w.ClearProjectPrintCount(); }},

        // Information boxes
        {READ_SYSTEM_CLOCK,
         [](Work& w, const Request&) {
             w.ShowInfoBox(tr("System Clock"), QDateTime::currentDateTime().toString(Qt::TextDate) +
                                                   "\n" + TimeZone::GetTimeZone());
         }},
        {READ_FIRMWARE_TIMESTAMP,
         [](Work& w, const Request&) { w.ShowInfoBox(tr("Firmware Timestamp"), BUILD_TIMESTAMP); }},
        {READ_PRINTER_STATE,
         [](Work& w, const Request&) {
             // A state dump for service, with field names left untranslated. An idleTimerID of 0
             // means that no idle timer is running, since StopTimer writes 0 into the slot.
             w.ShowInfoBox(tr("Printer State"),
                           QStringLiteral("%1\nidleTimerID=%2\nautoCirculationCount=%3\n"
                                          "autoHeadCleanCount=%4")
                               .arg(PrinterStateText(w.GetPrinterState()))
                               .arg(w.timerIds[TIMER_IDLE])
                               .arg(w.autoCirculationCount)
                               .arg(w.autoHeadCleanCount));
         }},
        {DISPLAY_PRINTINFO, [](Work& w, const Request&) { w.ShowPrintInfo(); }},
        {ACTION_CMD_COLOR_DETAILS, [](Work& w, const Request& r) { w.ShowInkDetails(r.info1); }},
        {LANGUAGE_CHANGE, [](Work& w, const Request& r) { w.ChangeLanguage(r.info1); }},
        {ACTION_CMD_SARVENTE_GETINFO, [](Work& w, const Request&) { w.ShowBoxInfo(); }},

        // Logs
        {CHECK_SYS_LOG,
         [](Work& w, const Request&) {
             // Other programs write to this log too, so only this program's lines are shown,
             // without a limit on their number.
             w.ShowText(QStringLiteral("syslog"),
                        ReadLog(SysRoot::Path("/var/log/messages"), OwnSysLogTag(), 0));
         }},
        {CHECK_PRINTER_LOG,
         [](Work& w, const Request&) {
             // The whole file belongs to the printer, so there is no tag to look for and the line
             // limit applies instead.
             w.ShowText(QStringLiteral("printerlog"),
                        ReadLog(SysRoot::AppDir() + "/printerlog", QString(), PRINTER_LOG_LINES));
         }},
        {COPY_PRINTER_LOG_TO_USB, [](Work& w, const Request&) { w.CopyLogsToUsb(); }},
        {COPY_SYSTEM_LOG_TO_USB, [](Work& w, const Request&) { w.CopyLogsToUsb(); }},

        // Job copy and the internal storage
        {SAVE_FILE_TO_USB, [](Work& w, const Request&) { w.SaveShownJob(); }},
        {CLEAR_INTERNAL_STORAGE, [](Work& w, const Request&) { w.ClearInternalStorage(); }},

        // Board firmware
        {ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_TABLE_MOTION_BOARD, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_0, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_1, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_MAINTENANCE_STATION_BOARD, UpdateBoardFirmware},
        {UPDATE_OTHER_STATION_BOARD, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_POWER_MODULE_BOARD, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_CARRIAGE_SPI_CHIP, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_0, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_1, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_2, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_3, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_4, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_5, UpdateBoardFirmware},
        {ACTION_CMD_UPDATE_CARRIAGE_BOARD, UpdateBoardFirmware},
        {ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD, ShowBoardInfo},
        {ACTION_CMD_READINFO_TABLE_MOTION_BOARD, ShowBoardInfo},
        {ACTION_CMD_READINFO_INKSLOT_CONTROLLER_BOARD_0, ShowBoardInfo},
        {ACTION_CMD_READINFO_INKSLOT_CONTROLLER_BOARD_1, ShowBoardInfo},
        {ACTION_CMD_READINFO_MAINTENANCE_STATION_BOARD, ShowBoardInfo},
        {READINFO_OTHER_STATION_BOARD, ShowBoardInfo},
        {ACTION_CMD_READINFO_POWER_MODULE_BOARD, ShowBoardInfo},
        {ACTION_CMD_READINFO_CARRIAGE_SPI_CHIP, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_0, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_1, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_2, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_3, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_4, ShowBoardInfo},
        {ACTION_CMD_READINFO_HEAD_DRIVE_BOARD_5, ShowBoardInfo},
        {ACTION_CMD_READINFO_CARRIAGE_BOARD, ShowBoardInfo},
    };
}

// Finds the storage unit by its id and writes the field's current value. An id that is in neither
// unit list stores nothing and reports nothing.
void Work::StoreSetting(int unitId)
{
    StoreUnitWhere([unitId](const SettingsUnit& unit) { return unit.id == unitId; });
}

// The field itself identifies its storage unit, so callers need no id. It must be a member of the
// live configuration: a copy would be changed in memory but match no unit and never be stored.
void Work::SetAndStore(bool& field, bool value)
{
    field = value;
    StoreUnitWhere([&field](const SettingsUnit& unit) {
        // The unit's field is a variant of pointers, and get_if gives null when it points to
        // another type. Comparing addresses rather than values matters, because many flags hold
        // the same value.
        bool* const* stored = std::get_if<bool*>(&unit.field);
        return stored && *stored == &field;
    });
}

// With the field on, a wanted value of 1 leaves it on, 0 turns it off and -1 flips it to off. The
// value is stored in each case, even when it did not change.
void Work::ToggleAndStore(bool& field, int wanted)
{
    // The state the sender shows, so a request dropped outside idle cannot invert it.
    SetAndStore(field, wanted == 0 || wanted == 1 ? wanted == 1 : !field);
}

// Searches the two lists in turn, those before the host name and those after it. Both are built
// anew on each call with pointers into the live configuration, which is why SetAndStore can match
// by address.
void Work::StoreUnitWhere(const std::function<bool(const SettingsUnit&)>& match)
{
    APP_SETTINGS_CONFIG& config = Config();
    for (const QList<SettingsUnit>& units :
         {UnitsBeforeHostName(config), UnitsAfterHostName(config)}) {
        for (const SettingsUnit& unit : units) {
            // Returns at the first match, so one call writes at most one unit.
            if (match(unit))
                return StoreUnit(storage, unit);
        }
    }
}

// Both intervals are stored before the timers are touched. The counts of expired timers belong to
// the old intervals and start again from 0, and StartHeadCleanTimers then replaces both timers
// with ones using the new periods.
void Work::StoreHeadCleanIntervals()
{
    StoreSetting(APP_SETTINGS_STOREIX_CMYKAUTOHEADCLEAN);
    StoreSetting(APP_SETTINGS_STOREIX_WHITEAUTOHEADCLEAN);
    cmykCleanCount = 0;
    whiteCleanCount = 0;
    StartHeadCleanTimers();
}

void Work::ShowPrintInfo()
{
    // Starting from 0 makes sure the box shows a defined number even if the read leaves the counts
    // untouched.
    quint64 projectCount = 0;
    quint64 lifetimeCount = 0;
    QDateTime lastPrint;
    QDateTime lastPowerUp;
    storage.getPrintCount(&projectCount, &lifetimeCount, lastPrint);
    storage.lastPowerUpTime(lastPowerUp);
    // A template used for each row: arg() returns a new string and leaves this one unchanged.
    const QString line = QStringLiteral(": %1\n");
    // The storage keeps 0 until the first print.
    const QString lastPrintText =
        lastPrint.toSecsSinceEpoch() == 0 ? tr("no print yet") : lastPrint.toString(DATE_FORMAT);
    ShowInfoBox(tr("Printer Info"),
                tr("Print Count") + line.arg(projectCount) + tr("Last Print Time") +
                    line.arg(lastPrintText) + tr("Lifetime Print Count") + line.arg(lifetimeCount) +
                    tr("Last Powerup") + line.arg(lastPowerUp.toString(DATE_FORMAT)));
}

// The ink labels, the board names and the shown job's facts follow the new language.
void Work::ChangeLanguage(int index)
{
    // The switch comes first, because the steps below build their texts in the language that is
    // active when they run.
    translator().change_language(index);
    // Before the screens re-text themselves (the language change reaches them posted).
    jobs.SetShownJobTexts();
    // The code is read back from the translator and stored instead of the index, so the saved
    // setting does not depend on the order of the languages in the menu.
    Config().LANGUAGE_CODE = translator().getCurrentCode();
    StoreSetting(APP_SETTINGS_STOREIX_LANGUAGE);
    SetFontFor(Config().LANGUAGE_CODE);
    UpdateCartridgeStates();
    CreateBoardFirmwareList();
}

void Work::ShowInkDetails(int ink)
{
    const InkLook look = InkLookOf(ink);
    // Brings the cartridge states up to date before they are read, so the box does not show what
    // an earlier check found.
    UpdateCartridgeStates();
    CartridgeManager* cartridges = CartridgeManager::Self();
    // A missing cartridge has neither; its chip's last values belong to one taken out.
    const bool missing = cartridges->GetInkState(look.name) == CARTRIDGE_NOT_FOUND;
    // A negative percentage means the level is not known and must not be printed as a number.
    const double percent = cartridges->GetInkPercentage(look.name);
    // The order of the tests matters: a missing cartridge is named as such even if an old level is
    // still on record. Otherwise the level has one decimal, so 73.46 becomes 73.5.
    const QString level = missing       ? tr("no cartridge")
                          : percent < 0 ? tr("unknown")
                                        : QString::number(percent, 'f', 1);
    const QString expiry = missing ? tr("no cartridge") : cartridges->GetInkExpireDate(look.name);
    // All four strings are filled in by one arg() call, so a percent sign in one of them is not
    // taken for a placeholder of the next.
    MessageBox::information(FindParent(__LINE__),
                            QStringLiteral("<div style='color:%1;background-color:%2'>%3 %4</div>")
                                .arg(look.text, look.background,
                                     CartridgeManager::TranslateColor(look.name), tr("Ink Status")),
                            QStringLiteral("<p align='center'>") + tr("Status") + ": " +
                                cartridges->GetInkStatus(look.name) + "<br>" + tr("Level") + ": " +
                                level + "<br>" + tr("Expires") + ": " + expiry + "<br>" + "</p>");
}

// The box's answers come from the network: shown as plain text.
void Work::ShowBoxInfo()
{
    QString version;
    QString serial;
    QString ip;
    // The three strings are used only after a successful answer; otherwise the box just says that
    // nothing was found.
    if (!sarvente().GetBoxInfo(version, serial, ip))
        return ShowInfoBox(tr("Sarvente Info"), tr("No box found on network."));
    ShowInfoBox(tr("Sarvente Info"),
                ("ip = " + ip + "\n" + "version = " + version + "\n" + "serialNo = " + serial)
                    .toHtmlEscaped());
}

void Work::CopyLogsToUsb()
{
    // The files are collected before the stick is asked for, so the operator is not sent looking
    // for one when there is nothing to copy.
    const QStringList files = LogFiles();
    if (files.isEmpty()) {
        MessageBox::warning(FindParent(__LINE__), tr("File not found"),
                            tr("Printer logs not found"));
        return;
    }
    // An empty path means there is no stick to write to, and the action ends without a further
    // message from here.
    const QString stick = GetMediaPath(QString(), true);
    if (stick.isEmpty())
        return;
    for (const QString& file : files) {
        // Only the bare file name is kept, so the logs from both source folders land together in
        // one folder. A file that fails gets its own warning and the loop goes on with the next
        // one.
        if (!CopyFile(file, QDir(stick).filePath(QFileInfo(file).fileName())))
            MessageBox::warning(FindParent(__LINE__), tr("Failed to copy"),
                                tr("Unable to copy printerlog"));
    }
    // The sync has to come before the box below, because data still waiting in memory would be
    // lost if the stick were pulled out on its word.
    RunSync();
    MessageBox::information(FindParent(__LINE__), tr("Copy logs complete"),
                            tr("You can remove the USB media now."));
}

// Asks for the destination first and for confirmation second, so the question can name both the
// file and the place. Leaving either one ends the action with nothing copied.
void Work::SaveShownJob()
{
    const QFileInfo job(Jobs::GetJobInfo().GetJobPath());
    const QString destination = GetMediaPath(job.absoluteFilePath(), false);
    if (destination.isEmpty())
        return;
    // This flag steers the rest: the wording of the question, whether CopyJob reserves a free
    // name, and whether a sync and the removal message follow.
    const bool toInternal = destination.contains(QLatin1String("internal"));
    MessageBox box(FindParent(__LINE__));
    box.setWindowTitle(tr("Save Job"));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // A job name can hold any characters, so the text is escaped and a name with an angle bracket
    // is not read as markup.
    box.setInformativeText((tr("Copy file") + "\n" + job.fileName() + "\n" +
                            (toInternal ? tr("to internal storage?") : tr("to USB?")))
                               .toHtmlEscaped());
    if (box.exec() != QMessageBox::Ok)
        return;
    if (!CopyJob(job, destination, toInternal)) {
        MessageBox::warning(FindParent(__LINE__), tr("Failed to copy"), tr("Unable to save job"));
        return;
    }
    // The internal storage is not taken out, so neither the sync nor the removal message applies.
    if (toInternal)
        return;
    RunSync();
    MessageBox::information(FindParent(__LINE__), tr("Save job complete"),
                            tr("You can remove the USB media now."));
}

// A job copied in is kept beside a stored job of the same name, as a received one is.
bool Work::CopyJob(const QFileInfo& job, const QString& destination, bool toInternal)
{
    // On a stick the job keeps its own name; the search for a free name is only for the internal
    // storage.
    if (!toInternal)
        return CopyFile(job.absoluteFilePath(), QDir(destination).filePath(job.fileName()));
    // The name is held by an empty file from here on, and the copy then goes over that file. An
    // empty result means that no name could be had, so nothing is left to remove.
    const QString kept = JobFiles::ReserveCopyName(destination, job.absoluteFilePath());
    if (kept.isEmpty())
        return false;
    if (CopyFile(job.absoluteFilePath(), kept))
        return true;
    QFile::remove(kept); // the empty file that held the name
    return false;
}

// A job still being received keeps its place in the queue of new jobs.
void Work::ClearInternalStorage()
{
    if (MessageBox::question(FindParent(__LINE__), tr("Confirmation"),
                             tr("Are you sure to delete all files from internal storage?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QDir internal(SysRoot::Path("/media/internal"));
    // Only job files directly in the folder are taken, not those in subfolders. The trailing star
    // also matches names with something after the extension.
    for (const QString& name : internal.entryList({"*.tovarn*"}, QDir::Files)) {
        const QString path = internal.filePath(name);
        // The file is removed in either case; only the entry in the queue of new jobs depends on
        // whether the job is still coming in.
        QFile::remove(path);
        if (!jobs.IsBeingReceived(path))
            jobs.RemoveNewJob(path);
    }
    // The shown job may be one of the files just deleted, so it is unselected if its path lies in
    // this folder. A job opened from a stick stays shown.
    if (SysRoot::IsInside(Jobs::GetJobInfo().GetJobPath(), internal.path()))
        jobs.JobUnselectAll();
    // Runs last so that it sees the space the deletion has freed.
    InternalStorageDiskCheck();
}

// Turns an update or read-info action code into the bus group and device to talk to, plus the
// matching update code. Both kinds of action share this one mapping, so a board cannot be read at
// one address and written at another.
Work::FirmwareTarget Work::FirmwareTargetOf(int code)
{
    const CAN_DEVICE_INDEX_t& devices = Config().CAN_DEVICE_INDEX;
    const int station = MStation::Instance()->GetAddress();
    int update = code;
    // The read-info and update codes are two runs in the same order, so the distance from the
    // first code carries over: the third read-info code becomes the third update code. A board
    // added to one run must be added at the same place in the other.
    if (code >= int(ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD) &&
        code <= int(ACTION_CMD_READINFO_CARRIAGE_BOARD))
        update = code - int(ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD) +
                 int(ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD);
    else if (code == int(READINFO_OTHER_STATION_BOARD))
        update = UPDATE_OTHER_STATION_BOARD;
    switch (update) {
    case ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD:
        return {CanId::GROUP_MOTION, devices.CARRIAGE_MOTION, update};
    case ACTION_CMD_UPDATE_TABLE_MOTION_BOARD:
        return {CanId::GROUP_MOTION, devices.TABLE_MOTION, update};
    case ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_0:
        return {CanId::GROUP_INK, devices.INK_SLOT_CONTROLLER_0, update};
    case ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_1:
        return {CanId::GROUP_INK, devices.INK_SLOT_CONTROLLER_1, update};
    case ACTION_CMD_UPDATE_MAINTENANCE_STATION_BOARD:
        return {CanId::GROUP_INK, station, update};
    case UPDATE_OTHER_STATION_BOARD:
        // The other station is the neighbour of the address in use now, so the result changes when
        // the station address does.
        return {CanId::GROUP_INK, station < LAST_STATION_ADDRESS ? station + 1 : station - 1,
                update};
    case ACTION_CMD_UPDATE_POWER_MODULE_BOARD:
        return {CanId::GROUP_POWER, devices.POWER_CONTROLLER, update};
    case ACTION_CMD_UPDATE_CARRIAGE_SPI_CHIP:
        return {CanId::GROUP_POWER, devices.CARRIAGE_SPI, update};
    case ACTION_CMD_UPDATE_CARRIAGE_BOARD:
        // This board is not reached over the bus. A group of -1 tells ConfirmFirmware to skip the
        // image check and ShowBoardInfo to ask no boot loader.
        return {-1, -1, update};
    default:
        // The head drive boards follow each other on the bus: with a start index of 10, board 3 is
        // device 13. Every code without a case of its own ends up here, so a new kind of board
        // needs a case above.
        return {CanId::GROUP_HEAD_DRIVE,
                devices.PRINT_HEAD_START + update - int(ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_0),
                update};
    }
}

// Resolves the board, lets the operator choose and confirm a file, then writes it in a worker
// thread while a dialog shows the progress. Nothing changes until the confirmation; after that
// each path ends either in idle or in a shutdown.
void Work::UpdateBoardFirmware(Work& w, const MenuActionRequest& request)
{
    const FirmwareTarget target = FirmwareTargetOf(request.code);
    const QString stick = w.GetMediaPath(QString(), true);
    if (stick.isEmpty())
        return;
    QString file = w.PickFirmwareFile(stick);
    if (file.isEmpty() || !w.ConfirmFirmware(target, file))
        return;
    // Set only after the confirmation, so backing out earlier leaves the printer state alone.
    w.SetPrinterState(PRINTER_UPDATEFIRMWARE);
    DialogDisplay dialog(w.FindParent(__LINE__), true);
    dialog.setWindowTitle(tr("Update board firmware"));
    dialog.ButtonsUseable(false);
    // Declared after the dialog and therefore destroyed before it, so the dialog outlives the
    // thread object whose signals it receives.
    UpdateFirmwareThread update(target.group, target.device, file, false);
    // Both the signal and the slot are overloaded, so QOverload has to say which pair is joined:
    // one string here, two strings in the next connection.
    connect(&update, QOverload<QString>::of(&UpdateFirmwareThread::UpdateStatus), &dialog,
            QOverload<QString>::of(&DialogDisplay::SetUpdateStatus));
    connect(&update, QOverload<QString, QString>::of(&UpdateFirmwareThread::UpdateStatus), &dialog,
            QOverload<QString, QString>::of(&DialogDisplay::SetUpdateStatus));
    connect(&update, &UpdateFirmwareThread::UpdateDone, &dialog, &DialogDisplay::SetUpdateDone);
    // The dialog cannot be left while the board is being written.
    connect(&update, &QThread::finished, &dialog, [&dialog] { dialog.ButtonsUseable(true); });
    // Started only when the connections are in place, so no early status message is missed.
    update.start();
    dialog.exec();
    // Destroying a QThread that still runs aborts the program, so the thread must have ended
    // before this method returns. It also makes the result read below final.
    update.wait();
    // An old boot loader calls for a shutdown unless the operator cancelled out of the dialog. On
    // that path the state is not set back to idle first.
    if (!dialog.CanceledOut() && update.IsOldBootloader())
        return w.PowerDownNow(false);
    w.SetPrinterState(PRINTER_IDLE);
}

// A stick without firmware files gets a message, not an empty picker.
QString Work::PickFirmwareFile(const QString& stick)
{
    const QStringList hexFiles = {QStringLiteral("*.hex")};
    // Looks through subfolders too, but stops at the first match, so the whole stick is walked
    // only when it has no such file.
    if (!QDirIterator(stick, hexFiles, QDir::Files, QDirIterator::Subdirectories).hasNext()) {
        MessageBox::warning(FindParent(__LINE__), tr("Update board firmware"),
                            tr("There is no firmware file (*.hex) on the USB media."));
        return QString();
    }
    FileBrowse picker(stick, mainwindow, QStringLiteral("*.hex"), FindParent(__LINE__), true);
    // A result other than 1 gives an empty name, which the caller treats as a cancelled choice.
    return picker.exec() == 1 ? picker.FileSelected() : QString();
}

// The operator sees the board and the image's version before anything is written.
bool Work::ConfirmFirmware(const FirmwareTarget& target, const QString& file)
{
    const QString name = QFileInfo(file).fileName().toHtmlEscaped();
    QString question;
    // A target without a bus group only gets a file copy, so the file is not parsed and the
    // question names no version or board.
    if (target.group < 0) {
        question = tr("Copy %1 to the firmware folder?").arg(name);
    } else {
        // Parsed only to check the file and to read its version for the question. The update
        // thread gets the path, not this image.
        HexImage image;
        if (image.OpenHexFile(file) != HexImage::ReadSuccess) {
            MessageBox::warning(FindParent(__LINE__), tr("Update board firmware"),
                                tr("%1 is not a valid firmware file.").arg(name));
            return false;
        }
        // The numbers go in first and both names last in a single call, so a percent sign in a
        // file name cannot swallow a later value.
        question = tr("Write firmware version %1.%2 from %3 to %4?")
                       .arg(image.mAppFWversionHigh)
                       .arg(image.mAppFWversionLow)
                       .arg(name, ListedBoardName(target.updateCode).toHtmlEscaped());
    }
    return MessageBox::question(FindParent(__LINE__), tr("Update board firmware"), question,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Reads the facts from the board while the dialog's buttons are locked, then shows them. It never
// sets the printer state itself, but an old boot loader can still lead to a shutdown when the
// dialog is closed.
void Work::ShowBoardInfo(Work& w, const MenuActionRequest& request)
{
    const FirmwareTarget target = FirmwareTargetOf(request.code);
    DialogDisplay dialog(w.FindParent(__LINE__), true);
    dialog.setWindowTitle(tr("Firmware Info"));
    dialog.ButtonsUseable(false);
    // The carriage board has no boot loader to ask.
    std::unique_ptr<FirmwareInfo> info;
    // Stays null for a target without a bus group, and the code below has to cope with that.
    if (target.group >= 0)
        info = std::make_unique<FirmwareInfo>(target.group, target.device);
    // Takes the getter as a member pointer and answers with an empty string when there is no board
    // object, so the text below needs no null check for each row.
    const auto read = [&info](QString (FirmwareInfo::*field)()) {
        return info ? ((*info).*field)() : QString();
    };
    const QString line = QStringLiteral(": %1\n");
    dialog.SetUpdateStatus(
        tr("Board") + line.arg(BoardName(info ? info->GetBoardCode() : InfoBlock::BOARD_NOTAVAIL)) +
        tr("Version") + line.arg(read(&FirmwareInfo::GetFirmwareVersion)) + tr("BL Version") +
        line.arg(read(&FirmwareInfo::GetBootloaderVersion)) + tr("BL Type") +
        line.arg(read(&FirmwareInfo::GetBootloaderType)) + tr("Flash Range") +
        line.arg(read(&FirmwareInfo::GetFlashAddrs)) + tr("Flash Page Size") +
        line.arg(read(&FirmwareInfo::GetFlashPageSize)));
    const bool oldBootLoader = info && info->IsOldBootloader();
    if (oldBootLoader) {
        // The power group also holds the carriage SPI chip, so the device is compared as well: the
        // note about the back switch is for the power controller alone.
        if (target.group == CanId::GROUP_POWER &&
            target.device == Config().CAN_DEVICE_INDEX.POWER_CONTROLLER) {
            dialog.SetUpdateStatus(tr("*** YOU MUST TURN OFF AND ON"), "red");
            dialog.SetUpdateStatus(tr("*** BACK SWITCH AFTER SHUTDOWN."), "red");
        }
        dialog.SetUpdateStatus("\n" + tr("Press Close to Shutdown..."));
    }
    dialog.ButtonsUseable(true);
    dialog.exec();
    // Cancelling out of the dialog skips the shutdown, and a board with a newer boot loader does
    // not ask for one.
    if (!dialog.CanceledOut() && oldBootLoader)
        w.PowerDownNow(false);
}

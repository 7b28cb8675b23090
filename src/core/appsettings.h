#pragma once

#include "core/emcfiles.h"
#include "core/pumpsensortext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>

// A text field written on the GUI thread while other threads read it (status replies):
// every read and write takes the field's own lock, so a reader never sees a torn string.
class SharedText
{
public:
    SharedText() = default;
    SharedText(const QString& value) : text(value) {}
    SharedText(const SharedText& other) : text(other.get()) {}
    SharedText& operator=(const SharedText& other);
    SharedText& operator=(const QString& value);

    QString get() const;
    operator QString() const { return get(); }

private:
    mutable std::mutex lock;
    QString text;
};

struct ZAXIS_MOTOR_RUN_FREQUENCY_t
{
    int up{};
    int down{};
};

struct CAN_DEVICE_INDEX_t
{
    int CARRIAGE_MOTION{};
    int TABLE_MOTION{};
    int INK_SLOT_CONTROLLER_0{};
    int INK_SLOT_CONTROLLER_1{};
    int MAINTENANCE_STATION{};
    int POWER_CONTROLLER{};
    int CARRIAGE_SPI{};
    int PRINT_HEAD_START{};
};

struct INK_SLOT_CHANNEL_t
{
    PUMP_SPEED Speed{OFF};
    PUMP_DIRECTION Direction{COUNTER_CLOCKWISE};
    double Pressure0{};
    double Pressure1{};
    QString ColorID;
};

struct INK_SLOT_CONTROLLER_t
{
    INK_SLOT_CHANNEL_t channels[3];
    bool aux0Output{};
    bool aux1Output{};
    bool aux2Output{};
    int pumpLowSpeedIndex{};
    int pumpMedSpeedIndex{};
    int pumpHighSpeedIndex{};
};

struct NORMAL_CLEAN_LEVEL_t
{
    double wiperEngageWaitTime{};
    double purgeChannelsTime{};
    double waitTimeAfterPurgeChannels{};
    double circulateChannelsTime{};
    double platformHomeWaitTime{};
    double circulateChannelsTime2{};
    int timeFireCount{};
};

struct DEEP_CLEAN_LEVEL_t
{
    double wiperEngageWaitTime{};
    double platformEngageWaitTime{};
    double suckPrintheadsTime{};
    double delayBeforePlatformHome{};
    double platformHomeWaitTime{};
    double waitTimeAfterSuckPrintheads{};
    double purgeChannelsTime{};
    double waitTimeAfterPurgeChannels{};
    double circulateChannelsTime{};
    double circulateChannelsTime2{};
    int timeFireCount{};
};

// Highest firing frequency in Hz for a waveform of one to five pulses.
struct MAX_FIRE_FREQUENCY_t
{
    int onepulse{};
    int twopulses{};
    int threepulses{};
    int fourpulses{};
    int fivepulses{};
};

// Motor encoder counts per revolution. May be 0 as read: never divide by it unchecked.
struct MOTOR_ENCODERS_t
{
    int carriage{};
    int table{};
};

struct STARTUP_FILL_PURGELINES_TIME_t
{
    int on{};
    int off{};
};

struct HARDWARE_t
{
    SharedText model;
    QString firmwareVersion;
};

struct AUTO_CIRCULATION_t
{
    int period{};
    int runtime{};
    PUMP_SPEED runspeed{OFF};
    int timefire{};
    bool CMYK{};
};

struct TABLE_AUTO_HEIGHT_t
{
    int zoneThreshold{};
    int highZoneBackdownSteps{};
    int lowZoneBackdownSteps{};
    double upperPosition{};
    double middlePosition{};
    double lowerPosition{};
    double fullStartPosition{};
};

// Millilitres of ink booked to the cartridges per operation.
struct INK_USAGE_t
{
    double cleanWW{};
    double cleanCMYK{};
    double fillWWLong{};
    double fillWWShort{};
    double fillCMYKLong{};
    double fillCMYKShort{};
    double autoCleanWW{};
    double autoCleanCMYK{};
};

struct MS_MOTOR_STEPS_t
{
    quint16 wiperHomeSteps{};
    quint16 wiperEngageSteps{};
    quint16 platformHomeSteps{};
    quint16 platformEngageSteps{};
};

struct MS_SENSORS_t
{
    MS_SENSOR_MODE up{SENSOR_NONE};
    MS_SENSOR_MODE down{SENSOR_NONE};
};

struct AUTO_HEAD_CLEAN_t
{
    int day{};
    int level{};
};

struct SPIT_OPTION_t
{
    int passCount{};
    int fireCount{};
};

struct INK_BASE_t
{
    double cyan{};
    double magenta{};
    double yellow{};
    double black{};
    double white{};
};

// Inches per motor revolution. May be 0 as read: never divide by it unchecked.
struct INCHES_PER_REVOLUTION_t
{
    double carriage{};
    double table{};
};

struct CIRCULATE_SPEEDS_t
{
    PUMP_SPEED schedule{OFF};
    PUMP_SPEED clean{OFF};
    PUMP_SPEED fill{OFF};
};

enum CART_AUTO_DISMISS
{
    CART_AUTODISMISS_CANCEL = 0,
    CART_AUTODISMISS_IGNORE = 1,
    CART_AUTODISMISS_UNKNOWN = 2
};

enum FILL_PRINT_DURATION
{
    FILLPRINT_LONG = 0,
    FILLPRINT_SHORT = 1,
    FILLPRINT_UNKNOWN = 2
};

// A board whose firmware can be read or updated, with the operator actions that do it.
struct BoardInfo
{
    BoardInfo(const QString& name, int updateAction, int readInfoAction)
        : name(name), updateAction(updateAction), readInfoAction(readInfoAction)
    {
    }

    QString name;
    int updateAction;
    int readInfoAction;
};

// The process-wide settings. Fields with a file key get their defaults from the key table
// of the reader; the others have them here. Arrays of two are indexed by the maintenance
// station unit in use, INK_SLOT_CONTROLLER[_DEFAULTS] by ink-slot board.
struct APP_SETTINGS_CONFIG
{
    bool APPSETTINGS_LOADED_OK = false;

    double ENCODER_COUNT_PER_INCH{}; // may be 0 as read: never divide by it unchecked
    double CARRIAGE_LENGTH{};
    double TABLE_PRINT_X_START_POS{};
    double TABLE_PRINT_Y_START_POS{};
    double TABLE_LOAD_POS{};
    double CARRIAGE_HOME_POS{};
    double RIGHT_LEFT_ADJUSTMENT{};
    double TABLE_FEED_FACTOR{};
    double TABLE_PRINT_SPEED{};
    double TABLE_PRINT_ACCELERATION{};
    double CARRIAGE_PRINT_SPEED{};
    double CARRIAGE_PRINT_ACCELERATION{};
    double CARRIAGE_WIPE_HEAD_SPEED{};

    ZAXIS_MOTOR_RUN_FREQUENCY_t ZAXIS_MOTOR_RUN_FREQUENCY;
    CAN_DEVICE_INDEX_t CAN_DEVICE_INDEX;
    INK_SLOT_CONTROLLER_t INK_SLOT_CONTROLLER[2];
    INK_SLOT_CONTROLLER_t INK_SLOT_CONTROLLER_DEFAULTS[2];
    NORMAL_CLEAN_LEVEL_t CLEAN_LEVEL_1;
    NORMAL_CLEAN_LEVEL_t CLEAN_LEVEL_2;
    DEEP_CLEAN_LEVEL_t CLEAN_LEVEL_3;
    int TIME_FIRE_COUNT_AFTER_CLEAN{};
    int TIME_FIRE_COUNT_BEFORE_PRINT{};
    MAX_FIRE_FREQUENCY_t MAX_FIRE_FREQUENCY;
    QString DEFAULT_WAVEFORM;
    MOTOR_ENCODERS_t MOTOR_ENCODERS;
    STARTUP_FILL_PURGELINES_TIME_t STARTUP_FILL_PURGELINES_TIME;
    HARDWARE_t HARDWARE;
    int DELAY_TIME_BETWEEN_LAYER_PRINT{};
    AUTO_CIRCULATION_t AUTO_CIRCULATION[2];
    TABLE_AUTO_HEIGHT_t TABLE_AUTO_HEIGHT;

    bool OBSTRUCTION_DETECT = true;
    bool WIPE_BEFORE_PRINT = true;
    int WIPE_AFTER_N_PRINT = 5;
    int CAP_PRINT_HEADS_DELAY_IN_SECONDS = 120;

    bool CARTRIDGE_DISMISS_ENABLE{};
    int CARTRIDGE_AUTO_DISMISS{}; // a CART_AUTO_DISMISS value

    INK_USAGE_t INK_USAGE[2];
    MS_MOTOR_STEPS_t MS_MOTOR_STEPS[2];
    MS_SENSORS_t MS_SENSORS[2];
    AUTO_HEAD_CLEAN_t AUTO_HEADCLEAN;
    SPIT_OPTION_t SPIT_OPTION;
    INK_BASE_t INK_BASE;
    INCHES_PER_REVOLUTION_t INCHES_PER_REVOLUTION;

    bool AUTO_ADVANCE_TO_NEW_JOB = true;

    QString LANGUAGE_CODE;

    int ETHERNET_MODE = 0;
    QString ETHERNET_STATICIP = QStringLiteral("0.0.0.0");
    QString ETHERNET_STATICMASK = QStringLiteral("255.255.255.0");
    QString ETHERNET_GATEWAY = QStringLiteral("0.0.0.0");
    int PRINTER_NUMBER = 0;
    bool JOB_TRANSFER_WAITFORSAVE = false;
    int JOB_TRANSFER_STORAGELIMIT = 20;
    bool PREPRINT_VOLTAGE_CHECK = true;
    bool PREPRINT_HEAD_CHECK_COLOR = true;
    bool PREPRINT_HEAD_CHECK_WHITE = true;
    int EXHAUST_FAN_MODE = 1;
    int EXHAUST_FAN_OFF_DELAY = 30;
    // Calibrated copies of four factory values; they start as the built-in factory values.
    double CALIBRATION_X_START_POS{};
    double CALIBRATION_HOME_POS{};
    double CALIBRATION_TABLE_FEED_FACTOR{};
    double CALIBRATION_RIGHT_LEFT_ADJUSTMENT{};

    double CMYK_AUTO_HEAD_CLEAN{};
    double WHITE_AUTO_HEAD_CLEAN{};
    CIRCULATE_SPEEDS_t CIRCULATE_SPEEDS;

    quint64 LIFETIME_PRINTCOUNT = 0;
    quint64 PROJECT_PRINTCOUNT = 0;
    SharedText SERIAL_NUMBER;
    FILL_PRINT_DURATION PRINTLINES_DURATION = FILLPRINT_LONG;
    int EXERCISE_DELAY = 0;
    double EXERCISE_TABLE_STEPS = 0.5;
    int EXERCISE_CARRIAGE_STEPS = 5;
    bool LASER_STATE = false;
    double CARRIAGE_MOVE_LENGTH = 0.5;
    double TABLE_MOVE_LENGTH = 1.0;
    // Quick PRINT-key presses that show or hide the Advanced menu entry. Three quick presses
    // switch the LCD, so a count read below the least falls back to the default.
    static constexpr int LEAST_ADVANCED_MENU_PRESSES = 4;
    static constexpr int DEFAULT_ADVANCED_MENU_PRESSES = 7;
    int ADVANCED_MENU_PRESSES = DEFAULT_ADVANCED_MENU_PRESSES;
    int DISPLAY_BRIGHTNESS = 5;

    int STANDBY_TIMER_SECS{};

    int SARVENTE_MODE = 0;
    QString SARVENTE_SERIAL = QStringLiteral("NOT SET");
    int LASER_THRESHOLD = 100;
    qint64 JOB_TRANSFER_MAXJOBSIZE = 314572800;

    int EMPTY_LIMIT{};
    bool SKIP_CARTRIDGE_CHECK_WARNING{};

    // Filled and freed by the controller; the record only holds the pointers.
    QList<BoardInfo*> BoardList;
};

// Holder of the one settings record, read from "appsettings.xml" at its first use.
class AppSettings
{
public:
    static constexpr const char* SETTINGS_FILE = "appsettings.xml";
    // The last file read whole, and a damaged file kept for service.
    static constexpr const char* LAST_GOOD_FILE = "appsettings.lastgood";
    static constexpr const char* DAMAGED_FILE = "appsettings.damaged";

    // Built-in defaults, then the file "appsettings.xml" in appDir over them. A file that
    // is not well-formed is kept aside and replaced by the last good copy, else by the
    // built-in settings, which the record then holds; `recovery` says which.
    explicit AppSettings(const QString& appDir, EmcFiles& files = EmcFiles::Posix());

    // The one instance, made at the first call from the application folder.
    static AppSettings* Init();
    static APP_SETTINGS_CONFIG& Config();

    // Reads settings XML over `config`; false when it is not well-formed or has a DTD.
    // Values read before the failing point stay in `config`.
    static bool Parse(const QByteArray& xml, APP_SETTINGS_CONFIG& config);

    // The ink base of a colour name; 7.0 for any name that is not one of the five inks.
    static double GetInkBaseByColor(const QString& color);

    // The text of a settings file holding `config`.
    static QByteArray SerializeConfig(const APP_SETTINGS_CONFIG& config = Config());
    // Replaces "appsettings.xml" in appDir with the current record, through "appsettings.new".
    // Throws QELException when the new file cannot be written; the old file then stays.
    static void Save(const QString& appDir, EmcFiles& files = EmcFiles::Posix());

    APP_SETTINGS_CONFIG config;
    FileRecovery recovery;

private:
    void Recover(const QString& appDir, EmcFiles& files, const QByteArray& damaged);
};

/*
 * Checks how the settings file becomes a record and how a record becomes a file again. The table
 * from Rows() gives each key with its default and a probe value; tests put a probe into the sample
 * file with WithValue, parse the text with Read and look at the field through the row's getter.
 * Further tests cover the reading rules, the recovery from a damaged file and saving, in temporary
 * folders or on PowerCutFiles, which can stop after a given number of changes. Save takes its
 * values from the process-wide AppSettings::Config(), so a test sets the field there before it
 * saves.
 */
#include "core/appsettings.h"
#include "core/qelexception.h"
#include "powercutfiles.h"
#include "syslogcapture.h"

#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

using Config = APP_SETTINGS_CONFIG;
using Getter = std::function<QVariant(const Config&)>;
// A getter is a column of the reading rules, and a column type needs a metatype, declared outside
// a namespace.
Q_DECLARE_METATYPE(Getter)

namespace {

// One canonical QVariant type per kind of field, so values compare across types.
QVariant V(double value)
{
    return value;
}
QVariant V(int value)
{
    return qlonglong(value);
}
QVariant V(quint16 value)
{
    return qlonglong(value);
}
QVariant V(bool value)
{
    return value;
}
// Without this overload a string literal would go to V(bool): a pointer converts to bool by a
// standard conversion, which is preferred to the user-defined one to QString.
QVariant V(const char* value)
{
    return QString::fromUtf8(value);
}
QVariant V(const QString& value)
{
    return value;
}
QVariant V(const SharedText& value)
{
    return value.get();
}
QVariant V(PUMP_SPEED value)
{
    return qlonglong(value);
}
QVariant V(PUMP_DIRECTION value)
{
    return qlonglong(value);
}
QVariant V(MS_SENSOR_MODE value)
{
    return qlonglong(value);
}

// The path is pasted in as member access, so it may hold dots and constant indexes, as in
// INK_BASE.cyan or AUTO_CIRCULATION[0].CMYK. The lambda captures nothing, which is why the loops
// below write out their own getters for a running index.
#define GET(path) [](const Config& c) { return V(c.path); }

// One key of the settings file: where it stands, its default, and a probe value that
// differs from the default, as written in the file and as read.
struct Row
{
    QString element;
    QString attribute; // empty: the element's content
    QVariant byDefault;
    // Goes into the XML without escaping, so it must not hold characters such as a less-than sign
    // or a double quote.
    QString probeText;
    QVariant probe;
    // Reads this key's field from whatever record it is given, so one row serves the built-in
    // settings, the sample and a changed file.
    Getter get;

    // Gives CarriageLength for a key in the content and InkBase.cyan for an attribute; it tags the
    // row in the test output.
    QString Name() const { return attribute.isEmpty() ? element : element + "." + attribute; }
};

// Adds 42 rows: for each of two boards, three channels with five keys and six keys of the board
// itself. The getters read the default boards; that the live boards equal them is checked by
// VerifyLiveBoardsFollowDefaults.
void AddInkSlotBoards(QVector<Row>& rows)
{
    const char* const colors[2][3] = {{"Cyan", "Magenta", "Yellow"}, {"Black", "White1", "White2"}};
    for (int b = 0; b < 2; ++b) {
        const QString element = QString("InkSlotController%1").arg(b);
        for (int ch = 0; ch < 3; ++ch) {
            const QString n = QString("channel%1").arg(ch);
            // Captured by value, because the getters stay in a static table long after the loop
            // variables are gone. The trailing return type hands back a reference to the field and
            // avoids a copy of the channel.
            auto channel = [b, ch](const Config& c) -> const INK_SLOT_CHANNEL_t& {
                return c.INK_SLOT_CONTROLLER_DEFAULTS[b].channels[ch];
            };
            rows << Row{element, n + "Pressure0",
                        V(50.0), "12.5",
                        V(12.5), [=](const Config& c) { return V(channel(c).Pressure0); }};
            // A negative pressure is taken as it is, and a text without a decimal point reads as a
            // double.
            rows << Row{element, n + "Pressure1",
                        V(50.0), "-3",
                        V(-3.0), [=](const Config& c) { return V(channel(c).Pressure1); }};
            // Speed words are probed as medium here, HIGH for the circulation and Medium for
            // CirculateSpeeds, which shows that their case is ignored.
            rows << Row{element,   n + "Speed",
                        V(OFF),    "medium",
                        V(MEDIUM), [=](const Config& c) { return V(channel(c).Speed); }};
            rows << Row{element,
                        n + "Direction",
                        V(CLOCKWISE),
                        "Counter-clockwise",
                        V(COUNTER_CLOCKWISE),
                        [=](const Config& c) { return V(channel(c).Direction); }};
            // Blanks around the text of this attribute are kept, unlike those in the content of
            // DefaultWaveform, where the probe with blanks on both sides reads as 4b.
            rows << Row{element,          n + "ColorID",
                        V(colors[b][ch]), " Orange ",
                        V(" Orange "),    [=](const Config& c) { return V(channel(c).ColorID); }};
        }
        auto board = [b](const Config& c) -> const INK_SLOT_CONTROLLER_t& {
            return c.INK_SLOT_CONTROLLER_DEFAULTS[b];
        };
        rows << Row{element,  "aux0Output",
                    V(false), "Enabled",
                    V(true),  [=](const Config& c) { return V(board(c).aux0Output); }};
        rows << Row{element,  "aux1Output",
                    V(false), "ENABLED",
                    V(true),  [=](const Config& c) { return V(board(c).aux1Output); }};
        rows << Row{element,  "aux2Output",
                    V(false), "enabled",
                    V(true),  [=](const Config& c) { return V(board(c).aux2Output); }};
        // The three indexes have different probes, so that a reader or writer that mixes them up
        // shows when all probes are set at once.
        rows << Row{element, "pumpLowSpeedIndex",
                    V(16),   "1",
                    V(1),    [=](const Config& c) { return V(board(c).pumpLowSpeedIndex); }};
        rows << Row{element, "pumpMedSpeedIndex",
                    V(31),   "2",
                    V(2),    [=](const Config& c) { return V(board(c).pumpMedSpeedIndex); }};
        rows << Row{element, "pumpHighSpeedIndex",
                    V(62),   "3",
                    V(3),    [=](const Config& c) { return V(board(c).pumpHighSpeedIndex); }};
    }
}

// Adds 38 rows: for each of two units, five circulation keys, eight of ink usage, four of motor
// steps and two of sensors.
void AddUnits(QVector<Row>& rows)
{
    for (int u = 0; u < 2; ++u) {
        const QString circulation = QString("AutoCirculation%1").arg(u);
        auto ac = [u](const Config& c) -> const AUTO_CIRCULATION_t& {
            return c.AUTO_CIRCULATION[u];
        };
        rows << Row{circulation, "period", V(3600),
                    "60",        V(60),    [=](const Config& c) { return V(ac(c).period); }};
        rows << Row{circulation, "runtime", V(10),
                    "11",        V(11),     [=](const Config& c) { return V(ac(c).runtime); }};
        rows << Row{circulation, "runspeed", V(LOW),
                    "HIGH",      V(HIGH),    [=](const Config& c) { return V(ac(c).runspeed); }};
        rows << Row{circulation, "timefire", V(10),
                    "12",        V(12),      [=](const Config& c) { return V(ac(c).timefire); }};
        rows << Row{circulation, "CMYK",   V(true),
                    "No",        V(false), [=](const Config& c) { return V(ac(c).CMYK); }};

        const QString usage = QString("InkUsage%1").arg(u);
        // The two automatic cleans are the usages whose default depends on the unit: 0 for the
        // first, 0.36 for the second.
        const double autoClean = u == 0 ? 0.0 : 0.36;
        auto iu = [u](const Config& c) -> const INK_USAGE_t& { return c.INK_USAGE[u]; };
        rows << Row{usage, "cleanWW", V(0.36),
                    "1.5", V(1.5),    [=](const Config& c) { return V(iu(c).cleanWW); }};
        rows << Row{usage,  "cleanCMYK", V(0.36),
                    "1.25", V(1.25),     [=](const Config& c) { return V(iu(c).cleanCMYK); }};
        rows << Row{usage, "fillWWLong", V(1.08),
                    "2e1", V(20.0),      [=](const Config& c) { return V(iu(c).fillWWLong); }};
        rows << Row{usage, "fillWWShort", V(0.36),
                    "0.5", V(0.5),        [=](const Config& c) { return V(iu(c).fillWWShort); }};
        rows << Row{usage, "fillCMYKLong", V(1.08),
                    "3",   V(3.0),         [=](const Config& c) { return V(iu(c).fillCMYKLong); }};
        rows << Row{usage,   "fillCMYKShort",
                    V(0.36), "0.75",
                    V(0.75), [=](const Config& c) { return V(iu(c).fillCMYKShort); }};
        rows << Row{usage,   "auto_cleanWW", V(autoClean),
                    "0.125", V(0.125),       [=](const Config& c) { return V(iu(c).autoCleanWW); }};
        rows << Row{usage,        "auto_cleanCMYK",
                    V(autoClean), "0.25",
                    V(0.25),      [=](const Config& c) { return V(iu(c).autoCleanCMYK); }};

        const QString steps = QString("MS%1MotorSteps").arg(u);
        auto ms = [u](const Config& c) -> const MS_MOTOR_STEPS_t& { return c.MS_MOTOR_STEPS[u]; };
        // 65535 is the largest value a 16-bit field holds; the reading rules show what happens
        // beyond it.
        rows << Row{
            steps,   "wiperhome",       V(quint16(850)),
            "65535", V(quint16(65535)), [=](const Config& c) { return V(ms(c).wiperHomeSteps); }};
        rows << Row{steps,           "wiperengage",
                    V(quint16(750)), "1",
                    V(quint16(1)),   [=](const Config& c) { return V(ms(c).wiperEngageSteps); }};
        rows << Row{steps,           "platformhome",
                    V(quint16(750)), "2",
                    V(quint16(2)),   [=](const Config& c) { return V(ms(c).platformHomeSteps); }};
        rows << Row{steps,           "platformengage",
                    V(quint16(750)), "3",
                    V(quint16(3)),   [=](const Config& c) { return V(ms(c).platformEngageSteps); }};

        const QString sensors = QString("MS%1Sensors").arg(u);
        rows << Row{sensors, "up",         V(SENSOR_NONE),
                    "NC",    V(SENSOR_NC), [u](const Config& c) { return V(c.MS_SENSORS[u].up); }};
        rows << Row{sensors,        "down",
                    V(SENSOR_NONE), "no",
                    V(SENSOR_NO),   [u](const Config& c) { return V(c.MS_SENSORS[u].down); }};
    }
}

// Every key of the settings file.
const QVector<Row>& Rows()
{
    // Built once, on the first call, and kept until the program ends. Other code relies on this:
    // RowOf hands out references into the table, and everyKey tells its own row from the others by
    // address.
    static const QVector<Row> rows = [] {
        // A probe must differ from its default, or a reader that ignores the key would pass. Some
        // probes also test the number format: 1234567.25 for EncoderCountPerInch would come back
        // as 1234570 from a writer limited to six significant digits, and the blanks around 5.5
        // for CarriageLength are skipped.
        QVector<Row> r = {
            {"CarriageHomePosition", "", V(24.0), "30.5", V(30.5), GET(CARRIAGE_HOME_POS)},
            {"CarriageLength", "", V(5.1), " 5.5 ", V(5.5), GET(CARRIAGE_LENGTH)},
            {"CarriagePrintSpeed", "", V(20.0), "21", V(21.0), GET(CARRIAGE_PRINT_SPEED)},
            {"CarriagePrintAcceleration", "", V(100.0), "101", V(101.0),
             GET(CARRIAGE_PRINT_ACCELERATION)},
            {"CarriageWipeHeadSpeed", "", V(3.0), "4", V(4.0), GET(CARRIAGE_WIPE_HEAD_SPEED)},
            {"EncoderCountPerInch", "", V(1200.0), "1234567.25", V(1234567.25),
             GET(ENCODER_COUNT_PER_INCH)},
            {"TableLoadPosition", "", V(0.25), "0.5", V(0.5), GET(TABLE_LOAD_POS)},
            {"TablePrintXStartPosition", "", V(1.9), "2.1", V(2.1), GET(TABLE_PRINT_X_START_POS)},
            {"TablePrintYStartPosition", "", V(21.0), "22", V(22.0), GET(TABLE_PRINT_Y_START_POS)},
            {"TablePrintSpeed", "", V(5.0), "6", V(6.0), GET(TABLE_PRINT_SPEED)},
            {"TablePrintAcceleration", "", V(40.0), "41", V(41.0), GET(TABLE_PRINT_ACCELERATION)},
            {"RightLeftAdjustment", "", V(0.015), "-0.02", V(-0.02), GET(RIGHT_LEFT_ADJUSTMENT)},
            {"TableFeedFactor", "", V(0.989), "0.95", V(0.95), GET(TABLE_FEED_FACTOR)},
            {"TimeFireCountAfterClean", "", V(5), "6", V(6), GET(TIME_FIRE_COUNT_AFTER_CLEAN)},
            {"TimeFireCountBeforePrint", "", V(5), "7", V(7), GET(TIME_FIRE_COUNT_BEFORE_PRINT)},
            {"DefaultWaveform", "", V("3"), "  4b  ", V("4b"), GET(DEFAULT_WAVEFORM)},
            {"DelayTimeBetweenLayerPrint", "", V(10), "-10", V(-10),
             GET(DELAY_TIME_BETWEEN_LAYER_PRINT)},
            {"StandyDelay", "", V(300), "600", V(600), GET(STANDBY_TIMER_SECS)},
            {"emptylimit", "", V(0), "3", V(3), GET(EMPTY_LIMIT)},
            {"skipcartridgecheckwarning", "", V(false), "Yes", V(true),
             GET(SKIP_CARTRIDGE_CHECK_WARNING)},
            {"ZAxisMotorRunFrequency", "up", V(300), "301", V(301),
             GET(ZAXIS_MOTOR_RUN_FREQUENCY.up)},
            {"ZAxisMotorRunFrequency", "down", V(600), "601", V(601),
             GET(ZAXIS_MOTOR_RUN_FREQUENCY.down)},
            {"CANDeviceIndex", "CarriageMotion", V(1), "3", V(3),
             GET(CAN_DEVICE_INDEX.CARRIAGE_MOTION)},
            {"CANDeviceIndex", "TableMotion", V(2), "4", V(4), GET(CAN_DEVICE_INDEX.TABLE_MOTION)},
            {"CANDeviceIndex", "CarriageSPI", V(9), "5", V(5), GET(CAN_DEVICE_INDEX.CARRIAGE_SPI)},
            {"CANDeviceIndex", "InkSlotController0", V(0), "6", V(6),
             GET(CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0)},
            {"CANDeviceIndex", "InkSlotController1", V(1), "7", V(7),
             GET(CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_1)},
            {"CANDeviceIndex", "MaintenanceStation", V(13), "12", V(12),
             GET(CAN_DEVICE_INDEX.MAINTENANCE_STATION)},
            {"CANDeviceIndex", "PowerController", V(1), "2", V(2),
             GET(CAN_DEVICE_INDEX.POWER_CONTROLLER)},
            {"CANDeviceIndex", "PrintheadStart", V(8), "10", V(10),
             GET(CAN_DEVICE_INDEX.PRINT_HEAD_START)},
            {"CleanLevel1", "WiperEngageWaitTime", V(0.0), "1.5", V(1.5),
             GET(CLEAN_LEVEL_1.wiperEngageWaitTime)},
            {"CleanLevel1", "PlatformHomeWaitTime", V(2.0), "2.5", V(2.5),
             GET(CLEAN_LEVEL_1.platformHomeWaitTime)},
            {"CleanLevel1", "PurgeChannelsTime", V(2.0), "3.5", V(3.5),
             GET(CLEAN_LEVEL_1.purgeChannelsTime)},
            {"CleanLevel1", "WaitTimeAfterPurgeChannels", V(5.0), "4.5", V(4.5),
             GET(CLEAN_LEVEL_1.waitTimeAfterPurgeChannels)},
            {"CleanLevel1", "CirculateChannelsTime", V(10.0), "5.5", V(5.5),
             GET(CLEAN_LEVEL_1.circulateChannelsTime)},
            {"CleanLevel1", "CirculateChannelsTime2", V(5.0), "6.5", V(6.5),
             GET(CLEAN_LEVEL_1.circulateChannelsTime2)},
            {"CleanLevel1", "TimeFireCount", V(2), "3", V(3), GET(CLEAN_LEVEL_1.timeFireCount)},
            {"CleanLevel2", "WiperEngageWaitTime", V(0.0), "1.5", V(1.5),
             GET(CLEAN_LEVEL_2.wiperEngageWaitTime)},
            {"CleanLevel2", "PlatformHomeWaitTime", V(2.0), "2.5", V(2.5),
             GET(CLEAN_LEVEL_2.platformHomeWaitTime)},
            {"CleanLevel2", "PurgeChannelsTime", V(4.0), "3.5", V(3.5),
             GET(CLEAN_LEVEL_2.purgeChannelsTime)},
            {"CleanLevel2", "WaitTimeAfterPurgeChannels", V(10.0), "4.5", V(4.5),
             GET(CLEAN_LEVEL_2.waitTimeAfterPurgeChannels)},
            {"CleanLevel2", "CirculateChannelsTime", V(10.0), "5.5", V(5.5),
             GET(CLEAN_LEVEL_2.circulateChannelsTime)},
            {"CleanLevel2", "CirculateChannelsTime2", V(5.0), "6.5", V(6.5),
             GET(CLEAN_LEVEL_2.circulateChannelsTime2)},
            {"CleanLevel2", "TimeFireCount", V(2), "3", V(3), GET(CLEAN_LEVEL_2.timeFireCount)},
            {"CleanLevel3", "WiperEngageWaitTime", V(0.0), "1.5", V(1.5),
             GET(CLEAN_LEVEL_3.wiperEngageWaitTime)},
            {"CleanLevel3", "PlatformEngageWaitTime", V(4.0), "2.5", V(2.5),
             GET(CLEAN_LEVEL_3.platformEngageWaitTime)},
            {"CleanLevel3", "SuckPrintheadsTime", V(5.0), "3.5", V(3.5),
             GET(CLEAN_LEVEL_3.suckPrintheadsTime)},
            {"CleanLevel3", "DelayBeforePlatformHome", V(3.0), "4.5", V(4.5),
             GET(CLEAN_LEVEL_3.delayBeforePlatformHome)},
            {"CleanLevel3", "PlatformHomeWaitTime", V(2.0), "5.5", V(5.5),
             GET(CLEAN_LEVEL_3.platformHomeWaitTime)},
            {"CleanLevel3", "WaitTimeAfterSuckPrintheads", V(5.0), "6.5", V(6.5),
             GET(CLEAN_LEVEL_3.waitTimeAfterSuckPrintheads)},
            {"CleanLevel3", "PurgeChannelsTime", V(3.0), "7.5", V(7.5),
             GET(CLEAN_LEVEL_3.purgeChannelsTime)},
            {"CleanLevel3", "WaitTimeAfterPurgeChannels", V(10.0), "8.5", V(8.5),
             GET(CLEAN_LEVEL_3.waitTimeAfterPurgeChannels)},
            {"CleanLevel3", "CirculateChannelsTime", V(12.0), "9.5", V(9.5),
             GET(CLEAN_LEVEL_3.circulateChannelsTime)},
            {"CleanLevel3", "CirculateChannelsTime2", V(5.0), "10.5", V(10.5),
             GET(CLEAN_LEVEL_3.circulateChannelsTime2)},
            {"CleanLevel3", "TimeFireCount", V(2), "4", V(4), GET(CLEAN_LEVEL_3.timeFireCount)},
            {"MaxFireFrequency", "onepulse", V(48000), "40000", V(40000),
             GET(MAX_FIRE_FREQUENCY.onepulse)},
            {"MaxFireFrequency", "twopulses", V(24000), "20000", V(20000),
             GET(MAX_FIRE_FREQUENCY.twopulses)},
            {"MaxFireFrequency", "threepulses", V(16000), "15000", V(15000),
             GET(MAX_FIRE_FREQUENCY.threepulses)},
            {"MaxFireFrequency", "fourpulses", V(12000), "11000", V(11000),
             GET(MAX_FIRE_FREQUENCY.fourpulses)},
            {"MaxFireFrequency", "fivepulses", V(9600), "9000", V(9000),
             GET(MAX_FIRE_FREQUENCY.fivepulses)},
            {"MotorEncoders", "carriage", V(2000), "4000", V(4000), GET(MOTOR_ENCODERS.carriage)},
            {"MotorEncoders", "table", V(2000), "0", V(0), GET(MOTOR_ENCODERS.table)},
            {"StartupFillPurgelinesTime", "on", V(5), "6", V(6),
             GET(STARTUP_FILL_PURGELINES_TIME.on)},
            {"StartupFillPurgelinesTime", "off", V(5), "7", V(7),
             GET(STARTUP_FILL_PURGELINES_TIME.off)},
            {"Hardware", "model", V("3150"), "Model X", V("Model X"), GET(HARDWARE.model)},
            {"TableAutoHeight", "zone_threshold", V(3000), "2500", V(2500),
             GET(TABLE_AUTO_HEIGHT.zoneThreshold)},
            {"TableAutoHeight", "high_zone_backdown_steps", V(200), "250", V(250),
             GET(TABLE_AUTO_HEIGHT.highZoneBackdownSteps)},
            {"TableAutoHeight", "low_zone_backdown_steps", V(100), "150", V(150),
             GET(TABLE_AUTO_HEIGHT.lowZoneBackdownSteps)},
            {"TableAutoZone", "high", V(2.5), "3", V(3.0), GET(TABLE_AUTO_HEIGHT.upperPosition)},
            {"TableAutoZone", "mid", V(10.0), "11.25", V(11.25),
             GET(TABLE_AUTO_HEIGHT.middlePosition)},
            {"TableAutoZone", "low", V(19.5), "18.5", V(18.5),
             GET(TABLE_AUTO_HEIGHT.lowerPosition)},
            {"TableAutoZone", "fullstart", V(2.5), "1.5", V(1.5),
             GET(TABLE_AUTO_HEIGHT.fullStartPosition)},
            {"CartridgeCheck", "autodismiss", V(false), "yes", V(true),
             GET(CARTRIDGE_DISMISS_ENABLE)},
            {"CartridgeCheck", "dismissoption", V(int(CART_AUTODISMISS_CANCEL)), "ignore",
             V(int(CART_AUTODISMISS_IGNORE)), GET(CARTRIDGE_AUTO_DISMISS)},
            {"AutoHeadClean", "level", V(1), "2", V(2), GET(AUTO_HEADCLEAN.level)},
            {"SpitOption", "passcount", V(1), "2", V(2), GET(SPIT_OPTION.passCount)},
            {"SpitOption", "firecount", V(1), "3", V(3), GET(SPIT_OPTION.fireCount)},
            {"InkBase", "cyan", V(7.0), "1", V(1.0), GET(INK_BASE.cyan)},
            {"InkBase", "magenta", V(7.0), "2", V(2.0), GET(INK_BASE.magenta)},
            {"InkBase", "yellow", V(7.0), "3", V(3.0), GET(INK_BASE.yellow)},
            {"InkBase", "black", V(7.0), "4", V(4.0), GET(INK_BASE.black)},
            {"InkBase", "white", V(7.0), "5", V(5.0), GET(INK_BASE.white)},
            {"InchesPerRevolution", "carriage", V(1.4), "1.5", V(1.5),
             GET(INCHES_PER_REVOLUTION.carriage)},
            {"InchesPerRevolution", "table", V(0.28), "0.3", V(0.3),
             GET(INCHES_PER_REVOLUTION.table)},
            {"Languages", "selected", V("en"), "zh_CN", V("zh_CN"), GET(LANGUAGE_CODE)},
            {"CirculateSpeeds", "schedule", V(LOW), "Medium", V(MEDIUM),
             GET(CIRCULATE_SPEEDS.schedule)},
            {"CirculateSpeeds", "clean", V(LOW), "High", V(HIGH), GET(CIRCULATE_SPEEDS.clean)},
            {"CirculateSpeeds", "fill", V(LOW), "Off", V(OFF), GET(CIRCULATE_SPEEDS.fill)},
            {"AutoHeadCleanTimeInHour", "CMYK", V(1.0), "2.5", V(2.5), GET(CMYK_AUTO_HEAD_CLEAN)},
            {"AutoHeadCleanTimeInHour", "White", V(1.0), "4", V(4.0), GET(WHITE_AUTO_HEAD_CLEAN)},
            {"AdvancedMenuPresses", "", V(7), "5", V(5), GET(ADVANCED_MENU_PRESSES)},
        };
        AddInkSlotBoards(r);
        AddUnits(r);
        return r;
    }();
    return rows;
}

QByteArray SampleFile()
{
    QFile file(QStringLiteral(SAMPLE_SETTINGS));
    // The path comes from the macro SAMPLE_SETTINGS. Without the sample the comparisons have no
    // base, so qFatal ends the whole program instead of one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample settings file");
    return file.readAll();
}

// `xml` with one key's value replaced by `text` (written as it stands).
QByteArray WithValue(QByteArray xml, const Row& row, const QString& text)
{
    const QByteArray element = row.element.toUtf8();
    // For content, the bytes between the opening and the closing tag are replaced. With 77 for
    // StandyDelay, the start is the 3 of 300, the length is 3, and the new text takes their place
    // whatever its own length. The element must be present, and its opening tag must hold the bare
    // name without attributes.
    if (row.attribute.isEmpty()) {
        const QByteArray open = "<" + element + ">";
        const int from = xml.indexOf(open) + open.size();
        return xml.replace(from, xml.indexOf("</" + element + ">") - from, text.toUtf8());
    }
    QString s = QString::fromUtf8(xml);
    // The white space after the name keeps a longer element name that begins alike from matching.
    // The tag may run over several lines, since the negated class also matches line breaks.
    const QRegularExpressionMatch tag =
        QRegularExpression("<" + row.element + "\\s[^>]*>").match(s);
    QString replaced = tag.captured();
    // The lookbehind asks for white space before the name without consuming it. Otherwise a new
    // cleanWW would also land in auto_cleanWW of the same tag.
    replaced.replace(QRegularExpression("(?<=\\s)" + row.attribute + "=\"[^\"]*\""),
                     row.attribute + "=\"" + text + "\"");
    // The match positions count UTF-16 units, so the exchange is made in the QString and the
    // result turned into UTF-8 afterwards.
    return s.replace(tag.capturedStart(), tag.capturedLength(), replaced).toUtf8();
}

// The default for the attribute finds keys that stand in the content. A wrong name ends the
// program, so callers need no check, and the reference stays valid as the table is static.
const Row& RowOf(const QString& element, const QString& attribute = QString())
{
    for (const Row& row : Rows()) {
        if (row.element == element && row.attribute == attribute)
            return row;
    }
    qFatal("no such key");
}

// The record the reader makes of `xml` over the built-in settings.
Config Read(const QByteArray& xml)
{
    // An empty folder yields the built-in settings, so that keys absent from the XML keep their
    // defaults.
    QTemporaryDir empty;
    Config config = AppSettings(empty.path()).config;
    // The flag is already true from the start without a file; it is replaced by the parser's own
    // result, which the tests then check.
    config.APPSETTINGS_LOADED_OK = AppSettings::Parse(xml, config);
    return config;
}

// A file that cannot be opened gives (none), which keeps it apart from an empty one. The damage
// row with an empty file depends on that: its kept copy must exist and be empty.
QByteArray FileIn(const QTemporaryDir& dir, const char* name)
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Replaces the whole file. The QFile is closed, and so flushed, on return, which lets the
// AppSettings built next read all of it.
void PutFile(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", name);
}

// Settings that differ from the built-in ones in the standby delay.
QByteArray SettingsWithStandby(int seconds)
{
    return WithValue(SampleFile(), RowOf("StandyDelay"), QString::number(seconds));
}

// Field by field and without a tolerance for the pressures, which suits boards that are copied and
// not computed.
bool SameBoard(const INK_SLOT_CONTROLLER_t& a, const INK_SLOT_CONTROLLER_t& b)
{
    for (int ch = 0; ch < 3; ++ch) {
        const INK_SLOT_CHANNEL_t& x = a.channels[ch];
        const INK_SLOT_CHANNEL_t& y = b.channels[ch];
        if (x.Speed != y.Speed || x.Direction != y.Direction || x.Pressure0 != y.Pressure0 ||
            x.Pressure1 != y.Pressure1 || x.ColorID != y.ColorID)
            return false;
    }
    return a.aux0Output == b.aux0Output && a.aux1Output == b.aux1Output &&
           a.aux2Output == b.aux2Output && a.pumpLowSpeedIndex == b.pumpLowSpeedIndex &&
           a.pumpMedSpeedIndex == b.pumpMedSpeedIndex &&
           a.pumpHighSpeedIndex == b.pumpHighSpeedIndex;
}

// The rows read the default boards, so this carries their result over to the live ones. QVERIFY
// returns from this function alone: a failure is recorded, but the calling test goes on.
void VerifyLiveBoardsFollowDefaults(const Config& c)
{
    QVERIFY(SameBoard(c.INK_SLOT_CONTROLLER[0], c.INK_SLOT_CONTROLLER_DEFAULTS[0]));
    QVERIFY(SameBoard(c.INK_SLOT_CONTROLLER[1], c.INK_SLOT_CONTROLLER_DEFAULTS[1]));
}

} // namespace

// There is no common set-up. Tests that write files do so in a place of their own, but
// AppSettings::Config() belongs to the process and is not put back, so a test first sets the
// fields it relies on.
class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    // Compares byte for byte, so a new default, key order or number format in the writer needs the
    // same change in the sample. An absent file counts as loaded.
    void sampleFileIsTheWritersDefaults()
    {
        QTemporaryDir empty;
        const AppSettings defaults(empty.path());
        QVERIFY(defaults.config.APPSETTINGS_LOADED_OK);
        QCOMPARE(AppSettings::SerializeConfig(defaults.config), SampleFile());
    }

    void everyKey_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < Rows().size(); ++i)
            QTest::newRow(qPrintable(Rows()[i].Name())) << i;
    }
    // Absent file and sample file both give the default; the sample changed in this key
    // alone changes exactly this field.
    void everyKey()
    {
        QFETCH(int, index);
        const Row& row = Rows()[index];
        QTemporaryDir empty;
        const Config absent = AppSettings(empty.path()).config;
        const Config sample = Read(SampleFile());
        QVERIFY(sample.APPSETTINGS_LOADED_OK);
        QCOMPARE(row.get(absent), row.byDefault);
        QCOMPARE(row.get(sample), row.byDefault);

        const Config changed = Read(WithValue(SampleFile(), row, row.probeText));
        QVERIFY(changed.APPSETTINGS_LOADED_OK);
        QCOMPARE(row.get(changed), row.probe);
        // Catches a key that reaches a second field. Comparing addresses leaves out just the row
        // under test, since Rows() gives the same table each time.
        for (const Row& other : Rows()) {
            if (&other != &row && other.get(changed) != other.byDefault)
                QFAIL(qPrintable(other.Name() + " changed too"));
        }
        VerifyLiveBoardsFollowDefaults(changed);
    }

    // Sets all probes in one file, adds values that are hard to write, and sends the record
    // through writer and reader. An XML reader turns a raw tab or line break in an attribute into
    // a blank, so the colour with those characters comes back whole only if they are written as
    // character references.
    void writerOutputReadsBackToTheSameRecord()
    {
        QByteArray xml = SampleFile();
        for (const Row& row : Rows())
            xml = WithValue(xml, row, row.probeText);
        Config probed = Read(xml);
        QVERIFY(probed.APPSETTINGS_LOADED_OK);
        // Texts that need escaping, and numbers beyond six digits.
        probed.INK_SLOT_CONTROLLER[0].channels[1].ColorID = "a<b>&\"c\"\t\n\r'";
        probed.INK_SLOT_CONTROLLER[1].channels[2].ColorID = "  Weiß 白 ";
        // The getters of the rows read the default boards while the change went to the live ones;
        // with both alike, it does not matter which of them the writer takes.
        for (int board = 0; board < 2; ++board)
            probed.INK_SLOT_CONTROLLER_DEFAULTS[board] = probed.INK_SLOT_CONTROLLER[board];
        probed.HARDWARE.model = "M&M <x>";
        // With six digits this would come back as 0.987654, and the value after it needs an
        // exponent or many decimals.
        probed.TABLE_FEED_FACTOR = 0.98765432109876;
        probed.INK_BASE.white = 1e-7;

        const Config reread = Read(AppSettings::SerializeConfig(probed));
        QVERIFY(reread.APPSETTINGS_LOADED_OK);
        for (const Row& row : Rows())
            QCOMPARE(row.get(reread), row.get(probed));
        VerifyLiveBoardsFollowDefaults(reread);
    }

    // Looks at fields that the keys in Rows() do not set. The feed factor is changed to 0.95 to
    // show that CALIBRATION_TABLE_FEED_FACTOR stays at the built-in 0.989 and does not follow the
    // file.
    void fieldsOutsideTheFile()
    {
        const Config c = Read(WithValue(SampleFile(), RowOf("TableFeedFactor"), "0.95"));
        QCOMPARE(c.TABLE_FEED_FACTOR, 0.95);
        QCOMPARE(c.CALIBRATION_TABLE_FEED_FACTOR, 0.989);
        QCOMPARE(c.CALIBRATION_X_START_POS, 1.9);
        QCOMPARE(c.CALIBRATION_HOME_POS, 24.0);
        QCOMPARE(c.CALIBRATION_RIGHT_LEFT_ADJUSTMENT, 0.015);
        QCOMPARE(c.HARDWARE.firmwareVersion, QString("1.2.6.P"));
        QCOMPARE(c.AUTO_HEADCLEAN.day, 1);
        QVERIFY(c.OBSTRUCTION_DETECT && c.WIPE_BEFORE_PRINT && c.AUTO_ADVANCE_TO_NEW_JOB);
        QCOMPARE(c.WIPE_AFTER_N_PRINT, 5);
        QCOMPARE(c.CAP_PRINT_HEADS_DELAY_IN_SECONDS, 120);
        QCOMPARE(c.ETHERNET_STATICMASK, QString("255.255.255.0"));
        QCOMPARE(c.JOB_TRANSFER_STORAGELIMIT, 20);
        QCOMPARE(c.EXHAUST_FAN_MODE, 1);
        QCOMPARE(c.EXHAUST_FAN_OFF_DELAY, 30);
        QCOMPARE(c.SERIAL_NUMBER.get(), QString());
        QCOMPARE(c.PRINTLINES_DURATION, FILLPRINT_LONG);
        QCOMPARE(c.EXERCISE_TABLE_STEPS, 0.5);
        QCOMPARE(c.EXERCISE_CARRIAGE_STEPS, 5);
        QCOMPARE(c.TABLE_MOVE_LENGTH, 1.0);
        QCOMPARE(c.DISPLAY_BRIGHTNESS, 5);
        QCOMPARE(c.SARVENTE_SERIAL, QString("NOT SET"));
        QCOMPARE(c.LASER_THRESHOLD, 100);
        // 300 MiB are 314572800 bytes; the cast gives both sides of QCOMPARE the same type.
        QCOMPARE(c.JOB_TRANSFER_MAXJOBSIZE, qint64(300) * 1024 * 1024);
        QVERIFY(c.BoardList.isEmpty());
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QVariant>("expected");

        // Joins the eight indexes into one text, so that a single row checks them together. The
        // last number is PrintheadStart.
        const auto can = [](const Config& c) {
            const CAN_DEVICE_INDEX_t& d = c.CAN_DEVICE_INDEX;
            return V(QString("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(d.CARRIAGE_MOTION)
                         .arg(d.TABLE_MOTION)
                         .arg(d.INK_SLOT_CONTROLLER_0)
                         .arg(d.INK_SLOT_CONTROLLER_1)
                         .arg(d.MAINTENANCE_STATION)
                         .arg(d.POWER_CONTROLLER)
                         .arg(d.CARRIAGE_SPI)
                         .arg(d.PRINT_HEAD_START));
        };
        // Once the element is present, its missing attributes read as empty and so as 0, not as
        // their defaults: TableMotion goes from 2 to 0. PrintheadStart is the exception and keeps
        // 8.
        QTest::newRow("absent attributes read as empty")
            << QByteArray("<C><CANDeviceIndex CarriageMotion=\"3\"/></C>") << true << Getter(can)
            << V("3 0 0 0 0 0 0 8");
        QTest::newRow("empty PrintheadStart is kept")
            << QByteArray("<C><CANDeviceIndex PrintheadStart=\"\"/></C>") << true << Getter(can)
            << V("0 0 0 0 0 0 0 8");
        QTest::newRow("root name not tested")
            << QByteArray("<Settings><StandyDelay>7</StandyDelay></Settings>") << true
            << Getter(GET(STANDBY_TIMER_SECS)) << V(7);
        // An unknown name is passed over and does not fail the load, so the default of 300 stays.
        QTest::newRow("names are case-sensitive")
            << QByteArray("<C><standyDelay>7</standyDelay></C>") << true
            << Getter(GET(STANDBY_TIMER_SECS)) << V(300);
        // The second InkBase has no cyan, which resets it to 0: 0 + 10 x 2 = 20. Merging the two
        // elements would give 21.
        QTest::newRow("last occurrence stands")
            << QByteArray("<C><InkBase cyan=\"1\"/><InkBase magenta=\"2\"/></C>") << true
            << Getter([](const Config& c) { return V(c.INK_BASE.cyan + 10 * c.INK_BASE.magenta); })
            << V(20.0);
        // The text is refused as a whole: the result is 0, neither 5 from the part before the
        // comma nor the default 5.1.
        QTest::newRow("comma is no decimal point")
            << QByteArray("<C><CarriageLength>5,5</CarriageLength></C>") << true
            << Getter(GET(CARRIAGE_LENGTH)) << V(0.0);
        QTest::newRow("empty content") << QByteArray("<C><CarriageLength/></C>") << true
                                       << Getter(GET(CARRIAGE_LENGTH)) << V(0.0);
        QTest::newRow("not a finite number")
            << QByteArray("<C><CarriageLength>inf</CarriageLength></C>") << true
            << Getter(GET(CARRIAGE_LENGTH)) << V(0.0);
        // A child element splits the text; the part after it replaces the 1 before it and is not
        // joined to it as 142.
        QTest::newRow("content after last child")
            << QByteArray("<C><StandyDelay>1<x/>42</StandyDelay></C>") << true
            << Getter(GET(STANDBY_TIMER_SECS)) << V(42);
        // The word is compared without trimming. The default is true, so false shows that the
        // attribute was read and not recognised.
        QTest::newRow("CMYK word with blank")
            << QByteArray("<C><AutoCirculation0 CMYK=\" yes\"/></C>") << true
            << Getter(GET(AUTO_CIRCULATION[0].CMYK)) << V(false);
        QTest::newRow("CMYK in capitals")
            << QByteArray("<C><AutoCirculation0 CMYK=\"YES\"/></C>") << true
            << Getter(GET(AUTO_CIRCULATION[0].CMYK)) << V(true);
        QTest::newRow("aux word other than enabled")
            << QByteArray("<C><InkSlotController0 aux1Output=\"on\"/></C>") << true
            << Getter(GET(INK_SLOT_CONTROLLER[0].aux1Output)) << V(false);
        QTest::newRow("yes after a line break")
            << QByteArray("<C><skipcartridgecheckwarning>\nyes</skipcartridgecheckwarning></C>")
            << true << Getter(GET(SKIP_CARTRIDGE_CHECK_WARNING)) << V(false);
        QTest::newRow("dismiss option Skip")
            << QByteArray("<C><CartridgeCheck dismissoption=\"Skip\"/></C>") << true
            << Getter(GET(CARTRIDGE_AUTO_DISMISS)) << V(int(CART_AUTODISMISS_CANCEL));
        // 70000 wrapped to 16 bits would be 4464, but the reader gives 0. The four step counts are
        // unsigned, so a sum of 0 means that each of them is 0, the three absent ones included.
        QTest::newRow("16-bit overflow")
            << QByteArray("<C><MS0MotorSteps wiperhome=\"70000\"/></C>") << true
            << Getter([](const Config& c) {
                   const MS_MOTOR_STEPS_t& s = c.MS_MOTOR_STEPS[0];
                   return V(s.wiperHomeSteps + s.wiperEngageSteps + s.platformHomeSteps +
                            s.platformEngageSteps);
               })
            << V(0);
        // The expected board is a fresh struct with one speed set, not the built-in board; the
        // second comparison asks the same of the default boards.
        QTest::newRow("one channel set, rest of the board empty")
            << QByteArray("<C><InkSlotController1 channel0Speed=\"High\"/></C>") << true
            << Getter([](const Config& c) {
                   INK_SLOT_CONTROLLER_t expected;
                   expected.channels[0].Speed = HIGH;
                   return V(SameBoard(c.INK_SLOT_CONTROLLER[1], expected) &&
                            SameBoard(c.INK_SLOT_CONTROLLER_DEFAULTS[1], expected));
               })
            << V(true);
        QTest::newRow("entity of the five predefined")
            << QByteArray("<C><Hardware model=\"A&amp;B\"/></C>") << true
            << Getter(GET(HARDWARE.model)) << V("A&B");
        // The cut fails the load, yet what was read before it stays in the record: 9 + 1 = 10.
        // After a failed parse the record is a mix of file and earlier values.
        QTest::newRow("values before the cut stay")
            << QByteArray("<C><StandyDelay>9</StandyDelay><InkBase cyan=\"1\"/><Carriage") << false
            << Getter([](const Config& c) { return V(c.STANDBY_TIMER_SECS + c.INK_BASE.cyan); })
            << V(10.0);
        QTest::newRow("empty file")
            << QByteArray() << false << Getter(GET(STANDBY_TIMER_SECS)) << V(300);
        // Well-formed XML, yet refused because of its document type, so the entity is not expanded
        // to 1.
        QTest::newRow("document type refused")
            << QByteArray("<!DOCTYPE C [<!ENTITY e \"1\">]><C><StandyDelay>&e;</StandyDelay></C>")
            << false << Getter(GET(STANDBY_TIMER_SECS)) << V(300);
        QTest::newRow("undeclared entity") << QByteArray("<C><StandyDelay>&e;</StandyDelay></C>")
                                           << false << Getter(GET(STANDBY_TIMER_SECS)) << V(300);
        // The result is 0 and not the default 1: the element was found and its attribute was not,
        // so it read as empty.
        QTest::newRow("default namespace hides attributes")
            << QByteArray("<C xmlns=\"urn:x\"><SpitOption passcount=\"4\"/></C>") << true
            << Getter(GET(SPIT_OPTION.passCount)) << V(0);
    }
    void readingRules()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, loaded);
        QFETCH(Getter, get);
        QFETCH(QVariant, expected);
        const Config c = Read(xml);
        QCOMPARE(c.APPSETTINGS_LOADED_OK, loaded);
        QCOMPARE(get(c), expected);
        VerifyLiveBoardsFollowDefaults(c);
    }

    // Three quick presses switch the LCD: a count that would clash, or no count, gives 7.
    void advancedMenuPresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("presses");
        // 4 is the least count accepted, one above the three presses of the LCD switch.
        QTest::newRow("least") << "4" << 4;
        QTest::newRow("many") << "25" << 25;
        QTest::newRow("blanks around") << " 6\n" << 6;
        QTest::newRow("the LCD switch") << "3" << 7;
        QTest::newRow("one") << "1" << 7;
        QTest::newRow("zero") << "0" << 7;
        QTest::newRow("negative") << "-5" << 7;
        QTest::newRow("not a number") << "seven" << 7;
        QTest::newRow("empty") << "" << 7;
        // More than 2147483647, the largest int, so the conversion fails and counts as no number.
        QTest::newRow("beyond int") << "99999999999" << 7;
    }
    void advancedMenuPresses()
    {
        QFETCH(QString, text);
        const Config c = Read(WithValue(SampleFile(), RowOf("AdvancedMenuPresses"), text));
        QVERIFY(c.APPSETTINGS_LOADED_OK);
        QTEST(c.ADVANCED_MENU_PRESSES, "presses");
    }

    void unopenableFileIsNotLoaded()
    {
        QTemporaryDir dir;
        // A folder under the file's name exists but cannot be opened. That is neither an absent
        // file nor a damaged one: the built-in values are there, but the record counts as not
        // loaded.
        QVERIFY(QDir(dir.path()).mkdir("appsettings.xml"));
        const AppSettings settings(dir.path());
        QVERIFY(!settings.config.APPSETTINGS_LOADED_OK);
        QCOMPARE(settings.config.STANDBY_TIMER_SECS, 300);
    }

    // A file damaged by a cut write or a disk fault: the start goes on from the copy kept
    // at the last start that read the file whole, else from the built-in settings. The
    // damaged file is kept aside and a whole one takes its place for the next start.
    void damagedFileIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<bool>("readBefore");
        // 77 differs from the built-in 300, so the delay tells later which source the settings
        // came from.
        const QByteArray good = SettingsWithStandby(77);
        // The garbage holds a zero byte, so its length is given; without it the array would end
        // after the first byte.
        const QList<QPair<const char*, QByteArray>> damages = {
            {"cut to half", good.left(good.size() / 2)},
            {"garbage", QByteArray("\x93\x00<<&;\xff garbage </C>", 21)},
            {"empty", QByteArray()},
            {"zeroed", QByteArray(good.size(), '\0')},
        };
        for (const auto& damage : damages) {
            QTest::addRow("%s, read whole before", damage.first) << damage.second << true;
            QTest::addRow("%s, never read whole", damage.first) << damage.second << false;
        }
    }
    void damagedFileIsReplaced()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(bool, readBefore);
        QTemporaryDir dir;
        const QByteArray good = SettingsWithStandby(77);
        // A start with the whole file makes the last good copy; without it there is nothing but
        // the defaults to fall back on.
        if (readBefore) {
            PutFile(dir, "appsettings.xml", good);
            QCOMPARE(AppSettings(dir.path()).config.STANDBY_TIMER_SECS, 77);
        }
        PutFile(dir, "appsettings.xml", damaged);

        TestSupport::SysLogCapture log;
        const AppSettings started(dir.path());
        QVERIFY(started.config.APPSETTINGS_LOADED_OK);
        QCOMPARE(started.config.STANDBY_TIMER_SECS, readBefore ? 77 : 300);
        QCOMPARE(started.config.CALIBRATION_TABLE_FEED_FACTOR, 0.989);
        QCOMPARE(started.recovery.source,
                 readBefore ? FileRecovery::LastGood : FileRecovery::Defaults);
        QVERIFY(started.recovery.keptAside);
        QCOMPARE(FileIn(dir, "appsettings.damaged"), damaged);
        QCOMPARE(FileIn(dir, "appsettings.xml"), readBefore ? good : SampleFile());
        QVERIFY(log.HasLineContaining(
            QString("appsettings.xml is damaged, kept as appsettings.damaged; started from %1")
                .arg(readBefore ? "its last good copy" : "the defaults")));

        // The start after the recovery finds a whole file, so it has nothing to recover and
        // reports none.
        const AppSettings next(dir.path());
        QCOMPARE(next.recovery.source, FileRecovery::None);
        QCOMPARE(next.config.STANDBY_TIMER_SECS, readBefore ? 77 : 300);
    }

    // The last good copy follows the file as it changes, and is itself checked before use.
    void lastGoodCopy()
    {
        QTemporaryDir dir;
        PutFile(dir, "appsettings.xml", SettingsWithStandby(77));
        AppSettings first(dir.path());
        PutFile(dir, "appsettings.xml", SettingsWithStandby(88));
        AppSettings second(dir.path());
        QCOMPARE(FileIn(dir, "appsettings.lastgood"), SettingsWithStandby(88));

        // Both files are cut after a number, 5 and 6. Values read before the cut would show as one
        // of these; 300 shows that neither remains in the record.
        PutFile(dir, "appsettings.lastgood", "<Configuration><StandyDelay>5");
        PutFile(dir, "appsettings.xml", "<Configuration><StandyDelay>6");
        const AppSettings started(dir.path());
        QCOMPARE(started.recovery.source, FileRecovery::Defaults);
        QCOMPARE(started.config.STANDBY_TIMER_SECS, 300);
        QCOMPARE(FileIn(dir, "appsettings.xml"), SampleFile());
    }

    // A damaged file that cannot be kept aside stays where it is: it is not overwritten.
    void damagedFileThatCannotBeKeptAsideStays()
    {
        QTemporaryDir dir;
        PutFile(dir, "appsettings.xml", "<Configuration>");
        // The copy is first written under a name ending in .new. A folder that is not empty in
        // that place makes the write fail with the system's text for a directory.
        QVERIFY(QDir(dir.path()).mkpath("appsettings.damaged.new/x"));
        TestSupport::SysLogCapture log;
        const AppSettings started(dir.path());
        QVERIFY(started.config.APPSETTINGS_LOADED_OK);
        QCOMPARE(started.recovery.source, FileRecovery::Defaults);
        QVERIFY(!started.recovery.keptAside);
        QCOMPARE(FileIn(dir, "appsettings.xml"), QByteArray("<Configuration>"));
        QVERIFY(log.HasLineContaining("appsettings.xml is damaged, started from the defaults; it "
                                      "cannot be kept aside: Is a directory"));
    }

    // The power cut after any step of a save or of the replacement of a damaged file:
    // the next start reads whole settings, the old ones or the new ones.
    void powerCutLeavesWholeSettings_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("replacing a damaged file") << false;
    }
    void powerCutLeavesWholeSettings()
    {
        QFETCH(bool, save);
        const QString app = "/app";
        const QString settings = app + "/appsettings.xml";
        PowerCutFiles before;
        before.place(settings, SettingsWithStandby(11));
        // Besides reading the file, this start leaves a last good copy with 11 in the same files,
        // which the damaged case needs.
        const AppSettings first(app, before);
        if (!save)
            before.place(settings, SampleFile().left(500));
        // A save ends with 22. The replacement restores the last good copy, so there 11 is both
        // the old and the new value.
        const int newStandby = save ? 22 : 11;
        AppSettings::Config().STANDBY_TIMER_SECS = 22;
        // Tries a cut after 0, 1, 2 and more changes, each time on a fresh copy of the same files,
        // until a run ends without being cut. The number of steps in a save need not be known
        // here.
        for (int changes = 0;; ++changes) {
            PowerCutFiles files = before;
            files.cutAfter(changes);
            try {
                if (save)
                    AppSettings::Save(app, files);
                else
                    const AppSettings recovering(app, files);
            } catch (const QELException&) {
                QVERIFY(files.isCut());
            }
            // After a power cut, data not yet synced may be lost or may have reached the disk; the
            // settings have to be whole either way.
            for (const auto loss : {PowerCutFiles::DropUnsynced, PowerCutFiles::KeepUnsynced}) {
                PowerCutFiles after = files.restarted(loss);
                // Read before the next start, which would repair a damaged file and so hide it.
                const QByteArray file = after.content(settings);
                Config whole;
                // Either the cut came before the file was touched, and in the second row that is
                // still the damaged one, or the new file is complete.
                QVERIFY2(file == before.content(settings) || AppSettings::Parse(file, whole),
                         qPrintable(QString("cut after %1 changes: a part written").arg(changes)));
                const AppSettings restarted(app, after);
                QVERIFY(restarted.config.APPSETTINGS_LOADED_OK);
                const int standby = restarted.config.STANDBY_TIMER_SECS;
                if (standby != 11 && standby != newStandby)
                    QFAIL(qPrintable(
                        QString("cut after %1 changes: standby %2").arg(changes).arg(standby)));
                if (!files.isCut())
                    QCOMPARE(standby, newStandby);
                // A second start over the same files has nothing left to recover, so the first one
                // finished any repair.
                QCOMPARE(AppSettings(app, after).recovery.source, FileRecovery::None);
            }
            if (!files.isCut())
                break;
        }
    }

    void inkBaseByColor_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<double>("base");
        QTest::newRow("Cyan") << "Cyan" << 1.5;
        QTest::newRow("MAGENTA") << "MAGENTA" << 2.5;
        QTest::newRow("yellow") << "yellow" << 3.5;
        QTest::newRow("Black") << "Black" << 4.5;
        QTest::newRow("white") << "white" << 5.5;
        // Names are matched whole, without regard to case, so White1 is not white. The record
        // holds no 7.0 in this test, which makes 7.0 the answer for an unknown colour.
        QTest::newRow("White1") << "White1" << 7.0;
        QTest::newRow("empty") << "" << 7.0;
    }
    void inkBaseByColor()
    {
        QFETCH(QString, color);
        QFETCH(double, base);
        AppSettings::Config().INK_BASE = {1.5, 2.5, 3.5, 4.5, 5.5};
        QCOMPARE(AppSettings::GetInkBaseByColor(color), base);
    }

    void processRecordReadsTheApplicationFolder()
    {
        // The test root's application folder has no settings file.
        QVERIFY(AppSettings::Init() == AppSettings::Init());
        // Compares addresses: Config() must give the record inside the object from Init(), not a
        // copy, because Save writes what was changed through it.
        QVERIFY(&AppSettings::Config() == &AppSettings::Init()->config);
        QVERIFY(AppSettings::Config().APPSETTINGS_LOADED_OK);
    }

    void saveReplacesTheFile()
    {
        QTemporaryDir dir;
        QFile old(dir.filePath("appsettings.xml"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<Configuration/>");
        old.close();
        AppSettings::Config().STANDBY_TIMER_SECS = 77;
        AppSettings::Save(dir.path());

        const AppSettings saved(dir.path());
        QVERIFY(saved.config.APPSETTINGS_LOADED_OK);
        QCOMPARE(saved.config.STANDBY_TIMER_SECS, 77);
        // The new content is written under this name first and then takes the old file's place, so
        // nothing may be left of it.
        QVERIFY(!QFile::exists(dir.filePath("appsettings.new")));
    }

    void saveFailureKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QFile old(dir.filePath("appsettings.xml"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<Configuration/>");
        old.close();
        // A folder in the new file's place cannot be removed or opened.
        QVERIFY(QDir(dir.path()).mkpath("appsettings.new/x"));
        try {
            AppSettings::Save(dir.path());
            QFAIL("no exception");
        } catch (const QELException& e) {
            QVERIFY(QString(e.what()).startsWith("Failed to open " +
                                                 dir.filePath("appsettings.new") + ", error ["));
        }
        QFile kept(dir.filePath("appsettings.xml"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("<Configuration/>"));
    }

    void sharedTextIsNeverTorn()
    {
        SharedText text(QString(100, 'a'));
        // The two texts differ in letter and length, so a mixture of them equals neither.
        const QString a(100, 'a'), b(200, 'b');
        std::atomic<bool> torn{false};
        std::thread reader([&] {
            for (int i = 0; i < 20000; ++i) {
                const QString seen = text;
                if (seen != a && seen != b)
                    torn = true;
            }
        });
        for (int i = 0; i < 20000; ++i)
            text = (i % 2) ? a : b;
        // Joined before the check: QVERIFY may return, and the thread refers to local variables
        // that would then be gone.
        reader.join();
        QVERIFY(!torn);
    }
};

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"

/*
 * Loads, repairs and saves the XML settings from one table that ties each element and attribute
 * name to a default text and a field of the record. Defaults and file values pass through the same
 * conversion, and the writer walks the same table, so reading and saving share names and
 * spellings. At start the record is filled with the built-in values and the file is then laid over
 * it; a file that does not parse is replaced from the last good copy or from the defaults.
 * Config() hands out the single shared record, built on first use. Problems during the start are
 * logged, while a failing Save throws.
 */
#include "core/appsettings.h"

#include "core/qelexception.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <variant>
#include <vector>

// Takes a copy of the other text first and locks this object afterwards. The two mutexes are never
// held together, so two threads assigning a to b and b to a cannot block each other, and
// self-assignment works too.
SharedText& SharedText::operator=(const SharedText& other)
{
    return *this = other.get();
}

SharedText& SharedText::operator=(const QString& value)
{
    std::lock_guard<std::mutex> guard(lock);
    text = value;
    return *this;
}

// Returns a copy made under the lock, so the caller may go on using it while another thread
// assigns a new text.
QString SharedText::get() const
{
    std::lock_guard<std::mutex> guard(lock);
    return text;
}

namespace {

// BuiltIns copies this into the hardware record. No key in the table names that field, so a
// settings file cannot change it.
const char* const ApplicationVersion = "1.2.6.P";

using C = APP_SETTINGS_CONFIG;
using Field = std::variant<int*, double*, quint16*, bool*, QString*, SharedText*, PUMP_SPEED*,
                           PUMP_DIRECTION*, MS_SENSOR_MODE*>;
using FieldOf = std::function<Field(C&)>;

// How a value is spelled in the file where its type alone does not say it.
enum class Spelling
{
    // The field type alone decides the conversion. Text keeps the blanks around it, while numbers
    // are trimmed whatever the spelling.
    Plain,
    Trimmed,       // text with the white space around it removed
    Fixed,         // a double written with "%f"
    YesCapital,    // "Yes" / "No"
    YesLower,      // "yes" / "no"
    Enabled,       // "enabled" / "disabled"
    DismissOption, // "Ignore" / "Cancel" for a CART_AUTO_DISMISS value
};

// Ties one value in the file to one field. The field is reached through a function rather than a
// pointer because the table is shared by all records: the function gets a record and returns the
// address inside that one.
struct Key
{
    Key(const QString& attribute, const QString& defaultText, FieldOf field,
        Spelling spelling = Spelling::Plain, bool onlyWhenGiven = false)
        : attribute(attribute), defaultText(defaultText), field(std::move(field)),
          spelling(spelling), onlyWhenGiven(onlyWhenGiven)
    {
    }

    QString attribute;   // empty: the element's content
    QString defaultText; // read like a file value when the record is built
    FieldOf field;
    Spelling spelling;
    bool onlyWhenGiven; // an absent or empty value leaves the field alone
};

enum class Layout
{
    // The value stands between the opening and closing tag. Such an element has exactly one key,
    // with an empty attribute name, and the code takes it with front().
    Content,
    // This and the next layout differ only in how the writer separates the attributes; the parser
    // treats them alike.
    OneLine,
    LinePerAttribute
};

// One element of the file with its keys in written order. The hook afterRead may be empty; it runs
// after the defaults are stored as well as after a file element is read, so it must cope with
// both.
struct Element
{
    Element(const QString& name, Layout layout, std::vector<Key> keys,
            std::function<void(C&)> afterRead = {})
        : name(name), layout(layout), keys(std::move(keys)), afterRead(std::move(afterRead))
    {
    }

    QString name;
    Layout layout;
    std::vector<Key> keys;
    std::function<void(C&)> afterRead; // runs after the element's keys were stored
};

// Makes the accessor for a field directly in the record. The member's type picks the alternative
// of Field, so a type missing from that variant does not compile. A new field type needs an
// alternative there and an overload in both Store and Write.
template <typename T> FieldOf Top(T C::*field)
{
    return [field](C& c) -> Field { return &(c.*field); };
}

template <typename Record, typename T> FieldOf In(Record C::*record, T Record::*member)
{
    return [record, member](C& c) -> Field { return &(c.*record.*member); };
}

// The same for a field in one of a pair of records. The index is not checked and must be 0 or 1.
template <typename Record, typename T>
FieldOf In(Record (C::*records)[2], int index, T Record::*member)
{
    return [records, index, member](C& c) -> Field { return &((c.*records)[index].*member); };
}

// Wraps a single value as an element with one unnamed key.
Element Content(const char* name, const char* defaultText, FieldOf field,
                Spelling spelling = Spelling::Plain)
{
    return {name, Layout::Content, {{QString(), defaultText, std::move(field), spelling}}};
}

// Describes one of the two boards. The keys fill the defaults record, not the live one. For board
// 1 and channel 2 the loop makes names such as channel2Pressure0 and channel2ColorID, the latter
// with the default White2.
Element InkSlotController(int board)
{
    using B = INK_SLOT_CONTROLLER_t;
    static const char* const colors[2][3] = {{"Cyan", "Magenta", "Yellow"},
                                             {"Black", "White1", "White2"}};
    auto boardField = [board](auto member) {
        return In(&C::INK_SLOT_CONTROLLER_DEFAULTS, board, member);
    };
    std::vector<Key> keys;
    for (int ch = 0; ch < 3; ++ch) {
        // A channel field lies one array deeper than In can reach, so its accessor is written out
        // here. Board and channel are captured by value because the accessor outlives the loop.
        auto channel = [board, ch](auto member) -> FieldOf {
            return [board, ch, member](C& c) -> Field {
                return &(c.INK_SLOT_CONTROLLER_DEFAULTS[board].channels[ch].*member);
            };
        };
        const QString prefix = QStringLiteral("channel%1").arg(ch);
        keys.push_back({prefix + "Pressure0", "50.0", channel(&INK_SLOT_CHANNEL_t::Pressure0)});
        keys.push_back({prefix + "Pressure1", "50.0", channel(&INK_SLOT_CHANNEL_t::Pressure1)});
        keys.push_back({prefix + "Speed", "Off", channel(&INK_SLOT_CHANNEL_t::Speed)});
        keys.push_back(
            {prefix + "Direction", "Clockwise", channel(&INK_SLOT_CHANNEL_t::Direction)});
        keys.push_back(
            {prefix + "ColorID", colors[board][ch], channel(&INK_SLOT_CHANNEL_t::ColorID)});
    }
    keys.push_back({"aux0Output", "disabled", boardField(&B::aux0Output), Spelling::Enabled});
    keys.push_back({"aux1Output", "disabled", boardField(&B::aux1Output), Spelling::Enabled});
    keys.push_back({"aux2Output", "disabled", boardField(&B::aux2Output), Spelling::Enabled});
    keys.push_back({"pumpLowSpeedIndex", "16", boardField(&B::pumpLowSpeedIndex)});
    keys.push_back({"pumpMedSpeedIndex", "31", boardField(&B::pumpMedSpeedIndex)});
    keys.push_back({"pumpHighSpeedIndex", "62", boardField(&B::pumpHighSpeedIndex)});
    // The live record follows the defaults whenever they are read.
    auto copyToLive = [board](C& c) {
        c.INK_SLOT_CONTROLLER[board] = c.INK_SLOT_CONTROLLER_DEFAULTS[board];
    };
    return {QStringLiteral("InkSlotController%1").arg(board), Layout::LinePerAttribute,
            std::move(keys), copyToLive};
}

// The first two levels share a record type and differ in two defaults: level 1 purges for 2.0 and
// then waits 5.0, level 2 uses 4.0 and 10.0.
Element NormalCleanLevel(const char* name, NORMAL_CLEAN_LEVEL_t C::*level, const char* purge,
                         const char* waitAfterPurge)
{
    using L = NORMAL_CLEAN_LEVEL_t;
    return {
        name,
        Layout::LinePerAttribute,
        {{"WiperEngageWaitTime", "0.0", In(level, &L::wiperEngageWaitTime)},
         {"PlatformHomeWaitTime", "2.0", In(level, &L::platformHomeWaitTime)},
         {"PurgeChannelsTime", purge, In(level, &L::purgeChannelsTime)},
         {"WaitTimeAfterPurgeChannels", waitAfterPurge, In(level, &L::waitTimeAfterPurgeChannels)},
         {"CirculateChannelsTime", "10.0", In(level, &L::circulateChannelsTime)},
         {"CirculateChannelsTime2", "5.0", In(level, &L::circulateChannelsTime2)},
         {"TimeFireCount", "2", In(level, &L::timeFireCount)}}};
}

// The third level has its own record type with extra platform and suction steps, so it cannot use
// the function above.
Element DeepCleanLevel()
{
    using L = DEEP_CLEAN_LEVEL_t;
    const auto level = &C::CLEAN_LEVEL_3;
    return {"CleanLevel3",
            Layout::LinePerAttribute,
            {{"WiperEngageWaitTime", "0.0", In(level, &L::wiperEngageWaitTime)},
             {"PlatformEngageWaitTime", "4.0", In(level, &L::platformEngageWaitTime)},
             {"SuckPrintheadsTime", "5.0", In(level, &L::suckPrintheadsTime)},
             {"DelayBeforePlatformHome", "3.0", In(level, &L::delayBeforePlatformHome)},
             {"PlatformHomeWaitTime", "2.0", In(level, &L::platformHomeWaitTime)},
             {"WaitTimeAfterSuckPrintheads", "5.0", In(level, &L::waitTimeAfterSuckPrintheads)},
             {"PurgeChannelsTime", "3.0", In(level, &L::purgeChannelsTime)},
             {"WaitTimeAfterPurgeChannels", "10.0", In(level, &L::waitTimeAfterPurgeChannels)},
             {"CirculateChannelsTime", "12.0", In(level, &L::circulateChannelsTime)},
             {"CirculateChannelsTime2", "5.0", In(level, &L::circulateChannelsTime2)},
             {"TimeFireCount", "2", In(level, &L::timeFireCount)}}};
}

// The unit serves twice, as the digit at the end of the element name and as the index into the
// pair of records.
Element AutoCirculation(int unit)
{
    using A = AUTO_CIRCULATION_t;
    const auto at = [unit](auto member) { return In(&C::AUTO_CIRCULATION, unit, member); };
    return {QStringLiteral("AutoCirculation%1").arg(unit),
            Layout::OneLine,
            {{"period", "3600", at(&A::period)},
             {"runtime", "10", at(&A::runtime)},
             {"runspeed", "Low", at(&A::runspeed)},
             {"timefire", "10", at(&A::timefire)},
             {"CMYK", "Yes", at(&A::CMYK), Spelling::YesCapital}}};
}

Element InkUsage(int unit)
{
    using U = INK_USAGE_t;
    const auto at = [unit](auto member) { return In(&C::INK_USAGE, unit, member); };
    // The two units differ only in this default: the automatic clean counts 0.0 for unit 0 and
    // 0.36 for unit 1, in both the WW and the CMYK key.
    const char* autoClean = unit == 0 ? "0.0" : "0.36";
    return {QStringLiteral("InkUsage%1").arg(unit),
            Layout::OneLine,
            {{"cleanWW", "0.36", at(&U::cleanWW)},
             {"cleanCMYK", "0.36", at(&U::cleanCMYK)},
             {"fillWWLong", "1.08", at(&U::fillWWLong)},
             {"fillWWShort", "0.36", at(&U::fillWWShort)},
             {"fillCMYKLong", "1.08", at(&U::fillCMYKLong)},
             {"fillCMYKShort", "0.36", at(&U::fillCMYKShort)},
             {"auto_cleanWW", autoClean, at(&U::autoCleanWW)},
             {"auto_cleanCMYK", autoClean, at(&U::autoCleanCMYK)}}};
}

Element MotorSteps(int unit)
{
    using S = MS_MOTOR_STEPS_t;
    const auto at = [unit](auto member) { return In(&C::MS_MOTOR_STEPS, unit, member); };
    return {QStringLiteral("MS%1MotorSteps").arg(unit),
            Layout::OneLine,
            {{"wiperhome", "850", at(&S::wiperHomeSteps)},
             {"wiperengage", "750", at(&S::wiperEngageSteps)},
             {"platformhome", "750", at(&S::platformHomeSteps)},
             {"platformengage", "750", at(&S::platformEngageSteps)}}};
}

Element Sensors(int unit)
{
    const auto at = [unit](auto member) { return In(&C::MS_SENSORS, unit, member); };
    return {QStringLiteral("MS%1Sensors").arg(unit),
            Layout::OneLine,
            {{"up", "none", at(&MS_SENSORS_t::up)}, {"down", "none", at(&MS_SENSORS_t::down)}}};
}

Element AdvancedMenuPresses()
{
    return {"AdvancedMenuPresses",
            Layout::Content,
            {{QString(), QString::number(C::DEFAULT_ADVANCED_MENU_PRESSES),
              Top(&C::ADVANCED_MENU_PRESSES)}},
            [](C& c) {
                // Runs for the default and for a file value alike. A number below the least is
                // replaced by the default, not raised to the least.
                if (c.ADVANCED_MENU_PRESSES < C::LEAST_ADVANCED_MENU_PRESSES)
                    c.ADVANCED_MENU_PRESSES = C::DEFAULT_ADVANCED_MENU_PRESSES;
            }};
}

// Every element of the file with its keys and built-in defaults, in the order of the writer.
std::vector<Element> MakeElements()
{
    using T = TABLE_AUTO_HEIGHT_t;
    using F = MAX_FIRE_FREQUENCY_t;
    using D = CAN_DEVICE_INDEX_t;
    using I = INK_BASE_t;
    // The row order is the order in the saved file. Names are matched exactly as spelled here, so
    // changing one leaves that value in existing files unread. They must also be unique, since the
    // lookup by name keeps one row per name. Two elements may fill the same record:
    // TableAutoHeight and TableAutoZone both store into TABLE_AUTO_HEIGHT, under different
    // members.
    return {
        Content("CarriageHomePosition", "24.0", Top(&C::CARRIAGE_HOME_POS)),
        Content("CarriageLength", "5.1", Top(&C::CARRIAGE_LENGTH)),
        Content("CarriagePrintSpeed", "20.0", Top(&C::CARRIAGE_PRINT_SPEED)),
        Content("CarriagePrintAcceleration", "100.0", Top(&C::CARRIAGE_PRINT_ACCELERATION)),
        Content("CarriageWipeHeadSpeed", "3.0", Top(&C::CARRIAGE_WIPE_HEAD_SPEED)),
        Content("EncoderCountPerInch", "1200.0", Top(&C::ENCODER_COUNT_PER_INCH)),
        Content("TableLoadPosition", "0.25", Top(&C::TABLE_LOAD_POS)),
        Content("TablePrintXStartPosition", "1.9", Top(&C::TABLE_PRINT_X_START_POS)),
        Content("TablePrintYStartPosition", "21.0", Top(&C::TABLE_PRINT_Y_START_POS)),
        Content("TablePrintSpeed", "5.0", Top(&C::TABLE_PRINT_SPEED)),
        Content("TablePrintAcceleration", "40.0", Top(&C::TABLE_PRINT_ACCELERATION)),
        Content("RightLeftAdjustment", "0.015", Top(&C::RIGHT_LEFT_ADJUSTMENT)),
        Content("TableFeedFactor", "0.989", Top(&C::TABLE_FEED_FACTOR)),
        {"ZAxisMotorRunFrequency",
         Layout::OneLine,
         {{"up", "300", In(&C::ZAXIS_MOTOR_RUN_FREQUENCY, &ZAXIS_MOTOR_RUN_FREQUENCY_t::up)},
          {"down", "600", In(&C::ZAXIS_MOTOR_RUN_FREQUENCY, &ZAXIS_MOTOR_RUN_FREQUENCY_t::down)}}},
        {"CANDeviceIndex",
         Layout::LinePerAttribute,
         {{"CarriageMotion", "1", In(&C::CAN_DEVICE_INDEX, &D::CARRIAGE_MOTION)},
          {"TableMotion", "2", In(&C::CAN_DEVICE_INDEX, &D::TABLE_MOTION)},
          {"CarriageSPI", "9", In(&C::CAN_DEVICE_INDEX, &D::CARRIAGE_SPI)},
          {"InkSlotController0", "0", In(&C::CAN_DEVICE_INDEX, &D::INK_SLOT_CONTROLLER_0)},
          {"InkSlotController1", "1", In(&C::CAN_DEVICE_INDEX, &D::INK_SLOT_CONTROLLER_1)},
          {"MaintenanceStation", "13", In(&C::CAN_DEVICE_INDEX, &D::MAINTENANCE_STATION)},
          {"PowerController", "1", In(&C::CAN_DEVICE_INDEX, &D::POWER_CONTROLLER)},
          {"PrintheadStart", "8", In(&C::CAN_DEVICE_INDEX, &D::PRINT_HEAD_START), Spelling::Plain,
           true}}},
        InkSlotController(0),
        InkSlotController(1),
        NormalCleanLevel("CleanLevel1", &C::CLEAN_LEVEL_1, "2.0", "5.0"),
        NormalCleanLevel("CleanLevel2", &C::CLEAN_LEVEL_2, "4.0", "10.0"),
        DeepCleanLevel(),
        Content("TimeFireCountAfterClean", "5", Top(&C::TIME_FIRE_COUNT_AFTER_CLEAN)),
        Content("TimeFireCountBeforePrint", "5", Top(&C::TIME_FIRE_COUNT_BEFORE_PRINT)),
        Content("DefaultWaveform", "3", Top(&C::DEFAULT_WAVEFORM), Spelling::Trimmed),
        {"MaxFireFrequency",
         Layout::OneLine,
         {{"onepulse", "48000", In(&C::MAX_FIRE_FREQUENCY, &F::onepulse)},
          {"twopulses", "24000", In(&C::MAX_FIRE_FREQUENCY, &F::twopulses)},
          {"threepulses", "16000", In(&C::MAX_FIRE_FREQUENCY, &F::threepulses)},
          {"fourpulses", "12000", In(&C::MAX_FIRE_FREQUENCY, &F::fourpulses)},
          {"fivepulses", "9600", In(&C::MAX_FIRE_FREQUENCY, &F::fivepulses)}}},
        {"MotorEncoders",
         Layout::OneLine,
         {{"carriage", "2000", In(&C::MOTOR_ENCODERS, &MOTOR_ENCODERS_t::carriage)},
          {"table", "2000", In(&C::MOTOR_ENCODERS, &MOTOR_ENCODERS_t::table)}}},
        {"StartupFillPurgelinesTime",
         Layout::OneLine,
         {{"on", "5", In(&C::STARTUP_FILL_PURGELINES_TIME, &STARTUP_FILL_PURGELINES_TIME_t::on)},
          {"off", "5",
           In(&C::STARTUP_FILL_PURGELINES_TIME, &STARTUP_FILL_PURGELINES_TIME_t::off)}}},
        {"Hardware", Layout::OneLine, {{"model", "3150", In(&C::HARDWARE, &HARDWARE_t::model)}}},
        Content("DelayTimeBetweenLayerPrint", "10", Top(&C::DELAY_TIME_BETWEEN_LAYER_PRINT)),
        AutoCirculation(0),
        AutoCirculation(1),
        {"TableAutoHeight",
         Layout::OneLine,
         {{"zone_threshold", "3000", In(&C::TABLE_AUTO_HEIGHT, &T::zoneThreshold)},
          {"high_zone_backdown_steps", "200", In(&C::TABLE_AUTO_HEIGHT, &T::highZoneBackdownSteps)},
          {"low_zone_backdown_steps", "100", In(&C::TABLE_AUTO_HEIGHT, &T::lowZoneBackdownSteps)}}},
        {"TableAutoZone",
         Layout::OneLine,
         {{"high", "2.5", In(&C::TABLE_AUTO_HEIGHT, &T::upperPosition), Spelling::Fixed},
          {"mid", "10.0", In(&C::TABLE_AUTO_HEIGHT, &T::middlePosition), Spelling::Fixed},
          {"low", "19.5", In(&C::TABLE_AUTO_HEIGHT, &T::lowerPosition), Spelling::Fixed},
          {"fullstart", "2.5", In(&C::TABLE_AUTO_HEIGHT, &T::fullStartPosition), Spelling::Fixed}}},
        {"CartridgeCheck",
         Layout::OneLine,
         {{"autodismiss", "No", Top(&C::CARTRIDGE_DISMISS_ENABLE), Spelling::YesCapital},
          {"dismissoption", "Cancel", Top(&C::CARTRIDGE_AUTO_DISMISS), Spelling::DismissOption}}},
        InkUsage(0),
        InkUsage(1),
        MotorSteps(0),
        MotorSteps(1),
        Sensors(0),
        Sensors(1),
        {"AutoHeadClean",
         Layout::OneLine,
         {{"level", "1", In(&C::AUTO_HEADCLEAN, &AUTO_HEAD_CLEAN_t::level)}}},
        {"SpitOption",
         Layout::OneLine,
         {{"passcount", "1", In(&C::SPIT_OPTION, &SPIT_OPTION_t::passCount)},
          {"firecount", "1", In(&C::SPIT_OPTION, &SPIT_OPTION_t::fireCount)}}},
        {"InkBase",
         Layout::OneLine,
         {{"cyan", "7.0", In(&C::INK_BASE, &I::cyan)},
          {"magenta", "7.0", In(&C::INK_BASE, &I::magenta)},
          {"yellow", "7.0", In(&C::INK_BASE, &I::yellow)},
          {"black", "7.0", In(&C::INK_BASE, &I::black)},
          {"white", "7.0", In(&C::INK_BASE, &I::white)}}},
        {"InchesPerRevolution",
         Layout::OneLine,
         {{"carriage", "1.4", In(&C::INCHES_PER_REVOLUTION, &INCHES_PER_REVOLUTION_t::carriage)},
          {"table", "0.28", In(&C::INCHES_PER_REVOLUTION, &INCHES_PER_REVOLUTION_t::table)}}},
        {"Languages", Layout::OneLine, {{"selected", "en", Top(&C::LANGUAGE_CODE)}}},
        {"CirculateSpeeds",
         Layout::OneLine,
         {{"schedule", "Low", In(&C::CIRCULATE_SPEEDS, &CIRCULATE_SPEEDS_t::schedule)},
          {"clean", "Low", In(&C::CIRCULATE_SPEEDS, &CIRCULATE_SPEEDS_t::clean)},
          {"fill", "Low", In(&C::CIRCULATE_SPEEDS, &CIRCULATE_SPEEDS_t::fill)}}},
        Content("StandyDelay", "300", Top(&C::STANDBY_TIMER_SECS)),
        Content("emptylimit", "0", Top(&C::EMPTY_LIMIT)),
        Content("skipcartridgecheckwarning", "no", Top(&C::SKIP_CARTRIDGE_CHECK_WARNING),
                Spelling::YesLower),
        {"AutoHeadCleanTimeInHour",
         Layout::OneLine,
         {{"CMYK", "1.0", Top(&C::CMYK_AUTO_HEAD_CLEAN)},
          {"White", "1.0", Top(&C::WHITE_AUTO_HEAD_CLEAN)}}},
        AdvancedMenuPresses(),
    };
}

// Builds the table on first use and keeps it unchanged afterwards. FindElement holds pointers into
// this vector, so it must not grow or be copied anew.
const std::vector<Element>& Elements()
{
    static const std::vector<Element> elements = MakeElements();
    return elements;
}

// Gives null for a name outside the table, which the handler uses to pass over unknown elements.
// The lookup is case-sensitive, unlike the comparison of value words.
const Element* FindElement(const QStringRef& name)
{
    static const QHash<QString, const Element*> byName = [] {
        QHash<QString, const Element*> index;
        for (const Element& element : Elements())
            index.insert(element.name, &element);
        return index;
    }();
    return byName.value(name.toString());
}

// The words for true and false.
std::pair<QString, QString> BoolWords(Spelling spelling)
{
    // The default branch serves YesLower and also any bool key left at Plain.
    switch (spelling) {
    case Spelling::YesCapital:
        return {QStringLiteral("Yes"), QStringLiteral("No")};
    case Spelling::Enabled:
        return {QStringLiteral("enabled"), QStringLiteral("disabled")};
    default:
        return {QStringLiteral("yes"), QStringLiteral("no")};
    }
}

// Ignores case but not blanks: "YES" equals "Yes", while "yes" with a blank in front does not.
bool SameWord(const QString& text, const QString& word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// Stores the conversion of one file text; a text that does not convert gives 0, 0.0, false,
// an empty text or the first value of an enumeration.
struct Store
{
    // Both members are references, so a Store may live only as long as the key and text it was
    // made from; StoreText uses it within one expression. The overload is chosen by the field's
    // pointer type.
    const Key& key;
    const QString& text;

    void operator()(int* field) const
    {
        // The one int spelled as a word. Any text other than "Ignore", the empty one included,
        // gives the Cancel value.
        if (key.spelling == Spelling::DismissOption)
            *field = SameWord(text, "Ignore") ? CART_AUTODISMISS_IGNORE : CART_AUTODISMISS_CANCEL;
        else
            *field = text.trimmed().toInt(nullptr, 10);
    }
    void operator()(double* field) const
    {
        // The conversion also accepts words such as "inf" and "nan", and a number too large for a
        // double gives infinity. None of these may reach the record, so they become 0.0.
        const double value = text.trimmed().toDouble();
        *field = std::isfinite(value) ? value : 0.0;
    }
    // A number beyond 65535 does not convert: "70000" is stored as 0, not cut down to its low
    // bits.
    void operator()(quint16* field) const { *field = text.trimmed().toUShort(nullptr, 10); }
    // Only the first word of the pair means true; everything else is false. The writer takes its
    // words from the same pair, so a saved value reads back unchanged.
    void operator()(bool* field) const { *field = SameWord(text, BoolWords(key.spelling).first); }
    void operator()(QString* field) const
    {
        *field = key.spelling == Spelling::Trimmed ? text.trimmed() : text;
    }
    void operator()(SharedText* field) const { *field = text; }
    void operator()(PUMP_SPEED* field) const { *field = InkSlotControllerText::Speed(text); }
    void operator()(PUMP_DIRECTION* field) const
    {
        *field = InkSlotControllerText::Direction(text);
    }
    void operator()(MS_SENSOR_MODE* field) const { *field = MStationText::Sensor(text); }
};

// Escapes a text for an attribute value or element content. Tabs and line ends become
// character references, so attribute normalisation does not turn them into blanks.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Each character is looked at once and the result goes to a separate text, so the ampersand of
    // an inserted entity is not escaped again. The text A&B becomes A&amp;B.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// The file text of one field.
struct Write
{
    // The counterpart of Store, with one overload for each field type. What it returns must be
    // ready for the file, which is why the two text overloads escape their result.
    const Key& key;

    QString operator()(const int* field) const
    {
        if (key.spelling == Spelling::DismissOption)
            return *field == CART_AUTODISMISS_IGNORE ? QStringLiteral("Ignore")
                                                     : QStringLiteral("Cancel");
        return QString::number(*field);
    }
    QString operator()(const double* field) const
    {
        // This form has six decimals: 2.5 is written as 2.500000, and 0.1234567 would come back as
        // 0.123457.
        if (key.spelling == Spelling::Fixed)
            return QString::asprintf("%f", *field);
        // The shortest text that reads back as the same number.
        return QString::number(*field, 'g', QLocale::FloatingPointShortest);
    }
    QString operator()(const quint16* field) const { return QString::number(*field); }
    QString operator()(const bool* field) const
    {
        const auto words = BoolWords(key.spelling);
        return *field ? words.first : words.second;
    }
    QString operator()(const QString* field) const { return Escaped(*field); }
    QString operator()(const SharedText* field) const { return Escaped(field->get()); }
    QString operator()(const PUMP_SPEED* field) const
    {
        return InkSlotControllerText::SpeedString(*field);
    }
    QString operator()(const PUMP_DIRECTION* field) const
    {
        return InkSlotControllerText::DirectionString(*field);
    }
    QString operator()(const MS_SENSOR_MODE* field) const
    {
        return MStationText::SensorString(*field);
    }
};

// The accessor finds the address inside the given record, and the visit then picks the conversion
// that fits its type.
void StoreText(const Key& key, C& config, const QString& text)
{
    std::visit(Store{key, text}, key.field(config));
}

QString WrittenText(const Key& key, const C& config)
{
    // The accessor needs a modifiable record; the writer only reads through it.
    return std::visit(Write{key}, key.field(const_cast<C&>(config)));
}

// Sends each default through the same conversion as a file value, so a default text has to be
// spelled as the file would spell it. The hooks run too, which is how the live ink slot records
// get their first values.
void ApplyDefaults(C& config)
{
    for (const Element& element : Elements()) {
        for (const Key& key : element.keys)
            StoreText(key, config, key.defaultText);
        if (element.afterRead)
            element.afterRead(config);
    }
}

QString ElementText(const Element& element, const C& config)
{
    if (element.layout == Layout::Content) {
        // Both texts go into a single arg call, which replaces the markers in one pass. With two
        // chained calls, a value that itself contains %2 would be altered by the second.
        return QStringLiteral("<%1>%2</%1>")
            .arg(element.name, WrittenText(element.keys.front(), config));
    }
    // With a line per attribute the first one still follows the element name on its line; the
    // separator stands only between attributes.
    const QString separator = element.layout == Layout::OneLine ? " " : "\n\t";
    QStringList attributes;
    for (const Key& key : element.keys)
        attributes << QStringLiteral("%1=\"%2\"").arg(key.attribute, WrittenText(key, config));
    return QStringLiteral("<%1 %2/>").arg(element.name, attributes.join(separator));
}

// The record before any file is read: every key's default, the fields outside the file.
C BuiltIns()
{
    // The order matters below: the calibration copies take the values that ApplyDefaults has just
    // stored. Since this runs before any parsing, a file changes the working positions and factors
    // but not these copies.
    C config;
    ApplyDefaults(config);
    config.HARDWARE.firmwareVersion = QString::fromLatin1(ApplicationVersion);
    // There is no key for the day in the table, so a file can set the level but not this.
    config.AUTO_HEADCLEAN.day = 1;
    // The calibrated copies start from the built-in factory values, not the file's.
    config.CALIBRATION_X_START_POS = config.TABLE_PRINT_X_START_POS;
    config.CALIBRATION_HOME_POS = config.CARRIAGE_HOME_POS;
    config.CALIBRATION_TABLE_FEED_FACTOR = config.TABLE_FEED_FACTOR;
    config.CALIBRATION_RIGHT_LEFT_ADJUSTMENT = config.RIGHT_LEFT_ADJUSTMENT;
    return config;
}

// Written only when it changed: most starts read the same file as the last one.
void KeepAsLastGood(const QString& path, EmcFiles& files, const QByteArray& content)
{
    // A copy that is missing or cannot be read counts as different and is written again.
    QByteArray kept;
    if (files.readAll(path, kept) && kept == content)
        return;
    // A failure is only logged, because the settings themselves have been read and stay in use.
    if (ReplaceWholeFile(files, path, content) != Replacement::Done)
        SysLog(LOG_WARNING, "%s cannot be written: %s\n", AppSettings::LAST_GOOD_FILE,
               std::strerror(errno));
}

QString InFolder(const QString& folder, const char* name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

// Receives the parse events of a settings file and stores what its keys name.
class AppSettingsHandler
{
public:
    // The handler does not own the record, which must outlive it.
    explicit AppSettingsHandler(C* config) : config(config) {}

    // Attributes are complete at the start tag, so their elements are stored here as a whole. An
    // element with content has to wait for endElement, as its text has not arrived yet.
    bool startElement(const QStringRef& namespaceURI, const QStringRef& qName,
                      const QXmlStreamAttributes& atts)
    {
        // Drops the text gathered so far, including the line break between two elements. Without
        // this, the "0" of emptylimit and the line break after it would stand before the "yes" of
        // skipcartridgecheckwarning, and the word would no longer match.
        currentElementContent.clear();
        const Element* element = FindElement(qName);
        if (!element || element->layout == Layout::Content)
            return true;
        for (const Key& key : element->keys) {
            const QString value = atts.value(namespaceURI.toString(), key.attribute).toString();
            // An absent attribute reads as empty text. Normally that is stored, so a missing
            // number in a present element becomes 0 rather than its default. PrintheadStart has
            // the flag set and keeps 8. An element missing as a whole keeps all its defaults,
            // since this method does not run for it.
            if (key.onlyWhenGiven && value.isEmpty())
                continue;
            StoreText(key, *config, value);
        }
        // Must follow the loop: the ink slot hook copies the whole board record and would
        // otherwise miss keys stored after it.
        if (element->afterRead)
            element->afterRead(*config);
        return true;
    }

    bool endElement(const QStringRef& qName)
    {
        const Element* element = FindElement(qName);
        if (!element || element->layout != Layout::Content)
            return true;
        // An element with nothing between its tags arrives here with empty text, which is stored
        // like any other: a number becomes 0.
        StoreText(element->keys.front(), *config, currentElementContent);
        if (element->afterRead)
            element->afterRead(*config);
        return true;
    }

    bool characters(const QStringRef& ch)
    {
        // The reader may deliver one text in several pieces, so they are appended, not assigned.
        currentElementContent += ch;
        return true;
    }

private:
    C* config;
    QString currentElementContent;
};

// The record holds the built-in values before the body starts, so each way out leaves it usable. A
// missing file is a normal start and counts as loaded; nothing is written then.
AppSettings::AppSettings(const QString& appDir, EmcFiles& files) : config(BuiltIns())
{
    const QString path = InFolder(appDir, SETTINGS_FILE);
    if (!files.exists(path)) {
        config.APPSETTINGS_LOADED_OK = true;
        return;
    }
    QByteArray content;
    // A file that exists but cannot be read is not treated as damaged. It stays as it is on the
    // disk, the built-in values remain and the loaded flag is not set here.
    if (!files.readAll(path, content))
        return;
    // Parse stores values as it meets them, so after a failure the record may be half filled.
    // Recover therefore begins by rebuilding it.
    if (!Parse(content, config)) {
        Recover(appDir, files, content);
        return;
    }
    config.APPSETTINGS_LOADED_OK = true;
    // Reached only after a complete parse, so a damaged file cannot overwrite the last good copy.
    KeepAsLastGood(InFolder(appDir, LAST_GOOD_FILE), files, content);
}

// The record comes from the last good copy, else from the built-in settings; the damaged
// file is kept aside before that copy takes its place, so the next start reads it whole.
void AppSettings::Recover(const QString& appDir, EmcFiles& files, const QByteArray& damaged)
{
    QByteArray good;
    // Clears away what the failed parse had already stored before the error.
    config = BuiltIns();
    recovery.source = FileRecovery::Defaults;
    if (files.readAll(InFolder(appDir, LAST_GOOD_FILE), good) && Parse(good, config)) {
        recovery.source = FileRecovery::LastGood;
    } else {
        // The last good copy may also have failed halfway, so the record is built afresh a second
        // time. Its text is needed as well, because it takes the damaged file's place below.
        config = BuiltIns();
        good = SerializeConfig(config);
    }
    // A recovered record counts as loaded, whichever source it came from.
    config.APPSETTINGS_LOADED_OK = true;
    recovery.keptAside =
        ReplaceWholeFile(files, InFolder(appDir, DAMAGED_FILE), damaged) == Replacement::Done;
    const char* const source =
        recovery.source == FileRecovery::LastGood ? "its last good copy" : "the defaults";
    // Without the kept copy the settings file is left alone, since replacing it would destroy the
    // only record of its contents. The next start then finds the same file and goes through the
    // recovery again.
    if (!recovery.keptAside) {
        SysLog(LOG_ERR, "%s is damaged, started from %s; it cannot be kept aside: %s\n",
               SETTINGS_FILE, source, std::strerror(errno));
        return;
    }
    SysLog(LOG_ERR, "%s is damaged, kept as %s; started from %s\n", SETTINGS_FILE, DAMAGED_FILE,
           source);
    // If this fails, the run still continues with the recovered values; only the file on the disk
    // remains damaged.
    if (ReplaceWholeFile(files, InFolder(appDir, SETTINGS_FILE), good) != Replacement::Done)
        SysLog(LOG_ERR, "%s cannot be replaced: %s\n", SETTINGS_FILE, std::strerror(errno));
}

// The first call reads the file, and with it fixes the folder; later calls return the same object.
// C++ builds a local static once even when several threads arrive together. The object is not the
// caller's to delete.
AppSettings* AppSettings::Init()
{
    static AppSettings settings(SysRoot::AppDir());
    return &settings;
}

// Gives a reference, not a copy, so a change made through it is seen by later callers. It does not
// reach the file until Save is called.
APP_SETTINGS_CONFIG& AppSettings::Config()
{
    return Init()->config;
}

// Lays the file over whatever the record already holds, so the caller must fill in the defaults
// first. On false the record may be partly changed and has to be rebuilt before use.
bool AppSettings::Parse(const QByteArray& xml, APP_SETTINGS_CONFIG& config)
{
    AppSettingsHandler handler(&config);
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(true);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // No document type: its entities could expand without bound.
            return false;
        case QXmlStreamReader::StartElement:
            handler.startElement(reader.namespaceUri(), reader.qualifiedName(),
                                 reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            handler.endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            handler.characters(reader.text());
            break;
        default:
            break;
        }
    }
    // An error ends the loop as well, because atEnd then turns true, so the cause has to be asked
    // for here. Empty or cut-off input is such an error: a file without its closing tag gives
    // false even if every value in it was read.
    return !reader.hasError();
}

// Compares the whole name without regard to case, so "Cyan" finds cyan. A name outside the five,
// the empty one included, gives 7.0, the same number as the defaults of the InkBase keys.
double AppSettings::GetInkBaseByColor(const QString& color)
{
    const INK_BASE_t& base = Config().INK_BASE;
    const std::pair<const char*, double> inks[] = {{"cyan", base.cyan},
                                                   {"magenta", base.magenta},
                                                   {"yellow", base.yellow},
                                                   {"black", base.black},
                                                   {"white", base.white}};
    for (const auto& ink : inks) {
        if (SameWord(color, ink.first))
            return ink.second;
    }
    return 7.0;
}

// Writes every row of the table, also those still at their default, so a saved file is complete
// even if the one read had gaps. Elements in the old file that the table does not know are not
// carried over.
QByteArray AppSettings::SerializeConfig(const APP_SETTINGS_CONFIG& config)
{
    QStringList lines{QStringLiteral("<Configuration>")};
    for (const Element& element : Elements()) {
        lines << ElementText(element, config);
    }
    // The empty last item makes the joined text end with a line break.
    lines << QStringLiteral("</Configuration>") << QString();
    return lines.join('\n').toUtf8();
}

// Passes a separate name for the new text along with the settings path. The last good copy is not
// touched here; the next start renews it once it has parsed the saved file. Callers must be ready
// for a QELException.
void AppSettings::Save(const QString& appDir, EmcFiles& files)
{
    const QString path = InFolder(appDir, SETTINGS_FILE);
    const QString fresh = InFolder(appDir, "appsettings.new");
    switch (ReplaceWholeFile(files, path, SerializeConfig(), fresh)) {
    case Replacement::Done:
        return;
    // The message names the new file, since that is the one that did not open; the other case
    // names the settings file itself.
    case Replacement::NotOpened:
        throw QELException(QStringLiteral("Failed to open %1, error [%2]")
                               .arg(fresh, QString::fromLocal8Bit(std::strerror(errno))));
    case Replacement::NotWritten:
        throw QELException(QStringLiteral("Failed to write %1, error [%2]")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

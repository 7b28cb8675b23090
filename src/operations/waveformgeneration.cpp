/*
 * Builds a pulse description for each pairing of drop-mode folder and calibration file, and has
 * the waveform generator turn it into samples. Run first makes and lists the folders, then reads
 * the voltages of all heads, and only then writes files. A description comes from the mode's
 * template if that opens, otherwise from the built-in lines; both scale relative levels by the
 * head's Vpp1 and Vpp2. The head id ties everything together: it is the key of the voltages, the
 * calibration file's name and the output file's name.
 */
#include "operations/waveformgeneration.h"

#include "devices/carriage.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "devices/waveformgenerator.h"
#include "platform/syslog.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <charconv>

namespace {

constexpr int TEMPLATE_LINE = 1023; // characters a template line is read in
constexpr int TEMPLATE_FIELDS = 12;
constexpr int LEVEL_FIELDS = 8;

// The zero defaults are also what Run uses for a calibration file whose name matches no head id.
struct HeadVoltages
{
    double vpp1 = 0.0;
    double vpp2 = 0.0;
    double adjustment = 0.0;
};

// A number at the start of `text` after blanks, as the C readers take it; 0 when none.
template <typename T> T LeadingNumber(const QByteArray& text)
{
    // from_chars skips no blanks and takes no plus sign, so both are passed over by hand. It
    // ignores the locale, and text after the number does no harm: " +2.5 V" gives 2.5.
    const char* at = text.constData();
    const char* end = at + text.size();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+')
        ++at;
    T value = 0;
    // A number out of range for T also ends up as 0.
    if (std::from_chars(at, end, value).ec != std::errc())
        return 0;
    return value;
}

// A line of 2000 characters becomes two pieces of 1023 and 977, each then treated as a line of its
// own. Empty lines yield no piece.
QList<QByteArray> TemplateLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        for (int at = 0; at < line.size(); at += TEMPLATE_LINE)
            lines.append(line.mid(at, TEMPLATE_LINE));
    return lines;
}

// %g keeps six significant digits, so 23.456789 is written as 23.4568.
QByteArray DescriptionLine(const double levels[LEVEL_FIELDS], const int switches[4])
{
    return QString::asprintf("%g, %g, %g, %g, %g, %g, %g, %g, %d, %d, %d, %d\n", levels[0],
                             levels[1], levels[2], levels[3], levels[4], levels[5], levels[6],
                             levels[7], switches[0], switches[1], switches[2], switches[3])
        .toLatin1();
}

// One line of the built-in descriptions: its format (start, low and end level) and its
// low level as a fraction of the way from Vpp2 to Vpp1.
struct BuiltInLine
{
    // Used directly as a printf format with three doubles, so it must hold exactly three %g, in
    // the order start, low, end.
    const char* format;
    double lowFraction;
};

const QHash<QString, QVector<BuiltInLine>>& BuiltInLines()
{
    // With a fraction of 1.0 the low level equals Vpp1, so this line has no drop towards Vpp2.
    static const BuiltInLine first{"%g, 0, 2.0, %g, 2.5, 2.0, %g, 1.5, 0, 0, 0, 0\n", 1.0};
    static const char* const single = "%g, 0, 2.0, %g, 2.1, 2.0, %g, 1.5, 1, 0, 0, 0\n";
    static const char* const one = "%g, 0, 2.0, %g, 2.1, 2.0, %g, 1.3, 1, 0, 0, 0\n";
    static const char* const two = "%g, 0, 2.0, %g, 2.1, 2.0, %g, 1.3, 1, 1, 0, 0\n";
    static const char* const three = "%g, 0, 2.0, %g, 2.1, 2.0, %g, 1.3, 1, 1, 1, 0\n";
    static const char* const last = "%g, 0, 2.0, %g, 2.1, 2.0, %g, 1.5, 1, 1, 1, 0\n";
    // For mode "3" with Vpp1 20 and Vpp2 10, the low levels run 20, 11, 10.5, 10.
    static const QHash<QString, QVector<BuiltInLine>> lines = {
        {"1", {first, {single, 0.0}}},
        {"3", {first, {one, 0.1}, {two, 0.05}, {last, 0.0}}},
        {"5", {first, {one, 0.1}, {two, 0.05}, {two, 0.0}, {three, 0.0}, {last, 0.0}}},
    };
    return lines;
}

// Makes the drop-mode folders that are missing; the subfolders in name order.
QStringList DropModeFolders(const QString& waveformDir)
{
    QDir().mkpath(waveformDir);
    const QDir dir(waveformDir);
    for (const QString& mode : Carriage::WAVEFORM_FOLDERS)
        dir.mkdir(mode);
    // Lists whatever subfolders exist, so folders beyond the standard modes are processed by Run
    // too.
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

// Both values are read even when the first read fails, so on false one of the outputs may already
// have been changed.
bool WaveformGeneration::ReadBoardVpp(const HeadElement& head, double& vpp1, double& vpp2)
{
    HeadDriveBoard board(head.CANAddress);
    const bool odd = head.OnOddSide();
    const bool first = odd ? board.GetOddVpp1(vpp1) : board.GetEvenVpp1(vpp1);
    const bool second = odd ? board.GetOddVpp2(vpp2) : board.GetEvenVpp2(vpp2);
    return first && second;
}

QByteArray WaveformGeneration::DescriptionFromTemplate(const QByteArray& templateText, double vpp1,
                                                       double vpp2, double adjustment)
{
    const double fraction = adjustment / 100.0;
    QByteArray description;
    for (const QByteArray& line : TemplateLines(templateText)) {
        const QList<QByteArray> parts = line.split(',');
        // Drops blank lines and short remarks; fields after the twelfth are ignored.
        if (parts.size() < TEMPLATE_FIELDS)
            continue;
        double levels[LEVEL_FIELDS];
        for (int i = 0; i < LEVEL_FIELDS; ++i)
            levels[i] = LeadingNumber<double>(parts[i]);
        int switches[4];
        for (int i = 0; i < 4; ++i)
            switches[i] = LeadingNumber<int>(parts[LEVEL_FIELDS + i]);
        // The adjustment is a percentage added to the start and end fractions, not to the low
        // level. With Vpp1 20, Vpp2 10 and adjustment 5, a start of 1.0 becomes 21 and a low of
        // 0.1 becomes 11. The other fields pass through unscaled.
        levels[0] = (levels[0] + fraction) * vpp1;
        levels[3] = vpp2 + levels[3] * (vpp1 - vpp2);
        levels[6] = (fraction + levels[6]) * vpp1;
        description += DescriptionLine(levels, switches);
    }
    return description;
}

bool WaveformGeneration::DescriptionFromTemplateFile(const QString& appDir, const QString& mode,
                                                     double vpp1, double vpp2, double adjustment,
                                                     QByteArray& description)
{
    QFile file(appDir + "/waveinput." + mode);
    // Only a failure to open counts as no template. One that opens but has no usable line returns
    // true with an empty description, and the built-in lines are then not used.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    description = DescriptionFromTemplate(file.readAll(), vpp1, vpp2, adjustment);
    return true;
}

// Takes no adjustment, so start and end are exactly Vpp1, unlike in a template description.
QByteArray WaveformGeneration::BuiltInDescription(const QString& mode, double vpp1, double vpp2)
{
    QByteArray description;
    for (const BuiltInLine& line : BuiltInLines().value(mode))
        description +=
            QString::asprintf(line.format, vpp1, vpp2 + line.lowFraction * (vpp1 - vpp2), vpp1)
                .toLatin1();
    return description;
}

WaveformGeneration::Outcome WaveformGeneration::Run(HeadConfiguration& heads, const QString& appDir,
                                                    const VppReader& readVpp)
{
    Outcome outcome;
    const QString waveformDir = appDir + "/waveform";
    const QStringList modes = DropModeFolders(waveformDir);
    if (modes.isEmpty()) {
        outcome.result = Result::NoDropModeFolders;
        return outcome;
    }
    const QString calibrationDir = appDir + "/calibration";
    const QStringList ids =
        QDir(calibrationDir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (ids.isEmpty()) {
        outcome.result = Result::NoCalibrationFiles;
        return outcome;
    }
    QHash<QString, HeadVoltages> voltages;
    for (int i = 0; i < heads.headCount(); ++i) {
        const HeadElement& head = *heads.FindByIndex(i);
        // Creates the entry on first use; a repeated id overwrites the earlier head's values.
        HeadVoltages& v = voltages[head.id];
        v.adjustment = head.vppAdjustment;
        if (!readVpp(head, v.vpp1, v.vpp2)) {
            outcome.skippedHeads.append(head.id);
            SysLog(LOG_ERR, "head %s: no Vpp from its drive board, waveforms kept\n",
                   head.id.toLocal8Bit().constData());
        }
    }
    for (const QString& mode : modes) {
        // Calibration files drive this loop, so a head without one gets no waveform.
        for (const QString& id : ids) {
            if (outcome.skippedHeads.contains(id))
                continue;
            const HeadVoltages v = voltages.value(id);
            const QString samples = waveformDir + '/' + mode + '/' + id;
            // Modes of their own get an empty description.
            QByteArray description;
            // The template is tried only for standard modes, and the built-in lines only after it
            // could not be opened.
            if (Carriage::WAVEFORM_FOLDERS.contains(mode) &&
                !DescriptionFromTemplateFile(appDir, mode, v.vpp1, v.vpp2, v.adjustment,
                                             description))
                description = BuiltInDescription(mode, v.vpp1, v.vpp2);
            // Has to come before the generator call, which is given the path of this description.
            WriteWholeFile(samples + ".waveinput", description);
            WaveformGenerator::run(samples + ".waveinput", calibrationDir + '/' + id, samples);
        }
    }
    return outcome;
}

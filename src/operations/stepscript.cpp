/*
 * Turns the text of a step script into commands with arguments. StepScriptReader pulls one bounded
 * line at a time from the device and counts it, so that Where can name it in reports. Step::Parse
 * splits a line and looks its first word up in a fixed table, keeping the argument as text.
 * Integer and Decimal convert that text only when asked, so a malformed number does not show at
 * parsing.
 */
#include "operations/stepscript.h"

#include "platform/syslog.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

struct CommandWord
{
    const char* word;
    StepCommand command;
};

// Words here must be lower case: Parse lowers the line before the lookup, and the comparison is
// exact.
const CommandWord COMMANDS[] = {
    {"countdown", StepCommand::Countdown},
    {"start_ms_pump", StepCommand::StartMsPump},
    {"stop_ms_pump", StepCommand::StopMsPump},
    {"start_ms_cmyk_pump", StepCommand::StartMsCmykPump},
    {"stop_ms_cmyk_pump", StepCommand::StopMsCmykPump},
    {"start_ms_white_pump", StepCommand::StartMsWhitePump},
    {"stop_ms_white_pump", StepCommand::StopMsWhitePump},
    {"start_ms_cmyk_valve", StepCommand::StartMsCmykValve},
    {"stop_ms_cmyk_valve", StepCommand::StopMsCmykValve},
    {"start_ms_white_valve", StepCommand::StartMsWhiteValve},
    {"stop_ms_white_valve", StepCommand::StopMsWhiteValve},
    {"start_circulation", StepCommand::StartCirculation},
    {"stop_circulation", StepCommand::StopCirculation},
    {"open_circulation_valve", StepCommand::OpenCirculationValve},
    {"close_circulation_valve", StepCommand::CloseCirculationValve},
    {"wiper_home", StepCommand::WiperHome},
    {"wiper_engage", StepCommand::WiperEngage},
    {"ms_home", StepCommand::MsHome},
    {"ms_engage", StepCommand::MsEngage},
    {"carriage_out", StepCommand::CarriageOut},
    {"carriage_out_and_wiper_home", StepCommand::CarriageOutAndWiperHome},
    {"carriage_home", StepCommand::CarriageHome},
    {"time_fire", StepCommand::TimeFire},
    {"wait", StepCommand::Wait},
};

StepCommand CommandOf(const QString& word)
{
    for (const CommandWord& entry : COMMANDS) {
        if (word == QLatin1String(entry.word))
            return entry.command;
    }
    // Keeps a misspelt word apart from a blank line, whose command stays None.
    return StepCommand::Unknown;
}

} // namespace

Step Step::Parse(const QString& line)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = line.toLower().split(whiteSpace, Qt::SkipEmptyParts);
    Step step;
    if (words.isEmpty())
        return step;
    step.word = words[0];
    step.command = CommandOf(step.word);
    if (words.size() > 1)
        step.argument = words[1];
    return step;
}

// Without an argument this returns true with value at 0, so a caller has to look at missing before
// using it. "12" gives 12; "1.5" gives false.
bool Step::Integer(int& value, bool& missing) const
{
    missing = argument.isEmpty();
    bool ok = false;
    value = argument.toInt(&ok);
    return missing || ok;
}

bool Step::Decimal(double& value, bool& missing) const
{
    missing = argument.isEmpty();
    bool ok = false;
    value = argument.toDouble(&ok);
    return missing || (ok && std::isfinite(value));
}

StepScriptReader::StepScriptReader(QIODevice& device, const QString& name)
    : device(device), name(name)
{
}

bool StepScriptReader::Next(QString& line)
{
    // Room for a full line, its CR and LF, and one byte that tells it was longer.
    constexpr int READ_LIMIT = MAX_LINE + 3;
    while (!device.atEnd()) {
        // A 254-byte line with CR and LF takes 256 bytes and comes whole. A read of 257 bytes
        // without LF is too long even if its last byte is a CR.
        QByteArray raw = device.readLine(READ_LIMIT);
        if (raw.isEmpty())
            return false; // a read error
        // Counted before the length check, so the warning names the skipped line and later numbers
        // still match the script.
        ++lineNumber;
        const bool ended = raw.endsWith('\n');
        if (ended)
            raw.chop(1);
        else
            SkipRestOfLine();
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.size() > MAX_LINE) {
            SysLog(LOG_WARNING, "%s: line longer than %d bytes skipped\n", qPrintable(Where()),
                   MAX_LINE);
            continue;
        }
        line = QString::fromLatin1(raw).trimmed();
        return true;
    }
    return false;
}

void StepScriptReader::SkipRestOfLine()
{
    // Reads in pieces until one ends in LF; a last line without LF stops at the end of the device.
    while (!device.atEnd()) {
        const QByteArray piece = device.readLine(4096);
        if (piece.isEmpty() || piece.endsWith('\n'))
            return;
    }
}

QString StepScriptReader::Where() const
{
    return QStringLiteral("%1:%2").arg(name).arg(lineNumber);
}

#pragma once

#include <QString>

class QIODevice;

// The commands of the step-script language.
enum class StepCommand
{
    None, // a blank line
    Countdown,
    StartMsPump,
    StopMsPump,
    StartMsCmykPump,
    StopMsCmykPump,
    StartMsWhitePump,
    StopMsWhitePump,
    StartMsCmykValve,
    StopMsCmykValve,
    StartMsWhiteValve,
    StopMsWhiteValve,
    StartCirculation,
    StopCirculation,
    OpenCirculationValve,
    CloseCirculationValve,
    WiperHome,
    WiperEngage,
    MsHome,
    MsEngage,
    CarriageOut,
    CarriageOutAndWiperHome,
    CarriageHome,
    TimeFire,
    Wait,
    Unknown
};

// One step line as the interpreter reads it: lower-cased, split on white space; the first
// word is the command, the second its argument, further words are ignored.
struct Step
{
    StepCommand command = StepCommand::None;
    QString word;     // the command word as written (lower-cased)
    QString argument; // empty when there is none

    static Step Parse(const QString& line);

    // The argument as a whole number, or as a finite decimal; false when there is an
    // argument that is not one (`missing` tells apart the step without an argument).
    bool Integer(int& value, bool& missing) const;
    bool Decimal(double& value, bool& missing) const;
};

// Reads a step script (Latin-1, one step per line, LF or CRLF) line by line. A line
// longer than MAX_LINE bytes is reported and skipped whole, so that no part of it is run
// as a step of its own.
class StepScriptReader
{
public:
    static constexpr int MAX_LINE = 254;

    // `name` is used in reports; the device must be open for reading.
    StepScriptReader(QIODevice& device, const QString& name);

    // The next line, trimmed; false at the end of the script.
    bool Next(QString& line);
    // "<name>:<line number>" of the line Next gave last.
    QString Where() const;

private:
    void SkipRestOfLine();

    QIODevice& device;
    QString name;
    int lineNumber = 0;
};

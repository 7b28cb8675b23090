/*
 * Turns the XML list of print heads into heads and their drive boards, then uses the boards to
 * send heater settings and check voltages over CAN. FromXmlFile runs the handler, which passes
 * each head to AddHeadElement; that call finds or makes the board with the same CAN address, and
 * the handler then fills in its heater values. SetTemps and CheckVoltages walk the boards with a
 * short-lived HeadDriveBoard client for each. A board's colour string doubles as its key in the
 * heater states file, so the heads must be read before the states are applied or saved.
 */
#include "devices/headconfiguration.h"

#include "devices/esdcan.h"
#include "devices/headdriveboard.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

const char* const HEATER_STATES_FILE = "/.headsHeaterStates";
constexpr int FIRST_NUMBERED_BOARD = 8;
constexpr int LAST_NUMBERED_BOARD = 13;

// A missing attribute or one that is no integer gives 0.
int IntAttribute(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(name).toString().toInt(nullptr, 10);
}

double NumberAttribute(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(name).toString().toDouble();
}

double HeaterAttribute(const QXmlStreamAttributes& attributes, const char* name)
{
    // A missing value is marked so that SetTemps skips it, whereas text that is no number becomes
    // 0 and is sent.
    const QString text = attributes.value(name).toString();
    return text.isEmpty() ? HeadBoard::NOT_SET : text.toDouble();
}

bool Contains(const QString& colors, const QString& color)
{
    return colors.contains(color, Qt::CaseInsensitive);
}

bool IsWhite(const HeadBoard& board)
{
    return Contains(board.colors, "white");
}

// Three significant digits, for display only: 23.456 becomes "23.5" and 11.96 becomes "12".
QString Reading(double v)
{
    return QString("%1").arg(v, 0, 'g', 3);
}

} // namespace

bool HeadConfigurationHandler::Parse(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // A DTD can declare entities, so the document is refused as soon as one turns up.
        case QXmlStreamReader::DTD:
            error = "DTD not allowed";
            return false;
        case QXmlStreamReader::StartElement:
            startElement(reader.qualifiedName(), reader.attributes());
            // startElement has no return value and reports a refused head through error, so it is
            // checked after each element.
            if (!error.isEmpty())
                return false;
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName());
            break;
        default:
            break;
        }
    }
    // The reader also counts as being at its end after a syntax error, so leaving the loop does
    // not by itself mean success.
    if (reader.hasError()) {
        error = reader.errorString();
        return false;
    }
    return true;
}

void HeadConfigurationHandler::startElement(const QStringRef& qName,
                                            const QXmlStreamAttributes& attributes)
{
    if (qName == QLatin1String("Heads")) {
        headsElementStarted = true;
        return;
    }
    // An "add" element counts only between the start and end of "Heads"; elsewhere it is ignored.
    if (qName != QLatin1String("add") || !headsElementStarted)
        return;
    HeadElement head;
    head.id = attributes.value("id").toString();
    // The id names the head's files in the calibration and waveform folders.
    if (!HeadConfiguration::IsPlainFileName(head.id)) {
        error = QStringLiteral("head id \"%1\" is no plain file name").arg(head.id);
        return;
    }
    head.color = attributes.value("color").toString();
    head.address = IntAttribute(attributes, "headAddress");
    head.CANAddress = IntAttribute(attributes, "CANAddress");
    head.datumX = NumberAttribute(attributes, "headDatumX");
    head.datumXReverse = NumberAttribute(attributes, "headDatumXReverse");
    head.datumY = NumberAttribute(attributes, "headDatumY");
    head.datumYReverse = NumberAttribute(attributes, "headDatumYReverse");
    head.saberAngle = NumberAttribute(attributes, "saberAngle");
    head.vppAdjustment = NumberAttribute(attributes, "vppAdjustment");

    // The pointer goes into the boards vector and holds only until another board is added, so it
    // is used at once and not kept.
    HeadBoard* board = config->AddHeadElement(head);
    board->heaterActive = false;
    // Each head of a board writes these values afresh, so the last head read for a CAN address
    // decides them, including which ones are not set.
    board->heaterTempTarget = HeaterAttribute(attributes, "heaterTempTarget");
    board->heaterTempKp = HeaterAttribute(attributes, "heaterTempKp");
    board->heaterTempKi = HeaterAttribute(attributes, "heaterTempKi");
    board->heaterTempKd = HeaterAttribute(attributes, "heaterTempKd");
    board->heaterTempILimit = HeaterAttribute(attributes, "heaterTempILimit");
}

void HeadConfigurationHandler::endElement(const QStringRef& qName)
{
    if (qName == QLatin1String("Heads"))
        headsElementStarted = false;
}

bool HeadConfiguration::FromXmlFile(QString configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorStr = file.errorString();
        return false;
    }
    HeadConfigurationHandler handler(this);
    if (!handler.Parse(file.readAll())) {
        errorStr = handler.errorString();
        return false;
    }
    return true;
}

// A NUL is refused as well, since it would end the path early once it is passed on as a C string.
bool HeadConfiguration::IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Null when the index is out of range; the pointer is valid until the next head is added.
HeadElement* HeadConfiguration::FindByIndex(int index)
{
    return index >= 0 && index < headCount() ? &heads[size_t(index)] : nullptr;
}

HeadBoard* HeadConfiguration::GetBoard(int index)
{
    return index >= 0 && index < boardCount() ? &boards[size_t(index)] : nullptr;
}

HeadElement* HeadConfiguration::FindById(QString& id)
{
    // Searching from the back lets the last head win when an id occurs twice.
    for (auto head = heads.rbegin(); head != heads.rend(); ++head) {
        if (head->id.compare(id, Qt::CaseInsensitive) == 0)
            return &*head;
    }
    return nullptr;
}

HeadBoard* HeadConfiguration::AddHeadElement(const HeadElement& element)
{
    heads.push_back(element);
    for (HeadBoard& board : boards) {
        if (board.CANAddress != element.CANAddress)
            continue;
        // The match is a substring test without regard to case, so a second "black" head leaves
        // "0-Black" as it is, while "Cyan" makes it "0-Black/Cyan".
        if (!Contains(board.colors, element.color))
            board.colors += "/" + element.color;
        return &board;
    }
    HeadBoard board;
    board.CANAddress = element.CANAddress;
    // Addresses 8 to 13 get a board number in front of the colour: address 10 with "Cyan" becomes
    // "2-Cyan", while address 20 stays "Cyan".
    const bool numbered =
        element.CANAddress >= FIRST_NUMBERED_BOARD && element.CANAddress <= LAST_NUMBERED_BOARD;
    board.colors =
        numbered
            ? QString("%1-%2").arg(element.CANAddress - FIRST_NUMBERED_BOARD).arg(element.color)
            : element.color;
    boards.push_back(board);
    return &boards.back();
}

CANDevice* HeadConfiguration::Bus() const
{
    return can ? can : ESDCAN::GetCANDevice();
}

bool HeadConfiguration::SetTemps()
{
    // The saved states come first because heaterActive is sent at the end of each board's turn
    // below.
    getHeaterConfigStates();
    bool allSent = true;
    for (const HeadBoard& board : boards) {
        HeadDriveBoard client(board.CANAddress, Bus());
        // Pairs each value with its setter, so that the rule for values not set is written once
        // for all five.
        const std::pair<double, bool (HeadDriveBoard::*)(double)> settings[] = {
            {board.heaterTempTarget, &HeadDriveBoard::SetTempTarget},
            {board.heaterTempKp, &HeadDriveBoard::SetTempKp},
            {board.heaterTempKi, &HeadDriveBoard::SetTempKi},
            {board.heaterTempKd, &HeadDriveBoard::SetTempKd},
            {board.heaterTempILimit, &HeadDriveBoard::SetTempILimit},
        };
        for (const auto& setting : settings) {
            // The send stands before && so that it still happens after an earlier failure; one
            // silent board does not keep the others from their settings. A value of 0 is above
            // NOT_SET and is sent.
            if (setting.first > HeadBoard::NOT_SET)
                allSent = (client.*setting.second)(setting.first) && allSent;
        }
        allSent = client.SetHeaterState(board.heaterActive) && allSent;
    }
    return allSent;
}

// A board with both kinds of head, such as "0-White/Black", counts as white.
bool HeadConfiguration::Checked(const HeadBoard& board, CheckVoltageType checkType) const
{
    switch (checkType) {
    case CHECK_COLOR_ONLY:
        return !IsWhite(board);
    case CHECK_WHITE_ONLY:
        return IsWhite(board);
    case CHECK_ALL:
        break;
    }
    return true;
}

bool HeadConfiguration::CheckVoltages(QString& resultStr, CheckVoltageType checkType)
{
    bool result = true;
    for (int i = 0; i < boardCount(); ++i) {
        const HeadBoard& board = boards[size_t(i)];
        if (!Checked(board, checkType))
            continue;
        HeadDriveBoard client(board.CANAddress, Bus());
        double odd = 0;
        double even = 0;
        const bool oddRead = client.GetOddVoltage(odd);
        const bool evenRead = client.GetEvenVoltage(even);
        const QString text = " Odd:" + FormatVoltageResults(oddRead, odd) +
                             " Even:" + FormatVoltageResults(evenRead, even);
        SysLog(LOG_DEBUG, "Head %i Voltages: %s", i, text.toUtf8().constData());
        // The test needs no look at oddRead: an unanswered read leaves NO_VOLTAGE, -1, which is
        // below the minimum and appears in resultStr as "-1". It also uses the unrounded value, so
        // 11.96 fails although it prints as "12".
        if (odd < MIN_HEAD_VOLTAGE) {
            resultStr += QString("Head%1/Odd:%2 ").arg(i).arg(Reading(odd));
            result = false;
        }
        if (even < MIN_HEAD_VOLTAGE) {
            resultStr += QString("Head%1/Even:%2 ").arg(i).arg(Reading(even));
            result = false;
        }
    }
    return result;
}

QString HeadConfiguration::FormatVoltageResults(bool result, double& v)
{
    return result ? Reading(v) : QString("FAIL");
}

QString HeadConfiguration::HeaterStatesPath()
{
    return SysRoot::AppDir() + HEATER_STATES_FILE;
}

// Only switches heaters on: a "no" line, an unknown board or a missing file leaves heaterActive as
// it was.
void HeadConfiguration::getHeaterConfigStates()
{
    QFile file(HeaterStatesPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.split(' ');
        if (fields.size() < 2 || !fields[1].contains("yes"))
            continue;
        for (HeadBoard& board : boards) {
            // The whole colour string has to match, so a line saved for "0-Black" no longer
            // applies once the board has become "0-Black/Cyan".
            if (board.colors.compare(fields[0], Qt::CaseInsensitive) == 0)
                board.heaterActive = true;
        }
    }
}

void HeadConfiguration::saveHeaterConfigStates()
{
    QByteArray content;
    // One line per board, such as "0-Black/Cyan yes", in the form getHeaterConfigStates splits at
    // the space.
    for (const HeadBoard& board : boards)
        content +=
            QString("%1 %2\n").arg(board.colors, board.heaterActive ? "yes" : "no").toLatin1();
    if (!WriteWholeFile(HeaterStatesPath(), content))
        SysLog(LOG_ERR, "Cannot write the heater states file");
}

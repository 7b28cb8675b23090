#pragma once

#include <QString>
#include <QStringRef>
#include <vector>

class CANDevice;
class QXmlStreamAttributes;

// One print head of "HeadsConfiguration.xml".
struct HeadElement
{
    QString id;
    QString color;
    int address = 0; // head address on the carriage
    int CANAddress = 0;
    double datumX = 0;
    double datumY = 0;
    double datumXReverse = 0;
    double datumYReverse = 0;
    double saberAngle = 0;
    double vppAdjustment = 0;

    // The head sits on its drive board's odd side.
    bool OnOddSide() const { return datumY > 1.0; }
};

// One head drive board, made from the heads that name its CAN address.
struct HeadBoard
{
    static constexpr double NOT_SET = -99.99; // a heater value the file leaves out

    int CANAddress = 0;
    QString colors; // the colours of its heads, "/"-separated
    bool heaterActive = false;
    double heaterTempTarget = 0;
    double heaterTempKp = 0;
    double heaterTempKi = 0;
    double heaterTempKd = 0;
    double heaterTempILimit = 0;
};

// The print heads of the machine, read once at start-up, and the head drive boards
// derived from them (one per CAN address, in the order of their first heads).
class HeadConfiguration
{
public:
    enum CheckVoltageType
    {
        CHECK_ALL = 0,
        CHECK_COLOR_ONLY = 1, // boards whose colours do not contain "white"
        CHECK_WHITE_ONLY = 2, // boards whose colours contain "white"
    };

    static constexpr double MIN_HEAD_VOLTAGE = 12.0;

    HeadConfiguration() = default;
    // Boards are reached through `can`; null means the process-wide bus.
    explicit HeadConfiguration(CANDevice* can) : can(can) {}

    // Reads the file; false with errorString() when it cannot be opened or does not
    // parse. Heads read before a parse error stay.
    bool FromXmlFile(QString configFile);
    QString errorString() const { return errorStr; }

    // True for a name that stays inside a folder: not empty, ".", ".." and without "/".
    static bool IsPlainFileName(const QString& name);

    int headCount() const { return int(heads.size()); }
    int boardCount() const { return int(boards.size()); }
    HeadElement* FindByIndex(int index);
    HeadBoard* GetBoard(int index);
    HeadElement* FindById(QString& id);

    // Appends the head and returns its board (made when new).
    HeadBoard* AddHeadElement(const HeadElement& element);

    // Applies ".headsHeaterStates", then sends each board its heater values and state.
    bool SetTemps();
    // True when no tested side reads below MIN_HEAD_VOLTAGE; failing sides go to resultStr.
    bool CheckVoltages(QString& resultStr, CheckVoltageType checkType);
    static QString FormatVoltageResults(bool result, double& v);

    // The heater states file ".headsHeaterStates" in the application folder.
    void getHeaterConfigStates();
    void saveHeaterConfigStates();
    static QString HeaterStatesPath();

private:
    friend class HeadConfigurationHandler;

    bool Checked(const HeadBoard& board, CheckVoltageType checkType) const;
    CANDevice* Bus() const;

    QString errorStr;
    std::vector<HeadElement> heads;
    std::vector<HeadBoard> boards;
    CANDevice* can = nullptr;
};

// Reads the heads of the configuration file into a configuration.
class HeadConfigurationHandler
{
public:
    explicit HeadConfigurationHandler(HeadConfiguration* config) : config(config) {}
    virtual ~HeadConfigurationHandler() = default;

    // False with errorString() when the document is not well-formed or has a DTD.
    bool Parse(const QByteArray& xml);
    QString errorString() const { return error; }

protected:
    virtual void startElement(const QStringRef& qName, const QXmlStreamAttributes& attributes);
    virtual void endElement(const QStringRef& qName);

private:
    HeadConfiguration* config;
    bool headsElementStarted = false;
    QString error;
};

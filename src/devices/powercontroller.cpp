/*
 * Exchanges CAN messages with the power board and turns its replies into volts or a lid state. The
 * five voltage getters differ only in the message they pass to GetRail, which does the exchange
 * and scales the count. The fan, lid and power-off calls go through Command, which asks for no
 * reply data. CheckPowerLevels runs the getters against a table of limits and builds the text for
 * the log and the caller.
 */
#include "devices/powercontroller.h"

#include "core/appsettings.h"
#include "devices/esdcan.h"
#include "platform/syslog.h"

PowerController::PowerController(CANDevice* can)
    : CANDeviceUser(CanId::GROUP_POWER, AppSettings::Config().CAN_DEVICE_INDEX.POWER_CONTROLLER,
                    can)
{
}

PowerController::PowerController() : PowerController(ESDCAN::GetCANDevice()) {}

double PowerController::Count2Voltage(int count)
{
    return count / 4095.0 * 2.25 / 0.044890162368672396;
}

bool PowerController::GetRail(int message, double* v)
{
    // The count comes high byte first, so 0x01 0x99 is 409.
    uint8_t reply[2] = {};
    if (!can->SendDataReadData(Id(message), nullptr, 0, reply, sizeof reply, REPLY_TIMEOUT_MS))
        return false;
    *v = Count2Voltage(reply[0] << 8 | reply[1]);
    return true;
}

bool PowerController::Get5V(double* v)
{
    return GetRail(MSG_GET_5V, v);
}

bool PowerController::Get24V(double* v)
{
    return GetRail(MSG_GET_24V, v);
}

bool PowerController::Get36V(double* v)
{
    return GetRail(MSG_GET_36V, v);
}

bool PowerController::Get12V(double* v)
{
    return GetRail(MSG_GET_12V, v);
}

bool PowerController::GetMinus12V(double* v)
{
    return GetRail(MSG_GET_MINUS_12V, v);
}

bool PowerController::Command(int message)
{
    return can->SendData(Id(message), nullptr, 0);
}

bool PowerController::Fan(bool on)
{
    return Command(on ? MSG_FAN_ON : MSG_FAN_OFF);
}

bool PowerController::Lid(bool engage)
{
    return Command(engage ? MSG_LID_ENGAGE : MSG_LID_DISENGAGE);
}

bool PowerController::PowerOff()
{
    return Command(MSG_POWER_OFF);
}

bool PowerController::LidState(bool* open)
{
    uint8_t reply[2] = {};
    if (!can->SendDataReadData(Id(MSG_LID_STATE), nullptr, 0, reply, sizeof reply,
                               REPLY_TIMEOUT_MS))
        return false;
    *open = (reply[0] << 8 | reply[1]) == 1;
    return true;
}

bool PowerController::VoltageTolerance(bool result, double& v, double minVolts, double maxVolts,
                                       QString& str)
{
    // A failed read is shown as 0 and fails even where the limits would admit 0.
    if (!result)
        v = 0;
    str += QString("%1").arg(v, 0, 'g', 3);
    return result && minVolts <= v && v <= maxVolts;
}

bool PowerController::CheckPowerLevels(QString& resultStr)
{
    struct RailCheck
    {
        bool (PowerController::*read)(double*);
        const char* label;
        double minVolts;
        double maxVolts;
    };
    // The -12 V getter yields a magnitude, so its limits are positive and its label supplies the
    // minus sign: 11.9 is printed as " -12V:-11.9".
    static const RailCheck rails[] = {
        {&PowerController::Get5V, " 5V:", 4.25, 5.75},
        {&PowerController::Get24V, " 24V:", 20.4, 42},
        {&PowerController::Get36V, " 36V:", 20.4, 42},
        {&PowerController::Get12V, " 12V:", 10.2, 13.8},
        {&PowerController::GetMinus12V, " -12V:-", 10.2, 13.8},
    };
    bool allGood = true;
    QString logText;
    // The loop goes on after a failure, so the log line holds all five rails while resultStr gains
    // only the failing ones.
    for (const RailCheck& rail : rails) {
        double volts = 0;
        const bool read = (this->*rail.read)(&volts);
        QString piece = rail.label;
        if (!VoltageTolerance(read, volts, rail.minVolts, rail.maxVolts, piece)) {
            resultStr += piece;
            allGood = false;
        }
        logText += piece;
    }
    SysLog(LOG_DEBUG, "Power Voltages: %s", logText.toUtf8().constData());
    return allGood;
}

#pragma once

#include "devices/candeviceuser.h"

#include <QString>
#include <cstdint>

// Client of the power board (CAN group 4, device POWER_CONTROLLER of the settings):
// the five supply rails, exhaust fan, lid lock and interlock, power off.
// Reads are true when the board answered and leave their output unchanged otherwise;
// commands are true when sent. None retries.
class PowerController : public CANDeviceUser
{
public:
    enum Message
    {
        MSG_GET_12V = 0,
        MSG_GET_MINUS_12V = 1,
        MSG_GET_24V = 2,
        MSG_GET_36V = 3,
        MSG_GET_5V = 4,
        MSG_POWER_DOWN_NOTICE = 5,
        MSG_POWER_OFF = 6,
        MSG_FAN_ON = 7,
        MSG_FAN_OFF = 8,
        MSG_LID_ENGAGE = 9,
        MSG_LID_DISENGAGE = 10,
        MSG_LID_STATE = 11,
    };

    static constexpr int REPLY_TIMEOUT_MS = 1000;

    explicit PowerController(CANDevice* can);
    // The client of the configured board on the process-wide bus.
    PowerController();

    bool Get5V(double* v);
    bool Get24V(double* v);
    bool Get36V(double* v);
    bool Get12V(double* v);
    // The magnitude of the -12 V rail.
    bool GetMinus12V(double* v);

    bool Fan(bool on);
    bool Lid(bool engage);
    bool PowerOff();
    bool LidState(bool* open);

    // Appends v (3 significant digits; 0 when the read failed) to str; true when the
    // read succeeded and minVolts <= v <= maxVolts.
    static bool VoltageTolerance(bool result, double& v, double minVolts, double maxVolts,
                                 QString& str);
    // Checks all five rails; appends each failing one to resultStr.
    bool CheckPowerLevels(QString& resultStr);

    static double Count2Voltage(int count);

private:
    bool GetRail(int message, double* v);
    bool Command(int message);
};

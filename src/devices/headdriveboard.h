#pragma once

#include "devices/candeviceuser.h"

#include <QString>
#include <cstdint>

// Client of one print-head drive board (CAN group 1, device = the board's CAN address):
// head drive voltages, stored Vpp values, serial and part numbers, heater temperature,
// heater switch and heater settings. Every operation is true when the exchange
// succeeded; failed reads give the defaults each one names. None retries.
class HeadDriveBoard : public CANDeviceUser
{
public:
    enum Message
    {
        MSG_GET_PN = 4,
        MSG_GET_SN_1 = 5,
        MSG_GET_SN_2 = 6,
        MSG_GET_ODD_VPP1 = 7,
        MSG_GET_ODD_VPP2 = 8,
        MSG_GET_EVEN_VPP1 = 9,
        MSG_GET_EVEN_VPP2 = 10,
        MSG_GET_ODD_VOLTAGE = 13,
        MSG_GET_EVEN_VOLTAGE = 14,
        MSG_SET_HEATER_STATE = 18,
        MSG_GET_HEATER_TEMP = 19,
        MSG_SET_TEMP_TARGET = 20,
        MSG_SET_TEMP_KP = 21,
        MSG_SET_TEMP_KI = 22,
        MSG_SET_TEMP_KD = 23,
        MSG_SET_TEMP_ILIMIT = 24,
    };

    static constexpr int REPLY_TIMEOUT_MS = 1000;
    static constexpr double VPP1_DEFAULT = 20.0;
    static constexpr double VPP2_DEFAULT = 0.0;
    static constexpr double NO_VOLTAGE = -1.0;    // a voltage the board did not answer
    static constexpr double NO_TEMPERATURE = 0.0; // a temperature it did not answer

    HeadDriveBoard(int deviceIndex, CANDevice* can);
    // The client on the process-wide bus.
    explicit HeadDriveBoard(int deviceIndex);

    bool GetOddVoltage(double& v);
    bool GetEvenVoltage(double& v);
    bool GetOddVpp1(double& v);
    bool GetOddVpp2(double& v);
    bool GetEvenVpp1(double& v);
    bool GetEvenVpp2(double& v);
    QString GetSN();
    QString GetPN();
    bool SetHeaterState(bool enabled);
    bool SetTempTarget(double v);
    bool SetTempKp(double v);
    bool SetTempKi(double v);
    bool SetTempKd(double v);
    bool SetTempILimit(double v);
    bool GetHeaterTemp(double& v);

    // A heater value as the board takes it: v x 65536 as a signed 16.16 number,
    // little-endian. False (buffer untouched) when v does not fit.
    static bool ConvertHeaterValue(uint8_t* buf, double v);
    // A temperature as the board sends it: signed 16.16, big-endian.
    static double ComputeHeaterValue(const uint8_t* buf);
    static double ComputeOutputVoltageWithADCCount(int count);

private:
    bool GetVoltage(int msgid, double& v);
    bool GetVpp(int msgid, double& v, double defaultValue);
    bool SendHeaterTemp(int id, double v);
    bool ReadText(int msgid, int length, QString* text);
};

#pragma once

#include "sim/simboard.h"

#include <QByteArray>
#include <QString>
#include <vector>

class SimControl;

// A simulated print-head drive board (group 1, device = its CAN address): texts, Vpp
// values, head voltages as ADC counts, heater switch, heater temperature and settings.
// Knobs and state on the bus thread (Call) or through the control commands.
class SimHeadDriveBoard : public SimBoard
{
public:
    explicit SimHeadDriveBoard(int canAddress);

    bool OnFrame(const SimFrame& frame) override;

    // Knobs (bus thread).
    void SetSilent(bool on) { silent = on; }
    void SetShortReplies(bool on) { shortReplies = on; }
    // Texts as sent, cut or padded with NULs to their fields (Vpp 5, PN 8, SN 8 + 4).
    void SetPartNumber(const QByteArray& text) { partNumber = text; }
    void SetSerialNumber(const QByteArray& text) { serialNumber = text; }
    void SetVpp(int message, const QByteArray& text);
    void SetVoltageCounts(int odd, int even);
    void SetVoltages(double odd, double even);
    void SetTemperature(double degrees) { temperature = degrees; }
    // Heater switch replies the opposite of what was asked.
    void SetHeaterStuck(bool on) { heaterStuck = on; }

    // State (bus thread).
    bool HeaterOn() const { return heaterOn; }
    // Heater values received, by message (20 to 24); NaN when none came.
    double HeaterSetting(int message) const;

    // "head <address> silent|short|stuck on|off", "head <address> volts <odd> <even>",
    // "head <address> temp <degrees>", "head <address> state".
    static void AddCommands(SimControl& control, const std::vector<SimHeadDriveBoard*>& boards);

    static int VoltsToCount(double volts);

private:
    void Reply(const SimFrame& frame, QByteArray data);
    QByteArray Temperature() const;
    QString Knob(const QStringList& arguments);
    QString State() const;

    bool silent = false;
    bool shortReplies = false;
    bool heaterStuck = false;
    QByteArray partNumber;
    QByteArray serialNumber;
    QByteArray vpp[4];
    int oddCount = 0;
    int evenCount = 0;
    double temperature = 25.0;
    bool heaterOn = false;
    double heaterSettings[5];
};

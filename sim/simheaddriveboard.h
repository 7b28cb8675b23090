#pragma once

#include "sim/simboard.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class SimControl;

// A simulated print-head drive board (group 1, device = its CAN address): texts, Vpp
// values, head voltages as ADC counts, heater switch, heater temperature and settings.
// Knobs and state on the bus thread (Call) or through the control commands.
//
// Head-voltage model: a side given a head follows what drives it. While the amplifier is
// on, it reads offset + gain x the DAC level of the last waveform sample the carriage
// received for that head, never above its ceiling; otherwise 0 V. Sides without a head
// read their fixed voltages.
class SimHeadDriveBoard : public SimBoard
{
public:
    // The DAC level driving a carriage head now; -1 when nothing drives it.
    using DriveLevel = std::function<int(int headAddress)>;
    static constexpr double DEFAULT_GAIN = 0.0375; // volts per DAC count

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
    // The model (bus thread).
    void SetDriveLevel(DriveLevel level) { driveLevel = std::move(level); }
    // The carriage head on a side; -1 returns the side to its fixed voltage.
    void SetSideHead(bool odd, int headAddress) { Side(odd).head = headAddress; }
    void SetGain(bool odd, double voltsPerCount, double offset);
    // A head that cannot be driven above `volts`; infinity lifts it.
    void SetCeiling(bool odd, double volts) { Side(odd).ceiling = volts; }
    // A driven side stops answering voltage reads once its DAC level reaches `level`;
    // -1 lifts it.
    void SetSilentFrom(bool odd, int level) { Side(odd).silentFrom = level; }
    // Every voltage reads 0 V.
    void SetZeroReadings(bool on) { zeroReadings = on; }

    // State (bus thread).
    bool HeaterOn() const { return heaterOn; }
    // Heater values received, by message (20 to 24); NaN when none came.
    double HeaterSetting(int message) const;

    // "head <address> silent|short|stuck|zero on|off", "head <address> volts <odd> <even>",
    // "head <address> temp <degrees>", "head <address> state", and for the model
    // "head <address> drive odd|even <head address>|off",
    // "head <address> gain odd|even <volts per count> <offset>",
    // "head <address> ceiling odd|even <volts>|off",
    // "head <address> silentfrom odd|even <DAC level>|off".
    static void AddCommands(SimControl& control, const std::vector<SimHeadDriveBoard*>& boards);

    static int VoltsToCount(double volts);

private:
    struct SideModel
    {
        int head = -1;
        double gain = DEFAULT_GAIN;
        double offset = 0.0;
        double ceiling;
        int silentFrom = -1;
    };

    SideModel& Side(bool odd) { return sides[odd ? 0 : 1]; }
    int VoltageCount(bool odd) const;
    int LevelOf(const SideModel& side) const;
    QString ModelKnob(const QStringList& arguments);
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
    bool zeroReadings = false;
    SideModel sides[2]; // odd, even
    DriveLevel driveLevel;
};

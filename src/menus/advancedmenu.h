#pragma once

#include "core/appsettings.h"
#include "menus/commonmenu.h"
#include "menus/commontab.h"

#include <QPushButton>

class DoubleSpinBox;
class NumEdit;
class QGridLayout;
class QComboBox;
class QLabel;
class SpinBox;

// A button that flips its own state at each press and asks for the action of the new
// state. Its text names what the next press does. The state is what the page last asked
// for, never read back from the machine.
class ActionToggle : public QPushButton
{
public:
    ActionToggle(CommonTab* page, const QString& startText, const QString& trueText, int trueCode,
                 int falseCode);
    bool State() const { return state; }

private:
    bool state = false;
};

// Amplifier, firing, waveforms and encoder of the print heads.
class PrintHeadAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    PrintHeadAdvWidget(const QString& label, QWidget* mainwindow);
};

// Homing and moving the carriage and the table.
class MotionAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    MotionAdvWidget(const QString& label, QWidget* mainwindow);

private:
    DoubleSpinBox* motionCarriageLocSpinbox;
    DoubleSpinBox* motionTableLocSpinbox;
};

// Pumps, valves, wiper and platform of the maintenance station.
class MaintStationAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    MaintStationAdvWidget(const QString& label, QWidget* mainwindow);
};

// The two ink-slot controllers: channel speed and direction, aux outputs, pump rates and
// configuration. Writes the controllers' records in the settings.
class InkAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    InkAdvWidget(const QString& label, QWidget* mainwindow);

    // Shows the controller and channel selected.
    void UpdateValues();

private:
    enum Rate
    {
        LowRate,
        MedRate,
        HighRate
    };
    INK_SLOT_CONTROLLER_t& Controller() const;
    INK_SLOT_CHANNEL_t& Channel() const;
    SpinBox* AddRateBox(int row, const QString& text, Rate rate);
    QPushButton* AddAuxButton(int row, int output);
    void RateChanged(Rate rate, int value);
    void AuxPressed(int output);
    void LoadDefaultConfig();

    QGridLayout* layout;
    SpinBox* inkControllerSpinbox;
    SpinBox* inkChannelSpinbox;
    QLabel* inkColorValue;
    QLabel* inkPressure1Value;
    QLabel* inkPressure2Value;
    QComboBox* inkSpeed;
    QComboBox* inkDirection;
    QPushButton* auxButtons[3];
    SpinBox* rateBoxes[3];
    int controllerIndex = 0;
    int channelIndex = 0;
};

// Fan, lid lock and power of the power board.
class PowerAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    PowerAdvWidget(const QString& label, QWidget* mainwindow);

private:
    void PowerOffButton();
};

// The four calibration values in use, each with a way back to its default.
class CalibrationAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    CalibrationAdvWidget(const QString& label, QWidget* mainwindow);
    // Shows what it was built with: nothing to re-read.
    void RefreshTab() override {}

private:
    struct Value
    {
        QString text;
        double APP_SETTINGS_CONFIG::*calibrated;
        double APP_SETTINGS_CONFIG::*factory;
        double limit;
        int setCode;
        int defaultCode;
    };
    void AddValueRow(int row, const Value& value);
};

// The system clock.
class MiscAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    MiscAdvWidget(const QString& label, QWidget* mainwindow);
    void RefreshTab() override {}
};

// The periods of the automatic head clean; 0 hours switch it off.
class AutoHeadCleanAdvWidget : public CommonTab
{
    Q_OBJECT

public:
    static constexpr double MaxHours = 168;

    AutoHeadCleanAdvWidget(const QString& label, QWidget* mainwindow);
    void RefreshTab() override {}

private:
    void AddHoursRow(int row, const QString& text, double* hours);
    void Save();

    double tmpCMYKClean;
    double tmpWhiteClean;
};

// The hidden service menu: one low-level machine action or service value per control.
class AdvancedMenu : public CommonMenu
{
    Q_OBJECT

public:
    explicit AdvancedMenu(QWidget* parent);

private:
    PrintHeadAdvWidget printhead;
    MotionAdvWidget motion;
    MaintStationAdvWidget maintstation;
    InkAdvWidget ink;
    PowerAdvWidget power;
    CalibrationAdvWidget calibration;
    MiscAdvWidget misc;
    AutoHeadCleanAdvWidget autoHeadClean;
};

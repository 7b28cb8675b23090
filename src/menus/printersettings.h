#pragma once

#include "menus/commontab.h"

#include <QGridLayout>

class QComboBox;
class QLabel;
class SpinBox;

// The "Printer" page: head wiping and capping, and the exhaust fan.
class PrinterSettingsWidget : public CommonTab
{
    Q_OBJECT

public:
    // The choices of the cap-head delay, in seconds.
    static const int CapDelays[8];
    // The choice shown for a stored delay: the first one at least as long, the last one
    // for anything longer.
    static int CapDelayIndex(int seconds);

    PrinterSettingsWidget(const QString& label, QWidget* mainwindow);
    ~PrinterSettingsWidget() override;

public slots:
    void WipeAfterNumPrintsValueChanged(int value);
    void CapHeadDelayIndexChanged(int index);
    void ExhaustFanModeIndexChanged(int index);
    void ExhaustFanDelayValueChanged(int value);

private:
    QGridLayout layout;
    QLabel* wipeAfterNumPrintsLabel;
    QLabel* capHeadDelayLabel;
    QLabel* exhaustFanModeLabel;
    QLabel* exhaustFanDelayLabel;
    QLabel* exhaustFanDelayUnitsLabel;
    SpinBox* wipeAfterNumPrintsSpinbox;
    QComboBox* capHeadDelayCombobox;
    QComboBox* exhaustFanModeCombobox;
    SpinBox* exhaustFanDelaySpinbox;
};

/*
 * Declares a settings page that ties four check boxes to one slot each; the slots take the new
 * state, and RefreshTab updates the boxes through the shared checks member.
 */
#pragma once

#include "menus/commontab.h"
#include "menus/settingchecks.h"

#include <QVBoxLayout>

class QCheckBox;

// The "Pre-Print Checks" page: which checks run before a print.
class PrePrintChecksWidget : public CommonTab
{
    Q_OBJECT

public:
    PrePrintChecksWidget(const QString& label, QWidget* mainwindow);
    ~PrePrintChecksWidget() override;

    // Shows the settings again.
    void RefreshTab() override;

public slots:
    void ObstructionDetectStateChanged(bool on);
    void PowerVoltageStateChanged(bool on);
    void ColorHeadVoltageStateChanged(bool on);
    void WhiteHeadVoltageStateChanged(bool on);

private:
    QVBoxLayout layout;
    SettingChecks checks;
    // These pointers are kept for the destructor, which deletes the boxes.
    QCheckBox* obstructDetectCheckbox;
    QCheckBox* powerVoltageCheckbox;
    QCheckBox* colorHeadVoltageCheckbox;
    QCheckBox* whiteHeadVoltageCheckbox;
};

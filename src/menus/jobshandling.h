/*
 * Declares a page that joins two on/off settings with a numeric limit, its layouts held by value
 * and its widgets by pointer.
 */
#pragma once

#include "menus/commontab.h"
#include "menus/settingchecks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

class QCheckBox;
class QLabel;
class SpinBox;

// The "Jobs Handling" page: how received jobs are handled.
class JobsHandlingWidget : public CommonTab
{
    Q_OBJECT

public:
    JobsHandlingWidget(const QString& label, QWidget* mainwindow);
    ~JobsHandlingWidget() override;

    // Shows the on/off settings again.
    void RefreshTab() override;

public slots:
    void AutoCheckboxStateChanged(bool on);
    void WaitCheckboxStateChanged(bool on);
    void StoreLimitValueChanged(int value);

private:
    // Declared before `storeLimitLayout`, so it is destroyed after the row it contains.
    QVBoxLayout layout;
    SettingChecks checks;
    QCheckBox* autoCheckbox;
    QCheckBox* waitCheckbox;
    QHBoxLayout storeLimitLayout;
    QLabel* storeLimitLabel1;
    SpinBox* storeLimitSpinbox;
    QLabel* storeLimitLabel2;
};

/*
 * Shows two check boxes and a storage limit for received jobs. A check box only sends a request
 * carrying its new state as 1 or 0, while the storage limit is first written to the settings
 * record and then announced by a request without a value. RefreshTab covers the check boxes alone,
 * not the limit.
 */
#include "menus/jobshandling.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "widgets/spinbox.h"

#include <QCheckBox>
#include <QLabel>

JobsHandlingWidget::JobsHandlingWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    layout.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    autoCheckbox = checks.Add(layout, tr("Auto Advance"), config.AUTO_ADVANCE_TO_NEW_JOB,
                              [this](bool on) { AutoCheckboxStateChanged(on); });
    waitCheckbox = checks.Add(layout, tr("Wait for Entire Job"), config.JOB_TRANSFER_WAITFORSAVE,
                              [this](bool on) { WaitCheckboxStateChanged(on); });

    storeLimitLabel1 = new QLabel(tr("Storage Limit"));
    storeLimitSpinbox = new SpinBox(config.JOB_TRANSFER_STORAGELIMIT, 1, 20, 1);
    storeLimitLabel2 = new QLabel(tr("Files"));
    storeLimitLayout.addWidget(storeLimitLabel1);
    storeLimitLayout.addWidget(storeLimitSpinbox);
    storeLimitLayout.addWidget(storeLimitLabel2);
    layout.addSpacing(20);
    layout.addLayout(&storeLimitLayout);
    setLayout(&layout);
    connect(storeLimitSpinbox, qOverload<int>(&QSpinBox::valueChanged), this,
            &JobsHandlingWidget::StoreLimitValueChanged);
}

JobsHandlingWidget::~JobsHandlingWidget()
{
    // The row's layout is a member: out of the page's layout before it goes.
    layout.removeItem(&storeLimitLayout);
    // These widgets are children of the page by now; a deleted child leaves its parent's list, so
    // the QWidget destructor does not delete it again.
    qDeleteAll(QList<QWidget*>{autoCheckbox, waitCheckbox, storeLimitLabel1, storeLimitSpinbox,
                               storeLimitLabel2});
}

void JobsHandlingWidget::RefreshTab()
{
    checks.Refresh();
}

void JobsHandlingWidget::AutoCheckboxStateChanged(bool on)
{
    emit PerformControl(AUTO_ADVANCE_TO_NEW_JOB_TOGGLE, int(on));
}

void JobsHandlingWidget::WaitCheckboxStateChanged(bool on)
{
    emit PerformControl(WAITFORSAVE_TOGGLE, int(on));
}

void JobsHandlingWidget::StoreLimitValueChanged(int value)
{
    // Stored before the request goes out, since MAXSTORAGE_SET carries no number and the new limit
    // is found only in the record.
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = value;
    emit PerformControl(MAXSTORAGE_SET);
}

/*
 * Shows four check boxes, each starting from its value in the application settings. A change runs
 * the callback given to checks.Add, which calls the matching slot, and that emits a PerformControl
 * command with the new state. The slots do not write the settings themselves.
 */
#include "menus/preprintchecks.h"

#include "core/appsettings.h"
#include "core/menuaction.h"

#include <QCheckBox>

PrePrintChecksWidget::PrePrintChecksWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    layout.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    obstructDetectCheckbox = checks.Add(layout, tr("Obstruction Detect"), config.OBSTRUCTION_DETECT,
                                        [this](bool on) { ObstructionDetectStateChanged(on); });
    powerVoltageCheckbox = checks.Add(layout, tr("Power Voltages"), config.PREPRINT_VOLTAGE_CHECK,
                                      [this](bool on) { PowerVoltageStateChanged(on); });
    colorHeadVoltageCheckbox =
        checks.Add(layout, tr("Color Head Voltages"), config.PREPRINT_HEAD_CHECK_COLOR,
                   [this](bool on) { ColorHeadVoltageStateChanged(on); });
    whiteHeadVoltageCheckbox =
        checks.Add(layout, tr("White Head Voltages"), config.PREPRINT_HEAD_CHECK_WHITE,
                   [this](bool on) { WhiteHeadVoltageStateChanged(on); });
    setLayout(&layout);
}

PrePrintChecksWidget::~PrePrintChecksWidget()
{
    // A widget deleted here leaves its parent's list of children, so the QWidget destructor does
    // not delete it a second time.
    qDeleteAll(QList<QWidget*>{obstructDetectCheckbox, powerVoltageCheckbox,
                               colorHeadVoltageCheckbox, whiteHeadVoltageCheckbox});
}

void PrePrintChecksWidget::RefreshTab()
{
    checks.Refresh();
}

void PrePrintChecksWidget::ObstructionDetectStateChanged(bool on)
{
    // This check has one command for on and another for off; the three below use a single command
    // and pass the new state as 1 or 0.
    emit PerformControl(on ? OBSTRUCTION_DETECT_ON : OBSTRUCTION_DETECT_OFF);
}

void PrePrintChecksWidget::PowerVoltageStateChanged(bool on)
{
    emit PerformControl(ACTION_CMD_VOLTAGECHECK_TOGGLE, int(on));
}

void PrePrintChecksWidget::ColorHeadVoltageStateChanged(bool on)
{
    emit PerformControl(ACTION_CMD_COLORCHECK_TOGGLE, int(on));
}

void PrePrintChecksWidget::WhiteHeadVoltageStateChanged(bool on)
{
    emit PerformControl(ACTION_CMD_WHITECHECK_TOGGLE, int(on));
}

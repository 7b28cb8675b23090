/*
 * Edits the wipe interval, the head capping delay and the exhaust fan settings. The controls are
 * filled from AppSettings and connected only afterwards, so building the page sends no command.
 * Each change is first stored in the shared configuration and then announced with a PerformControl
 * command that carries no value, so the order of these two steps matters.
 */
#include "menus/printersettings.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "widgets/spinbox.h"
#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QLabel>

// Must stay in ascending order, because CapDelayIndex searches it from the front. A position here
// is also the index in the combo box, and the limit 7 used below is the last position.
const int PrinterSettingsWidget::CapDelays[8] = {15, 30, 45, 60, 120, 180, 240, 300};

// Finds the first listed delay that is not shorter than the given one: 50 passes 15, 30 and 45 and
// gives index 3, which is 60 seconds. Values up to 15 give 0, and values above 300 stop at 7.
int PrinterSettingsWidget::CapDelayIndex(int seconds)
{
    int index = 0;
    while (index < 7 && seconds > CapDelays[index])
        ++index;
    return index;
}

PrinterSettingsWidget::PrinterSettingsWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    wipeAfterNumPrintsLabel = new QLabel(tr("Wipe After Num Prints"));
    capHeadDelayLabel = new QLabel(tr("Cap Head Delay"));
    exhaustFanModeLabel = new QLabel(tr("Exhaust Fan"));
    exhaustFanDelayLabel = new QLabel(tr("Turn Off After"));
    exhaustFanDelayUnitsLabel = new QLabel(tr("seconds"));

    wipeAfterNumPrintsSpinbox = new SpinBox(config.WIPE_AFTER_N_PRINT, 0, 9999, 1);
    capHeadDelayCombobox = new QComboBox;
    applyComboStyles(capHeadDelayCombobox);
    // Entries from 60 up are whole minutes, so the division loses nothing: 45 becomes "45
    // seconds", 60 "1 minute" and 180 "3 minutes".
    for (const int seconds : CapDelays)
        capHeadDelayCombobox->addItem(seconds < 60
                                          ? QStringLiteral("%1 %2").arg(seconds).arg(tr("seconds"))
                                          : QStringLiteral("%1 %2")
                                                .arg(seconds / 60)
                                                .arg(seconds == 60 ? tr("minute") : tr("minutes")));
    // A stored delay that is not in the list is shown as the next longer one; the setting itself
    // stays as it is until the operator picks an entry.
    capHeadDelayCombobox->setCurrentIndex(CapDelayIndex(config.CAP_PRINT_HEADS_DELAY_IN_SECONDS));
    exhaustFanModeCombobox = new QComboBox;
    applyComboStyles(exhaustFanModeCombobox);
    exhaustFanModeCombobox->addItems({tr("Always On"), tr("On During Print")});
    // The stored mode is the index itself, so the order of the two texts above must not change.
    exhaustFanModeCombobox->setCurrentIndex(config.EXHAUST_FAN_MODE);
    exhaustFanDelaySpinbox = new SpinBox(config.EXHAUST_FAN_OFF_DELAY, 0, 60, 5);
    exhaustFanDelaySpinbox->setEnabled(config.EXHAUST_FAN_MODE != 0);

    layout.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Controls start in column 1; the combo boxes span two columns so that column 2 can hold the
    // units label beside the delay in row 3.
    const auto row = [this](int r, QLabel* text, QWidget* control, int columns) {
        layout.addWidget(text, r, 0, Qt::AlignRight);
        layout.addWidget(control, r, 1, 1, columns, Qt::AlignLeft);
    };
    row(0, wipeAfterNumPrintsLabel, wipeAfterNumPrintsSpinbox, 1);
    row(1, capHeadDelayLabel, capHeadDelayCombobox, 2);
    row(2, exhaustFanModeLabel, exhaustFanModeCombobox, 2);
    row(3, exhaustFanDelayLabel, exhaustFanDelaySpinbox, 1);
    layout.addWidget(exhaustFanDelayUnitsLabel, 3, 2, Qt::AlignLeft);
    setLayout(&layout);

    connect(wipeAfterNumPrintsSpinbox, qOverload<int>(&QSpinBox::valueChanged), this,
            &PrinterSettingsWidget::WipeAfterNumPrintsValueChanged);
    connect(capHeadDelayCombobox, qOverload<int>(&QComboBox::activated), this,
            &PrinterSettingsWidget::CapHeadDelayIndexChanged);
    connect(exhaustFanModeCombobox, qOverload<int>(&QComboBox::activated), this,
            &PrinterSettingsWidget::ExhaustFanModeIndexChanged);
    connect(exhaustFanDelaySpinbox, qOverload<int>(&QSpinBox::valueChanged), this,
            &PrinterSettingsWidget::ExhaustFanDelayValueChanged);
}

PrinterSettingsWidget::~PrinterSettingsWidget()
{
    qDeleteAll(QList<QWidget*>{wipeAfterNumPrintsLabel, capHeadDelayLabel, exhaustFanModeLabel,
                               exhaustFanDelayLabel, exhaustFanDelayUnitsLabel,
                               wipeAfterNumPrintsSpinbox, capHeadDelayCombobox,
                               exhaustFanModeCombobox, exhaustFanDelaySpinbox});
}

void PrinterSettingsWidget::WipeAfterNumPrintsValueChanged(int value)
{
    AppSettings::Config().WIPE_AFTER_N_PRINT = value;
    emit PerformControl(ACTION_CMD_SAVE_WIPEAFTERPRINT);
}

void PrinterSettingsWidget::CapHeadDelayIndexChanged(int index)
{
    // A combo box uses -1 for no selection; that or an index past 7 would read outside CapDelays.
    if (index < 0 || index > 7)
        return;
    AppSettings::Config().CAP_PRINT_HEADS_DELAY_IN_SECONDS = CapDelays[index];
    emit PerformControl(ACTION_CMD_SAVE_CAPHEADDELAY);
}

void PrinterSettingsWidget::ExhaustFanModeIndexChanged(int index)
{
    if (index < 0 || index > 1)
        return;
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.EXHAUST_FAN_MODE = index;
    emit PerformControl(ACTION_CMD_FAN_MODE_SET);
    // The delay can be edited only in mode 1, "On During Print"; with the fan always on it is
    // disabled.
    exhaustFanDelaySpinbox->setEnabled(config.EXHAUST_FAN_MODE != 0);
}

void PrinterSettingsWidget::ExhaustFanDelayValueChanged(int value)
{
    AppSettings::Config().EXHAUST_FAN_OFF_DELAY = value;
    emit PerformControl(ACTION_CMD_FAN_OFF_DELAY_SET);
}

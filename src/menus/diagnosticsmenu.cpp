/*
 * Builds the three diagnostics pages and the menu that holds them. Most buttons come from
 * ActionButton and do no more than request an action, which the menu turns into a control event.
 * The exercise page's step sizes and delay take another path: they are written straight into the
 * shared settings record and no request is sent until an exercise button is pressed. The laser
 * button does both, flipping its flag in the record and requesting the matching action.
 */
#include "menus/diagnosticsmenu.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "menus/buttongroup.h"
#include "widgets/spinbox.h"
#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

ExerciseWidget::ExerciseWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    const auto stepsGroup = [](const QString& title, QWidget* steps, QPushButton* exercise) {
        auto* group = new QGroupBox(title);
        auto* grid = new QGridLayout(group);
        grid->setAlignment(Qt::AlignTop);
        grid->setSpacing(20);
        grid->addWidget(new QLabel(tr("Steps")), 0, 0, Qt::AlignRight);
        grid->addWidget(steps, 0, 1, Qt::AlignLeft);
        grid->addWidget(exercise, 1, 0, 1, 2, Qt::AlignHCenter);
        return group;
    };
    auto* tableSteps = new DoubleSpinBox(config.EXERCISE_TABLE_STEPS, 0.5, 20, 0.5, 1);
    auto* carriageSteps = new SpinBox(config.EXERCISE_CARRIAGE_STEPS, 5, 20, 5);
    layout.setAlignment(Qt::AlignTop);
    // The grid has four columns: the table and carriage groups take two each, and the rows below
    // share the same columns.
    layout.addWidget(
        stepsGroup(tr("Table"), tableSteps, ActionButton(tr("Exercise Table"), EXERCISE_TABLE)), 0,
        0, 1, 2);
    layout.addWidget(stepsGroup(tr("Carriage"), carriageSteps,
                                ActionButton(tr("Exercise Carriage"), EXERCISE_CARRIAGE)),
                     0, 2, 1, 2);

    delayCombobox = new QComboBox;
    applyComboStyles(delayCombobox);
    delayCombobox->addItem(tr("none"));
    delayCombobox->addItem(QStringLiteral("1 ") + tr("second"));
    // The index of an entry equals its delay in seconds: 0 is "none", 1 is "1 second" and the loop
    // adds 2 to MaxDelay. DelayChanged relies on this and stores the index as it is.
    for (int seconds = 2; seconds <= MaxDelay; ++seconds)
        delayCombobox->addItem(QStringLiteral("%1 ").arg(seconds) + tr("seconds"));
    const int delay = config.EXERCISE_DELAY;
    // A stored delay outside the list, such as 15, is shown as "none"; the record keeps its value
    // until the user picks an entry.
    delayCombobox->setCurrentIndex(delay >= 0 && delay <= MaxDelay ? delay : 0);
    layout.addWidget(new QLabel(tr("Delay")), 1, 0, Qt::AlignRight);
    layout.addWidget(delayCombobox, 1, 1, Qt::AlignLeft);
    layout.addWidget(ActionButton(tr("Exercise Both"), EXERCISE_BOTH), 1, 2, 1, 2,
                     Qt::AlignHCenter);
    layout.addWidget(ActionButton(tr("Check Platform Limit State"), MS_CHECK_LIMIT_STATE), 2, 0, 1,
                     4, Qt::AlignHCenter);
    ScrollWhenShort(&layout);

    // Connected last, so setting up the controls above writes nothing back to the record.
    // `activated` reports the user's choices, not a setCurrentIndex call.
    connect(tableSteps, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ExerciseWidget::TableStepsChanged);
    connect(carriageSteps, qOverload<int>(&QSpinBox::valueChanged), this,
            &ExerciseWidget::CarriageStepsChanged);
    connect(delayCombobox, qOverload<int>(&QComboBox::activated), this,
            &ExerciseWidget::DelayChanged);
}

void ExerciseWidget::DelayChanged(int index)
{
    if (index >= 0 && index <= MaxDelay)
        AppSettings::Config().EXERCISE_DELAY = index;
}

void ExerciseWidget::TableStepsChanged(double value)
{
    AppSettings::Config().EXERCISE_TABLE_STEPS = value;
}

void ExerciseWidget::CarriageStepsChanged(int value)
{
    AppSettings::Config().EXERCISE_CARRIAGE_STEPS = value;
}

HeadsWidget::HeadsWidget(const QString& label, QWidget* mainwindow) : CommonTab(label, mainwindow)
{
    laserToggleButton = new QPushButton;
    // Needs the button to exist already, and gives it its first text from the stored state.
    ShowLaserState();
    connect(laserToggleButton, &QPushButton::clicked, this, &HeadsWidget::LaserToggle);
    layout.addWidget(
        ButtonGroup(tr("Heads"), {ActionButton(tr("Calibrate Heads"), CALIBRATE_HEAD_VOLTAGE),
                                  ActionButton(tr("Read Head Voltages"), READ_HEAD_VOLTAGE),
                                  ActionButton(tr("Read Head Temps"), READ_HEAD_TEMP),
                                  ActionButton(tr("Read Head Info"), READ_HEAD_INFO)}),
        0, 0, 2, 1);
    layout.addWidget(
        ButtonGroup(tr("Power"), {ActionButton(tr("Read Power Voltages"), POWER_GET_VOLTAGES)}), 0,
        1);
    layout.addWidget(ButtonGroup(tr("Laser"), {laserToggleButton,
                                               ActionButton(tr("Read Laser"), READ_LASER_SENSOR)}),
                     1, 1);
    ScrollWhenShort(&layout);
}

// The page keeps what it last asked for; it does not read the laser back.
void HeadsWidget::LaserToggle(bool)
{
    // A reference into the settings record, so the flip outlasts this page and a menu built later
    // starts from it. With the flag false, a click sets it to true, requests LASER_ON and changes
    // the text to "Laser Off".
    bool& on = AppSettings::Config().LASER_STATE;
    on = !on;
    emit PerformControl(on ? LASER_ON : LASER_OFF);
    ShowLaserState();
}

// The text names what the next click will do, not the state the laser was last asked for.
void HeadsWidget::ShowLaserState()
{
    laserToggleButton->setText(AppSettings::Config().LASER_STATE ? tr("Laser Off")
                                                                 : tr("Laser On"));
}

InfoWidget::InfoWidget(const QString& label, QWidget* mainwindow) : CommonTab(label, mainwindow)
{
    layout.setAlignment(Qt::AlignTop);
    layout.setSpacing(20);
    for (QPushButton* button :
         {ActionButton(tr("Check System Logs"), CHECK_SYS_LOG),
          ActionButton(tr("Check Printer Logs"), CHECK_PRINTER_LOG),
          ActionButton(tr("Copy Printer Logs to USB"), COPY_PRINTER_LOG_TO_USB),
          ActionButton(tr("Printer State"), READ_PRINTER_STATE),
          ActionButton(tr("Printer Info"), DISPLAY_PRINTINFO)})
        layout.addWidget(button, 0, Qt::AlignHCenter);
    ScrollWhenShort(&layout);
}

// The pages are members, built after the CommonMenu base and so after the tab widget they are
// added to. The order of the AddTab calls is the order of the tabs, and the first one added is the
// page shown at opening.
DiagnosticsMenu::DiagnosticsMenu(QWidget* parent)
    : CommonMenu(parent, tr("Diagnostics")), exercise(tr("Exercise Motion"), parent),
      heads(tr("Print Heads"), parent), info(tr("Printer Info"), parent)
{
    AddTab(&exercise);
    AddTab(&heads);
    AddTab(&info);
    CompleteLayout();
}

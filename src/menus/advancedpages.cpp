/*
 * Builds the ink, power, calibration, clock and automatic head clean pages. Edits go into the
 * shared record behind AppSettings::Config(), and PerformControl then tells the receiver what to
 * do; most requests carry no new value, so the record has to be written before the signal is
 * emitted. The ink page shows one controller and channel at a time: UpdateValues copies the record
 * into the widgets, and the widgets' handlers write the other way. The calibration page writes
 * each changed value at once, whereas the head clean page collects changes in its own copies until
 * Save.
 */
#include "core/menuaction.h"
#include "menus/advancedmenu.h"
#include "widgets/messagebox.h"
#include "widgets/numedit.h"
#include "widgets/spinbox.h"
#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Range of the three rate boxes. A stored rate outside it is shown as the nearer limit, because a
// spin box clamps what it is given.
const int MinRate = 4;
const int MaxRate = 64;

QLabel* RightLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox* ChoiceList(const QStringList& items)
{
    auto* list = new QComboBox;
    list->addItems(items);
    applyComboStyles(list);
    return list;
}

// Lets the three separate fields be used by number. It returns a reference, so assigning to the
// result changes the record. There is no range check: output must be 0 to 2.
bool& AuxOutput(INK_SLOT_CONTROLLER_t& controller, int output)
{
    bool* outputs[] = {&controller.aux0Output, &controller.aux1Output, &controller.aux2Output};
    return *outputs[output];
}

// The order must match the Rate enum, low, medium, high, because RateChanged treats a higher index
// as a faster rate. Here too the index must be 0 to 2.
int& RateIndex(INK_SLOT_CONTROLLER_t& controller, int rate)
{
    int* rates[] = {&controller.pumpLowSpeedIndex, &controller.pumpMedSpeedIndex,
                    &controller.pumpHighSpeedIndex};
    return *rates[rate];
}

} // namespace

// The member layout hides QWidget::layout() inside this class, so the bare name means the grid
// created here.
InkAdvWidget::InkAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow), layout(new QGridLayout)
{
    // These ranges, 0 to 1 and 0 to 2, are what keeps controllerIndex and channelIndex inside the
    // arrays that Controller() and Channel() index.
    inkControllerSpinbox = new SpinBox(0, 0, 1, 1);
    inkChannelSpinbox = new SpinBox(0, 0, 2, 1);
    inkColorValue = new QLabel;
    inkPressure1Value = new QLabel;
    inkPressure2Value = new QLabel;
    // The position of an entry is its stored value: the handlers cast the index to PUMP_SPEED or
    // PUMP_DIRECTION, and UpdateValues uses the stored value as the index. Reordering the texts
    // would change what each choice does.
    inkSpeed = ChoiceList({tr("Off"), tr("Low"), tr("Medium"), tr("High")});
    inkDirection = ChoiceList({tr("Counter-clockwise"), tr("Clockwise")});

    const auto addPair = [this](int row, int column, const QString& text, QWidget* value) {
        layout->addWidget(RightLabel(text), row, column);
        layout->addWidget(value, row, column + 1, Qt::AlignLeft);
    };
    addPair(0, 0, tr("Controller"), inkControllerSpinbox);
    addPair(0, 2, tr("Channel"), inkChannelSpinbox);
    addPair(1, 0, tr("Color"), inkColorValue);
    addPair(1, 2, tr("Pressure 1"), inkPressure1Value);
    addPair(2, 0, tr("Speed"), inkSpeed);
    addPair(2, 2, tr("Pressure 2"), inkPressure2Value);
    // The direction's texts are long: its row has nothing else.
    layout->addWidget(RightLabel(tr("Direction")), 3, 0);
    layout->addWidget(inkDirection, 3, 1, 1, 3, Qt::AlignLeft);
    for (int output = 0; output < 3; ++output)
        auxButtons[output] = AddAuxButton(4 + output, output);
    // The rate boxes fill columns 2 and 3 of rows 4 to 6, beside the aux buttons that span columns
    // 0 and 1.
    rateBoxes[LowRate] = AddRateBox(4, tr("Low Rate"), LowRate);
    rateBoxes[MedRate] = AddRateBox(5, tr("Med Rate"), MedRate);
    rateBoxes[HighRate] = AddRateBox(6, tr("High Rate"), HighRate);
    // One row of three, as wide as the page, so that no column has to fit them; in a
    // smaller type and with narrow sides, as three long texts do not fit the narrow screens'
    // width in some languages otherwise.
    auto* configRow = new QHBoxLayout;
    auto* loadDefaults = new QPushButton(tr("Load Default Config"));
    for (QPushButton* button :
         {ActionButton(tr("Get Cntrl State"), INK_CONTROLLER_STATE),
          ActionButton(tr("Set Config Now"), SET_INK_CONTROLLER_CONFIG), loadDefaults}) {
        button->setStyleSheet("QPushButton { font-size: 16pt; padding: 6px 4px; }");
        configRow->addWidget(button);
    }
    layout->addLayout(configRow, 7, 0, 1, 4);
    // Eight rows: the tall screens show them all.
    layout->setVerticalSpacing(4);
    // Four columns of labels and touch-sized boxes: in some languages wider than the
    // narrow screens.
    ScrollWhenShort(layout, Qt::ScrollBarAsNeeded);

    // The index must change before UpdateValues runs, since that reads the record through it.
    connect(inkControllerSpinbox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        controllerIndex = v;
        UpdateValues();
    });
    connect(inkChannelSpinbox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        channelIndex = v;
        UpdateValues();
    });
    // activated fires only when the user picks an entry, not on setCurrentIndex, so showing
    // another channel does not start a pump. The signal valueChanged of the spin boxes makes no
    // such difference.
    connect(inkSpeed, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Stored first, because the request names just the controller and channel and not the
        // speed.
        Channel().Speed = PUMP_SPEED(index);
        emit PerformControl(RUN_INK_CHANNEL, controllerIndex, channelIndex);
    });
    connect(inkDirection, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Channel().Direction = PUMP_DIRECTION(index);
        emit PerformControl(RUN_INK_CHANNEL, controllerIndex, channelIndex);
    });
    connect(loadDefaults, &QPushButton::clicked, this, [this] { LoadDefaultConfig(); });
    // Built with the rates of controller 0, which asks for nothing.
    for (int rate = LowRate; rate <= HighRate; ++rate) {
        // The boxes are already connected to RateChanged, so without the blocker loading the
        // stored rates would send frequency requests. UpdateValues below then finds the boxes
        // already set, and a spin box given its present value emits nothing.
        const QSignalBlocker quiet(rateBoxes[rate]);
        rateBoxes[rate]->setValue(RateIndex(Controller(), rate));
    }
    UpdateValues();
}

// Returns a reference into the live settings even though the method is const, so callers can write
// through it. It is looked up anew at each call because the selected controller changes.
INK_SLOT_CONTROLLER_t& InkAdvWidget::Controller() const
{
    return AppSettings::Config().INK_SLOT_CONTROLLER[controllerIndex];
}

INK_SLOT_CHANNEL_t& InkAdvWidget::Channel() const
{
    return Controller().channels[channelIndex];
}

// The button has no text until UpdateValues gives it one, which depends on the state of the
// output.
QPushButton* InkAdvWidget::AddAuxButton(int row, int output)
{
    auto* button = new QPushButton;
    connect(button, &QPushButton::clicked, this, [this, output] { AuxPressed(output); });
    layout->addWidget(button, row, 0, 1, 2, Qt::AlignCenter);
    return button;
}

SpinBox* InkAdvWidget::AddRateBox(int row, const QString& text, Rate rate)
{
    auto* box = new SpinBox(MinRate, MinRate, MaxRate, 1);
    // RateChanged may touch all three boxes, so no value may change until the constructor has
    // filled rateBoxes.
    connect(box, qOverload<int>(&QSpinBox::valueChanged), this,
            [this, rate](int v) { RateChanged(rate, v); });
    layout->addWidget(RightLabel(text), row, 2);
    layout->addWidget(box, row, 3, Qt::AlignLeft);
    return box;
}

void InkAdvWidget::UpdateValues()
{
    const INK_SLOT_CHANNEL_t& channel = Channel();
    inkColorValue->setText(channel.ColorID);
    // The captions count pressures from 1 and the fields from 0: "Pressure 1" shows Pressure0.
    inkPressure1Value->setText(QString::number(channel.Pressure0, 'f', 2));
    inkPressure2Value->setText(QString::number(channel.Pressure1, 'f', 2));
    inkSpeed->setCurrentIndex(channel.Speed);
    inkDirection->setCurrentIndex(channel.Direction);
    // The text names what the next press does, so an output that is on reads "Off".
    for (int output = 0; output < 3; ++output)
        auxButtons[output]->setText(AuxOutput(Controller(), output)
                                        ? tr("Aux Output %1 Off").arg(output)
                                        : tr("Aux Output %1 On").arg(output));
    // A box whose value changes asks for the rates of the controller shown.
    for (int rate = LowRate; rate <= HighRate; ++rate)
        rateBoxes[rate]->setValue(RateIndex(Controller(), rate));
}

// The text is chosen from the state before the flip: an output that was on is being switched off,
// so its button now offers "On". The record is flipped before the request, which carries the
// output number but not the new state.
void InkAdvWidget::AuxPressed(int output)
{
    bool& on = AuxOutput(Controller(), output);
    auxButtons[output]->setText(on ? tr("Aux Output %1 On").arg(output)
                                   : tr("Aux Output %1 Off").arg(output));
    on = !on;
    emit PerformControl(ACTION_CMD_SET_INK_AUX, controllerIndex, output);
}

// Keeps low <= medium <= high: the rates on the far side of the changed one follow it.
void InkAdvWidget::RateChanged(Rate rate, int value)
{
    INK_SLOT_CONTROLLER_t& controller = Controller();
    RateIndex(controller, rate) = value;
    // Moves one rate to its neighbour's value if the order is broken; equal rates are left alone.
    // Example: with 10, 20 and 30, setting low to 40 lifts medium to 40 and then high to 40, while
    // setting high to 5 pulls medium and then low down to 5.
    const auto follow = [&](int follower, int leader, bool above) {
        int& own = RateIndex(controller, follower);
        const int bound = RateIndex(controller, leader);
        if (above ? own >= bound : own <= bound)
            return;
        own = bound;
        // Without the blocker the follower's box would call RateChanged again and send a request
        // of its own.
        const QSignalBlocker quiet(rateBoxes[follower]);
        rateBoxes[follower]->setValue(bound);
    };
    // Both loops walk outward from the changed rate, so each step compares with a neighbour that
    // is already correct.
    for (int above = rate + 1; above <= HighRate; ++above)
        follow(above, above - 1, true);
    for (int below = rate - 1; below >= LowRate; --below)
        follow(below, below + 1, false);
    // A single request covers the changed rate and its followers, as it names the controller and
    // not a rate.
    emit PerformControl(ACTION_CMD_RUN_FREQUENCY, controllerIndex);
}

// Replaces both controllers' whole records, not just the one shown, so channel speeds, directions
// and aux outputs go back as well. It emits nothing itself; only rate boxes whose value changes in
// UpdateValues send a request, for the controller shown.
void InkAdvWidget::LoadDefaultConfig()
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    for (int i = 0; i < 2; ++i)
        config.INK_SLOT_CONTROLLER[i] = config.INK_SLOT_CONTROLLER_DEFAULTS[i];
    UpdateValues();
}

PowerAdvWidget::PowerAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(
        new ActionToggle(this, tr("Fan On"), tr("Fan Off"), POWER_FAN_ON, POWER_FAN_OFF));
    layout->addWidget(new ActionToggle(this, tr("Lid Engage"), tr("Lid Disengage"),
                                       POWER_LID_ENGAGE, POWER_LID_DISENGAGE));
    layout->addWidget(ActionButton(tr("Lid State"), POWER_LID_STATE));
    auto* powerOff = new QPushButton(tr("Power Off"));
    connect(powerOff, &QPushButton::clicked, this, [this] { PowerOffButton(); });
    layout->addWidget(powerOff);
    layout->addWidget(ActionButton(tr("Get Power Voltages"), POWER_GET_VOLTAGES));
    ScrollWhenShort(layout);
}

// Cutting the power is asked for only once the operator confirms it.
void PowerAdvWidget::PowerOffButton()
{
    // Any answer other than Yes ends here without a request.
    if (MessageBox::question(mainwindow, tr("Power Off"),
                             tr("Switch the power of the printer off now?")) == MessageBox::Yes)
        emit PerformControl(POWER_OFF);
}

CalibrationAdvWidget::CalibrationAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    using C = APP_SETTINGS_CONFIG;
    // The grid installs itself on the page through its parent argument. AddValueRow fetches it
    // again with layout() and casts it without a check, so this line must come before the first
    // row.
    new QGridLayout(this);
    // Pointers to members let one routine serve all rows: each entry names the field in use, its
    // factory counterpart, the limit and the two action codes. The loop below counts to 4, so it
    // must change together with the number of entries.
    const Value values[] = {
        {tr("Carriage Start Position"), &C::CALIBRATION_X_START_POS, &C::TABLE_PRINT_X_START_POS,
         999.9999, CAL_SET_START_POS, CAL_DEFAULT_START_POS},
        {tr("Home Position"), &C::CALIBRATION_HOME_POS, &C::CARRIAGE_HOME_POS, 99.9999,
         CAL_SET_HOME_POS, CAL_DEFAULT_HOME_POS},
        {tr("Table Indexing Factor"), &C::CALIBRATION_TABLE_FEED_FACTOR, &C::TABLE_FEED_FACTOR,
         999.9999, CAL_SET_TABLE_FEED_FACTOR, CAL_DEFAULT_TABLE_FEED_FACTOR},
        {tr("Bi-Directional Alignment"), &C::CALIBRATION_RIGHT_LEFT_ADJUSTMENT,
         &C::RIGHT_LEFT_ADJUSTMENT, 999.9999, CAL_SET_RIGHT_LEFT_ADJUSTMENT,
         CAL_DEFAULT_RIGHT_LEFT_ADJUSTMENT},
    };
    for (int row = 0; row < 4; ++row)
        AddValueRow(row, values[row]);
}

// The controller stores a set value; for "Default" it copies the factory value first.
void CalibrationAdvWidget::AddValueRow(int row, const Value& value)
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The limit applies in both directions: 99.9999 allows values from -99.9999 to 99.9999.
    auto* edit = new NumEdit(mainwindow, config.*value.calibrated, value.limit, -value.limit, 4);
    edit->SetMaxWidth();
    edit->setMinimumHeight(FieldHeight);
    auto* toDefault = new QPushButton(tr("Default"));
    // The row's description is captured by copy, because the reference points into an array local
    // to the constructor that is gone when the operator edits the field.
    connect(edit, qOverload<double>(&NumEdit::valueChanged), this, [this, value](double v) {
        AppSettings::Config().*value.calibrated = v;
        emit PerformControl(value.setCode);
    });
    connect(toDefault, &QPushButton::clicked, this, [this, edit, value] {
        // The factory value is read at the press, so the field shows what the settings hold at
        // that time.
        edit->setNumber(AppSettings::Config().*value.factory);
        emit PerformControl(value.defaultCode);
    });
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(RightLabel(value.text), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(toDefault, row, 2, Qt::AlignCenter);
}

MiscAdvWidget::MiscAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActionButton(tr("Read System Clock"), READ_SYSTEM_CLOCK));
}

// The page edits copies taken when it is built. As RefreshTab does nothing here, unsaved entries
// are not reloaded from the settings when the page is refreshed.
AutoHeadCleanAdvWidget::AutoHeadCleanAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow), tmpCMYKClean(AppSettings::Config().CMYK_AUTO_HEAD_CLEAN),
      tmpWhiteClean(AppSettings::Config().WHITE_AUTO_HEAD_CLEAN)
{
    auto* grid = new QGridLayout(this);
    AddHoursRow(0, tr("CMYK Clean: "), &tmpCMYKClean);
    AddHoursRow(1, tr("White Clean: "), &tmpWhiteClean);
    auto* save = new QPushButton(tr("Save"));
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    grid->addWidget(save, 2, 1, Qt::AlignCenter);
}

// The handler keeps the pointer, so hours must live as long as the page; both callers pass the
// address of a member. Entries run from 0 to MaxHours, 168, which is seven days.
void AutoHeadCleanAdvWidget::AddHoursRow(int row, const QString& text, double* hours)
{
    auto* edit = new NumEdit(mainwindow, *hours, MaxHours, 0.0, 2);
    edit->SetMaxWidth();
    edit->setMinimumHeight(FieldHeight);
    // Changes just the page's copy; the settings stay as they were until Save.
    connect(edit, qOverload<double>(&NumEdit::valueChanged), this,
            [hours](double v) { *hours = v; });
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(RightLabel(text), row, 0);
    grid->addWidget(edit, row, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(tr("hour(s)")), row, 2, Qt::AlignLeft);
}

void AutoHeadCleanAdvWidget::Save()
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // Both periods are written before the one request that covers them, even if only one was
    // edited.
    config.CMYK_AUTO_HEAD_CLEAN = tmpCMYKClean;
    config.WHITE_AUTO_HEAD_CLEAN = tmpWhiteClean;
    emit PerformControl(ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME);
}

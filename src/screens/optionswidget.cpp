/*
 * Shows the values of the selected job and lets the user change copies, offsets and layer wait,
 * which go straight into the shared JobInfo or the settings. JobSelected resets the page; after it
 * AllowPrint, PrintBusy and PrintStatus steer two separate things: the state of the print button
 * (inactive, active, cancel) and whether the file may be saved or deleted. A press on the print
 * button changes the page at once, and the statuses that arrive later confirm or correct it.
 * Requests leave as signals, so nothing is printed or deleted here.
 */
#include "screens/optionswidget.h"

#include "core/appsettings.h"
#include "core/styles.h"
#include "devices/led.h"
#include "jobs/jobs.h"
#include "jobs/jobvalues.h"
#include "screens/autotableheightdialog.h"
#include "widgets/gestures.h"
#include "widgets/messagebox.h"
#include "widgets/numedit.h"
#include "widgets/spinbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

using JobValues::MAX_COPIES;
using JobValues::MAX_OFFSET_IN;
// Used both for the offset fields and for cutting the job's offsets to their defaults; the two
// must agree, or an untouched offset could differ from its default and turn red.
constexpr int OFFSET_DECIMALS = 2;
constexpr int OFFSET_FIELD_WIDTH = 100;
constexpr int MAX_LAYER_WAIT_S = 240;
constexpr int LAYER_WAIT_STEP_S = 10;
// The colour layer wait that waits for the operator.
constexpr int MANUAL_LAYER_WAIT = -10;
const char* const CHANGED_COLOR = "red";
// Touch sizes: fields as tall as a finger, picture buttons as wide as four fit in the
// tab, smaller on the short screen, where the labels shrink too.
constexpr int FIELD_HEIGHT = 52;
constexpr int MAX_BUTTON_SIDE = 130;
constexpr int SHORT_SCREEN_BUTTON_SIDE = 84;
constexpr int SHORT_SCREEN_HEIGHT = 700;
constexpr int NARROW_SCREEN_WIDTH = 1200;
// Beside the four buttons: the area's and the tab's margins and borders and the gaps.
constexpr int TAB_FRAME_WIDTH = 48;
// A button's padding and border around its picture.
constexpr int BUTTON_FRAME = 16;
const char* const SHORT_SCREEN_LABELS = " QLabel { font-size: 14pt; }";
// Taps on the print button closer than this are one tap, so that a double tap does not
// start a print and cancel it.
constexpr qint64 ONE_TAP_MS = 500;

// Gives a reference into the settings, so an assignment to LayerWait() changes the setting itself.
// A negative value means the manual wait; the spin box covers only 0 to 240 and cannot produce
// one.
int& LayerWait()
{
    return AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT;
}

void SetReadyLamp(bool on)
{
    if (on)
        LED::ready().On();
    else
        LED::ready().Off();
}

} // namespace

// Half the window belongs to this tab, shared by four buttons. A width of 1280 gives (640 - 48) /
// 4 - 16 = 132, cut to 130; 1024 gives 100, which a short screen lowers to 84.
OptionsWidget::OptionsWidget(QWidget* mainwindow)
    : layout(this), optionsLayout(new QGridLayout), buttonLayout(new QHBoxLayout),
      mainwindow(mainwindow), shortScreen(mainwindow->height() < SHORT_SCREEN_HEIGHT),
      narrowScreen(mainwindow->width() < NARROW_SCREEN_WIDTH),
      buttonSide(
          qMin(MAX_BUTTON_SIDE, (mainwindow->width() / 2 - TAB_FRAME_WIDTH) / 4 - BUTTON_FRAME))
{
    // The short-screen rule is appended last because in Qt style sheets the later of two equally
    // specific rules wins.
    setStyleSheet(joinStyles({dialog_styles, options_labels_styles}) +
                  (shortScreen ? SHORT_SCREEN_LABELS : ""));
    if (shortScreen)
        buttonSide = qMin(buttonSide, SHORT_SCREEN_BUTTON_SIDE);

    numCopiesLabel = new QLabel(FieldName(JobValues::Field::Copies), this);
    numCopiesSpinbox = new SpinBox(1, 0, MAX_COPIES, 1, this);
    numCopiesSpinbox->setEnabled(false);
    connect(numCopiesSpinbox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OptionsWidget::NumCopiesValueChanged);
    topOffsetLabel = new QLabel(FieldName(JobValues::Field::TopOffset), this);
    leftOffsetLabel = new QLabel(FieldName(JobValues::Field::LeftOffset), this);
    // The widest range allowed serves only until JobSelected sets the limits that follow from the
    // machine's settings.
    for (NumEdit** field : {&topOffsetNumEdit, &leftOffsetNumEdit}) {
        *field = new NumEdit(mainwindow, 0.0, MAX_OFFSET_IN, -MAX_OFFSET_IN, OFFSET_DECIMALS);
        (*field)->setEnabled(false);
        (*field)->setFixedWidth(OFFSET_FIELD_WIDTH);
        (*field)->setMinimumHeight(FIELD_HEIGHT);
    }
    connect(topOffsetNumEdit, QOverload<double>::of(&NumEdit::valueChanged), this,
            &OptionsWidget::TopOffsetValueChanged);
    connect(leftOffsetNumEdit, QOverload<double>::of(&NumEdit::valueChanged), this,
            &OptionsWidget::LeftOffsetValueChanged);

    // Rows 2 to 6 are filled here; BuildLayout places its widgets in rows 0, 1, 7 and 8, so a new
    // row means changing the numbers in both places.
    jobsizeLabel = AddCaption(tr("Size"), 2);
    jobsizeDisplay = AddValue(2);
    dimensionsLabel = AddCaption(tr("Dimensions"), 3);
    dimensionsDisplay = AddValue(3);
    qualityLabel = AddCaption(tr("Quality"), 4);
    qualityDisplay = AddValue(4);
    dotSizeLabel = AddCaption(tr("Dot Range"), 5);
    dotSizeDisplay = AddValue(5);
    underbaseDisplay = AddValue(6);

    colorLayerWaitLabel = new QLabel(tr("Color Layer Wait"), this);
    colorLayerWaitCheckbox = new QCheckBox(tr("Manual"), this);
    colorLayerWaitCheckbox->setStyleSheet(check_styles);
    connect(colorLayerWaitCheckbox, &QCheckBox::stateChanged, this,
            &OptionsWidget::ColorManualLayerWaitClicked);
    colorLayerWaitSpinbox = new SpinBox(LayerWait(), 0, MAX_LAYER_WAIT_S, LAYER_WAIT_STEP_S, this);
    colorLayerWaitSpinbox->setSuffix(tr("seconds"));
    connect(colorLayerWaitSpinbox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OptionsWidget::ColorLayerWaitChanged);
    // Stays hidden until JobSelected finds a job with an underbase.
    ShowColorLayerWait(false);
    if (LayerWait() < 0) {
        // Fires stateChanged, so ColorManualLayerWaitClicked runs from here and disables the spin
        // box. That is why the spin box has to exist before this point.
        colorLayerWaitCheckbox->setChecked(true);
    } else {
        colorLayerWaitSpinbox->setEnabled(true);
        // Without the blocker, showing the setting would run ColorLayerWaitChanged and write it
        // back.
        const QSignalBlocker quiet(colorLayerWaitSpinbox);
        colorLayerWaitSpinbox->setValue(LayerWait());
    }

    tableButton = AddButton(TABLE_HEIGHT_PICTURE, &OptionsWidget::TableButtonClicked);
    saveJobButton = AddButton(SAVE_INACTIVE_PICTURE, &OptionsWidget::SaveJobButtonClicked);
    deleteJobButton = AddButton(DELETE_INACTIVE_PICTURE, &OptionsWidget::DeleteJobButtonClicked);
    printJobButton = AddButton(PRINT_INACTIVE_PICTURE, &OptionsWidget::PrintJobButtonClicked);
    // The table button is left out, since it works without a job.
    for (QPushButton* button : {saveJobButton, deleteJobButton, printJobButton})
        button->setEnabled(false);
    BuildLayout();
}

QLabel* OptionsWidget::AddCaption(const QString& text, int row)
{
    auto* caption = new QLabel(text, this);
    optionsLayout->addWidget(caption, row, 0, 1, 2, Qt::AlignLeft);
    return caption;
}

QLabel* OptionsWidget::AddValue(int row)
{
    // Values wrap, so a long text grows downwards and does not widen the tab.
    auto* value = new QLabel(this);
    value->setWordWrap(true);
    optionsLayout->addWidget(value, row, 2, 1, 2);
    return value;
}

QPushButton* OptionsWidget::AddButton(Picture picture, void (OptionsWidget::*slot)(bool))
{
    auto* button = new QPushButton(this);
    SetPicture(button, picture);
    connect(button, &QPushButton::clicked, this, slot);
    buttonLayout->addWidget(button);
    return button;
}

void OptionsWidget::BuildLayout()
{
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    if (shortScreen) {
        optionsLayout->setVerticalSpacing(2);
        layout.setContentsMargins(6, 6, 6, 6);
        layout.setSpacing(2);
    }
    optionsLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    optionsLayout->addWidget(numCopiesLabel, 0, 0, 1, 2, Qt::AlignLeft);
    optionsLayout->addWidget(numCopiesSpinbox, 0, 2, 1, 2, Qt::AlignLeft);
    optionsLayout->addWidget(topOffsetLabel, 1, 0, Qt::AlignLeft);
    optionsLayout->addWidget(topOffsetNumEdit, 1, 1, Qt::AlignLeft);
    optionsLayout->addWidget(leftOffsetLabel, 1, 2, Qt::AlignLeft);
    optionsLayout->addWidget(leftOffsetNumEdit, 1, 3, Qt::AlignLeft);
    // On a narrow screen the caption spans one row only and leaves row 8 to the spin box;
    // elsewhere it stands beside both the checkbox and the spin box.
    optionsLayout->addWidget(colorLayerWaitLabel, 7, 0, narrowScreen ? 1 : 2, 2, Qt::AlignLeft);
    optionsLayout->addWidget(colorLayerWaitCheckbox, 7, 2, 1, 2, Qt::AlignCenter);
    // On the narrow screens the wait in seconds is wider than the value column: it takes
    // the whole row below its caption.
    if (narrowScreen)
        optionsLayout->addWidget(colorLayerWaitSpinbox, 8, 0, 1, 4, Qt::AlignLeft);
    else
        optionsLayout->addWidget(colorLayerWaitSpinbox, 8, 2, 1, 2, Qt::AlignLeft);
    // Joining the inner layouts to the outer one passes on their ownership and makes this widget
    // the parent of what they hold, including the offset fields created with mainwindow.
    layout.addLayout(optionsLayout);
    layout.addLayout(buttonLayout);
}

void OptionsWidget::SetPicture(QPushButton* button, Picture picture) const
{
    // Indexed by Picture, so the names must stand in the order of that enum.
    static const char* const pictures[] = {
        "print_active_button",    "print_cancel_button",  "print_inactive_button",
        "save_active_button",     "save_inactive_button", "delete_active_button",
        "delete_inactive_button", "table_height_button",  "table_height_inactive_button"};
    // setStyleSheet replaces the whole sheet, so the base style and the size are given again with
    // each picture. Equal minimum and maximum keep the button square.
    button->setStyleSheet(
        QString::fromLatin1(square_pushbutton_styles) +
        QStringLiteral(" QPushButton { image: url(:/images/%1.png); }").arg(pictures[picture]) +
        QStringLiteral(" QPushButton { min-width: %1px; min-height: %1px; max-width: %1px; "
                       "max-height: %1px; }")
            .arg(buttonSide));
}

// Sets state and picture but not whether the button can be pressed; callers do that with
// setEnabled. The array is indexed by state, so its order must match PRINT_INACTIVE, PRINT_ACTIVE,
// PRINT_CANCEL.
void OptionsWidget::SetPrintButton(int state)
{
    printButtonState = state;
    const Picture pictures[] = {PRINT_INACTIVE_PICTURE, PRINT_ACTIVE_PICTURE, PRINT_CANCEL_PICTURE};
    SetPicture(printJobButton, pictures[state]);
}

void OptionsWidget::ShowColorLayerWait(bool show)
{
    colorLayerWaitLabel->setVisible(show);
    colorLayerWaitCheckbox->setVisible(show);
    colorLayerWaitSpinbox->setVisible(show);
}

void OptionsWidget::ShowOffset(NumEdit* field, double& fieldDefault, double inches, bool enable)
{
    // Stored before the number is shown: should setNumber report a change, the slot compares it
    // with the new default and leaves the colour alone.
    fieldDefault = inches;
    field->setNumber(inches);
    field->setEnabled(enable);
    field->SetFontColor(QString());
}

// The offsets that keep the print on the machine's travel, by its current settings.
void OptionsWidget::SetOffsetRanges()
{
    const JobValues::Range top = JobValues::TopOffsetRange(AppSettings::Config());
    const JobValues::Range left = JobValues::LeftOffsetRange(AppSettings::Config());
    topOffsetNumEdit->SetRange(top.low, top.high);
    leftOffsetNumEdit->SetRange(left.low, left.high);
}

void OptionsWidget::JobSelected(bool selected)
{
    const JobInfo& info = Jobs::GetJobInfo();
    // The ranges come first, so that the offsets shown below meet the limits of the current
    // settings and not older ones.
    SetOffsetRanges();
    numCopiesDefault = selected ? info.GetPrintCopies() : 0;
    {
        // Unblocked, deselecting would send 0 through NumCopiesValueChanged, which stores it as
        // the job's number of copies.
        const QSignalBlocker quiet(numCopiesSpinbox);
        numCopiesSpinbox->setValue(numCopiesDefault);
    }
    numCopiesSpinbox->setEnabled(selected);
    numCopiesSpinbox->setFontColor(QString());
    ShowOffset(topOffsetNumEdit, topOffsetDefault,
               selected ? GetDecimalsPrecision(info.GetTopOffset(), OFFSET_DECIMALS) : 0.0,
               selected);
    ShowOffset(leftOffsetNumEdit, leftOffsetDefault,
               selected ? GetDecimalsPrecision(info.GetLeftOffset(), OFFSET_DECIMALS) : 0.0,
               selected);
    if (selected) {
        UpdateJobSize();
        dimensionsDisplay->setText(info.GetDimensionsStr());
        qualityDisplay->setText(info.GetQualityStr());
        dotSizeDisplay->setText(info.GetDotSizeStr());
        underbaseDisplay->setText(info.GetUnderbaseStr());
    } else {
        for (QLabel* value :
             {jobsizeDisplay, dimensionsDisplay, qualityDisplay, dotSizeDisplay, underbaseDisplay})
            value->clear();
    }
    ShowColorLayerWait(selected && info.GetUnderbase());
    printJobButton->setEnabled(selected);
    SetPrintButton(selected ? PRINT_ACTIVE : PRINT_INACTIVE);
    // Both flags are set before ShowFileButtons, which works out the save and delete buttons from
    // the two together.
    printBusy = false;
    fileReady = selected;
    ShowFileButtons();
    SetReadyLamp(selected);
    EnableTableButton(true);
}

// `allow` wins when both flags are true. With neither, the button is disabled and the lamp goes
// out; with only `cancelable` the lamp is not touched.
void OptionsWidget::AllowPrint(bool allow, bool cancelable, bool jobFileReady)
{
    printJobButton->setEnabled(allow || cancelable);
    if (allow) {
        // A button that already offers cancel keeps doing so. If the transfer finishes after print
        // was pressed, AllowPrint(true, false, true) arrives, and the button must not turn back
        // into a start button.
        if (printButtonState < PRINT_CANCEL) {
            SetReadyLamp(true);
            SetPrintButton(PRINT_ACTIVE);
        }
    } else if (cancelable) {
        SetPrintButton(PRINT_CANCEL);
    } else {
        SetReadyLamp(false);
        SetPrintButton(PRINT_INACTIVE);
    }
    fileReady = jobFileReady;
    ShowFileButtons();
}

void OptionsWidget::PrintStatus(bool printing)
{
    printBusy = printing;
    // The print has ended: its cancel button goes with it.
    if (!printing && printButtonState == PRINT_CANCEL)
        SetPrintButton(PRINT_INACTIVE);
    emit enableBrowse(!printing);
    // Works with the step above: after a print the state goes from cancel to inactive, and only
    // then can AllowPrint make it active. Left at cancel, it would stay there.
    AllowPrint(!printing, printing, true);
    EnableTableButton(!printing);
}

void OptionsWidget::PrintBusy(bool busy)
{
    printBusy = busy;
    ShowFileButtons();
}

// A job is saved or deleted whole and never under a print: not while it arrives, nor
// from the print press until the print, or its cancel, has ended.
void OptionsWidget::ShowFileButtons()
{
    const bool usable = fileReady && !printBusy;
    saveJobButton->setEnabled(usable);
    SetPicture(saveJobButton, usable ? SAVE_ACTIVE_PICTURE : SAVE_INACTIVE_PICTURE);
    deleteJobButton->setEnabled(usable);
    SetPicture(deleteJobButton, usable ? DELETE_ACTIVE_PICTURE : DELETE_INACTIVE_PICTURE);
}

// The table stays put under a print: its button is grey then.
void OptionsWidget::EnableTableButton(bool enable)
{
    tableButton->setEnabled(enable);
    SetPicture(tableButton, enable ? TABLE_HEIGHT_PICTURE : TABLE_HEIGHT_INACTIVE_PICTURE);
}

void OptionsWidget::SetOnePrintComplete()
{
    const JobInfo& info = Jobs::GetJobInfo();
    // After 2 of 5 copies the box shows 3, while JobInfo still holds the order of 5.
    const int remaining = info.GetPrintCopies() - info.GetCopiesCompleted();
    {
        // Unblocked, the remaining 3 would be stored as a new order, and the 2 completed copies
        // would then be subtracted from it again.
        const QSignalBlocker quiet(numCopiesSpinbox);
        numCopiesSpinbox->setValue(qMax(remaining, 0));
    }
    printJobButton->setEnabled(remaining > 0);
    if (remaining < 1) {
        SetReadyLamp(false);
        SetPrintButton(PRINT_INACTIVE);
        return;
    }
    // Copies are left, but the lamp lights only while the job has the focus and no window lies
    // over the main screen.
    SetReadyLamp(info.InFocus() && info.Overlayed() == 0);
    SetPrintButton(PRINT_ACTIVE);
}

void OptionsWidget::UpdateJobSize()
{
    // Called at selection and again when the transfer has been saved, since the file may have
    // grown in between.
    jobsizeDisplay->setText(QStringLiteral("%1KB").arg(Jobs::GetJobInfo().GetJobSize() / 1024));
}

// A tiny nudge away from zero keeps a value stored as binary fraction just below its
// decimal (0.29 is 0.28999...) from losing its last decimal.
double OptionsWidget::GetDecimalsPrecision(double num, int decimals)
{
    return NumEdit::CutToDecimals(num, decimals);
}

// None gives an empty string. With no default case, compilers that check enum switches can point
// out a field added later.
QString OptionsWidget::FieldName(JobValues::Field field)
{
    switch (field) {
    case JobValues::Field::Copies:
        return tr("Copies to Print");
    case JobValues::Field::TopOffset:
        return tr("Top Offset");
    case JobValues::Field::LeftOffset:
        return tr("Left Offset");
    case JobValues::Field::None:
        break;
    }
    return QString();
}

void OptionsWidget::PrintJobButtonClicked(bool)
{
    const qint64 now = GestureClock::Now();
    // A negative time means no tap has counted yet. Ignored taps do not restart the interval: of
    // taps at 0, 400 and 600 ms, the second is dropped and the third counts.
    if (lastPrintTapMs >= 0 && now - lastPrintTapMs < ONE_TAP_MS)
        return;
    lastPrintTapMs = now;
    if (printButtonState == PRINT_ACTIVE) {
        emit printCurrentJob();
        // Set without waiting for a printing status, so the next press that counts is already a
        // cancel.
        SetPrintButton(PRINT_CANCEL);
        printJobButton->setEnabled(true);
        PrintBusy(true);
        emit enableBrowse(false);
    } else if (printButtonState == PRINT_CANCEL) {
        emit cancelCurrentJob();
        // printBusy is left true on purpose of the rule above ShowFileButtons: save and delete
        // come back only when a status reports the end of the print.
        SetPrintButton(PRINT_INACTIVE);
        printJobButton->setEnabled(false);
        emit enableBrowse(true);
    }
}

void OptionsWidget::SaveJobButtonClicked(bool)
{
    emit saveCurrentJob();
}

void OptionsWidget::DeleteJobButtonClicked(bool)
{
    // The slot blocks here until the question is answered; any answer but Yes, including closing
    // the box, leaves the job alone.
    if (MessageBox::question(
            mainwindow, tr("Job Delete"), tr("Are you sure you want to delete this job?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    emit deleteCurrentJob();
    // Empties the page at once, ahead of the status that reports no job selected.
    JobSelected(false);
}

// Like every window over the main screen, the dialog keeps the PRINT key from printing.
void OptionsWidget::TableButtonClicked(bool)
{
    // Has to be a named local, because it must last until exec() returns; an unnamed temporary
    // would end on this line.
    const OverlayScope overlay(Jobs::GetJobInfo());
    AutoTableHeightDialog(mainwindow).exec();
}

// While a print runs the button stays the cancel button, whatever the copies.
void OptionsWidget::NumCopiesValueChanged(int num)
{
    JobInfo& info = Jobs::GetJobInfo();
    info.SetPrintCopies(num);
    // An order at or below the copies already made starts a new count. With 3 completed, ordering
    // 2 resets them to 0 and 2 are left; ordering 5 keeps them and 2 are left as well.
    if (info.GetCopiesCompleted() >= info.GetPrintCopies())
        info.SetCopiesCompleted(0);
    numCopiesSpinbox->setFontColor(num == numCopiesDefault ? QString() : CHANGED_COLOR);
    // Zero copies disable the print button, unless a print can be cancelled; then it stays usable
    // as the cancel button.
    AllowPrint(num > 0, printButtonState == PRINT_CANCEL, true);
}

void OptionsWidget::TopOffsetValueChanged(double v)
{
    Jobs::GetJobInfo().SetTopOffset(v);
    // Red marks a value that differs from the one shown at selection: with a default of 0.25,
    // entering 0.5 turns it red and going back to 0.25 clears it.
    topOffsetNumEdit->SetFontColor(v == topOffsetDefault ? QString() : CHANGED_COLOR);
}

void OptionsWidget::LeftOffsetValueChanged(double v)
{
    Jobs::GetJobInfo().SetLeftOffset(v);
    leftOffsetNumEdit->SetFontColor(v == leftOffsetDefault ? QString() : CHANGED_COLOR);
}

void OptionsWidget::ColorManualLayerWaitClicked(int state)
{
    const bool manual = state == Qt::Checked;
    colorLayerWaitSpinbox->setEnabled(!manual);
    // The disabled spin box keeps its number, so clearing the checkbox brings the old wait back:
    // 30 becomes -10 while manual is checked, then 30 again.
    LayerWait() = manual ? MANUAL_LAYER_WAIT : colorLayerWaitSpinbox->value();
}

void OptionsWidget::ColorLayerWaitChanged(int seconds)
{
    // Runs only for changes in the spin box, which is disabled under manual wait, so user input
    // cannot overwrite the manual value here.
    LayerWait() = seconds;
}

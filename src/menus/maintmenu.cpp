/*
 * Builds the motion, counter, ink and firmware pages and the menu that holds them. Plain buttons
 * request a fixed action through PerformControl, while two others run a dialog handed in by the
 * menu's creator. The counter and firmware pages override RefreshTab, so opening them reads the
 * print counts and the board list from the settings record again. Clearing the project count has
 * its own route: the counter page signals the menu, which posts a separate kind of event.
 */
#include "menus/maintmenu.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "core/styles.h"
#include "menus/buttongroup.h"
#include "widgets/picturebutton.h"
#include "widgets/touchstyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A button that runs `dialog` over `parent`, off while there is no dialog to run.
QPushButton* DialogButton(const QString& text, QWidget* parent, const DialogRunner& dialog)
{
    auto* button = new QPushButton(text);
    button->setEnabled(bool(dialog));
    // The lambda holds its own copy of `dialog`, as the reference passed in need not outlive the
    // page's constructor. With the button as context, the connection ends when the button is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [parent, dialog] {
        if (dialog)
            dialog(parent);
    });
    return button;
}

} // namespace

MotionWidget::MotionWidget(const QString& label, QWidget* mainwindow,
                           const DialogRunner& tableHeight)
    : CommonTab(label, mainwindow)
{
    layout.addWidget(
        ButtonGroup(tr("Table"), {DialogButton(tr("Auto Adjust Height"), mainwindow, tableHeight),
                                  ActionButton(tr("Manual Table Up"), MANUAL_TABLE_UP),
                                  ActionButton(tr("Manual Table Down"), MANUAL_TABLE_DOWN)}),
        0, 0);
    layout.addWidget(
        ButtonGroup(tr("Carriage"), {ActionButton(tr("Release Carriage"), RELEASE_CARRIAGE),
                                     ActionButton(tr("Secure Carriage"), SECURE_CARRIAGE)}),
        0, 1);
    ScrollWhenShort(&layout);
}

CounterWidget::CounterWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow), lifetimeCountValue(new QLabel), projectCountValue(new QLabel)
{
    auto* reset = new QPushButton(tr("Reset Project Count"));
    connect(reset, &QPushButton::clicked, this, &CounterWidget::ResetProjectCount);
    layout.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout.addWidget(new QLabel(tr("Lifetime Count")), 0, 0, Qt::AlignRight);
    layout.addWidget(lifetimeCountValue, 0, 1, Qt::AlignLeft);
    layout.addWidget(new QLabel(tr("Project Count")), 1, 0, Qt::AlignRight);
    layout.addWidget(projectCountValue, 1, 1, Qt::AlignLeft);
    layout.addWidget(reset, 2, 1, 1, 2, Qt::AlignHCenter);
    ScrollWhenShort(&layout);
    // The value labels are created in the initializer list, so they exist by the time this fills
    // them.
    RefreshTab();
}

void CounterWidget::RefreshTab()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    lifetimeCountValue->setText(QString::number(config.LIFETIME_PRINTCOUNT));
    projectCountValue->setText(QString::number(config.PROJECT_PRINTCOUNT));
}

void CounterWidget::ResetProjectCount(bool)
{
    // The menu answers this signal by posting an event, and the record is not changed here. The
    // zero is therefore written to the label directly; a RefreshTab that comes before the record
    // is cleared shows the old count again.
    emit ResetPrintCount();
    projectCountValue->setText(QStringLiteral("0"));
}

InkWidget::InkWidget(const QString& label, QWidget* mainwindow, const DialogRunner& nozzleCheck)
    : CommonTab(label, mainwindow)
{
    layout.addWidget(
        ButtonGroup(tr("Nozzles"), {DialogButton(tr("Print Check"), mainwindow, nozzleCheck),
                                    ActionButton(tr("Wipe Nozzles"), WIPE_NOZZLES)}),
        0, 0);

    auto* fill = new QGroupBox(tr("Fill Ink Lines"));
    auto* fillLayout = new QGridLayout(fill);
    fillPrintLongRadio = new QRadioButton(tr("Long"));
    auto* fillPrintShortRadio = new QRadioButton(tr("Short"));
    for (QRadioButton* radio : {fillPrintLongRadio, fillPrintShortRadio})
        radio->setStyleSheet(radio_styles);
    (AppSettings::Config().PRINTLINES_DURATION != FILLPRINT_LONG ? fillPrintShortRadio
                                                                 : fillPrintLongRadio)
        ->setChecked(true);
    // The button's text is left empty because the picture takes its place. The click still goes
    // through ActionButton and requests `action`.
    const auto fillButton = [this](const char* image, int action) {
        return ShowPicture(ActionButton(QString(), action), pushbutton_styles, image);
    };
    fillLayout->addWidget(new QLabel(tr("Duration")), 0, 0, Qt::AlignCenter);
    fillLayout->addWidget(fillPrintLongRadio, 0, 1, Qt::AlignCenter);
    fillLayout->addWidget(fillPrintShortRadio, 0, 2, Qt::AlignCenter);
    // The CMYKWW button spans the two columns that the CMYK and WW buttons share in the row below.
    fillLayout->addWidget(
        fillButton("CMYKWW_button_image.png", STARTUP_FILL_PRINTLINES_CMYKWW_START), 1, 1, 1, 2,
        Qt::AlignCenter);
    fillLayout->addWidget(fillButton("CMYK_button_image.png", STARTUP_FILL_PRINTLINES_CMYK_START),
                          2, 1, Qt::AlignCenter);
    fillLayout->addWidget(fillButton("WW_button_image.png", STARTUP_FILL_PRINTLINES_WW_START), 2, 2,
                          Qt::AlignCenter);
    layout.addWidget(fill, 0, 1);

    // Unchecked whenever the page is built, whatever the printer circulates.
    const auto circulate = [this](const QString& text, int on, int off) {
        auto* box = new QCheckBox(text);
        box->setStyleSheet(check_styles);
        // The box has two states, so each change sends exactly one request: `on` when it becomes
        // checked, otherwise `off`. Both codes are captured by value, since they are parameters of
        // the outer lambda.
        connect(box, &QCheckBox::stateChanged, this, [this, on, off](int state) {
            emit PerformControl(state == Qt::Checked ? on : off);
        });
        return box;
    };
    layout.addWidget(
        ButtonGroup(tr("Circulate Ink"),
                    {circulate(tr("White 1"), CIRCULATE_WHITE_1_ON, CIRCULATE_WHITE_1_OFF),
                     circulate(tr("White 2"), CIRCULATE_WHITE_2_ON, CIRCULATE_WHITE_2_OFF)}),
        1, 0);
    ScrollWhenShort(&layout);

    // Connected only after the stored duration has been checked above, so building the page does
    // not request a duration.
    for (QRadioButton* radio : {fillPrintLongRadio, fillPrintShortRadio})
        connect(radio, &QRadioButton::toggled, this, &InkWidget::FillPrintDurationToggled);
}

void InkWidget::FillPrintDurationToggled(bool checked)
{
    // Switching makes both buttons emit `toggled`, and only the one being checked may send, or
    // each switch would request twice. Going from Long to Short, Long reports false and is
    // ignored; then Short reports true, Long is no longer checked, and
    // STARTUP_FILL_PRINTLINES_SHORT goes out.
    if (checked)
        emit PerformControl(fillPrintLongRadio->isChecked() ? STARTUP_FILL_PRINTLINES_LONG
                                                            : STARTUP_FILL_PRINTLINES_SHORT);
}

FirmwareWidget::FirmwareWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow), boardCombobox(new QComboBox),
      noBoardsLabel(new QLabel(tr("The printer's boards are not known yet."))),
      readFirmwareInfoButton(new QPushButton(tr("Read Board Info"))),
      updateFirmwareButton(new QPushButton(tr("Update Firmware")))
{
    applyComboStyles(boardCombobox);
    noBoardsLabel->setWordWrap(true);
    layout.setAlignment(Qt::AlignTop);
    layout.setSpacing(20);
    layout.addWidget(boardCombobox);
    layout.addWidget(noBoardsLabel);
    layout.addWidget(readFirmwareInfoButton, 0, Qt::AlignHCenter);
    layout.addWidget(updateFirmwareButton, 0, Qt::AlignHCenter);
    ScrollWhenShort(&layout);
    // Must follow ScrollWhenShort: until the layout is installed the combo box and label have no
    // parent, and making one visible would open it as a window of its own.
    RefreshTab();

    connect(boardCombobox, qOverload<int>(&QComboBox::activated), this,
            &FirmwareWidget::BoardSelected);
    connect(readFirmwareInfoButton, &QPushButton::clicked, this,
            &FirmwareWidget::ReadFirmwareInfoButton);
    connect(updateFirmwareButton, &QPushButton::clicked, this,
            &FirmwareWidget::UpdateFirmwareButton);
}

// The controller builds the list at power-up, possibly after the menu.
void FirmwareWidget::RefreshTab()
{
    QStringList names;
    for (const BoardInfo* board : AppSettings::Config().BoardList)
        names << board->name;
    // The box is refilled only when the names differ, because this runs at every opening of the
    // page and refilling would lose the user's choice. With boards A and B and B chosen,
    // `selected` stays 1 while the names are the same; once a third board appears, the choice
    // falls back to the first.
    if (names != listed) {
        listed = names;
        boardCombobox->clear();
        boardCombobox->addItems(names);
        // Refilling makes the first entry current without emitting `activated`, so BoardSelected
        // is not called and the index has to be reset here.
        selected = 0;
    }
    const bool any = !listed.isEmpty();
    boardCombobox->setVisible(any);
    noBoardsLabel->setVisible(!any);
    readFirmwareInfoButton->setEnabled(any);
    updateFirmwareButton->setEnabled(any);
}

void FirmwareWidget::BoardSelected(int index)
{
    selected = index;
}

// Sends the action code that `field` picks from the chosen board, which lets both firmware buttons
// share one check. The board is looked up by index in the present list, not through a kept
// pointer; an index past the end of a list that has become shorter sends nothing.
void FirmwareWidget::SendForSelected(int BoardInfo::*field)
{
    const QList<BoardInfo*>& boards = AppSettings::Config().BoardList;
    if (selected >= 0 && selected < boards.size())
        emit PerformControl(boards[selected]->*field);
}

void FirmwareWidget::ReadFirmwareInfoButton(bool)
{
    SendForSelected(&BoardInfo::readInfoAction);
}

void FirmwareWidget::UpdateFirmwareButton(bool)
{
    SendForSelected(&BoardInfo::updateAction);
}

// Either runner in `dialogs` may be empty, which leaves its button disabled. `parent` serves the
// pages as the window their dialogs run over.
MaintMenu::MaintMenu(QWidget* parent, const Dialogs& dialogs)
    : CommonMenu(parent, tr("Maintenance")), motion(tr("Motion"), parent, dialogs.tableHeight),
      counter(tr("Counters"), parent), ink(tr("Fill Ink"), parent, dialogs.nozzleCheck),
      firmware(tr("Firmware"), parent)
{
    AddTab(&motion);
    AddTab(&counter);
    AddTab(&ink);
    AddTab(&firmware);
    // AddTab connects only the signals that CommonTab declares, so this one needs its own
    // connection.
    connect(&counter, &CounterWidget::ResetPrintCount, this, &MaintMenu::SendClrPrintCountEvent);
    CompleteLayout();
}

void MaintMenu::SendClrPrintCountEvent()
{
    // Built here because the SendControlEvent slots always use CTRL_MENU_ACTION, while clearing
    // the count is a control of its own. It takes no arguments, so the three numbers are -1, as
    // SendControlEvent does for those it leaves out.
    event.PostEvent(
        new PrinterControlEvent(new ControlEventInfo(CTRL_CLEAR_PROJECT_PRINT, -1, -1, -1)));
}

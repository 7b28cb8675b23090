/*
 * Builds the print head, motion and maintenance station pages and the menu that holds all eight
 * service pages. The toggles and move buttons do not touch the machine: they emit their page's
 * PerformControl with an action code, and the move buttons add the distance typed in. AdvancedMenu
 * owns the pages as members, styles each one, adds it as a tab and completes the layout after the
 * last.
 */
#include "menus/advancedmenu.h"

#include "core/menuaction.h"
#include "core/styles.h"
#include "widgets/spinbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

// The lambda copies the texts and codes, as it outlives the constructor and the temporary strings
// passed to it. With the page as context, the connection ends when either the button or the page
// is destroyed.
ActionToggle::ActionToggle(CommonTab* page, const QString& startText, const QString& trueText,
                           int trueCode, int falseCode)
    : QPushButton(startText)
{
    connect(this, &QPushButton::clicked, page, [=] {
        // The state flips first, so text and code both follow the new state. The first press on
        // "CMYK Pump On" emits MS_CMYKPUMP_ON and changes the text to "CMYK Pump Off"; the second
        // emits MS_CMYKPUMP_OFF and restores the text.
        state = !state;
        setText(state ? trueText : startText);
        emit page->PerformControl(state ? trueCode : falseCode);
    });
}

PrintHeadAdvWidget::PrintHeadAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    // Created without a parent, unlike the grids of the next two pages, because it is handed to
    // ScrollWhenShort at the end.
    auto* layout = new QVBoxLayout;
    layout->addStretch();
    layout->addWidget(ActionButton(tr("Start AMP"), START_AMP));
    layout->addWidget(ActionButton(tr("Stop AMP"), STOP_AMP));
    layout->addWidget(ActionButton(tr("Time Fire"), TIME_FIRE));
    layout->addWidget(ActionButton(tr("Gen Waveforms"), GENERATE_WAVEFORM));
    layout->addWidget(ActionButton(tr("Read Encoder"), READ_CARR_ENCODER));
    ScrollWhenShort(layout);
}

namespace {

// A destination box in inches, half an inch at a step.
DoubleSpinBox* DestinationBox(double value, double max)
{
    return new DoubleSpinBox(value, 0.5, max, 0.5, 1);
}

} // namespace

MotionAdvWidget::MotionAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The settings supply just the starting values; what the operator enters is sent with the move
    // and not written back. The carriage and the table have different upper limits, 24 and 23
    // inches.
    motionCarriageLocSpinbox = DestinationBox(config.CARRIAGE_MOVE_LENGTH, 24.0);
    motionTableLocSpinbox = DestinationBox(config.TABLE_MOVE_LENGTH, 23.0);

    auto* layout = new QGridLayout(this);
    // The two homing buttons take a half each: no column has to fit them.
    layout->addWidget(ActionButton(tr("Home Carriage"), HOME_CARRIAGE), 0, 0, 1, 2, Qt::AlignRight);
    layout->addWidget(ActionButton(tr("Home Table"), HOME_TABLE), 0, 2, 1, 2, Qt::AlignLeft);
    // Capturing by reference is fine for this helper, which runs only inside the constructor. The
    // click handler within it outlives the constructor and therefore copies the box pointer and
    // the action.
    const auto addMoveRow = [&](int row, const QString& text, DoubleSpinBox* box, int action) {
        auto* move = new QPushButton(text);
        // The box is read at the moment of the press, so the move goes to the value then shown.
        connect(move, &QPushButton::clicked, this,
                [this, box, action] { emit PerformControl(action, box->value()); });
        layout->addWidget(move, row, 0, Qt::AlignRight);
        layout->addWidget(new QLabel(tr("to location")), row, 1, Qt::AlignCenter);
        layout->addWidget(box, row, 2, Qt::AlignCenter);
        layout->addWidget(new QLabel(tr("inches")), row, 3, Qt::AlignLeft);
    };
    addMoveRow(1, tr("Move Carriage"), motionCarriageLocSpinbox, CARRIAGE_TO_DEST);
    addMoveRow(2, tr("Move Table"), motionTableLocSpinbox, TABLE_TO_DEST);
    // Rows of their own: in the columns of the rows above, the longer texts of some
    // languages made the page wider than the narrow screens.
    auto* upDown = new QHBoxLayout;
    upDown->addWidget(ActionButton(tr("Table Up"), TABLE_UP));
    upDown->addWidget(ActionButton(tr("Table Down"), TABLE_DOWN));
    layout->addLayout(upDown, 3, 0, 1, 4, Qt::AlignCenter);
    layout->addWidget(ActionButton(tr("Stop Table Up/Down"), STOP_TABLE_UPDOWN), 4, 0, 1, 4,
                      Qt::AlignCenter);
    // Four columns of long texts: on the narrow screens every pixel of width counts.
    layout->setHorizontalSpacing(4);
    // Only the side margins shrink; top and bottom keep the style's own values.
    layout->setContentsMargins(2, layout->contentsMargins().top(), 2,
                               layout->contentsMargins().bottom());
}

MaintStationAdvWidget::MaintStationAdvWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow)
{
    // The order of the list decides the place on the page, two buttons to a row: index 5, the
    // platform toggle, lands in row 2, column 1. On and off pairs share one toggle, while the two
    // checks are plain buttons.
    const QList<QPushButton*> buttons = {
        new ActionToggle(this, tr("CMYK Pump On"), tr("CMYK Pump Off"), MS_CMYKPUMP_ON,
                         MS_CMYKPUMP_OFF),
        new ActionToggle(this, tr("White Pump On"), tr("White Pump Off"), MS_WHITEPUMP_ON,
                         MS_WHITEPUMP_OFF),
        new ActionToggle(this, tr("CMYK Valve On"), tr("CMYK Valve Off"), MS_CMYKVALVE_ON,
                         MS_CMYKVALVE_OFF),
        new ActionToggle(this, tr("White Valve On"), tr("White Valve Off"), MS_WHITEVALVE_ON,
                         MS_WHITEVALVE_OFF),
        new ActionToggle(this, tr("Wiper Engage"), tr("Wiper Home"), MS_WIPER_ENGAGE,
                         MS_WIPER_HOME),
        new ActionToggle(this, tr("Platform Engage"), tr("Platform Home"), MS_PLATFORM_ENGAGE,
                         MS_PLATFORM_HOME),
        ActionButton(tr("Check Waste Tank"), MS_CHECK_WASTE_TANK),
        ActionButton(tr("Check Limit State"), MS_CHECK_LIMIT_STATE),
    };
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < buttons.size(); ++i)
        layout->addWidget(buttons[i], i / 2, i % 2, Qt::AlignCenter);
}

// The pages are members, so nothing may delete them separately. Their destructors run before that
// of the base class, and each page leaves its Qt parent before the parent deletes its remaining
// children.
AdvancedMenu::AdvancedMenu(QWidget* parent)
    : CommonMenu(parent, tr("Advanced")), printhead(tr("PrintHead"), parent),
      motion(tr("Motion"), parent), maintstation(tr("MStation"), parent), ink(tr("Ink"), parent),
      power(tr("Power"), parent), calibration(tr("Calibrate"), parent), misc(tr("Misc"), parent),
      autoHeadClean(tr("Auto Head Clean"), parent)
{
    // Pages are added in the order of this list. A new page needs an entry here as well as a
    // member, or it never gets a tab.
    for (CommonTab* page :
         std::initializer_list<CommonTab*>{&printhead, &motion, &maintstation, &ink, &power,
                                           &calibration, &misc, &autoHeadClean}) {
        // Pages of up to eight rows: lower buttons keep a column of five in sight on the
        // short screen.
        page->setStyleSheet("QPushButton { min-height: 40px; padding: 4px 12px; }");
        AddTab(page);
    }
    CompleteLayout();
    // Eight captions: narrower tabs keep them all in sight on the narrow screens.
    tabs->setStyleSheet(QString(tab_styles) +
                        " QTabBar::tab { min-width: 56px; padding: 4px 6px; }");
}

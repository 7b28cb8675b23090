/*
 * Keeps a row of colour buttons and status labels in step with the ink label events. Two
 * numberings meet here: the widget arrays go by position on the bar, while looks and label records
 * are found through the COLORS value in COLOR_ORDER. An event fills the labels through
 * SetStatusLabel(), and one shared timer then blinks those that ask for it. A click travels the
 * other way, as a menu action carrying the label record's index.
 */
#include "screens/inkstatus.h"

#include "core/menuaction.h"
#include "core/styles.h"
#include "platform/clock.h"

#include <QLabel>
#include <QPushButton>

// Maps a position, left to right, to a COLORS value. The two are equal in this order (position 3
// is BLACK, also 3), so code that mixes them up would only show once the order changes.
const int InkStatusWidget::COLOR_ORDER[NUM_COLORS] = {CYAN, MAGENTA, YELLOW, BLACK, WHITE1, WHITE2};

namespace {

const char* const BarStyle = "background-color: lightgray; margin: 0px 0px 0px 0px; border: none;";

// Six buttons share the bar's width: none may ask for more than its share.
const char* const ButtonFitStyle = " QPushButton { min-width: 0px; padding: 0px 2px; }";
// Room a button's name leaves for its border and padding, in pixels.
const int ButtonTextMargin = 12;
// Shrinking stops here even if a name is still too wide.
const int MinButtonPointSize = 9;

struct ColorLook
{
    // The name is stored untranslated; GetColorName() translates it at each call, so a language
    // change takes effect.
    const char* name;
    const char* text;
    const char* background;
};
// By COLORS value.
const ColorLook Looks[InkStatusWidget::NUM_COLORS] = {
    {QT_TRANSLATE_NOOP("InkStatusWidget", "Cyan"), "black", "cyan"},
    {QT_TRANSLATE_NOOP("InkStatusWidget", "Magenta"), "black", "magenta"},
    {QT_TRANSLATE_NOOP("InkStatusWidget", "Yellow"), "black", "yellow"},
    {QT_TRANSLATE_NOOP("InkStatusWidget", "Black"), "white", "black"},
    {QT_TRANSLATE_NOOP("InkStatusWidget", "White1"), "black", "white"},
    {QT_TRANSLATE_NOOP("InkStatusWidget", "White2"), "black", "white"}};

bool ValidColor(int color)
{
    return color >= 0 && color < InkStatusWidget::NUM_COLORS;
}

// The entry of the cartridge manager's label record for a COLORS value; INK_LABEL_MAX
// for none.
int LabelIndex(int color)
{
    static const int labels[InkStatusWidget::NUM_COLORS] = {INK_LABEL_CYAN,   INK_LABEL_MAGENTA,
                                                            INK_LABEL_YELLOW, INK_LABEL_BLACK,
                                                            INK_LABEL_WHITE1, INK_LABEL_WHITE2};
    // The range check comes first so that a bad value never indexes the table.
    return ValidColor(color) ? labels[color] : INK_LABEL_MAX;
}

} // namespace

InkStatusWidget::InkStatusWidget(QWidget* parent) : ScreenArea(parent), sender(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(BarStyle);
    layout.setContentsMargins(6, 4, 6, 2);
    layout.setHorizontalSpacing(6);
    layout.setVerticalSpacing(2);
    for (int position = 0; position < NUM_COLORS; ++position) {
        colors[position] = new QPushButton(GetColorName(position), this);
        colors[position]->setFocusPolicy(Qt::NoFocus);
        // The lambda captures the position by value, since the loop variable is gone when a click
        // arrives.
        connect(colors[position], &QPushButton::clicked, this,
                [this, position] { ColorClicked(position); });
        status[position] = new QLabel(this);
        status[position]->setTextFormat(Qt::PlainText);
        status[position]->setAlignment(Qt::AlignCenter);
        // A blinking label keeps its place while hidden.
        QSizePolicy policy = status[position]->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        status[position]->setSizePolicy(policy);
        status[position]->hide();
        layout.addWidget(colors[position], 0, position, Qt::AlignCenter);
        layout.addWidget(status[position], 1, position, Qt::AlignCenter);
        layout.setColumnStretch(position, 1);
    }
    SetFontStyles();
    blinkTimer.setInterval(Clock::Scaled(BlinkMs));
    connect(&blinkTimer, &QTimer::timeout, this, &InkStatusWidget::blinkerTimeout);
    layout.setRowStretch(0, 1);
    layout.setRowStretch(1, 1);
}

InkStatusWidget::~InkStatusWidget()
{
    // Deleted here while the member layout still exists; the base class would delete its children
    // only after the layout is destroyed. A deleted child also leaves its parent's list, so it is
    // not deleted twice.
    for (int position = 0; position < NUM_COLORS; ++position) {
        delete colors[position];
        delete status[position];
    }
}

void InkStatusWidget::init()
{
    setLayout(&layout);
    // Repeated from the constructor because the font fit depends on width(), which may have
    // changed since.
    SetFontStyles();
}

QString InkStatusWidget::GetColorName(int position)
{
    if (position < 0 || position >= NUM_COLORS || !ValidColor(COLOR_ORDER[position]))
        return QString();
    return tr(Looks[COLOR_ORDER[position]].name);
}

void InkStatusWidget::SetFontStyles()
{
    for (int position = 0; position < NUM_COLORS; ++position) {
        const ColorLook& look = Looks[COLOR_ORDER[position]];
        // Setting fresh style sheets also drops any smaller font size added by an earlier fit, so
        // FitButtonFont() starts again from the style's own size.
        status[position]->setStyleSheet(QString(ink_status_styles).arg("black"));
        colors[position]->setStyleSheet(QString(ink_colors_styles).arg(look.text, look.background) +
                                        ButtonFitStyle);
    }
    FitButtonFont();
}

// Each button gets a sixth of the bar: the names are made smaller where one would not
// fit its share at the style's size.
void InkStatusWidget::FitButtonFont()
{
    const QMargins margins = layout.contentsMargins();
    // A bar 642 pixels wide loses 12 to the margins and 30 to the five gaps, which leaves 100 for
    // each button and 88 for its name.
    const int share = (width() - margins.left() - margins.right() -
                       (NUM_COLORS - 1) * layout.horizontalSpacing()) /
                      NUM_COLORS;
    const int room = share - ButtonTextMargin;
    // The style sheet's font reaches font() only once the widget is polished; without this the fit
    // could start from the wrong size.
    colors[0]->ensurePolished();
    QFont font = colors[0]->font();
    int size = font.pointSize();
    // One name that is too wide rejects the size for all buttons, so they keep a common size.
    const auto fits = [&](int pointSize) {
        font.setPointSize(pointSize);
        const QFontMetrics metrics(font);
        for (QPushButton* button : colors) {
            if (metrics.horizontalAdvance(button->text()) > room)
                return false;
        }
        return true;
    };
    // A font set in pixels reports a point size of -1 and is left alone.
    if (size <= 0 || fits(size))
        return;
    // From 14 points, with names that first fit at 11, this tries 14, 13 and 12 and stops at 11.
    while (size > MinButtonPointSize && !fits(size))
        --size;
    // Appended after the existing rules, so that it overrides their font size.
    const QString smaller = QString(" QPushButton { font-size: %1pt; }").arg(size);
    for (QPushButton* button : colors)
        button->setStyleSheet(button->styleSheet() + smaller);
}

void InkStatusWidget::SetStatusLabel(int position, const QString& text, bool blink,
                                     const QString& colour)
{
    status[position]->setText(text);
    status[position]->setStyleSheet(QString(ink_status_styles).arg(colour));
    blinking[position] = blink;
    if (!blink) {
        status[position]->show();
        return;
    }
    // A blinking label joins the common phase: set during the off phase, it stays hidden until the
    // next tick. The timer is not restarted while running, or frequent events could keep delaying
    // that tick.
    status[position]->setVisible(blinkOn);
    if (!blinkTimer.isActive())
        blinkTimer.start();
}

void InkStatusWidget::blinkerTimeout()
{
    blinkOn = !blinkOn;
    // Labels that do not blink are shown in both phases.
    for (int position = 0; position < NUM_COLORS; ++position)
        status[position]->setVisible(!blinking[position] || blinkOn);
}

void InkStatusWidget::ActionEvent(QEvent* e)
{
    if (int(e->type()) != EVENT_INK_LABEL)
        return;
    // The cast relies on the type check above. An event without a record leaves the labels as they
    // are.
    const InkLabelEventInfo* labels = static_cast<InkLabelEvent*>(e)->value;
    if (!labels)
        return;
    for (int position = 0; position < NUM_COLORS; ++position) {
        const int index = LabelIndex(COLOR_ORDER[position]);
        if (index == INK_LABEL_MAX)
            continue;
        const InkLabelStatus& ink = labels->inks[index];
        SetStatusLabel(position, ink.ink_label, ink.ink_blink, ink.ink_label_color);
    }
}

void InkStatusWidget::ColorClicked(int position)
{
    // Sends the label record's index and not the position, so the receiver does not depend on the
    // bar's order.
    sender.PostEvent(new PrinterControlEvent(new ControlEventInfo(
        CTRL_MENU_ACTION, int(ACTION_CMD_COLOR_DETAILS), LabelIndex(COLOR_ORDER[position]), -1)));
}

void InkStatusWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The new names go in before the styles, because the font fit measures the button texts.
        for (int position = 0; position < NUM_COLORS; ++position)
            colors[position]->setText(GetColorName(position));
        SetFontStyles();
    }
    ScreenArea::changeEvent(e);
}

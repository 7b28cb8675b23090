/*
 * Takes an int or a double by touch; the constructor used fixes the mode for the life of the
 * dialog. Digit, dot, minus and back keys build a candidate text, let NumberOk judge it, and only
 * then write it to the line edit and store it through UpdateNumber. ShowKeyPad runs the dialog and
 * emits setValue after ENTER. Since setText leaves the cursor at the end, keys that edit in the
 * middle put it back afterwards, and cursor moves switch the minus and back keys.
 */
#include "widgets/numkeypad.h"

#include "widgets/keypadgrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char* const numberedit_styles = "font-size: 24pt; text-align: center;";

// A limit as it can be typed with `decimals` decimals: rounded into the range, so that
// the keypad takes every value it shows.
double TypableLimit(double limit, int decimals, bool lower)
{
    // Negative decimals mean that their number is not limited, so there is no step to round to.
    if (decimals < 0)
        return limit;
    const double scale = std::pow(10.0, decimals);
    const double scaled = limit * scale;
    const double nearest = std::round(scaled);
    // A product can land just beside a whole step: 0.29 * 100 gives 28.999999999999996, which
    // floor alone would turn into 0.28.
    if (std::fabs(scaled - nearest) < 1e-6)
        return nearest / scale + 0.0; // no "-0.00"
    // Rounding goes inward: with 2 decimals, 0.125 becomes 0.13 as a lower limit and 0.12 as an
    // upper one.
    return (lower ? std::ceil(scaled) : std::floor(scaled)) / scale + 0.0;
}

} // namespace

NumKeyPad::NumKeyPad(QWidget* parent, int currentValue, int maxValue, int minValue, int maxDigits)
    : QDialog(parent), isDouble(false), maxIntValue(maxValue), minIntValue(minValue),
      maxIntDigits(maxDigits), intValue(currentValue)
{
    ConstructLayout(parent);
    setWindowModality(Qt::ApplicationModal);
}

NumKeyPad::NumKeyPad(QWidget* parent, double currentValue, double maxValue, double minValue,
                     int maxDecimals)
    : QDialog(parent), isDouble(true), maxDoubleValue(maxValue), minDoubleValue(minValue),
      maxDoubleDecimals(maxDecimals), doubleValue(currentValue)
{
    ConstructLayout(parent);
    setWindowModality(Qt::ApplicationModal);
}

NumKeyPad::~NumKeyPad()
{
    DestructLayout();
}

// Without a decimals limit the default number format applies, with at most six significant digits:
// 1234567 shows as 1.23457e+06.
QString NumKeyPad::DoubleText(double v, int decimals)
{
    return decimals < 0 ? QString::number(v) : QString::number(v, 'f', decimals);
}

void NumKeyPad::ShowValue()
{
    value->setText(isDouble ? DoubleText(doubleValue, maxDoubleDecimals)
                            : QString::number(intValue));
}

void NumKeyPad::SetIntValue(int v)
{
    intValue = v;
    ShowValue();
}

void NumKeyPad::SetDoubleValue(double v)
{
    doubleValue = v;
    ShowValue();
}

QString NumKeyPad::RangeText() const
{
    const QString format = tr("Allowed: %1 to %2");
    if (!isDouble)
        return format.arg(minIntValue).arg(maxIntValue);
    const int decimals = maxDoubleDecimals;
    return format.arg(DoubleText(TypableLimit(minDoubleValue, decimals, true), decimals),
                      DoubleText(TypableLimit(maxDoubleValue, decimals, false), decimals));
}

void NumKeyPad::ConstructLayout(QWidget*)
{
    value = new QLineEdit;
    value->setStyleSheet(numberedit_styles);
    // The range stands under the number: a key that would leave it changes nothing.
    range = new QLabel(RangeText());
    range->setObjectName(QStringLiteral("range"));
    auto* field = new QVBoxLayout;
    field->addWidget(value, 0, Qt::AlignCenter);
    field->addWidget(range, 0, Qt::AlignCenter);
    layout.addLayout(field, 0, 0, 1, 4);
    KeypadGrid::AddDigitKeys(layout, numberKeys, [this](int digit) { NumberKeyPressed(digit); });
    enterKey = KeypadGrid::AddKey(layout, tr("ENTER"), "enterKey", 1, 3);
    cancelKey = KeypadGrid::AddKey(layout, tr("QUIT"), "quitKey", 2, 3);
    clearKey = KeypadGrid::AddKey(layout, tr("CLEAR"), "clearKey", 3, 3);
    dotKey = KeypadGrid::AddKey(layout, QStringLiteral("."), "dotKey", 4, 0);
    minusKey = KeypadGrid::AddKey(layout, tr("-"), "minusKey", 4, 2);
    backKey = KeypadGrid::AddKey(layout, tr("BACK"), "backKey", 4, 3);
    connect(enterKey, &QPushButton::clicked, this, &NumKeyPad::EnterKeyPressed);
    connect(cancelKey, &QPushButton::clicked, this, &NumKeyPad::CancelKeyPressed);
    connect(clearKey, &QPushButton::clicked, this, &NumKeyPad::ClearKeyPressed);
    connect(dotKey, &QPushButton::clicked, this, &NumKeyPad::DotKeyPressed);
    connect(minusKey, &QPushButton::clicked, this, &NumKeyPad::MinusKeyPressed);
    connect(backKey, &QPushButton::clicked, this, &NumKeyPad::BackKeyPressed);
    // This makes the dialog the parent of the line edit and the label, which were created without
    // one.
    setLayout(&layout);
    KeypadGrid::SizeToKeys(*this);

    // The text is set before the cursor signal is connected, so the slot does not run here and the
    // key states are set by hand below.
    ShowValue();
    value->end(false);
    const QString text = value->text();
    dotKey->setEnabled(isDouble && !text.contains(QLatin1Char('.')));
    backKey->setEnabled(!text.isEmpty());
    minusKey->setEnabled(text.isEmpty());
    connect(value, &QLineEdit::cursorPositionChanged, this, &NumKeyPad::CursorPositionChanged);
    KeypadGrid::ShowUnselected(value);
    value->setFocus();
}

// A deleted widget also leaves its parent's child list, so the dialog's base destructor does not
// delete it a second time.
void NumKeyPad::DestructLayout()
{
    // The layout is a member: take the widgets out before it goes.
    delete value;
    delete range;
    for (QPushButton*& key : numberKeys)
        delete key;
    for (QPushButton* key : {dotKey, enterKey, clearKey, backKey, minusKey, cancelKey})
        delete key;
}

// Text that does not parse counts as 0, so an empty field or a lone minus passes only where the
// range holds 0. With a range of 1 to 9, BACK on "5" is refused because the empty text reads as 0.
bool NumKeyPad::NumberOk(const QString& text) const
{
    if (!isDouble) {
        if (maxIntDigits >= 0 && text.size() > maxIntDigits)
            return false;
        // The 64-bit parse keeps large input visible to the range check: 3000000000 is above any
        // int limit, while toInt() would give 0, which might pass.
        const qlonglong v = text.toLongLong(); // 0 when it does not parse
        return minIntValue <= v && v <= maxIntValue;
    }
    // For "1.234" the point is at 1 and the size is 5, so 5 - 1 - 1 = 3 decimals, one too many for
    // a limit of 2.
    const int point = text.lastIndexOf(QLatin1Char('.'));
    if (maxDoubleDecimals >= 0 && point >= 0 && text.size() - point - 1 > maxDoubleDecimals)
        return false;
    const double v = text.toDouble();
    return minDoubleValue <= v && v <= maxDoubleValue;
}

// Called once NumberOk has taken the text, so toInt() does not meet a number too large for an int.
void NumKeyPad::UpdateNumber()
{
    if (isDouble)
        doubleValue = value->text().toDouble();
    else
        intValue = value->text().toInt();
}

void NumKeyPad::ShowKeyPad(bool show)
{
    if (!show || inExec)
        return;
    // exec() runs an event loop of its own, in which another request to show the keypad can
    // arrive; the flag drops it. It is cleared after the signal, so a request from a directly
    // connected slot is dropped too.
    inExec = true;
    if (exec() == QDialog::Accepted) {
        if (isDouble)
            emit setValue(doubleValue);
        else
            emit setValue(intValue);
    }
    inExec = false;
}

// A minus fits only at the front and only once, and BACK needs a character before the cursor.
void NumKeyPad::CursorPositionChanged(int, int newPos)
{
    minusKey->setEnabled(newPos == 0 && !value->text().contains(QLatin1Char('-')));
    backKey->setEnabled(newPos != 0);
}

// The digit goes in at the cursor: "12" with the cursor at 1 and key 5 gives "152" with the cursor
// at 2.
void NumKeyPad::NumberKeyPressed(int digit)
{
    const int cursor = value->cursorPosition();
    const QString text = value->text().insert(cursor, QString::number(digit));
    if (NumberOk(text)) {
        value->setText(text);
        value->setCursorPosition(cursor + 1);
        UpdateNumber();
        backKey->setEnabled(true);
    }
    value->setFocus();
}

// A dot set in the middle turns the digits behind it into decimals: "1234" with the cursor at 1
// becomes "1.234", which a limit of 2 decimals refuses.
void NumKeyPad::DotKeyPressed(bool)
{
    const QString old = value->text();
    if (isDouble && !old.contains(QLatin1Char('.'))) {
        const int cursor = value->cursorPosition();
        const QString text = QString(old).insert(cursor, QLatin1Char('.'));
        if (NumberOk(text)) {
            value->setText(text);
            value->setCursorPosition(cursor + 1);
            UpdateNumber();
            dotKey->setEnabled(false);
        }
    }
    value->setFocus();
}

// The cursor ends up behind the text, so digits typed after a lone minus follow it.
void NumKeyPad::MinusKeyPressed(bool)
{
    if (value->cursorPosition() == 0) {
        const QString text = QLatin1Char('-') + value->text();
        if (NumberOk(text)) {
            value->setText(text);
            UpdateNumber();
            minusKey->setEnabled(false);
        }
    }
    value->setFocus();
}

// 1 is QDialog::Accepted, the result on which ShowKeyPad emits the value.
void NumKeyPad::EnterKeyPressed(bool)
{
    done(1);
}

// Only the signal is withheld: typed numbers were stored key by key, and the getters still return
// them.
void NumKeyPad::CancelKeyPressed(bool)
{
    done(0);
}

void NumKeyPad::ClearKeyPressed(bool)
{
    value->clear();
    intValue = 0;
    doubleValue = 0;
    backKey->setEnabled(false);
    dotKey->setEnabled(isDouble);
    minusKey->setEnabled(true);
    value->setFocus();
}

void NumKeyPad::BackKeyPressed(bool)
{
    const int cursor = value->cursorPosition();
    if (!value->text().isEmpty() && cursor > 0) {
        // Removal is checked as well, since it can raise the number: taking the dot out of "1.5"
        // gives "15", which a maximum of 10 refuses.
        const QString text = value->text().remove(cursor - 1, 1);
        if (NumberOk(text)) {
            value->setText(text);
            value->setCursorPosition(cursor - 1);
            UpdateNumber();
        }
    }
    // A removed dot makes the dot key usable again, so the states follow from the text now shown.
    const QString text = value->text();
    backKey->setEnabled(!text.isEmpty() && value->cursorPosition() != 0);
    dotKey->setEnabled(isDouble && !text.contains(QLatin1Char('.')));
    minusKey->setEnabled(text.isEmpty());
    value->setFocus();
}

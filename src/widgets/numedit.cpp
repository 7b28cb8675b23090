/*
 * Holds a whole or a decimal number, with `isDouble` choosing which set of fields counts. A mouse
 * focus emits displayNumPad, whose slot runs the keypad with the current value and limits and
 * passes the accepted number to SetValue, which emits valueChanged on a difference. setNumber
 * changes the value silently.
 */
#include "widgets/numedit.h"

#include "widgets/numkeypad.h"

#include <QFocusEvent>
#include <cmath>

NumEdit::NumEdit(QWidget* parent, bool isDouble)
    : QLineEdit(parent), myParent(parent), isDouble(isDouble)
{
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &NumEdit::displayNumPad, this, &NumEdit::DisplayNumPad);
}

NumEdit::NumEdit(QWidget* parent, int currentValue, int maxValue, int minValue, int maxDigits)
    : NumEdit(parent, false)
{
    intValue = currentValue;
    maxIntValue = maxValue;
    minIntValue = minValue;
    maxIntDigits = maxDigits;
    setText(QString::number(currentValue));
    SetMaxWidth();
}

NumEdit::NumEdit(QWidget* parent, double currentValue, double maxValue, double minValue,
                 int maxDecimals)
    : NumEdit(parent, true)
{
    maxDoubleValue = maxValue;
    minDoubleValue = minValue;
    maxDoubleDecimals = maxDecimals;
    // Needs the limits and decimals set above, since setNumber clamps and cuts with them.
    setNumber(currentValue);
    SetMaxWidth();
}

void NumEdit::SetRange(double minValue, double maxValue)
{
    // The width is not refitted here; SetMaxWidth does that when called.
    minDoubleValue = minValue;
    maxDoubleValue = maxValue;
}

QString NumEdit::ValueText(double v) const
{
    return NumKeyPad::DoubleText(v, maxDoubleDecimals);
}

int NumEdit::SetMaxWidth()
{
    const QFontMetrics metrics(font());
    const QString maxText = isDouble ? ValueText(maxDoubleValue) : QString::number(maxIntValue);
    const QString minText = isDouble ? ValueText(minDoubleValue) : QString::number(minIntValue);
    const int width =
        qMax(metrics.boundingRect(maxText).width(), metrics.boundingRect(minText).width()) + 50;
    setFixedWidth(width);
    return width;
}

void NumEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // The slot runs the keypad inside this emit, so the clearFocus below waits until it closes.
    if (e->reason() == Qt::MouseFocusReason && !numPadComplete)
        emit displayNumPad();
    // The next touch gives the focus anew.
    clearFocus();
}

void NumEdit::DisplayNumPad()
{
    numPadComplete = true;
    if (isDouble) {
        NumKeyPad pad(myParent, doubleValue, maxDoubleValue, minDoubleValue, maxDoubleDecimals);
        if (pad.exec() == QDialog::Accepted)
            SetValue(pad.GetDoubleValue());
    } else {
        NumKeyPad pad(myParent, intValue, maxIntValue, minIntValue, maxIntDigits);
        if (pad.exec() == QDialog::Accepted)
            SetValue(pad.GetIntValue());
    }
    clearFocus();
    numPadComplete = false;
}

void NumEdit::SetValue(int v)
{
    if (isDouble)
        return;
    // Taken first, because setNumber overwrites `intValue`.
    const bool changed = v != intValue;
    setNumber(v);
    if (changed)
        emit valueChanged(v);
}

void NumEdit::SetValue(double v)
{
    if (!isDouble)
        return;
    const bool changed = v != doubleValue;
    // Stored as given, without the clamping and cutting of setNumber.
    doubleValue = v;
    setText(ValueText(v));
    if (changed)
        emit valueChanged(v);
}

void NumEdit::setNumber(int v)
{
    intValue = v;
    setText(QString::number(v));
}

void NumEdit::setNumber(double v)
{
    // With limits 0 to 10 and two decimals, 12.345 becomes 10 and 3.456 becomes 3.45.
    doubleValue = CutToDecimals(qBound(minDoubleValue, v, maxDoubleValue), maxDoubleDecimals);
    setText(ValueText(doubleValue));
}

double NumEdit::CutToDecimals(double v, int decimals)
{
    if (decimals < 0)
        return v;
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    // The small push away from zero undoes binary rounding: 0.29 * 100 comes out just under 29 and
    // would be cut to 28, but with about 2.9e-8 added it gives 29 and so 0.29. The push grows with
    // the value, as rounding errors do, and copysign treats negative numbers alike.
    return std::trunc(scaled + std::copysign(1e-9 * qMax(1.0, std::fabs(scaled)), scaled)) / scale;
}

void NumEdit::SetFontColor(const QString& color)
{
    setStyleSheet(
        QStringLiteral("color: %1;").arg(color.isEmpty() ? QStringLiteral("black") : color));
}

/*
 * Builds spin boxes whose width is measured from their own texts and written into a style sheet.
 * The constructors measure both ends of the range, setSuffix adds to the kept maxwidth, and
 * ApplyStyle rebuilds the whole sheet each time, so width and colour always go in together.
 */
#include "widgets/spinbox.h"

#include <QFontMetrics>

namespace {

const char* const spinbox_styles =
    "QDoubleSpinBox, QSpinBox { border-width: 3; border-color: gray; width: %1px; color: %2 }"
    "QDoubleSpinBox::up-button, QSpinBox::up-button { subcontrol-origin: border; "
    "subcontrol-position: right; width: 60px; height: 50px; }"
    "QDoubleSpinBox::down-button, QSpinBox::down-button { subcontrol-origin: border; "
    "subcontrol-position: left; width: 60px; height: 50px; }";

// The up and down buttons are this tall: the box must hold them.
const int ButtonHeight = 50;

void ApplyStyle(QAbstractSpinBox* box, int maxwidth, const QString& color)
{
    box->setMinimumHeight(ButtonHeight);
    box->setStyleSheet(QString::fromLatin1(spinbox_styles)
                           .arg(maxwidth + 80)
                           .arg(color.isEmpty() ? QStringLiteral("black") : color));
}

int TextWidth(const QWidget* box, const QString& text)
{
    return QFontMetrics(box->font()).horizontalAdvance(text);
}

// The suffix shown and the width it adds.
int SuffixWidth(const QWidget* box, const QString& shown)
{
    return TextWidth(box, shown) + 50;
}

} // namespace

SpinBox::SpinBox(int initvalue, int minvalue, int maxvalue, int delta, QWidget* parent)
    : QSpinBox(parent)
{
    // The range must come before the value: a new QSpinBox allows 0 to 99 and would cut a starting
    // value of 500 to 99.
    setRange(minvalue, maxvalue);
    setSingleStep(delta);
    setValue(initvalue);
    // Either end can be the wider one: in a range of -100 to 99 it is the minimum.
    maxwidth = qMax(TextWidth(this, QString::number(maxvalue)),
                    TextWidth(this, QString::number(minvalue)));
    ApplyStyle(this, maxwidth, QString());
}

// The base method is not virtual, so a call through a QSpinBox pointer sets the suffix without
// widening the box.
void SpinBox::setSuffix(const QString& suffix)
{
    const QString shown = QLatin1Char(' ') + suffix;
    QSpinBox::setSuffix(shown);
    maxwidth += SuffixWidth(this, shown);
    ApplyStyle(this, maxwidth, QString());
}

void SpinBox::setFontColor(const QString& color)
{
    ApplyStyle(this, maxwidth, color);
}

DoubleSpinBox::DoubleSpinBox(double initvalue, double minvalue, double maxvalue, double delta,
                             int decimals, QWidget* parent)
    : QDoubleSpinBox(parent)
{
    // Decimals come first because range and value are rounded to the current setting, 2 by
    // default: 0.128 would be stored as 0.13 even if 3 decimals were set later.
    setDecimals(decimals);
    setRange(minvalue, maxvalue);
    setSingleStep(delta);
    setValue(initvalue);
    // Two extra decimals leave spare room: with 1 decimal, 9.5 is measured as "9.500".
    maxwidth = qMax(TextWidth(this, QString::number(maxvalue, 'f', decimals + 2)),
                    TextWidth(this, QString::number(minvalue, 'f', decimals + 2)));
    ApplyStyle(this, maxwidth, QString());
}

void DoubleSpinBox::setSuffix(const QString& suffix)
{
    const QString shown = QLatin1Char(' ') + suffix;
    QDoubleSpinBox::setSuffix(shown);
    maxwidth += SuffixWidth(this, shown);
    ApplyStyle(this, maxwidth, QString());
}

void DoubleSpinBox::setFontColor(const QString& color)
{
    ApplyStyle(this, maxwidth, color);
}

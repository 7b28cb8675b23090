#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

// Spin boxes usable by finger: large up and down buttons on either side, a width from the
// widest value, an optional suffix, and a text colour callers set to mark changed values.
class SpinBox : public QSpinBox
{
    Q_OBJECT

public:
    SpinBox(int initvalue, int minvalue, int maxvalue, int delta, QWidget* parent = nullptr);

    // Shows " suffix" after the value and widens the box for it; resets the colour.
    void setSuffix(const QString& suffix);
    // Black for an empty colour.
    void setFontColor(const QString& color);

private:
    int maxwidth;
};

class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    DoubleSpinBox(double initvalue, double minvalue, double maxvalue, double delta, int decimals,
                  QWidget* parent = nullptr);

    void setSuffix(const QString& suffix);
    void setFontColor(const QString& color);

private:
    int maxwidth;
};

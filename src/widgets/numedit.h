#pragma once

#include <QLineEdit>

// A number field for the touch screen: it never keeps the focus, and a touch opens the
// NumKeyPad over `parent`. Whole numbers or decimal numbers, fixed at construction.
// Emits valueChanged when the keypad is accepted with a different value.
class NumEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Whole numbers; note the maximum before the minimum. `maxDigits` < 0: no limit.
    NumEdit(QWidget* parent, int currentValue, int maxValue, int minValue, int maxDigits);
    // Decimal numbers shown with `maxDecimals` decimals.
    NumEdit(QWidget* parent, double currentValue, double maxValue, double minValue,
            int maxDecimals);

    // New limits of a decimal field; the shown value stays as it is.
    void SetRange(double minValue, double maxValue);
    // Fixes the field's width to the wider of its limits' texts plus 50 pixels.
    int SetMaxWidth();
    // Show a value without emitting anything; a decimal value outside the range shows as
    // its nearer limit, and is cut toward zero to the decimals shown.
    void setNumber(int v);
    void setNumber(double v);
    // `v` cut toward zero to `decimals` decimals; unchanged for negative `decimals`. A value
    // read from a decimal text keeps its last decimal (0.29 is 0.28999... in binary).
    static double CutToDecimals(double v, int decimals);
    // The shown text as a number, 0 when it does not parse.
    int GetIntValue() const { return text().toInt(); }
    double GetDoubleValue() const { return text().toDouble(); }
    // Text colour; black for an empty colour.
    void SetFontColor(const QString& color);

signals:
    void valueChanged(int v);
    void valueChanged(double v);
    void displayNumPad();

public slots:
    void SetValue(int v);
    void SetValue(double v);
    void DisplayNumPad();

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    NumEdit(QWidget* parent, bool isDouble);
    QString ValueText(double v) const;

    QWidget* myParent;
    bool isDouble;
    int intValue = 0;
    double doubleValue = 0;
    int maxIntValue = 0;
    int minIntValue = 0;
    int maxIntDigits = -1;
    double maxDoubleValue = 0;
    double minDoubleValue = 0;
    int maxDoubleDecimals = -1;
    bool numPadComplete = false;
};

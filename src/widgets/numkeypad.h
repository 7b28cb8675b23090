#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The modal on-screen keypad of a number field. Every key is checked against the field's
// limits (range, number of digits or decimals) before it changes the text; a key whose
// result would break them changes nothing. The range is shown under the number.
class NumKeyPad : public QDialog
{
    Q_OBJECT

public:
    NumKeyPad(QWidget* parent, int currentValue, int maxValue, int minValue, int maxDigits);
    NumKeyPad(QWidget* parent, double currentValue, double maxValue, double minValue,
              int maxDecimals);
    ~NumKeyPad() override;

    // The value of the last accepted text (the starting value when nothing was typed).
    int GetIntValue() const { return intValue; }
    double GetDoubleValue() const { return doubleValue; }
    void SetIntValue(int v);
    void SetDoubleValue(double v);

    // The text a field of this mode shows for `v`.
    static QString DoubleText(double v, int decimals);

signals:
    void setValue(int v);
    void setValue(double v);

public slots:
    void ShowKeyPad(bool show);
    void CursorPositionChanged(int oldPos, int newPos);
    void NumberKeyPressed(int digit);
    void EnterKeyPressed(bool);
    void ClearKeyPressed(bool);
    void BackKeyPressed(bool);
    void DotKeyPressed(bool);
    void CancelKeyPressed(bool);
    void MinusKeyPressed(bool);

private:
    void ConstructLayout(QWidget* parent);
    void DestructLayout();
    QString RangeText() const;
    bool NumberOk(const QString& text) const;
    void UpdateNumber();
    void ShowValue();

    QGridLayout layout;
    QLineEdit* value = nullptr;
    QLabel* range = nullptr;
    QPushButton* numberKeys[10] = {};
    QPushButton* dotKey = nullptr;
    QPushButton* enterKey = nullptr;
    QPushButton* clearKey = nullptr;
    QPushButton* backKey = nullptr;
    QPushButton* minusKey = nullptr;
    QPushButton* cancelKey = nullptr;
    bool isDouble;
    int maxIntValue = 0;
    int minIntValue = 0;
    int maxIntDigits = -1;
    int intValue = 0;
    double maxDoubleValue = 0;
    double minDoubleValue = 0;
    int maxDoubleDecimals = -1;
    double doubleValue = 0;
    bool inExec = false;
};

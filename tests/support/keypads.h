#pragma once

#include "modalanswer.h"
#include "widgets/numedit.h"
#include "widgets/numkeypad.h"

#include <QLabel>
#include <QPushButton>

namespace TestSupport {

// A key of an on-screen keypad by its object name.
inline QPushButton* KeypadKey(QWidget* pad, const QString& name)
{
    auto* key = pad->findChild<QPushButton*>(name);
    if (!key)
        qFatal("no key %s", qPrintable(name));
    return key;
}

// Presses keys by their characters: digits, ".", "-", C (CLEAR), B (BACK), E (ENTER).
inline void PressKeys(QWidget* pad, const QString& keys)
{
    for (const QChar c : keys) {
        QString name;
        if (c.isDigit())
            name = QStringLiteral("key") + c;
        else if (c == '.')
            name = "dotKey";
        else if (c == '-')
            name = "minusKey";
        else if (c == 'C')
            name = "clearKey";
        else if (c == 'B')
            name = "backKey";
        else if (c == 'E')
            name = "enterKey";
        KeypadKey(pad, name)->click();
    }
}

// The range a keypad shows under its number.
inline QString KeypadRange(QWidget* pad)
{
    auto* range = pad->findChild<QLabel*>(QStringLiteral("range"));
    return range ? range->text() : QStringLiteral("(no range shown)");
}

// Touches the field and enters `number` (digits, "." and "-") on the keypad it opens;
// returns the range the keypad showed.
inline QString EnterOnKeypad(NumEdit* field, const QString& number)
{
    QString range;
    AnswerNext<NumKeyPad>([number, &range](NumKeyPad* pad) {
        range = KeypadRange(pad);
        PressKeys(pad, "C" + number + "E");
    });
    field->DisplayNumPad();
    return range;
}

} // namespace TestSupport

#pragma once

#include "modalanswer.h"
#include "widgets/numedit.h"
#include "widgets/numkeypad.h"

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

// Touches the field and enters `number` (digits, "." and "-") on the keypad it opens.
inline void EnterOnKeypad(NumEdit* field, const QString& number)
{
    AnswerNext<NumKeyPad>([number](NumKeyPad* pad) { PressKeys(pad, "C" + number + "E"); });
    field->DisplayNumPad();
}

} // namespace TestSupport

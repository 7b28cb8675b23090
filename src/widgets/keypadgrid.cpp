#include "widgets/keypadgrid.h"

#include "core/styles.h"

#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace KeypadGrid {

namespace {

// A dialog gives its first field the focus "by Tab" when it shows, and a line edit selects
// all of its text for that reason: hand the field a plain focus-in instead.
class PlainFocus : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn ||
            static_cast<QFocusEvent*>(e)->reason() != Qt::TabFocusReason)
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

} // namespace

void ShowUnselected(QLineEdit* field)
{
    field->installEventFilter(new PlainFocus(field));
}

QPushButton* AddKey(QGridLayout& layout, const QString& text, const char* name, int row, int column)
{
    auto* key = new QPushButton(text);
    key->setObjectName(QLatin1String(name));
    key->setStyleSheet(numpad_pushbutton_styles);
    // The field keeps the focus, and with it the cursor the keys act at.
    key->setFocusPolicy(Qt::NoFocus);
    layout.addWidget(key, row, column, Qt::AlignCenter);
    return key;
}

void AddDigitKeys(QGridLayout& layout, QPushButton* (&keys)[10],
                  const std::function<void(int digit)>& pressed)
{
    static const int cells[10][2] = {{4, 1}, {3, 0}, {3, 1}, {3, 2}, {2, 0},
                                     {2, 1}, {2, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (int digit = 0; digit < 10; ++digit) {
        const QByteArray name = "key" + QByteArray::number(digit);
        keys[digit] = AddKey(layout, QString::number(digit), name.constData(), cells[digit][0],
                             cells[digit][1]);
        QObject::connect(keys[digit], &QPushButton::clicked, [pressed, digit] { pressed(digit); });
    }
}

void SizeToKeys(QDialog& keypad)
{
    keypad.resize(keypad.sizeHint());
}

} // namespace KeypadGrid

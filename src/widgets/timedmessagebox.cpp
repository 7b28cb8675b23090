/*
 * Runs a countdown in the label of one message box button and closes the box at 0. addButton sets
 * the count and the label, showEvent starts the ticks, and timerEvent passes on events of other
 * timers.
 */
#include "widgets/timedmessagebox.h"

#include <QPushButton>
#include <QTimerEvent>

TimedMessageBox::TimedMessageBox(QWidget* parent) : MessageBox(parent) {}

QPushButton* TimedMessageBox::addButton(const QString& text, ButtonRole role, int timeoutTime)
{
    if (timeoutTime <= 0)
        return QMessageBox::addButton(text, role);
    countdown.Set(timeoutTime);
    timedButton = QMessageBox::addButton(text + QStringLiteral(" [%1]").arg(timeoutTime), role);
    return timedButton;
}

QPushButton* TimedMessageBox::addButton(StandardButton button, int timeoutTime)
{
    if (timeoutTime <= 0)
        return QMessageBox::addButton(button);
    // The standard button is added only to borrow its text and role. Both are read before
    // removeButton, which takes the button out of the box but does not delete it.
    QPushButton* standard = QMessageBox::addButton(button);
    const QString text = standard->text();
    const ButtonRole role = buttonRole(standard);
    removeButton(standard);
    delete standard;
    return addButton(text, role, timeoutTime);
}

void TimedMessageBox::showEvent(QShowEvent* event)
{
    countdown.Start(this);
    MessageBox::showEvent(event);
}

void TimedMessageBox::timerEvent(QTimerEvent* event)
{
    if (!countdown.IsTick(event))
        return MessageBox::timerEvent(event);
    const bool reachedZero = countdown.Tick();
    if (timedButton)
        ShowCountOnButton();
    if (!reachedZero)
        return;
    timerExpired = true;
    done(1);
}

void TimedMessageBox::ShowCountOnButton()
{
    QString label = timedButton->text();
    const int open = label.indexOf('[');
    const int close = label.indexOf(']');
    if (open < 0 || open >= close)
        return;
    // "Retry [10]" has its brackets at 6 and 9, so 2 characters are replaced and the next label is
    // "Retry [9]".
    label.replace(open + 1, close - open - 1, QString::number(countdown.Value()));
    timedButton->setText(label);
}

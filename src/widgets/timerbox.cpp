/*
 * Shows a message with a running countdown in its informative text. Ticks start when the box is
 * shown or UpdateCountdown is called, whichever comes first.
 */
#include "widgets/timerbox.h"

#include <QTimerEvent>

TimerBox::TimerBox(QWidget* parent, const QString& titleStr, const QString& fmtStr, int seconds,
                   bool cancelOnly, bool exitOnCountdown)
    : MessageBox(parent), timeoutExit(exitOnCountdown), countdown(seconds), fmt(fmtStr)
{
    setText(titleStr);
    ShowCount();
    setIcon(Information);
    setStandardButtons(cancelOnly ? Cancel : StandardButtons(Ok | Cancel));
    setDefaultButton(Cancel);
}

void TimerBox::UpdateCountdown(int count)
{
    countdown.Set(count);
    countdown.Start(this);
}

void TimerBox::showEvent(QShowEvent* event)
{
    countdown.Start(this);
    MessageBox::showEvent(event);
}

void TimerBox::timerEvent(QTimerEvent* event)
{
    if (!countdown.IsTick(event))
        return MessageBox::timerEvent(event);
    const bool reachedZero = countdown.Tick();
    ShowCount();
    // Without timeoutExit the box stays open at 0 with the ticks stopped.
    if (reachedZero && timeoutExit)
        done(1);
}

void TimerBox::ShowCount()
{
    // The field width of 2 pads single digits with a space, so 9 becomes " 9".
    setInformativeText(fmt.arg(countdown.Value(), 2));
}

#pragma once

#include "widgets/messagebox.h"

#include "widgets/secondcountdown.h"

// A message box whose body counts a number of seconds down, once a second from the moment
// it is shown; at 0 it can close itself with result 1.
class TimerBox : public MessageBox
{
    Q_OBJECT

public:
    // `fmtStr` holds "%1" for the seconds left.
    TimerBox(QWidget* parent, const QString& titleStr, const QString& fmtStr, int seconds,
             bool cancelOnly, bool exitOnCountdown);

public slots:
    void UpdateCountdown(int count);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowCount();

    bool timeoutExit;
    SecondCountdown countdown;
    QString fmt;
};

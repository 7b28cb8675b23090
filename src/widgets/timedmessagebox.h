#pragma once

#include "widgets/messagebox.h"

#include "widgets/secondcountdown.h"

// A message box in which one button's label counts down in square brackets behind its
// text, once a second from the moment the box is shown; at 0 the box closes itself and
// remembers that it timed out (no button then counts as clicked).
class TimedMessageBox : public MessageBox
{
    Q_OBJECT

public:
    explicit TimedMessageBox(QWidget* parent);

    using QMessageBox::addButton;
    // With `timeoutTime` > 0 the button becomes the timed button, labelled "text [n]".
    QPushButton* addButton(const QString& text, ButtonRole role, int timeoutTime);
    // The timed form is a text button with the standard button's text and role: it is no
    // standard button of the box, so callers compare clickedButton() with the pointer.
    QPushButton* addButton(StandardButton button, int timeoutTime);

    bool timedOut() const { return timerExpired; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowCountOnButton();

    QPushButton* timedButton = nullptr;
    SecondCountdown countdown{0};
    bool timerExpired = false;
};

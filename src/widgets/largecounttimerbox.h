#pragma once

#include "widgets/popupdialog.h"

#include "widgets/secondcountdown.h"
#include <QMessageBox>

class QLabel;
class QPushButton;

// A pop-up with an explanatory text and a large seconds counter beside it, with Cancel
// and optionally OK. The counter ticks once a second from the moment the box is shown
// with a positive count, or from the first UpdateCountdown.
class LargeCountTimerBox : public PopupDialog
{
    Q_OBJECT

public:
    // A `seconds` of 0 or less shows no number.
    LargeCountTimerBox(QWidget* parent, const QString& titleStr, const QString& infoStr,
                       int seconds, bool cancelOnly, bool exitOnCountdown);

    // NoButton until a button is pressed, then Ok or Cancel.
    QMessageBox::StandardButton clickedButton() const { return buttonClicked; }

public slots:
    // Restarts the count from `count`; a negative count empties the number and stops
    // the counting while the timer goes on.
    void UpdateCountdown(int count);
    void PauseCountdown(bool pause);
    void CancelButtonClicked(bool checked = false);
    void OkButtonClicked(bool checked = false);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowCount();

    QLabel* infoLabel;
    QLabel* counterLabel;
    QPushButton* cancelButton;
    QPushButton* okButton = nullptr;
    QMessageBox::StandardButton buttonClicked = QMessageBox::NoButton;
    bool timeoutExit;
    SecondCountdown countdown;
    bool pauseCountdown = false;
};

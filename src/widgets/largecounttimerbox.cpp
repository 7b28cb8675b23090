/*
 * Shows a number that `countdown` lowers on its timer events: showEvent or UpdateCountdown starts
 * it, and timerEvent ticks it and has ShowCount redraw the label. Reaching zero can close the box
 * with the same result as OK, but `buttonClicked` then stays NoButton, which lets a caller tell
 * the two apart.
 */
#include "widgets/largecounttimerbox.h"

#include "core/styles.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

LargeCountTimerBox::LargeCountTimerBox(QWidget* parent, const QString& titleStr,
                                       const QString& infoStr, int seconds, bool cancelOnly,
                                       bool exitOnCountdown)
    : PopupDialog(parent, titleStr, 50, 50), infoLabel(new QLabel(infoStr, this)),
      counterLabel(new QLabel(this)), cancelButton(new QPushButton(tr("Cancel"), this)),
      timeoutExit(exitOnCountdown), countdown(seconds)
{
    setStyleSheet(pushbutton_styles);
    infoLabel->setWordWrap(true);
    counterLabel->setObjectName("counter");
    counterLabel->setStyleSheet("QLabel { font-size: 75pt; font-style: bold; color: black; }");
    if (seconds > 0)
        counterLabel->setText(QStringLiteral("%1").arg(seconds));

    auto* grid = new QGridLayout;
    grid->addWidget(infoLabel, 0, 0, Qt::AlignCenter);
    grid->addWidget(counterLabel, 0, 1, Qt::AlignCenter);
    if (cancelOnly) {
        grid->addWidget(cancelButton, 1, 0, 1, 2, Qt::AlignCenter);
    } else {
        okButton = new QPushButton(tr("OK"), this);
        grid->addWidget(cancelButton, 1, 0, Qt::AlignCenter);
        grid->addWidget(okButton, 1, 1, Qt::AlignCenter);
        connect(okButton, &QPushButton::clicked, this, &LargeCountTimerBox::OkButtonClicked);
    }
    connect(cancelButton, &QPushButton::clicked, this, &LargeCountTimerBox::CancelButtonClicked);
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 5);
    setLayout(grid);
}

void LargeCountTimerBox::UpdateCountdown(int count)
{
    countdown.Set(count);
    ShowCount();
    countdown.Start(this);
}

void LargeCountTimerBox::PauseCountdown(bool pause)
{
    pauseCountdown = pause;
}

void LargeCountTimerBox::CancelButtonClicked(bool)
{
    // Stored before the dialog closes, so a slot on its finished signal already sees the answer.
    buttonClicked = QMessageBox::Cancel;
    reject();
}

void LargeCountTimerBox::OkButtonClicked(bool)
{
    buttonClicked = QMessageBox::Ok;
    accept();
}

void LargeCountTimerBox::showEvent(QShowEvent* event)
{
    if (countdown.Value() > 0)
        countdown.Start(this);
    PopupDialog::showEvent(event);
}

void LargeCountTimerBox::timerEvent(QTimerEvent* event)
{
    if (!countdown.IsTick(event))
        return PopupDialog::timerEvent(event);
    // The tick is dropped rather than the timer stopped, so a paused count holds its number and
    // goes on with the first tick after the pause ends.
    if (pauseCountdown || countdown.Value() < 0)
        return;
    const bool reachedZero = countdown.Tick();
    // The label is brought up to date before done() can close the box.
    ShowCount();
    if (reachedZero && timeoutExit)
        done(1);
}

void LargeCountTimerBox::ShowCount()
{
    const int seconds = countdown.Value();
    // Zero is shown here, while the constructor leaves the label empty for it.
    counterLabel->setText(seconds >= 0 ? QStringLiteral("%1").arg(seconds) : QString());
}

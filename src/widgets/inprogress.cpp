/*
 * Wraps an animated label in a frameless, translucent dialog and shows it for a set time, until
 * clear(), or without waiting. The first two run a nested event loop that accept() ends.
 */
#include "widgets/inprogress.h"

#include "platform/clock.h"

#include <QDebug>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QVBoxLayout>

// The library's resources are not registered before main in a static build.
static void LoadWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

namespace {

const int SpinnerSize = 100;

} // namespace

InProgress::InProgress(QWidget* parent, int delayTime)
    : QDialog(parent,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      layout(new QVBoxLayout(this)), movie(new QMovie(this)), movieLabel(new QLabel(this)),
      delayTime(delayTime)
{
    LoadWidgetResources();
    setStyleSheet("background-color: transparent;");
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);

    movie->setFileName(":/images/spinner.gif");
    if (!movie->isValid())
        qDebug("Invalid gif support");
    movie->setScaledSize(QSize(SpinnerSize, SpinnerSize));
    movieLabel->setMovie(movie);
    movie->start();
    layout->addWidget(movieLabel);
    setMinimumSize(SpinnerSize, SpinnerSize);
    move(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2);
}

void InProgress::display(bool block)
{
    if (delayTime > 0) {
        // The timer must be armed before exec(), which returns only when the dialog closes. With a
        // delay, `block` has no effect.
        QTimer::singleShot(Clock::Scaled(delayTime), this, &QDialog::accept);
        exec();
    } else if (block) {
        exec();
    } else {
        open();
    }
}

void InProgress::clear()
{
    accept();
}

void InProgress::ShowWait(QWidget* parent, int delayTime)
{
    // With a delay, display() returns after the spinner has closed. With 0 it returns at once, and
    // the destructor at the end of this scope takes the spinner away.
    InProgress wait(parent, delayTime);
    wait.display(false);
}

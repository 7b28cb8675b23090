#include "operations/waitmotionrunnable.h"

#include "devices/motion.h"

#include <QThreadPool>

WaitMotionRunnable::WaitMotionRunnable(Motion* motionDevice, unsigned long timeoutMs)
    : motionDevice(motionDevice), timeoutMs(timeoutMs)
{
    setAutoDelete(false);
}

void WaitMotionRunnable::run()
{
    char reason = 0;
    emit complete(!motionDevice->WaitForMotionComplete(timeoutMs, &reason));
    deleteLater(); // on the thread the object lives in, once the report is out
}

void WaitMotionRunnable::start()
{
    QThreadPool::globalInstance()->start(this);
}

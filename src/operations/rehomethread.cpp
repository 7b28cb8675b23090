/*
 * Takes the steps strictly in turn on its own thread; an operator's Quit at the platform ends it
 * early, with isRehomed() still false.
 */
#include "operations/rehomethread.h"

#include "core/appsettings.h"
#include "devices/bootloader.h"
#include "devices/canid.h"
#include "devices/mstation.h"
#include "operations/homerunnables.h"
#include "operations/platformmove.h"

#include <QThreadPool>

RehomeThread::RehomeThread(Carriage* carriage, Motion* carriageMotion, QObject* eventReceiver)
    : EventSender(eventReceiver), carriage(carriage), carriageMotion(carriageMotion)
{
}

void RehomeThread::run()
{
    FirmwareInfo motionBoard(CanId::GROUP_MOTION,
                             AppSettings::Config().CAN_DEVICE_INDEX.CARRIAGE_MOTION);
    if (MovePlatformWithRetry(*MStation::Instance(), PlatformMove::LOWER, *this) ==
        PlatformOutcome::QUIT)
        return;
    motionBoard.ResetFirmware();
    // Lives on this stack while a pool thread runs it, so run() must not return before WaitDone()
    // does.
    HomeCarriageRunnable homeCarriage(carriage, carriageMotion, eventReceiver);
    QThreadPool::globalInstance()->start(&homeCarriage);
    homeCarriage.WaitDone();
    FinishCarriageHoming(homeCarriage, carriage, *this);
    rehomedOk = true;
}

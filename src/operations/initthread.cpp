#include "operations/initthread.h"

#include "core/qelexception.h"
#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/mstation.h"
#include "operations/homerunnables.h"
#include "operations/platformmove.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QThreadPool>

InitThread::InitThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion,
                       QObject* eventReceiver)
    : EventSender(eventReceiver), carriage(carriage), carriageMotion(carriageMotion),
      tableMotion(tableMotion)
{
}

void InitThread::run()
{
    SysLog(LOG_DEBUG, "InitThread run()");
    if (!ESDCAN::IsCanPresent()) {
        Clock::SleepMs(NO_BUS_WAIT_MS);
        return;
    }
    yieldCurrentThread();
    if (LowerPlatform())
        HomeAxes();
}

bool InitThread::LowerPlatform()
{
    MStation& station = *MStation::Instance();
    switch (MovePlatformWithRetry(station, PlatformMove::LOWER, *this)) {
    case PlatformOutcome::QUIT: {
        // The exception records the backtrace; it is reported, not thrown.
        const QELException error("Failed to move platform");
        PostEvent(
            new InfoEvent(QStringLiteral("Init Thread error: ") + QString::fromUtf8(error.what())));
        return false;
    }
    case PlatformOutcome::IGNORED:
        station.PlatformHome();
        return true;
    case PlatformOutcome::MOVED:
        return true;
    }
    return true;
}

void InitThread::HomeAxes()
{
    HomeCarriageRunnable homeCarriage(carriage, carriageMotion, eventReceiver);
    HomeTableRunnable homeTable(tableMotion, eventReceiver);
    QThreadPool::globalInstance()->start(&homeCarriage);
    QThreadPool::globalInstance()->start(&homeTable);
    homeCarriage.WaitDone();
    FinishCarriageHoming(homeCarriage, carriage, *this);
    carriage->StopAmp();
    homeTable.WaitDone();
}

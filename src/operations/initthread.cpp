/*
 * Brings the machine to a known state at power-up, in an order where one step clears the way for
 * the next: pumps and valves off, held boards looked up, platform lowered, axes homed. A station
 * held in its boot loader, or an operator who quits the platform move, ends the sequence before
 * the axes are homed. The two axes home in parallel on the global thread pool while this thread
 * waits for them.
 */
#include "operations/initthread.h"

#include "core/qelexception.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "jobs/helper.h"
#include "operations/homerunnables.h"
#include "operations/platformmove.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QThreadPool>
#include <algorithm>

InitThread::InitThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion,
                       QObject* eventReceiver)
    : EventSender(eventReceiver), carriage(carriage), carriageMotion(carriageMotion),
      tableMotion(tableMotion)
{
}

void InitThread::run()
{
    SysLog(LOG_DEBUG, "InitThread run()");
    ReportFpgaNotStarted();
    if (!ESDCAN::IsCanPresent()) {
        Clock::SleepMs(NO_BUS_WAIT_MS);
        return;
    }
    yieldCurrentThread();
    StopPumpsAndValves();
    heldBoards = FindBoardsInBootLoader(
        {CanId::GROUP_HEAD_DRIVE, CanId::GROUP_MOTION, CanId::GROUP_INK, CanId::GROUP_POWER});
    // The heads may be capped: without the station to lower the platform nothing moves.
    if (!StationHeld() && LowerPlatform())
        HomeAxes();
}

// The operator learns which file failed before the carriage's failures that follow.
void InitThread::ReportFpgaNotStarted()
{
    if (carriage->IsNoHardware() || carriage->FpgaAnswers())
        return;
    const QString path = Carriage::BitstreamPath();
    SysLog(LOG_ERR, "the FPGA answers no register after loading %s", qPrintable(path));
    PostEvent(new InfoEvent(tr("The carriage FPGA file %1 failed to load.").arg(path)));
}

bool InitThread::StationHeld() const
{
    return Holds([](const HeldBoard& board) {
        return board.boardCode == InfoBlock::BOARD_MAINTENANCESTATION;
    });
}

bool InitThread::Holds(const std::function<bool(const HeldBoard&)>& match) const
{
    return std::any_of(heldBoards.begin(), heldBoards.end(), match);
}

bool InitThread::Holds(const Motion& axis) const
{
    // A device number counts only within the motion group, so a board of another group with the
    // same number does not hold the axis back.
    return Holds([&axis](const HeldBoard& board) {
        return board.group == CanId::GROUP_MOTION && board.device == axis.GetDevice();
    });
}

// A run that ended during a clean or a fill may have left them running.
void InitThread::StopPumpsAndValves()
{
    MStation::Instance()->StopPumpsAndValves();
    PrinterHelper::SetInkPumps(OFF, COUNTER_CLOCKWISE);
    PrinterHelper::SetInkValves(false);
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
        // After an ignore the lowering is commanded once more, and homing goes on whatever it
        // returns.
        station.PlatformHome();
        return true;
    case PlatformOutcome::MOVED:
        return true;
    }
    return true;
}

// An axis whose board its boot loader holds is left alone: it would not answer.
void InitThread::HomeAxes()
{
    // Both runnables live on this stack frame, so the method must not return before each started
    // one is done; the WaitDone calls see to that.
    HomeCarriageRunnable homeCarriage(carriage, carriageMotion, eventReceiver);
    HomeTableRunnable homeTable(tableMotion, eventReceiver);
    const bool carriageRuns = !Holds(*carriageMotion);
    const bool tableRuns = !Holds(*tableMotion);
    if (carriageRuns)
        QThreadPool::globalInstance()->start(&homeCarriage);
    if (tableRuns)
        QThreadPool::globalInstance()->start(&homeTable);
    if (carriageRuns) {
        // The encoder results are written on the pool thread, so they are read only after this
        // wait.
        homeCarriage.WaitDone();
        FinishCarriageHoming(homeCarriage, carriage, *this);
    }
    // Runs even when the carriage was left out, and does not wait for the table, which may still
    // be moving.
    carriage->StopAmp();
    if (tableRuns)
        homeTable.WaitDone();
}

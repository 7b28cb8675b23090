/*
 * Passes the folder, wording and ink amounts of a cleaning to InkRoutineThread, which supplies the
 * routine itself; the one step added here is logging the two amounts.
 */
#include "operations/cleanthread.h"

#include "platform/syslog.h"

namespace {

const SequenceCommands::RoutineTexts TEXTS{"CLEANS", "Clean", "clean", true, "Clean was canceled"};

} // namespace

CleanThread::CleanThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                         PUMP_SPEED speed, double whiteInkUsage, double colorInkUsage)
    : InkRoutineThread(carriage, carriageMotion, inks, speed, whiteInkUsage, colorInkUsage, TEXTS)
{
    SysLog(LOG_INFO, "CleanThread whiteInkUsage=%g, colorInkUsage=%g\n", whiteInkUsage,
           colorInkUsage);
}

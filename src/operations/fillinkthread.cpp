/*
 * Sets up the shared ink routine for ink-line fills by handing it a fixed set of texts, and adds
 * no behaviour of its own.
 */
#include "operations/fillinkthread.h"

namespace {

const SequenceCommands::RoutineTexts TEXTS{"FILLS", "Fill Ink", "fill", false,
                                           "Fill was canceled."};

} // namespace

FillInkThread::FillInkThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                             PUMP_SPEED speed, double whiteInkUsage, double colorInkUsage)
    : InkRoutineThread(carriage, carriageMotion, inks, speed, whiteInkUsage, colorInkUsage, TEXTS)
{
}

#pragma once

#include "operations/sequencecommands.h"

// Runs one ink-line fill script of the station unit's "FILLS" folder on a thread of its
// own, then books the fill's ink.
class FillInkThread : public InkRoutineThread
{
    Q_OBJECT

public:
    FillInkThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                  PUMP_SPEED speed, double whiteInkUsage, double colorInkUsage);
};

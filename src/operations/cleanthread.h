#pragma once

#include "operations/sequencecommands.h"

// Runs one head-cleaning script of the station unit's "CLEANS" folder on a thread of its
// own, then books the cleaning's ink.
class CleanThread : public InkRoutineThread
{
    Q_OBJECT

public:
    CleanThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                PUMP_SPEED speed, double whiteInkUsage, double colorInkUsage);
};

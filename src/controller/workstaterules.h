#pragma once

#include "core/printerstate.h"

// What a change of the printer state does to the controller's timers.
struct StateChangeActions
{
    bool startIdleTimer = false;     // the idle timer starts again
    bool resetStandby = false;       // the standby timer starts again
    bool scheduleCleanCheck = false; // a head-clean check is scheduled
    bool stopIdleAndStandby = false; // the idle and standby timers stop
    bool stopCapHead = false;        // the cap-head timer stops
};

// The rules of a change from `current` to `next` (also when they are equal), read from
// one table of state kinds: idle, standby and working (every other state).
StateChangeActions StateChangeRules(PRINTER_STATE current, PRINTER_STATE next);

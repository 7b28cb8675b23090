#pragma once

#include "core/pumpsensortext.h"

#include <QString>

class PrinterHelper
{
public:
    // Pump and valve helpers: apply the ink-slot settings to both ink-slot boards
    // (board 0 channels 0 to 2, then board 1). The pressures always come from the
    // matching channel of INK_SLOT_CONTROLLER in the settings; results are not reported.
    static void SetInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction);
    // The first channel whose colour id equals `colorID`, ignoring case; nothing if none.
    static void SetInkPump(const QString& colorID, PUMP_SPEED speed, PUMP_DIRECTION direction);
    // Every channel whose colour id starts with "white", ignoring case.
    static void SetWhiteInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction);
    // Auxiliary outputs 0 to 2 (the ink valves) of board 0, then board 1.
    static void SetInkValves(bool state);
};

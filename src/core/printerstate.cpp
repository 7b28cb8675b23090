/*
 * Looks a printer state's name up in a table indexed by the state number.
 */
#include "core/printerstate.h"

namespace {

// The order must follow PRINTER_STATE: entry 4 is "PRINTER_PRINTING". A state without a string
// would leave a null pointer here.
const char* const PrinterStateStrings[PRINTER_STATE_COUNT] = {
    "PRINTER_POWERUP",  "PRINTER_IDLE",        "PRINTER_JOB_WAIT",         "PRINTER_PREPARING",
    "PRINTER_PRINTING", "PRINTER_CLEANING",    "PRINTER_AUTO_CIRCULATING", "PRINTER_START_FILL",
    "PRINTER_SHUTDOWN", "PRINTER_UPDATEAPP",   "PRINTER_EXERCISE_MOTION",  "PRINTER_UPDATEFIRMWARE",
    "PRINTER_REHOMING", "PRINTER_CIRCULATING", "PRINTER_CARTSAFEMODE",     "PRINTER_STANDBY",
};

} // namespace

QString PrinterStateName(int state)
{
    if (state >= 0 && state < PRINTER_STATE_COUNT)
        return QString::fromLatin1(PrinterStateStrings[state]);
    return QStringLiteral("BAD STATE (%1)").arg(state);
}

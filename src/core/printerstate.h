#pragma once

// The printer state kept by the controller and read by the job store, the menus and the
// query replies.
enum PRINTER_STATE
{
    PRINTER_POWERUP = 0,
    PRINTER_IDLE,
    PRINTER_JOB_WAIT,
    PRINTER_PREPARING,
    PRINTER_PRINTING,
    PRINTER_CLEANING,
    PRINTER_AUTO_CIRCULATING,
    PRINTER_START_FILL,
    PRINTER_SHUTDOWN,
    PRINTER_UPDATEAPP,
    PRINTER_EXERCISE_MOTION,
    PRINTER_UPDATEFIRMWARE,
    PRINTER_REHOMING,
    PRINTER_CIRCULATING,
    PRINTER_CARTSAFEMODE,
    PRINTER_STANDBY,
    PRINTER_STATE_COUNT
};

#include <QString>

// The name of a printer state ("PRINTER_IDLE", ...); "BAD STATE (n)" for a number outside
// the states.
QString PrinterStateName(int state);

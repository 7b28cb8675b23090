#pragma once

#include <QString>

// Pump speeds, pump directions and platform sensor wirings, and the words that stand for
// them in the settings file. The ink-slot and maintenance-station drivers derive from the
// two word classes, so the conversions read as InkSlotController::Speed(...) and
// MStation::Sensor(...) there.

enum PUMP_SPEED : int
{
    OFF = 0,
    LOW = 1,
    MEDIUM = 2,
    HIGH = 3
};

enum PUMP_DIRECTION : int
{
    COUNTER_CLOCKWISE = 0,
    CLOCKWISE = 1
};

// Wiring of one platform sensor: none fitted, normally closed, normally open.
enum MS_SENSOR_MODE : int
{
    SENSOR_NONE = 0,
    SENSOR_NC = 1,
    SENSOR_NO = 2
};

class InkSlotControllerText
{
public:
    // Unknown words give OFF and COUNTER_CLOCKWISE.
    static PUMP_SPEED Speed(const QString& speed);
    static PUMP_DIRECTION Direction(const QString& direction);
    // "Unknown" for a value outside the enumeration.
    static QString SpeedString(PUMP_SPEED speed);
    static QString DirectionString(PUMP_DIRECTION direction);
};

class MStationText
{
public:
    // Unknown words give SENSOR_NONE.
    static MS_SENSOR_MODE Sensor(const QString& modeStr);
    // "none" for SENSOR_NONE and any value outside the enumeration.
    static QString SensorString(MS_SENSOR_MODE mode);
};

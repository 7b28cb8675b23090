/*
 * Converts pump and sensor settings between words and enumeration values, ignoring case when
 * reading.
 */
#include "core/pumpsensortext.h"

namespace {

bool Is(const QString& text, const char* word)
{
    // The whole text has to match: "LOW" is accepted, " low" with a space is not.
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

PUMP_SPEED InkSlotControllerText::Speed(const QString& speed)
{
    if (Is(speed, "low"))
        return LOW;
    if (Is(speed, "medium"))
        return MEDIUM;
    if (Is(speed, "high"))
        return HIGH;
    // "Off" has no test of its own; it gets here like an unknown word, so what SpeedString writes
    // reads back correctly.
    return OFF;
}

PUMP_DIRECTION InkSlotControllerText::Direction(const QString& direction)
{
    return Is(direction, "clockwise") ? CLOCKWISE : COUNTER_CLOCKWISE;
}

QString InkSlotControllerText::SpeedString(PUMP_SPEED speed)
{
    // Without a default label, compilers can warn when a new speed is not handled.
    switch (speed) {
    case OFF:
        return QStringLiteral("Off");
    case LOW:
        return QStringLiteral("Low");
    case MEDIUM:
        return QStringLiteral("Medium");
    case HIGH:
        return QStringLiteral("High");
    }
    return QStringLiteral("Unknown");
}

QString InkSlotControllerText::DirectionString(PUMP_DIRECTION direction)
{
    switch (direction) {
    case COUNTER_CLOCKWISE:
        return QStringLiteral("Counter-clockwise");
    case CLOCKWISE:
        return QStringLiteral("Clockwise");
    }
    return QStringLiteral("Unknown");
}

MS_SENSOR_MODE MStationText::Sensor(const QString& modeStr)
{
    if (Is(modeStr, "nc"))
        return SENSOR_NC;
    if (Is(modeStr, "no"))
        return SENSOR_NO;
    return SENSOR_NONE;
}

// Returns the very words that Sensor() reads, so a mode survives being written and read again.
QString MStationText::SensorString(MS_SENSOR_MODE mode)
{
    switch (mode) {
    case SENSOR_NC:
        return QStringLiteral("nc");
    case SENSOR_NO:
        return QStringLiteral("no");
    case SENSOR_NONE:
        break;
    }
    return QStringLiteral("none");
}

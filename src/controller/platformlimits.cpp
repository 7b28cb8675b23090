/*
 * Hands out the newest finished sensor text and launches the next pool-thread reading, so a caller
 * sees values taken since an earlier call.
 */
#include "controller/platformlimits.h"

#include <QtConcurrent>

PlatformLimits::PlatformLimits(const MStation& station)
    : board(std::make_shared<const MStation::LimitReader>(station)), upMode(station.UpSensorMode()),
      downMode(station.DownSensorMode())
{
}

QString PlatformLimits::Take()
{
    if (!reading.isFinished())
        return last;
    // A default-made future counts as finished but holds no result, so the first call skips this.
    if (reading.resultCount() > 0)
        last = reading.result();
    reading = QtConcurrent::run([board = board, up = upMode, down = downMode] {
        return QStringLiteral("Limit0: %1\tLimit1: %2\nUpSensor: %3\tDownSensor: %4")
            .arg(board->Up())
            .arg(board->Down())
            .arg(up, down);
    });
    return last;
}

#pragma once

#include "devices/mstation.h"

#include <QFuture>
#include <QString>
#include <memory>

// Reads the station's platform limit sensors on a pool thread, one reading at a time,
// through a board client of its own: the GUI thread takes the last reading and never
// waits for the station.
class PlatformLimits
{
public:
    explicit PlatformLimits(const MStation& station);

    // The text of the last reading, empty before the first; starts the next reading
    // unless one is being taken.
    QString Take();

private:
    // Shared with a reading still being taken when this object goes.
    std::shared_ptr<const MStation::LimitReader> board;
    QString upMode;
    QString downMode;
    QFuture<QString> reading;
    QString last;
};

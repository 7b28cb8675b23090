/*
 * Derives the allowed print offsets from the machine settings and checks a job's offsets and copy
 * count against them. Each axis's travel end bounds its offset range, and the check returns the
 * first value that falls outside. Nothing is kept between calls, so ranges follow the settings
 * passed in.
 */
#include "jobs/jobvalues.h"

#include "core/appsettings.h"

#include <algorithm>
#include <cmath>

namespace JobValues {
namespace {

// Keeps the travel end at 2 or more, even when the settings name only zero or negative positions.
constexpr double MIN_REACH = 1.0;

double TravelEnd(double farthest)
{
    return 2 * std::max(farthest, MIN_REACH);
}

// The offsets v that keep origin + v x inchesPerOffset within 0 to end.
Range OffsetRange(double origin, double inchesPerOffset, double end)
{
    Range range{-MAX_OFFSET_IN, MAX_OFFSET_IN};
    // A zero or NaN factor cannot be divided by, so only the fixed limits apply.
    if (!(std::abs(inchesPerOffset) > 0))
        return range;
    // With origin 4, factor -2 and end 8, toStart is 2 and toEnd is -2; a negative factor swaps
    // the ends, hence the min and max below.
    const double toStart = -origin / inchesPerOffset;
    const double toEnd = (end - origin) / inchesPerOffset;
    range.low = std::max(range.low, std::min(toStart, toEnd));
    range.high = std::min(range.high, std::max(toStart, toEnd));
    return range;
}

// Both bounds are inclusive; NaN and infinity are refused.
std::optional<Refusal> Outside(Field field, const char* name, double value, Range range)
{
    if (std::isfinite(value) && value >= range.low && value <= range.high)
        return std::nullopt;
    return Refusal{Refusal::Kind::Range, field, value, range,
                   QStringLiteral("%1 %2 is outside %3 to %4")
                       .arg(QLatin1String(name))
                       .arg(value)
                       .arg(range.low)
                       .arg(range.high)};
}

} // namespace

double CarriageTravelEnd(const APP_SETTINGS_CONFIG& config)
{
    return TravelEnd(config.CALIBRATION_HOME_POS);
}

double TableTravelEnd(const APP_SETTINGS_CONFIG& config)
{
    return TravelEnd(std::max(config.TABLE_PRINT_Y_START_POS, config.TABLE_LOAD_POS));
}

Range LeftOffsetRange(const APP_SETTINGS_CONFIG& config)
{
    return OffsetRange(config.CALIBRATION_X_START_POS, 1.0, CarriageTravelEnd(config));
}

// The print moves the table back by the feed factor for every inch of top offset.
Range TopOffsetRange(const APP_SETTINGS_CONFIG& config)
{
    return OffsetRange(config.TABLE_PRINT_Y_START_POS, -config.CALIBRATION_TABLE_FEED_FACTOR,
                       TableTravelEnd(config));
}

std::optional<Refusal> OutsideRange(const USER_SETTINGS_t& user, const APP_SETTINGS_CONFIG& config)
{
    // The order decides which refusal is reported when several values are outside.
    for (const auto& outside :
         {Outside(Field::LeftOffset, "XOffset", user.xPrintOffset, LeftOffsetRange(config)),
          Outside(Field::TopOffset, "YOffset", user.yPrintOffset, TopOffsetRange(config)),
          Outside(Field::Copies, "PrintCopies", user.copies, {0, MAX_COPIES})})
        if (outside)
            return outside;
    return std::nullopt;
}

} // namespace JobValues

#pragma once

#include "jobs/jobsettings.h"

#include <QString>
#include <optional>

struct APP_SETTINGS_CONFIG;

// The ranges a job's own values must keep to be printed: those the operator can set on
// the Options screen.
namespace JobValues {

constexpr int MAX_COPIES = 999;
constexpr double MAX_OFFSET_IN = 10.0;

struct Range
{
    double low = 0;
    double high = 0;
};

// An axis travels from 0 (destinations are unsigned on the wire) to twice the farthest
// position the settings name for it.
double CarriageTravelEnd(const APP_SETTINGS_CONFIG& config);
double TableTravelEnd(const APP_SETTINGS_CONFIG& config);

// The offsets within +-MAX_OFFSET_IN that keep the print's origin on the travel: the
// carriage's start position for the left offset, the table's for the top offset.
Range LeftOffsetRange(const APP_SETTINGS_CONFIG& config);
Range TopOffsetRange(const APP_SETTINGS_CONFIG& config);

// The job values the operator sets on the Options screen.
enum class Field
{
    None,
    Copies,
    TopOffset,
    LeftOffset,
};

// A job value the machine cannot print: what failed, for the operator's words, and the
// same in English for the log.
struct Refusal
{
    enum class Kind
    {
        Range,      // a field's value outside its range
        Travel,     // the print would leave the axis's travel (0 to range.high, inches)
        Resolution, // dots per inch that give the heads no fire interval
        Swath,      // a swath whose fire counts contradict each other
    };
    Kind kind = Kind::Range;
    Field field = Field::None; // the field that moves the value: an offset for an axis
    double value = 0;
    Range range;
    QString detail;
};

// The first value of the user settings outside its range; none when every one fits. The
// detail names the value as the job does ("XOffset 1e+300 is outside -1.9 to 10").
std::optional<Refusal> OutsideRange(const USER_SETTINGS_t& user, const APP_SETTINGS_CONFIG& config);

} // namespace JobValues

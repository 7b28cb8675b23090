#pragma once

#include "jobs/jobsettings.h"

#include <QString>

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

// The first value of the user settings outside its range, named as the job names it with
// the range ("XOffset 1e+300 is outside -1.9 to 10"); empty when every one fits.
QString OutsideRange(const USER_SETTINGS_t& user, const APP_SETTINGS_CONFIG& config);

} // namespace JobValues

#pragma once

#include "jobs/jobsettings.h"

#include <QString>

// The ranges a job's own values must keep to be printed: those the operator can set on
// the Options screen.
namespace JobValues {

constexpr int MAX_COPIES = 999;
constexpr double MAX_OFFSET_IN = 10.0;

// The first value of the user settings outside its range, named as the job names it with
// the range ("XOffset 1e+300 is outside -10 to 10"); empty when every one fits.
QString OutsideRange(const USER_SETTINGS_t& user);

} // namespace JobValues

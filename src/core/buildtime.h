#pragma once

#include <QString>

// "Mmm dd yyyy hh:mm" of the build.
extern const QString BUILD_TIMESTAMP;

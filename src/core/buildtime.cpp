/*
 * Joins the compiler's date and time; %.5s cuts 14:03:27 to 14:03.
 */
#include "core/buildtime.h"

const QString BUILD_TIMESTAMP = QString::asprintf("%s %.5s", __DATE__, __TIME__);

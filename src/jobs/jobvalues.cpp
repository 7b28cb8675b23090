#include "jobs/jobvalues.h"

#include <cmath>

namespace JobValues {
namespace {

QString Outside(const char* name, double value, double low, double high)
{
    if (std::isfinite(value) && value >= low && value <= high)
        return QString();
    return QStringLiteral("%1 %2 is outside %3 to %4")
        .arg(QLatin1String(name))
        .arg(value)
        .arg(low)
        .arg(high);
}

} // namespace

QString OutsideRange(const USER_SETTINGS_t& user)
{
    for (const QString& outside :
         {Outside("XOffset", user.xPrintOffset, -MAX_OFFSET_IN, MAX_OFFSET_IN),
          Outside("YOffset", user.yPrintOffset, -MAX_OFFSET_IN, MAX_OFFSET_IN),
          Outside("PrintCopies", user.copies, 0, MAX_COPIES)})
        if (!outside.isEmpty())
            return outside;
    return QString();
}

} // namespace JobValues

// Menu actions whose operations are not part of the program yet: each logs that it is not
// available and does nothing else.
#include "controller/work.h"
#include "core/logger.h"
#include "core/menuaction.h"

namespace {

void NotAvailable(Work&, const Work::MenuActionRequest& request)
{
    logger() << Logger::info(QStringLiteral("%1: not available")
                                 .arg(QLatin1String(MenuActionName(unsigned(request.code)))));
}

} // namespace

QVector<Work::MenuActionEntry> Work::PendingActions()
{
    QVector<MenuActionEntry> pending;
    for (int code : {CIRCULATION})
        pending.append({code, NotAvailable});
    return pending;
}

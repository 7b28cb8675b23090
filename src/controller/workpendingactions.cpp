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
    for (int code : {ACTION_CMD_LEVEL_CMYKWW_CLEAN,
                     ACTION_CMD_LEVEL_CMYK_CLEAN,
                     ACTION_CMD_LEVEL_WW_CLEAN,
                     MS_CHECK_LIMIT_STATE,
                     RELEASE_CARRIAGE,
                     STARTUP_FILL_PRINTLINES_START,
                     EXERCISE_TABLE,
                     EXERCISE_CARRIAGE,
                     EXERCISE_BOTH,
                     TABLE_AUTO_HEIGHT,
                     CIRCULATION,
                     WIPE_NOZZLES,
                     CIRCULATE_CYAN_ON,
                     CIRCULATE_CYAN_OFF,
                     CIRCULATE_MAGENTA_ON,
                     CIRCULATE_MAGENTA_OFF,
                     CIRCULATE_YELLOW_ON,
                     CIRCULATE_YELLOW_OFF,
                     CIRCULATE_BLACK_ON,
                     CIRCULATE_BLACK_OFF,
                     CIRCULATE_WHITE_1_ON,
                     CIRCULATE_WHITE_1_OFF,
                     CIRCULATE_WHITE_2_ON,
                     CIRCULATE_WHITE_2_OFF,
                     LANGUAGE_CHANGE,
                     ACTION_CMD_COLOR_DETAILS,
                     STARTUP_FILL_PRINTLINES_CMYKWW_START,
                     STARTUP_FILL_PRINTLINES_CMYK_START,
                     STARTUP_FILL_PRINTLINES_WW_START})
        pending.append({code, NotAvailable});
    return pending;
}

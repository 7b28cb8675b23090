// Menu actions: a placeholder until they are built. Logs the action as not available.
#include "controller/work.h"
#include "core/logger.h"

void Work::MenuActionEvent(int action, int, int, double)
{
    logger() << Logger::action_string(unsigned(action)) + QStringLiteral(": not available");
}

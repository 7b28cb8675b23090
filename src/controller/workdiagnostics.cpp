// Board diagnostics: a placeholder until they are built.
#include "controller/work.h"
#include "core/logger.h"

void Work::DiagnosePlatformSensors()
{
    logger() << Logger::info(QStringLiteral("Platform sensor diagnosis: not available"));
}

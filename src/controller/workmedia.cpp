// Storage media: a placeholder until the media handling is built.
#include "controller/work.h"
#include "core/logger.h"

void Work::UnmountUsbDevice(const QString& path)
{
    logger() << Logger::info(QStringLiteral("Unmount %1: not available").arg(path));
}

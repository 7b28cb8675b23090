#include "operations/cartridgemanager.h"

CartridgeManager* CartridgeManager::Self()
{
    static CartridgeManager manager;
    return &manager;
}

QString CartridgeManager::XmlCartridgeStates()
{
    QMutexLocker lock(&mutex);
    return QString();
}

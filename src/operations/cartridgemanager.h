#pragma once

#include <QMutex>
#include <QString>

// Keeps the ink cartridges of the printer. One object per process.
class CartridgeManager
{
public:
    static CartridgeManager* Self();

    // One "<cartridgeN> color=... state=... level=...</cartridgeN>" line per cartridge held,
    // for the status reply; empty while no cartridge is held.
    QString XmlCartridgeStates();

private:
    CartridgeManager() = default;

    QMutex mutex;
};

// Placeholders for the print-start checks and the platform moves with
// the operator's retry, until they are built: each does the least that lets the
// maintenance routines run.
#include "controller/work.h"

#include "devices/mstation.h"

bool Work::CheckOpenCover()
{
    return false;
}

void Work::UpdateCartridgeStates() {}

bool Work::CartridgesCheckDialog(bool)
{
    return true;
}

bool Work::PlatformHome(bool& ignored)
{
    ignored = false;
    return MStation::Instance()->PlatformHome();
}

bool Work::PlatformEngage(bool& ignored)
{
    ignored = false;
    return MStation::Instance()->PlatformEngage(true);
}

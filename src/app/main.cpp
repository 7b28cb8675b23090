#include "app/startup.h"

// Made during static initialisation, before main, in one place and one order.
static const bool processObjectsBuilt = (BuildProcessObjects(), true);

int main(int argc, char** argv)
{
    InstallSignalHandlers();
    RunPrinter(argc, argv);
}

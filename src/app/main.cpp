#include "app/startup.h"

#include <cstdio>
#include <unistd.h>

// Made during static initialisation, before main, in one place and one order; nothing
// at all where the printer may not run.
static void EndUnlessPrinterMayRunHere()
{
    const std::string why = WhyNotRunHere();
    if (why.empty())
        return;
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    _exit(EXIT_NOT_HERE);
}
static const bool processObjectsBuilt = (EndUnlessPrinterMayRunHere(), BuildProcessObjects(), true);

int main(int argc, char** argv)
{
    InstallSignalHandlers();
    RunPrinter(argc, argv);
}

#pragma once

#include "simprintmachine.h"
#include "testsupport.h"

// The simulated machine with the shipped FPGA bitstream, and a printer gadget no host
// talks to. Make one per test program.
struct PrintRig : SimPrintMachine
{
    PrintRig()
        : SimPrintMachine(
              [] { TestSupport::InstallShippedFile("fpga/tovarnqfcarriagecontroller_v100.bin"); })
    {
    }

    // The print's wipe, spit and layer settings as the printer ships them.
    static void UseShippedPrintRoutines()
    {
        TestSupport::InstallShippedFile("appsettings.xml");
        APP_SETTINGS_CONFIG shipped;
        if (!AppSettings::Parse(TestSupport::ReadRootFile("/usr/local/bin/appsettings.xml"),
                                shipped))
            qFatal("PrintRig: the shipped settings do not parse");
        APP_SETTINGS_CONFIG& c = AppSettings::Config();
        c.WIPE_AFTER_N_PRINT = shipped.WIPE_AFTER_N_PRINT;
        c.TIME_FIRE_COUNT_BEFORE_PRINT = shipped.TIME_FIRE_COUNT_BEFORE_PRINT;
        c.DELAY_TIME_BETWEEN_LAYER_PRINT = shipped.DELAY_TIME_BETWEEN_LAYER_PRINT;
        c.SPIT_OPTION = shipped.SPIT_OPTION;
        c.OBSTRUCTION_DETECT = shipped.OBSTRUCTION_DETECT;
    }

    TestSupport::IdleGadget gadget;
};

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

    TestSupport::IdleGadget gadget;
};

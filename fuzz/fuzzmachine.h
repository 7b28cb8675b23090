#pragma once

#include "fuzzroot.h"
#include "tests/support/simprintmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

// The simulated machine the print targets print on, made once: it lives until exit, with
// its bus threads. Its station goes without platform sensors: at the fuzzing clock's pace
// a sensor check would come before the platform has moved.
inline SimPrintMachine& FuzzMachine()
{
    static SimPrintMachine* machine = [] {
        auto* made = new SimPrintMachine([] {
            const QString path = SysRoot::AppDir() + Carriage::BITSTREAM_FILE;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(SimFpga::MakeBitstream("fuzz")) < 0)
                std::abort();
        });
        for (MS_SENSORS_t& sensors : AppSettings::Config().MS_SENSORS)
            sensors = {SENSOR_NONE, SENSOR_NONE};
        made->station->CheckLimitState(true); // takes the sensor modes again
        made->station->CheckLimitState(false);
        return made;
    }();
    return *machine;
}

// As after power-up: the rig's settings, the carriage home, nothing in the image memory,
// nothing on the bus.
inline void ResetFuzzMachine(SimPrintMachine& machine)
{
    SimPrintMachine::SetPrintSettings();
    machine.printer.bus.ClearLog();
    machine.printer.fpga.Executor().ResetImage();
    machine.printer.machine.SetPosition(SimMachine::CARRIAGE, SimPrintMachine::HOME);
}

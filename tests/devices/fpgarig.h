#pragma once

#include "core/appsettings.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"
#include "testsupport.h"

#include <QStringList>
#include <memory>
#include <string>

// The simulated carriage FPGA behind the USB port, made anew for every test function. A
// test class derives from it (after QObject), connects it in init and disconnects it in
// cleanup.
class FpgaRig
{
protected:
    // The clock 1000 times faster, the system log quiet, 1200 encoder counts an inch and a
    // bitstream of `bitstreamBytes` where the carriage loads it from.
    static void PrepareCarriage(int bitstreamBytes)
    {
        Clock::SetScale(0.001);
        SetSysLogSink([](int, const std::string&) {});
        AppSettings::Config().ENCODER_COUNT_PER_INCH = 1200.0;
        TestSupport::WriteRootFile("/usr/local/bin/fpga/tovarnqfcarriagecontroller_v100.bin",
                                   SimFpga::MakeBitstream(QByteArray(bitstreamBytes, 'c')));
    }

    // A new FPGA at the device path `only`, or at every path when it is empty.
    void ConnectFpga(const std::string& only = std::string())
    {
        sim = std::make_unique<SimFpga>();
        UsbPort::SetFactory([this, only](const std::string& path) {
            return only.empty() || path == only ? sim->Connect() : -1;
        });
    }

    // Disconnects the FPGA; returns what it saw that its wire does not allow, joined, or
    // an empty text.
    QString DisconnectFpga()
    {
        const QString violations = sim->Violations().join("; ");
        UsbPort::SetFactory(nullptr);
        sim.reset();
        return violations;
    }

    std::unique_ptr<SimFpga> sim;
};

#pragma once

#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "jobs/jobs.h"
#include "keptsettings.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "recordingcentral.h"
#include "sim/simprinter.h"
#include "testsupport.h"

#include <QDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

namespace TestSupport {

// Every frame the program sent so far has reached the simulated bus: a request sent
// after them is answered after them.
inline void FlushBus()
{
    Motion(SimPrinter::CARRIAGE_DEVICE).IsHomed();
}

// Wires the station's platform sensors (normally closed), so that a platform that does not
// move is seen; false takes them off again.
inline void WireStationSensors(SimPrinter& printer, bool wired)
{
    using Wiring = SimMaintenanceStation::Wiring;
    const Wiring wiring = wired ? Wiring::NormallyClosed : Wiring::None;
    printer.station1.SetWiring(wiring, wiring);
    const MS_SENSOR_MODE mode = wired ? SENSOR_NC : SENSOR_NONE;
    MStation* station = MStation::Instance();
    AppSettings::Config().MS_SENSORS[station->GetUnit()] = {mode, mode};
    station->CheckLimitState(true);
}

} // namespace TestSupport

// The controller as the program builds it, on the in-process simulated printer served
// under the platform root. A test class derives from it (after QObject), does its own
// set-up in initTestCase and then starts the rig; cleanupTestCase stops it.
class SimWorkRig
{
protected:
    // Whether the central widget hands the controller its own events, as the main window
    // does, or only records them.
    enum class Events
    {
        Recorded,
        Routed
    };

    // The clock at `timeScale`, the job receivers on `port` (0: none) and the files the
    // controller reads at start; then serves the printer. False,
    // with a warning, when it cannot be served.
    bool ServePrinter(double timeScale = 0.01, quint16 port = 0)
    {
        Clock::SetScale(timeScale);
        // However slowly a loaded machine runs the tests, the printer never drifts into
        // standby, where idle-only work does nothing; a test that wants it enters it.
        AppSettings::Config().STANDBY_TIMER_SECS = 36000;
        // As the program does: the bus receiver holds one pool thread while others run.
        QThreadPool::globalInstance()->setMaxThreadCount(32);
        Jobs::SetNetworkPort(port);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        TestSupport::InstallShippedFile("fpga/tovarnqfcarriagecontroller_v100.bin");
        printer = std::make_unique<SimPrinter>();
        const QString failure = printer->Serve();
        if (!failure.isEmpty())
            qWarning("SimWorkRig: %s", qPrintable(failure));
        return failure.isEmpty();
    }

    // Builds the controller on a new central widget; it starts powering up.
    void BuildWork(Events events = Events::Recorded)
    {
        central = std::make_unique<RecordingCentral>();
        work = std::make_unique<Work>(central.get());
        if (events == Events::Routed)
            central->route = [controller = work.get()](QEvent* e) { controller->ActionEvent(e); };
    }

    // The power-up has reached idle; false, with a warning, when it has not within 20 s.
    bool PoweredUp()
    {
        if (QTest::qWaitFor([this] { return work->GetPrinterState() == PRINTER_IDLE; }, 20000))
            return true;
        qWarning("SimWorkRig: the power-up stopped in state %d", int(work->GetPrinterState()));
        return false;
    }

    bool Start(double timeScale = 0.01, Events events = Events::Recorded)
    {
        if (!ServePrinter(timeScale))
            return false;
        BuildWork(events);
        return PoweredUp();
    }

    void WireStationSensors(bool wired) { TestSupport::WireStationSensors(*printer, wired); }

    void Stop()
    {
        if (central)
            central->route = nullptr;
        work.reset();
        // Events still posted to the central widget are freed as it frees them.
        if (central)
            QCoreApplication::sendPostedEvents(central.get());
        central.reset();
        printer.reset();
    }

    TestSupport::IdleGadget gadget; // the controller starts the job receivers
    std::unique_ptr<SimPrinter> printer;
    std::unique_ptr<RecordingCentral> central;
    std::unique_ptr<Work> work;
    KeptSettings settings;
};

#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "testsupport.h"

#include <QtTest>

// The printer program on the simulated printer, from power-up to the end a long press of
// the PRINT key asks for, on a clock running 10 times faster.
class TestPowerDown : public QObject
{
    Q_OBJECT

private:
    static constexpr double TimeScale = 0.1;
    TestSupport::IdleGadget gadget;
    SimPrinter printer;

    static QString Log() { return QString::fromUtf8(TestSupport::PrinterLog()); }

private slots:
    void initTestCase()
    {
        Clock::SetScale(TimeScale); // the machine runs at the program's pace
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        TestSupport::InstallShippedFile("fpga/tovarnqfcarriagecontroller_v100.bin");
        QDir().mkpath(SysRoot::Path("/etc"));
        TestSupport::StubCommands({"/bin/sync", "/bin/hostname"});
        QCOMPARE(printer.Serve(), QString());
    }

    // Idle after homing; the held key asks for the power-down, the confirmation runs out,
    // the machine is parked and capped, and the program ends with status 1.
    void heldPrintKeyPowersThePrinterDown()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PRINTER_ROOT", TestSupport::Root());
        environment.insert("PRINTER_TIME_SCALE", QString::number(TimeScale));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(PRINTER_PROGRAM, QStringList());
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Log().contains("Printer State: PRINTER_IDLE"), 60000);
        QCOMPARE(printer.station1.Snapshot().platform, SimMaintenanceStation::Platform::Up);

        printer.machine.SetPosition(SimMachine::TABLE, 4.0);
        printer.panel.PrintKey(1); // held, never released
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(TestSupport::Commands().contains("/bin/sync"));
        QVERIFY(qAbs(printer.machine.Position(SimMachine::TABLE) - 23.5) < 0.001);
        QCOMPARE(printer.station1.Snapshot().platform, SimMaintenanceStation::Platform::Up);
        QVERIFY(Log().contains("Printer Application Quit"));
    }
};

QTEST_MAIN(TestPowerDown)
#include "tst_powerdown.moc"

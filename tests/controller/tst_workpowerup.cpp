#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/motion.h"
#include "jobs/helper.h"
#include "platform/clock.h"
#include "sim/simprinter.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>

namespace {

// The central widget: records the controller's own events and frees their payloads.
class RecordingCentral : public QWidget
{
public:
    bool event(QEvent* e) override
    {
        if (!EventSender::isUserEvent(int(e->type())))
            return QWidget::event(e);
        if (auto* control = dynamic_cast<PrinterControlEvent*>(e))
            controlRequests << control->value->ctrl_req;
        if (auto* info = dynamic_cast<InfoEvent*>(e))
            infoTexts << info->value;
        EventSender::DeletePayload(e);
        return true;
    }
    QList<int> controlRequests;
    QStringList infoTexts;
};

bool IsClientFrame(const SimFrame& frame, int group, int device, int message)
{
    return frame.source == SimFrame::Source::Client && CanId::Group(frame.Id()) == group &&
           CanId::Device(frame.Id()) == device && CanId::Message(frame.Id()) == message;
}

// Index of the first frame the program sent to that board with that message; -1 if none.
int FirstSent(const std::vector<SimFrame>& log, int group, int device, int message = -1)
{
    for (size_t i = 0; i < log.size(); ++i) {
        const SimFrame& frame = log[i];
        if (IsClientFrame(frame, group, device, message < 0 ? CanId::Message(frame.Id()) : message))
            return int(i);
    }
    return -1;
}

} // namespace

// The controller built on the in-process simulated printer, as the program builds it.
class TestWorkPowerUp : public QObject
{
    Q_OBJECT

private:
    TestSupport::IdleGadget gadget; // Work starts the job receivers
    std::unique_ptr<SimPrinter> printer;
    std::unique_ptr<RecordingCentral> central;
    std::unique_ptr<Work> work;

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        QThreadPool::globalInstance()->setMaxThreadCount(32);
        Jobs::SetNetworkPort(0);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        TestSupport::InstallShippedFile("fpga/tovarnqfcarriagecontroller_v100.bin");
        printer = std::make_unique<SimPrinter>();
        QCOMPARE(printer->Serve(), QString());
        central = std::make_unique<RecordingCentral>();
    }

    void cleanupTestCase()
    {
        work.reset();
        central.reset();
    }

    // Platform down, both axes homed, the encoder tested and set, heads capped, idle.
    void powersUpToIdleOnTheSimulatedMachine()
    {
        work = std::make_unique<Work>(central.get());
        QVERIFY(ESDCAN::IsCanPresent());
        QVERIFY(!work->GetCarriage()->IsNoHardware());
        QCOMPARE(work->GetPrinterState(), PRINTER_POWERUP);
        QTRY_COMPARE_WITH_TIMEOUT(work->GetPrinterState(), PRINTER_IDLE, 20000);
        QVERIFY(work->IsInitDone());

        const std::vector<SimFrame> log = printer->bus.Log();
        const int station = printer->station1.Device();
        const int lowered = FirstSent(log, CanId::GROUP_INK, station);
        const int carriageHome =
            FirstSent(log, CanId::GROUP_MOTION, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_HOME);
        const int tableHome =
            FirstSent(log, CanId::GROUP_MOTION, SimPrinter::TABLE_DEVICE, Motion::MSG_HOME);
        QVERIFY(lowered >= 0);
        QVERIFY(carriageHome > lowered);
        QVERIFY(tableHome > lowered);

        const APP_SETTINGS_CONFIG& config = AppSettings::Config();
        const SimMaintenanceStation::State capped = printer->station1.Snapshot();
        QCOMPARE(capped.platform, SimMaintenanceStation::Platform::Up);
        QVERIFY(capped.platformCommands >= 2); // lowered, then engaged
        bool homed[2] = {};
        printer->bus.Call([&] {
            homed[0] = printer->carriage.Homed();
            homed[1] = printer->table.Homed();
        });
        QVERIFY(homed[0] && homed[1]);
        const double step = 0.001; // a motor count
        QVERIFY(qAbs(printer->machine.Position(SimMachine::CARRIAGE) -
                     config.CALIBRATION_HOME_POS) < step);
        QTRY_VERIFY(qAbs(printer->machine.Position(SimMachine::TABLE) - config.TABLE_LOAD_POS) <
                    step);

        // The encoder count at home, as the carriage gave it to the FPGA.
        const int homeCount = work->GetCarriage()->GetHomePos();
        QVERIFY(qAbs(homeCount - config.CALIBRATION_HOME_POS * config.ENCODER_COUNT_PER_INCH) <= 2);
        QCOMPARE(int(printer->fpga.OutputRegister(Carriage::PositionOutputRegister)), homeCount);
        QCOMPARE(printer->fpga.EncoderCount(), homeCount);
        QVERIFY(!work->GetCarriage()->IsAmpStarted());
        QVERIFY(central->infoTexts.isEmpty());
        QVERIFY(!central->controlRequests.contains(CTRL_ENCODER_FAIL));

        QString reply;
        PrinterHelper::GetQueryInfo(PrinterHelper::statusQuery, reply);
        QVERIFY2(reply.contains("<state>PRINTER_IDLE</state>"), qPrintable(reply));
        QCOMPARE(reply.count("state=\"GOOD\""), 6);
    }
};

QTEST_MAIN(TestWorkPowerUp)
#include "tst_workpowerup.moc"

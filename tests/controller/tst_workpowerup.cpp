/*
 * Drives the controller through power-up, re-homing, delayed capping, shutdown, update and restart
 * against a simulated printer, and judges the outcome by what reached the bus, the machine and the
 * disk. Qt Test runs the slots in the order they are declared, and the first one builds the
 * controller that the later ones go on using, so that one has to reach idle first. The tests set
 * up the simulator and register answers for the coming boxes before they start an operation. The
 * simulated printer, the settings and the list of exit codes carry over from one test to the next,
 * which is why tests clear logs or restore the station.
 */
#include "controller/settingsunits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/motion.h"
#include "jobs/helper.h"
#include "modalanswer.h"
#include "operations/cleanupthread.h"
#include "operations/rehomethread.h"
#include "platform/sysroot.h"
#include "poweroffrecord.h"
#include "remote/sarvente.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "testsupport.h"
#include "widgets/timerbox.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>

using TestSupport::RecordingRunner;
using TestSupport::StorageOnDisk;

namespace {

// The source check keeps out frames with a matching id that the client did not send, so a board's
// own traffic cannot pass for a command.
bool IsClientFrame(const SimFrame& frame, int group, int device, int message)
{
    return frame.source == SimFrame::Source::Client && CanId::Group(frame.Id()) == group &&
           CanId::Device(frame.Id()) == device && CanId::Message(frame.Id()) == message;
}

// Index of the first frame the program sent to that board with that message; -1 if none.
int FirstSent(const std::vector<SimFrame>& log, int group, int device, int message = -1)
{
    // Log order stands for sending order here, so callers may compare two results to learn which
    // command went out first.
    for (size_t i = 0; i < log.size(); ++i) {
        const SimFrame& frame = log[i];
        // A negative message is replaced by the frame's own, which makes that comparison true and
        // leaves group and device to decide.
        if (IsClientFrame(frame, group, device, message < 0 ? CanId::Message(frame.Id()) : message))
            return int(i);
    }
    return -1;
}

// The box must offer this standard button: QMessageBox::button() returns null for one it does not
// have.
void Click(QMessageBox* box, QMessageBox::StandardButton button)
{
    box->button(button)->click();
}

} // namespace

// The controller built on the in-process simulated printer, as the program builds it.
class TestWorkPowerUp : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    // Codes received by the exit action set in initTestCase. The cancelled shutdown expects the
    // list empty, and each power-down row empties it at its end, so a code from one row cannot
    // satisfy the wait in the next.
    QList<int> exitCodes;

    // The controller must have been built. Tests call this before they read the storage, so that
    // securing it later shows up as changed bytes.
    void HoldBackAStorageWrite() { TestSupport::HoldBackAStorageWrite(work->GetStorage()); }

    // Answers the platform error boxes that open next with `answers` in turn, recording
    // their texts; the station works again before answer `freedBefore`.
    void AnswerPlatformBoxes(QStringList answers, int freedBefore,
                             std::shared_ptr<QStringList> texts)
    {
        // The number of texts recorded so far is the index of this box, so the first box gets
        // answer 0. The handler copies its arguments, while the shared list outlives each call and
        // links the handlers together.
        TestSupport::AnswerNext<MessageBox>([=](MessageBox* box) {
            const int index = texts->size();
            *texts << box->informativeText();
            // An index starts at 0, so a freedBefore of -1 leaves the station stuck throughout.
            if (index == freedBefore)
                printer->station1.SetStuck(false);
            // The next handler is registered before the click, because the click may lead straight
            // to another box. After the last answer none is registered.
            if (index + 1 < answers.size())
                AnswerPlatformBoxes(answers, freedBefore, texts);
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove('&') == answers[index])
                    return button->click();
            }
            // QFAIL marks the test failed but returns from this handler only, without a click.
            QFAIL(qPrintable("no button " + answers[index]));
        });
    }

private slots:
    void initTestCase()
    {
        // No idle work starts between the tests.
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 0;
        QVERIFY(ServePrinter());
        CleanUpThread::SetExitAction([this](int code) { exitCodes << code; });
    }

    void cleanupTestCase() { Stop(); }

    // Platform down, both axes homed, the encoder tested and set, heads capped, idle.
    void powersUpToIdleOnTheSimulatedMachine()
    {
        // The state is checked for power-up before the first QTRY macro runs the event loop. The
        // wait for idle gets 20 seconds instead of the default five.
        BuildWork();
        QVERIFY(ESDCAN::IsCanPresent());
        QVERIFY(!work->GetCarriage()->IsNoHardware());
        QCOMPARE(work->GetPrinterState(), PRINTER_POWERUP);
        QTRY_COMPARE_WITH_TIMEOUT(work->GetPrinterState(), PRINTER_IDLE, 20000);
        QVERIFY(work->IsInitDone());
        // The remote client has started: it took the serial it registers with.
        QCOMPARE(AppSettings::Config().SARVENTE_SERIAL, sarvente().SerialNumber());
        // Two empty serials would also compare equal, so the comparison needs this check beside
        // it.
        QVERIFY(!sarvente().SerialNumber().isEmpty());

        const std::vector<SimFrame> log = printer->bus.Log();
        const int station = printer->station1.Device();
        // No message is named, so the first ink-group frame of any kind to the station counts.
        const int lowered = FirstSent(log, CanId::GROUP_INK, station);
        const int carriageHome =
            FirstSent(log, CanId::GROUP_MOTION, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_HOME);
        const int tableHome =
            FirstSent(log, CanId::GROUP_MOTION, SimPrinter::TABLE_DEVICE, Motion::MSG_HOME);
        // This check has to hold for the next two to mean anything: with lowered at 0 or more, a
        // home command that was not sent, index -1, fails them as well.
        QVERIFY(lowered >= 0);
        QVERIFY(carriageHome > lowered);
        QVERIFY(tableHome > lowered);

        const APP_SETTINGS_CONFIG& config = AppSettings::Config();
        const SimMaintenanceStation::State capped = printer->station1.Snapshot();
        QCOMPARE(capped.platform, SimMaintenanceStation::Platform::Up);
        QVERIFY(capped.platformCommands >= 2); // lowered, then engaged
        bool homed[2] = {};
        // The flags are copied out and verified afterwards, since a failing QVERIFY returns from
        // the function it stands in, which inside the call would be the lambda.
        printer->bus.Call([&] {
            homed[0] = printer->carriage.Homed();
            homed[1] = printer->table.Homed();
        });
        QVERIFY(homed[0] && homed[1]);
        const double step = 0.001; // a motor count
        QVERIFY(qAbs(printer->machine.Position(SimMachine::CARRIAGE) -
                     config.CALIBRATION_HOME_POS) < step);
        // The table gets time to arrive, whereas the carriage must already be home once the
        // printer is idle.
        QTRY_VERIFY(qAbs(printer->machine.Position(SimMachine::TABLE) - config.TABLE_LOAD_POS) <
                    step);

        // The encoder count at home, as the carriage gave it to the FPGA.
        const int homeCount = work->GetCarriage()->GetHomePos();
        // The count may be off by two: a home position of 2 inches at 600 counts per inch would
        // give 1200 and accept 1198 to 1202. The register and the encoder must then match the
        // count exactly.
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

        // A registration with the management box refreshes the menus.
        central->Clear();
        // The events recorded so far were cleared just before, so a menu refresh left from
        // power-up cannot satisfy the wait.
        emit sarvente().registerEvent(true);
        QTRY_VERIFY(central->types.contains(EVENT_REFRESH_MENUS));
    }

    // An encoder that does not count is reported again after re-homing, the heads stay
    // uncapped; once it counts, re-homing caps them without a report.
    void rehomingAfterAnEncoderFailure()
    {
        CarriageMotion carriageMotion;
        printer->fpga.SetEncoderFrozen(true);
        // Power-up sent motion frames too; clearing the log ties the frame looked for below to
        // this re-homing.
        printer->bus.ClearLog();
        central->controlRequests.clear();
        RehomeThread failing(work->GetCarriage(), &carriageMotion, central.get());
        failing.start();
        QVERIFY(failing.wait(20000));
        QVERIFY(failing.isRehomed());
        // QThread::wait() does not run this thread's event loop, so a report queued by the thread
        // arrives during this wait. The list must hold that single request and nothing else.
        QTRY_COMPARE(central->controlRequests, QList<int>({CTRL_ENCODER_FAIL}));
        QCOMPARE(printer->station1.Snapshot().platform, SimMaintenanceStation::Platform::Down);
        const std::vector<SimFrame> log = printer->bus.Log();
        QVERIFY(FirstSent(log, CanId::GROUP_MOTION, CanId::BOOT_LOADER_DEVICE) >= 0);

        printer->fpga.SetEncoderFrozen(false);
        central->controlRequests.clear();
        RehomeThread counting(work->GetCarriage(), &carriageMotion, central.get());
        counting.start();
        QVERIFY(counting.wait(20000));
        QVERIFY(counting.isRehomed());
        QCOMPARE(printer->station1.Snapshot().platform, SimMaintenanceStation::Platform::Up);
        // Delivers what is still queued; without it a late failure report would go unnoticed and
        // the next check would pass.
        QCoreApplication::processEvents();
        QVERIFY(!central->controlRequests.contains(CTRL_ENCODER_FAIL));
    }

    // The cap-head timer caps the heads once no other operation holds the idle printer.
    void capHeadTimerWaitsForOtherWorkThenCaps()
    {
        printer->station1.SetPlatform(SimMaintenanceStation::Platform::Down);
        // Held through a pointer so that the scope can be ended in the middle of the test.
        auto held = std::make_unique<WorkBusy::Scope>(work->Busy());
        work->StartTimer(Work::TIMER_CAP_HEAD_DELAY, 1000);
        // qWait keeps the event loop running, so the timer can fire while the printer is held. It
        // must still be running afterwards, with the platform down.
        QTest::qWait(100); // ten periods
        QCOMPARE(printer->station1.Snapshot().platform, SimMaintenanceStation::Platform::Down);
        QVERIFY(work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
        held.reset();
        QTRY_VERIFY(!work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
        QTRY_COMPARE(printer->station1.Snapshot().platform, SimMaintenanceStation::Platform::Up);
    }

    // A platform that does not go up at the cap-head timer brings the platform error box,
    // again after each Retry that fails, until the platform is up or the operator stops.
    void capHeadFailureOffersRetryUntilCapped_data()
    {
        QTest::addColumn<QStringList>("answers"); // clicked in turn
        QTest::addColumn<int>("freedBefore");     // the answer before which the platform works
        // Box 0 is answered Retry with the station still stuck, which brings box 1; the station is
        // freed before that second Retry, which succeeds. That makes two boxes for two answers.
        QTest::newRow("capped on the second retry") << QStringList{"Retry", "Retry"} << 1;
        QTest::newRow("operator stops") << QStringList{"Retry", "Cancel"} << -1;
    }
    void capHeadFailureOffersRetryUntilCapped()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, freedBefore);
        SimMaintenanceStation& unit = printer->station1;
        WireStationSensors(true);
        unit.SetPlatform(SimMaintenanceStation::Platform::Down);
        unit.SetStuck(true);
        // Runs on an early return from a failed check too, so the next row or test does not
        // inherit a stuck station or wired sensors.
        const auto unwire = qScopeGuard([&] {
            unit.SetStuck(false);
            WireStationSensors(false);
        });
        auto texts = std::make_shared<QStringList>();
        AnswerPlatformBoxes(answers, freedBefore, texts);
        work->StartTimer(Work::TIMER_CAP_HEAD_DELAY, 1000);
        // The last text is recorded before its button is clicked, so the count alone would be
        // reached too early. Waiting for the printer to be free as well lets the last attempt
        // finish.
        QTRY_VERIFY(texts->size() >= answers.size() && !work->Busy().IsBusy());
        QCOMPARE(texts->size(), answers.size());
        QCOMPARE(texts->filter("Maintenance Station did not engage.").size(), answers.size());
        QVERIFY(!work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
        QCOMPARE(unit.Snapshot().platform, freedBefore >= 0
                                               ? SimMaintenanceStation::Platform::Up
                                               : SimMaintenanceStation::Platform::Down);
    }

    // Cancelling must leave the printer idle, run no command and record no exit code. The
    // held-back write gives the storage comparison its force, since securing the storage would
    // change the bytes.
    void cancelledShutdownChangesNothing()
    {
        RecordingRunner runner;
        HoldBackAStorageWrite();
        const QByteArray before = StorageOnDisk();
        // Guards against comparing two empty reads, which would be equal whatever happened.
        QVERIFY(!before.isEmpty());
        TestSupport::AnswerNext<TimerBox>([](TimerBox* box) { Click(box, QMessageBox::Cancel); });
        work->PowerDownNow(true);
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        QCOMPARE(StorageOnDisk(), before);
        QVERIFY(runner.ran.isEmpty());
        QVERIFY(exitCodes.isEmpty());
    }

    // Storage secured, machine parked and capped while the file systems are synced, the
    // box closed and the event loop ended with the exit code.
    void powerDownAndUpdateParkTheMachineAndEnd_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("power down") << false << 1;
        QTest::newRow("update") << true << 2;
    }
    void powerDownAndUpdateParkTheMachineAndEnd()
    {
        QFETCH(bool, update);
        QFETCH(int, exitCode);
        RecordingRunner runner;
        HoldBackAStorageWrite();
        const QByteArray before = StorageOnDisk();
        // The table starts away from the 23.5 expected at the end, so the position check cannot
        // pass without a move.
        printer->machine.SetPosition(SimMachine::TABLE, 5.0);
        printer->machine.SetPosition(SimMachine::CARRIAGE, 10.0);
        QString boxTitle;
        // If a confirmation comes first, it is accepted and the next message box supplies the
        // title; otherwise the first box is already the one to record. Neither path clicks the
        // parking box, which the controller has to close itself. The first modal must be a
        // MessageBox, as the cast is unchecked.
        TestSupport::AnswerNextModal([&](QWidget* modal) {
            auto* box = static_cast<MessageBox*>(modal);
            if (auto* confirmation = dynamic_cast<TimerBox*>(box)) {
                Click(confirmation, QMessageBox::Ok);
                TestSupport::AnswerNext<MessageBox>(
                    [&](MessageBox* parked) { boxTitle = parked->text(); });
            } else {
                boxTitle = box->text();
            }
        });
        update ? work->UpdateNow() : work->PowerDownNow(true);
        QCOMPARE(boxTitle,
                 update ? QString("Prepare for updating printer") : QString("Powering Down"));
        QTRY_VERIFY(exitCodes.contains(exitCode));
        QCOMPARE(runner.ran, QStringList({"/bin/sync"}));
        // The storage as it was when the sync ran already differs, so the held-back write reached
        // the disk before it. The exact command list checked above ensures that entry 0 exists.
        QVERIFY(runner.storageWhenRun[0] != before);
        const APP_SETTINGS_CONFIG& config = AppSettings::Config();
        QVERIFY(qAbs(printer->machine.Position(SimMachine::TABLE) - 23.5) < 0.001);
        QVERIFY(qAbs(printer->machine.Position(SimMachine::CARRIAGE) -
                     config.CALIBRATION_HOME_POS) < 0.001);
        QCOMPARE(printer->station1.Snapshot().platform, SimMaintenanceStation::Platform::Up);
        QVERIFY(!work->GetCarriage()->IsAmpStarted());
        exitCodes.clear();
    }

    // The notice, then storage secured before the sync and the reboot.
    void restartSecuresSyncsAndReboots()
    {
        RecordingRunner runner;
        HoldBackAStorageWrite();
        const QByteArray before = StorageOnDisk();
        QString notice;
        TestSupport::AnswerNext<TimerBox>([&](TimerBox* box) {
            notice = box->text();
            // A mismatch here returns from the handler before the click, not from the test.
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            Click(box, QMessageBox::Ok);
        });
        work->RestartPrinter();
        QCOMPARE(notice, QString("Restart Printer"));
        // The whole list is compared, so the order counts: sync first, then the reboot, and no
        // other command.
        QCOMPARE(runner.ran, QStringList({"/bin/sync", "/sbin/shutdown -r now"}));
        QVERIFY(runner.storageWhenRun[0] != before);
    }
};

QTEST_MAIN(TestWorkPowerUp)
#include "tst_workpowerup.moc"

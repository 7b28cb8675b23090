#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/mstation.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The controller closed while a circulation waits for an answer about a platform that did
// not lower. The controller is built once per process, so this has its own program.
class TestWorkClosing : public QObject, public SimWorkRig
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppSettings::Config().AUTO_CIRCULATION[0].period = 0;
        QVERIFY(Start());
        central->setObjectName("MainWindow"); // hears of platform failures, answers none
    }

    void cleanupTestCase() { Stop(); }

    void closingEndsACirculationHeldForThePlatform()
    {
        TestSupport::SysLogCapture log;
        TestSupport::WriteRootFile("/usr/local/bin/MS1/auto_circulation.steps",
                                   "start_circulation cw\nms_home\nwait 600\n");
        printer->machine.SetPosition(SimMachine::TABLE, 5.0);
        WireStationSensors(true);
        printer->station1.SetStuck(true);
        work->StartAutoCirculationThread(LOW);
        QTRY_VERIFY(central->controlRequests.contains(CTRL_PLATFORM_FAIL));

        // Were the wait never given up, the answer frees it, so that the test can end.
        std::mutex mutex;
        std::condition_variable closing;
        bool closed = false;
        std::atomic<bool> answered{false};
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!closing.wait_for(lock, std::chrono::seconds(30), [&] { return closed; })) {
                answered = true;
                MStation::Instance()->RetryPlatformQuit();
            }
        });
        work.reset();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        closing.notify_all();
        watchdog.join();
        printer->station1.SetStuck(false);
        QVERIFY(!answered);
        QVERIFY(log.Has("Platform failure left unanswered: the program is ending"));
        QCOMPARE(printer->inkSlots0.ChannelState(0).speed, 0);
    }
};

QTEST_MAIN(TestWorkClosing)
#include "tst_workclosing.moc"

/*
 * Runs the threads that read the panel's keys, touch screen and lid switch, and the LCD's
 * brightness and size calls, against simulated device files. The order of the tests matters: the
 * first needs the devices to be absent, the second creates the panel that later ones write to, and
 * the fallback test removes a file that the brightness test made. Events posted by the reader
 * threads arrive while a QTRY macro or a wait runs the event loop. The clock scale is kept small
 * so that polling is quick, except where a long poll is the point.
 */
#include "devices/buttons.h"
#include "devices/interlockswitch.h"
#include "devices/lcd.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simpanel.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <linux/input.h>

using TestSupport::SysLogCapture;

namespace {

// Collects the parameters of the button-press events posted to it.
class KeyReceiver : public QObject
{
public:
    QList<QPair<int, int>> presses; // (key, pressed or released)

protected:
    // The cast is valid only after the type check. A control event with other parameters is
    // consumed without being recorded, so a test waiting for it runs into its time-out. Delivery
    // happens in the test's own thread, so the list needs no lock.
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::Type(EVENT_PRINTER_CONTROL))
            return QObject::event(e);
        const ControlEventInfo* info = static_cast<PrinterControlEvent*>(e)->value;
        if (info->ctrl_req == CTRL_BUTTON_PRESS && info->ctrl_param3 == -1 &&
            info->ctrl_data.isEmpty())
            presses.append({info->ctrl_param1, info->ctrl_param2});
        // Frees the payload, so it must come after the last use of info.
        EventSender::DeletePayload(e);
        return true;
    }
};

} // namespace

class TestPanel : public QObject
{
    Q_OBJECT

    SimPanel* panel = nullptr;

    void MakePanel()
    {
        // Called by one test; the panel then stays for the following ones until cleanupTestCase().
        panel = new SimPanel;
        QVERIFY(panel->Create(QSize(1024, 600)));
    }

    // Sends a press of the PRINT key and waits until the reader has passed it on: every
    // report written before it has been handled then.
    void Sync(Buttons& buttons, KeyReceiver& receiver)
    {
        // Counts from the presses already there, then drops them all, so the caller goes on with
        // an empty list.
        const int before = receiver.presses.size();
        panel->PrintKey(1);
        QTRY_COMPARE(receiver.presses.size(), before + 1);
        receiver.presses.clear();
    }

private slots:
    void initTestCase() { Clock::SetScale(0.01); }
    void cleanupTestCase() { delete panel; }

    // Runs first, before the panel's devices exist.
    void keypadGivesUpWithoutDevice()
    {
        SysLogCapture log;
        Buttons buttons(nullptr);
        buttons.start();
        // Nobody calls stop(): the thread has to end by itself when the device is missing, and to
        // log that once.
        QVERIFY(buttons.wait(5000));
        QCOMPARE(log.Lines().count("cannot open event device for keypad"), 1);
    }

    void printKeyPressAndReleasePostEvents()
    {
        MakePanel();
        KeyReceiver receiver;
        Buttons buttons(&receiver);
        buttons.start();
        // The values are those of Linux key events: 1 for press, 2 for auto-repeat and 0 for
        // release. Repeats must not reach the receiver, so four reports give two events.
        panel->PrintKey(1);
        panel->PrintKey(2);
        panel->PrintKey(2);
        panel->PrintKey(0);
        panel->KeyRecord(EV_KEY, 30, 1); // a key the panel does not have
        const QList<QPair<int, int>> expected = {{Buttons::PRINT_KEY, Buttons::BUTTON_PRESSED},
                                                 {Buttons::PRINT_KEY, Buttons::BUTTON_RELEASED}};
        QTRY_COMPARE(receiver.presses, expected);
        // The unknown key was written last and may still be unread when the list already matches.
        // Syncing makes sure that it has been handled and added no press.
        Sync(buttons, receiver);
        buttons.stop();
        // The thread must have ended before the local object goes, as Qt aborts when a running
        // QThread is destroyed.
        QVERIFY(buttons.wait(1000));
    }

    void lcdStateReports()
    {
        KeyReceiver receiver;
        Buttons buttons(&receiver);
        buttons.start();
        // The LCD state is read through static functions and so is not tied to this Buttons
        // object; the first report sets a known start.
        panel->ReportLcdState(false);
        Sync(buttons, receiver);
        QVERIFY(!Buttons::IsLcdOn());
        QVERIFY(!Buttons::ExistFeedbackLine());

        // After this record both answers turn true, whereas both were false after the report
        // above.
        panel->KeyRecord(EV_KEY, Buttons::LCD_STATE_INPUT, 1);
        Sync(buttons, receiver);
        QVERIFY(Buttons::IsLcdOn());
        QVERIFY(Buttons::ExistFeedbackLine());

        panel->ReportLcdState(false);
        panel->KeyRecord(EV_KEY, Buttons::LCD_STATE_INPUT, 0); // type 1: no key press
        Sync(buttons, receiver);
        QVERIFY(!Buttons::IsLcdOn());
        QVERIFY(receiver.presses.isEmpty());
    }

    void simulatorCommands()
    {
        SimBus bus;
        SimControl control(bus);
        panel->AddCommands(control);
        KeyReceiver receiver;
        Buttons buttons(&receiver);
        buttons.start();
        QCOMPARE(control.Execute("key press"), SimControl::Ok());
        QCOMPARE(control.Execute("key release"), SimControl::Ok());
        QTRY_COMPARE(receiver.presses.size(), 2);
        // A key command without press or release must be refused.
        QVERIFY(control.Execute("key").startsWith("error"));
    }

    // A reader waiting for input ends at once when stopped, not after its poll.
    void stopWakesBlockedReaders()
    {
        // Stretches the polls, so that ending within two seconds proves a wake-up and not a poll
        // that happened to run out.
        Clock::SetScale(10);
        Buttons buttons(nullptr);
        LCD lcd;
        buttons.start();
        lcd.StartMonitor();
        // Gives both threads time to reach their blocking wait.
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        buttons.stop();
        QVERIFY(buttons.wait(2000));
        lcd.stop();
        // Checked without a wait(), because LCD::stop() has to return with the thread finished,
        // unlike Buttons::stop() above.
        QVERIFY(lcd.isFinished());
        QVERIFY(timer.elapsed() < 2000);
        // Later tests count on the short polls again.
        Clock::SetScale(0.01);
    }

    void touchReleaseEmitsOnce()
    {
        LCD lcd;
        QSignalSpy touches(&lcd, &LCD::touchEvent);
        lcd.StartMonitor();
        panel->Touch();
        QTRY_COMPARE(touches.count(), 1);
        lcd.stop();
        lcd.StartMonitor(); // the touch device is closed for good
        QVERIFY(!lcd.isRunning());
    }

    // Levels from 0 to 20 are accepted. Just outside, 21 and -1 must write nothing and leave a log
    // line instead.
    void brightness_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("written");
        QTest::newRow("off") << 0 << true;
        QTest::newRow("middle") << 9 << true;
        QTest::newRow("full") << 20 << true;
        QTest::newRow("above") << 21 << false;
        QTest::newRow("negative") << -1 << false;
    }

    void brightness()
    {
        QFETCH(int, level);
        QFETCH(bool, written);
        SysLogCapture log;
        // Empties the file, so that a report from the previous row cannot pass for a new one.
        TestSupport::WriteRootFile("/dev/hidraw1", {});
        LCD lcd;
        lcd.SetBrightness(level);
        // The length is given because the first byte is zero and would end a C string. Level 9,
        // for example, gives 00 20 09.
        const QByteArray report = written ? QByteArray("\x00\x20", 2) + char(level) : QByteArray();
        QCOMPARE(TestSupport::ReadRootFile("/dev/hidraw1"), report);
        QCOMPARE(log.Has(QString::asprintf("LCD: brightness value out of range (%d)\n", level)),
                 !written);
    }

    void backlightFallsBackToFirstHidDevice()
    {
        // The brightness rows left this file behind; without it the LCD has to turn to hidraw0 and
        // log the failed open.
        QFile::remove(SysRoot::Path("/dev/hidraw1"));
        TestSupport::WriteRootFile("/dev/hidraw0", {});
        SysLogCapture log;
        LCD lcd;
        lcd.SetBrightness(4);
        QCOMPARE(TestSupport::ReadRootFile("/dev/hidraw0"), QByteArray("\x00\x20\x04", 3));
        QVERIFY(log.Lines().first().startsWith("LCD: unable to open hidraw device /dev/hidraw1"));
    }

    void screenSize()
    {
        int width = 0, height = 0;
        QVERIFY(LCD().GetScreenSize(width, height));
        QCOMPARE(width, 1024);
        QCOMPARE(height, 600);

        // Five bytes are too few for the screen information, so the read fails.
        TestSupport::WriteRootFile("/dev/fb0", "short");
        SysLogCapture log;
        // An impossible size, to show that a failed call leaves both outputs untouched.
        width = height = -7;
        QVERIFY(!LCD().GetScreenSize(width, height));
        QCOMPARE(width, -7);
        QCOMPARE(height, -7);
        QVERIFY(log.Lines().last().startsWith("LCD: unable to read fb device"));
    }

    void lidChangesAreSignalled()
    {
        // Atomic because the monitor thread reads it through the lambda while the test changes it.
        std::atomic<bool> lidOpen{false}; // what the power board reports
        InterlockSwitch lid(nullptr, [&lidOpen](bool* open) {
            *open = lidOpen;
            return true;
        });
        QSignalSpy changes(&lid, &InterlockSwitch::lidStateChange);
        lid.StartMonitor();
        // The lid counts as closed at first, so the first signal must be the one for opening.
        lidOpen = true;
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QVERIFY(lid.LidOpen());
        lidOpen = false;
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        lid.StopMonitor();
        QVERIFY(lid.wait(1000));
    }

    void failedLidReadsChangeNothing()
    {
        std::atomic<int> reads{0};
        // Reports an open lid but returns failure, so the value must be ignored.
        InterlockSwitch lid(nullptr, [&reads](bool* open) {
            *open = true;
            ++reads;
            return false;
        });
        QSignalSpy changes(&lid, &InterlockSwitch::lidStateChange);
        lid.StartMonitor();
        // By the third read the first two have been dealt with completely, which would have been
        // enough for a wrong signal.
        QTRY_VERIFY(reads >= 3);
        lid.StopMonitor();
        // With the thread ended no late signal can slip in after the count.
        QVERIFY(lid.wait(1000));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!lid.LidOpen());
    }
};

QTEST_GUILESS_MAIN(TestPanel)
#include "tst_panel.moc"

/*
 * Drives the printer's controller with posted events and checks what follows: boxes, stored
 * settings, system commands, printer state, log lines and bus frames. A test usually arms an
 * answer for the coming box, posts its event to `central`, then waits with QTRY until the effect
 * shows. The answer has to be armed first, because a modal box holds up its handler until it is
 * closed. One controller serves the whole run, so `init` puts its state and the recorders back
 * before each test and data row. Tests that change clock scale, shown job or other shared state
 * tidy up for themselves.
 */
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "devices/buttons.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/mstation.h"
#include "jobs/jobs.h"
#include "jobstream.h"
#include "modalanswer.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "scaledclock.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "testsupport.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

using TestSupport::AnswerNextModal;
using TestSupport::Commands;

using TestSupport::PrinterLog;

namespace {

// One box as the operator saw it.
struct Seen
{
    // Filled from the box's main text, not from its window title; `text` below takes the
    // informative text. For a modal widget that is not a MessageBox this holds the class name and
    // `text` stays empty.
    QString title;
    QString text;
};

// Qt takes ownership of a posted event and deletes it after delivery, so `event` must come from
// `new` and must not be touched afterwards. Delivery waits for the event loop: after this call
// nothing has happened yet.
void Post(QObject* receiver, QEvent* event)
{
    QCoreApplication::postEvent(receiver, event);
}

// Parameters a request does not use stay at -1, as the fourth argument does here.
PrinterControlEvent* Control(int request, int param1 = -1, int param2 = -1)
{
    return new PrinterControlEvent(new ControlEventInfo(request, param1, param2, -1));
}

// The size travels with the pointer, so payloads may hold zero bytes, as the lifetime count 80 00
// 00 01 does.
PrinterControlEvent* ControlData(int request, const QByteArray& data)
{
    return new PrinterControlEvent(new ControlEventInfo(request, data.constData(), data.size()));
}

// Counts substrings, not whole lines, over the log so far. Callers therefore take a count before
// the event and compare the difference instead of expecting a fixed number.
int Count(const QByteArray& text, const char* line)
{
    return text.count(line);
}

} // namespace

// Lets QtTest hold `Seen` in a data column and QFETCH read it back. The macro has to stand outside
// any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Seen)

// The controller on the simulated printer, driven by the events the rest of the program
// posts to it.
class TestWorkEvents : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    // Boxes in the order they were answered. Tests wait for its size to grow before they read an
    // entry, since the box opens from the event loop.
    QList<Seen> seen;

    // Answers the next modal box: records it, then presses the button `pick` chooses.
    void Answer(std::function<QAbstractButton*(MessageBox*)> pick = nullptr)
    {
        // The lambda runs after this method has returned, so `pick` is captured by value; a
        // reference would dangle.
        AnswerNextModal([this, pick](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            auto* ours = dynamic_cast<MessageBox*>(modal);
            // An unexpected kind of modal widget is recorded by its class name, so the failing
            // title comparison says what opened. It is closed as well, or its event loop would
            // keep the test waiting.
            if (!ours) {
                seen.append({modal->metaObject()->className(), QString()});
                modal->close();
                return;
            }
            seen.append({ours->text(), ours->informativeText()});
            // The button is sought in steps: the one `pick` returns, or the default button when
            // there is no `pick`; failing that, the first button; and with no buttons at all the
            // box is accepted. The box thus gets closed whatever it offers.
            QAbstractButton* button = pick ? pick(ours) : box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                button->click();
            else
                ours->accept();
        });
    }

    // `button(which)` gives null when the box lacks that button, and `Answer` then presses the
    // first one instead. A test that depends on the choice must check its result, not just that a
    // box was seen.
    static std::function<QAbstractButton*(MessageBox*)> Press(QMessageBox::StandardButton which)
    {
        return [which](MessageBox* box) { return box->button(which); };
    }

    // Handles everything posted so far, and what that posted in turn.
    static void Settle()
    {
        // A pass handles what is pending and does not wait for more, so timers and other threads
        // may still have work left afterwards. Use it to show that a posted event changed nothing;
        // for slower effects wait with QTRY.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The print start writes this line when it is asked to start (no job is shown here,
    // so no print follows).
    static int PrintStarts() { return Count(PrinterLog(), "Start Print"); }

    // A failed QCOMPARE returns from this helper, not from the calling test: the test is marked as
    // failed but runs on.
    void ToStandby()
    {
        work->EnterStandby();
        QCOMPARE(work->GetPrinterState(), PRINTER_STANDBY);
    }

private slots:
    void initTestCase()
    {
        // The clock and eject requests run these commands. With stubs in their place the tests can
        // read the calls back through `Commands()` and the host's own clock is left alone.
        TestSupport::StubCommands({"/bin/date", "/sbin/hwclock", "/bin/sync", "/bin/hostname"});
        // The 0.01 is the clock scale that the quick-press test puts back when it ends; at this
        // scale a four-second hold takes about 40 ms.
        QVERIFY(Start(0.01, Events::Routed));
    }

    void cleanupTestCase() { Stop(); }

    // QtTest runs this before each test function and again before each data row. Settings and the
    // shown job are not reset here, so a test that relies on one sets it first.
    void init()
    {
        seen.clear();
        central->values.clear();
        TestSupport::ClearCommands();
        if (work->GetPrinterState() != PRINTER_IDLE)
            work->SetPrinterState(PRINTER_IDLE);
    }

    void informationBoxes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Seen>("box");
        QTest::newRow("table motor off")
            << int(CTRL_TABLE_MOTOR_OFF) << QByteArray()
            << Seen{"Print Job Cancelled",
                    "Obstruction Detected!\nPlease clear obstruction and then press Print."};
        // The year is 0xe8 + 0x07 * 256 = 232 + 1792 = 2024, followed by month, day, hour, minute
        // and second in a byte each. Month and day are shown unpadded, the hour is padded with a
        // space (hence two spaces before the 9) and minutes and seconds with a zero.
        QTest::newRow("clock, year low byte first")
            << int(CTRL_SET_SYSTEM_CLOCK) << QByteArray("\xe8\x07\x03\x07\x09\x05\x07", 7)
            << Seen{"Set System Clock", "2024-3-7  9:05:07"};
        // 0xfffffffe is 4294967294. A signed reading would show -2, and the opposite byte order
        // 4278190079.
        QTest::newRow("lifetime count, unsigned, most significant first")
            << int(CTRL_SET_LIFETIME_PRINT) << QByteArray("\xff\xff\xff\xfe", 4)
            << Seen{"Set Lifetime Print Count", "4294967294"};
        QTest::newRow("front stick missing")
            << int(CTRL_EJECT_USB) << QByteArray()
            << Seen{"Eject USB", "It is safe to remove the media now."};
    }
    void informationBoxes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, data);
        QFETCH(Seen, box);
        Answer();
        // The eject request names its stick in the first parameter; the other rows carry a
        // payload, which is empty for the table motor.
        Post(central.get(), request == CTRL_EJECT_USB ? Control(request, USB_DEVICE_FRONT)
                                                      : ControlData(request, data));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, box.title);
        QCOMPARE(seen[0].text, box.text);
    }

    void clockBroadcastSetsTheSystemClock()
    {
        Answer();
        printer->bus.Call([&] { printer->system.BroadcastClock(2031, 12, 31, 23, 59, 58); });
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("2031-12-31 23:59:58"));
        const QList<QByteArray> lines = Commands().split('\n');
        // Order matters: `date` sets the system time first and `hwclock -w` then copies it to the
        // hardware clock. The other way round the hardware clock would keep the old time.
        // `endsWith` leaves room for whatever precedes the command's path.
        QVERIFY(lines[0].endsWith("/bin/date -s 2031-12-31 23:59:58"));
        QVERIFY(lines[1].endsWith("/sbin/hwclock -w -l -f /dev/rtc1"));
    }

    void impossibleClockIsRefused_data()
    {
        QTest::addColumn<QList<int>>("fields");
        QTest::newRow("month 13") << QList<int>{2024, 13, 1, 0, 0, 0};
        // A real calendar date, refused for its year alone; the row above has a good year and a
        // month out of range.
        QTest::newRow("year 1999") << QList<int>{1999, 12, 31, 23, 0, 0};
    }
    void impossibleClockIsRefused()
    {
        QFETCH(QList<int>, fields);
        printer->bus.Call([&] {
            printer->system.BroadcastClock(fields[0], fields[1], fields[2], fields[3], fields[4],
                                           fields[5]);
        });
        // A valid broadcast after it: once its box shows, the first was handled.
        Answer();
        printer->bus.Call([&] { printer->system.BroadcastLifetimePrints(7); });
        QTRY_COMPARE(seen.size(), 1);
        // The first box belongs to the second broadcast, so the clock broadcast opened none. The
        // lifetime count runs no command either, which makes the empty command list below speak
        // for the clock.
        QCOMPARE(seen[0].title, QStringLiteral("Set Lifetime Print Count"));
        QVERIFY(Commands().isEmpty());
    }

    void broadcastValuesAreStored()
    {
        AppSettings::Config().SERIAL_NUMBER = QStringLiteral("ABC12345678");
        Answer();
        // The product code replaces the first three characters of the serial number and leaves the
        // rest: ABC12345678 becomes XYZ12345678.
        Post(central.get(), ControlData(CTRL_SET_PRODUCT_CODE, "XYZ"));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("XYZ"));
        QCOMPARE(AppSettings::Config().SERIAL_NUMBER.get(), QStringLiteral("XYZ12345678"));

        Answer();
        // The reverse case: the new serial number goes behind the product code XYZ, which stays.
        // The markup is escaped for the box but stored as it came, so the two comparisons below
        // differ.
        Post(central.get(), ControlData(CTRL_SET_SERIAL_NUMBER, "<b>9876</b>"));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen[1].text, QStringLiteral("XYZ&lt;b&gt;9876&lt;/b&gt;"));
        QCOMPARE(work->GetStorage().getSerialNumber(), QStringLiteral("XYZ<b>9876</b>"));

        Answer();
        // The explicit length 4 is needed, as the literal contains zero bytes and would otherwise
        // end after the first byte. The value 0x80000001 has its top bit set, so a signed
        // conversion on the way to storage would show.
        Post(central.get(), ControlData(CTRL_SET_LIFETIME_PRINT, QByteArray("\x80\0\0\x01", 4)));
        QTRY_COMPARE(seen.size(), 3);
        quint64 project = 0, lifetime = 0;
        QDateTime last;
        work->GetStorage().getPrintCount(&project, &lifetime, last);
        QCOMPARE(lifetime, quint64(0x80000001u));
        QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, quint64(0x80000001u));
        QVERIFY(central->Received(EVENT_REFRESH_MENUS, 0));

        // The lifetime count has just caused the same refresh event. Without this the wait below
        // would be met by the old one before the clear request was handled.
        central->values.clear();
        Post(central.get(), Control(CTRL_CLEAR_PROJECT_PRINT));
        QTRY_VERIFY(central->Received(EVENT_REFRESH_MENUS, 0));
        QCOMPARE(AppSettings::Config().PROJECT_PRINTCOUNT, quint64(0));
    }

    void refusedBroadcastsChangeNothing_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("data");
        // The bytes 02 1e are month 2, day 30. Both pass a simple range check, so the date has to
        // be checked as a whole; February 2024 has 29 days.
        QTest::newRow("clock of 30 February")
            << int(CTRL_SET_SYSTEM_CLOCK) << QByteArray("\xe8\x07\x02\x1e\x09\x05\x07", 7);
        QTest::newRow("short lifetime count")
            << int(CTRL_SET_LIFETIME_PRINT) << QByteArray("\x01\x02");
        QTest::newRow("serial with a control character")
            << int(CTRL_SET_SERIAL_NUMBER) << QByteArray("12\r34");
        QTest::newRow("empty product code") << int(CTRL_SET_PRODUCT_CODE) << QByteArray(3, '\0');
    }
    void refusedBroadcastsChangeNothing()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, data);
        AppSettings::Config().SERIAL_NUMBER = QStringLiteral("ABC12345678");
        const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
        Post(central.get(), ControlData(request, data));
        Settle();
        // No answer is armed, since a refused value must not open a box. Accepted values do, as
        // `broadcastValuesAreStored` shows.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(AppSettings::Config().SERIAL_NUMBER.get(), QStringLiteral("ABC12345678"));
        QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime);
        QVERIFY(Commands().isEmpty());
    }

    void unknownCodesAreLogged_data()
    {
        QTest::addColumn<int>("kind"); // 0 control request, 1 job request, 2 event type
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("control 0") << 0 << 0 << QByteArray("Unknown control event: 0");
        QTest::newRow("control 18") << 0 << 18 << QByteArray("Unknown control event: 18");
        QTest::newRow("job 15") << 1 << 15 << QByteArray("Unknown job event: 15");
        QTest::newRow("job -1") << 1 << -1 << QByteArray("Unknown job event: -1");
        // Codes from QEvent::User, which is 1000, upwards are left to the program, so Qt gives
        // 1050 no meaning of its own.
        QTest::newRow("event 1050") << 2 << 1050 << QByteArray("Got unknown event: 1050");
    }
    void unknownCodesAreLogged()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QByteArray, line);
        // Taken before posting because the log runs on through the whole program; the test asks
        // for exactly one more line.
        const int before = Count(PrinterLog(), line);
        // The payloads carry data: the leak checker sees any that is not freed.
        if (kind == 0)
            Post(central.get(), ControlData(code, QByteArray(64, 'x')));
        else if (kind == 1)
            Post(central.get(), new PrinterJobEvent(new PrinterJobEventInfo(code, "/x", 0, 0)));
        else
            Post(central.get(), new QEvent(QEvent::Type(code)));
        QTRY_COMPARE(Count(PrinterLog(), line), before + 1);
    }

    void requestsActOnlyWhenIdle_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("menu action")
            << int(CTRL_MENU_ACTION) << QByteArray("Unsupport menu action event: 1057");
        QTest::newRow("nozzle check") // no pattern file here: the start says so in a box
            << int(CTRL_NOZZLE_CHECK) << QByteArray("Nozzle check error");
    }
    void requestsActOnlyWhenIdle()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, line);
        const int before = Count(PrinterLog(), line);
        work->SetPrinterState(PRINTER_CLEANING);
        Post(central.get(), Control(request, PRINT_NOZZLE_CHECK));
        Settle();
        QCOMPARE(Count(PrinterLog(), line), before);
        work->SetPrinterState(PRINTER_IDLE);
        // The nozzle check reports its missing pattern file in a box, which has to be answered;
        // the menu action just writes its log line.
        if (request == CTRL_NOZZLE_CHECK)
            Answer();
        Post(central.get(), Control(request, PRINT_NOZZLE_CHECK));
        // One more line over both posts: the request made while cleaning was dropped, not kept
        // until the printer became idle.
        QTRY_COMPARE(Count(PrinterLog(), line), before + 1);
    }

    void powerDownAndRestartOutsideIdleOnlyWake_data()
    {
        QTest::addColumn<int>("request");
        QTest::newRow("power down") << int(CTRL_POWER_DOWN);
        QTest::newRow("restart") << int(CTRL_RESTART_PRINTER);
    }
    // Starts from standby, where both requests must lead back to idle instead of being carried
    // out.
    void powerDownAndRestartOutsideIdleOnlyWake()
    {
        QFETCH(int, request);
        ToStandby();
        Post(central.get(), Control(request));
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    void informationWakesAndShowsPlainText()
    {
        ToStandby();
        Answer();
        Post(central.get(), new InfoEvent("<i>/media/usbfront1/a.tovarn</i>"));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Information Message"));
        // File names reach the box as plain text: the angle brackets are escaped, so a name that
        // looks like markup is shown as it is written.
        QCOMPARE(seen[0].text, QStringLiteral("&lt;i&gt;/media/usbfront1/a.tovarn&lt;/i&gt;"));
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    void ejectSyncs_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("stick");
        QTest::addColumn<bool>("shownJobOnIt");
        QTest::newRow("front, shown job on it")
            << int(USB_DEVICE_FRONT) << "/media/usbfront2" << true;
        QTest::newRow("back, shown job elsewhere")
            << int(USB_DEVICE_BACK) << "/media/usbback" << false;
    }
    void ejectSyncs()
    {
        QFETCH(int, device);
        QFETCH(QString, stick);
        QFETCH(bool, shownJobOnIt);
        // The folder stands for the inserted stick. The front row uses usbfront2, so a front eject
        // has to cover more than the first front mount.
        QDir().mkpath(SysRoot::Path(stick));
        const QString job = SysRoot::Path(shownJobOnIt ? stick : Jobs::JobFolder()) + "/a.tovarn";
        Jobs::GetJobInfo().SetJobPath(job);
        Answer();
        Post(central.get(), Control(CTRL_EJECT_USB, device));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Eject USB"));
        QVERIFY(Commands().contains("/bin/sync"));
        // The shown job is forgotten when its file lies on the ejected stick and kept when it lies
        // in the job folder.
        QCOMPARE(Jobs::GetJobInfo().GetJobPath().isEmpty(), shownJobOnIt);
        Jobs::GetJobInfo().ClearInfo();
        // Left behind, the folder would still look like an inserted stick to a later eject.
        QDir(SysRoot::Path(stick)).removeRecursively();
    }

    void updateCancelledKeepsTheState()
    {
        Answer(Press(QMessageBox::Cancel));
        Post(central.get(), Control(CTRL_UPDATE));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Update"));
        QVERIFY(seen[0].text.contains("Updating in 10 seconds"));
        // Gives a state change that wrongly followed the cancel time to happen before the state is
        // checked.
        Settle();
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    void colorLayerWait_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("answer"); // 0 the PRINT key, 1 a button, 2 Cancel, 3 none
        QTest::addColumn<bool>("printed");
        // A delay of -1 means a plain box that waits without limit; a positive delay is a
        // countdown that starts the next layer by itself, as the row with 2 and no answer expects.
        QTest::newRow("no delay, PRINT key") << -1 << 0 << true;
        QTest::newRow("no delay, Print button") << -1 << 1 << true;
        QTest::newRow("no delay, cancelled") << -1 << 2 << false;
        QTest::newRow("countdown, PRINT key") << 30 << 0 << true;
        QTest::newRow("countdown, OK") << 30 << 1 << true;
        QTest::newRow("countdown runs out") << 2 << 3 << true;
        QTest::newRow("countdown, cancelled") << 30 << 2 << false;
    }
    void colorLayerWait()
    {
        QFETCH(int, delay);
        QFETCH(int, answer);
        QFETCH(bool, printed);
        AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = delay;
        work->SetPrinterState(PRINTER_PRINTING);
        bool shown = false;
        // The lambda uses the test's locals by reference, which holds because the test waits below
        // until the box was shown and has closed.
        AnswerNextModal([&](QWidget* modal) {
            shown = true;
            // Stands in for the PRINT key: the signal is raised directly, without a key event, and
            // must close either kind of box.
            if (answer == 0)
                emit work->colorLayerStart();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                const QList<QAbstractButton*> buttons = box->buttons();
                for (QAbstractButton* button : buttons) {
                    // Cancel is recognised by its role, not its label, and whatever has another
                    // role counts as the button that prints.
                    const bool cancel = box->buttonRole(button) == QMessageBox::RejectRole;
                    if ((answer == 1 && !cancel) || (answer == 2 && cancel))
                        button->click();
                }
            } else if (auto* countdown = qobject_cast<LargeCountTimerBox*>(modal)) {
                if (answer == 1)
                    countdown->OkButtonClicked();
                if (answer == 2)
                    countdown->CancelButtonClicked();
            }
        });
        Post(central.get(), new ColorLayerWaitEvent);
        QTRY_VERIFY(shown);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        Settle();
        const int printing = JobStatusEvent::JOB_STATUS_PRINTING;
        // Compared with `printed` in both directions, so the cancelled rows also prove that no
        // printing status was sent.
        QCOMPARE(central->Received(EVENT_JOB_VIEW_STATUS, printing), printed);
        // Cancelled without a print thread: the job store is told printing stopped.
        QCOMPARE(central->Received(EVENT_PRINTING_STATUS, false), !printed);
    }

    void secondRequestWhileHandledIsIgnored()
    {
        AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = -1;
        work->SetPrinterState(PRINTER_PRINTING);
        int boxes = 0;
        const QByteArray line = "Color layer wait already open: request ignored";
        const int before = Count(PrinterLog(), line);
        // The second request is posted from inside the first one's box. The QTRY below runs the
        // event loop, so that request is handled while the box is still open; only then is the
        // first wait ended.
        AnswerNextModal([&](QWidget*) {
            ++boxes;
            Post(central.get(), new ColorLayerWaitEvent);
            QTRY_COMPARE(Count(PrinterLog(), line), before + 1);
            emit work->colorLayerStart();
        });
        Post(central.get(), new ColorLayerWaitEvent);
        QTRY_COMPARE(boxes, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        Settle();
        // Checked again after settling: an ignored request must not open its box late, once the
        // first has closed.
        QCOMPARE(boxes, 1);
    }

    void encoderFailureRehomesTheCarriage()
    {
        // Frames the program sent to the carriage's motion board.
        auto toCarriage = [this] {
            int count = 0;
            // The log holds both directions, so frames are counted by source as well as address;
            // the board's own replies do not count.
            for (const SimFrame& frame : printer->bus.Log())
                count += frame.source == SimFrame::Source::Client &&
                         CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
                         CanId::Device(frame.Id()) == SimPrinter::CARRIAGE_DEVICE;
            return count;
        };
        // The carriage may have been addressed before this test, so the check at the end asks for
        // an increase over this count.
        const int before = toCarriage();
        Answer(Press(QMessageBox::Retry));
        Post(central.get(), new EncoderFailEvent);
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Encoder Failure"));
        // The re-homing box closes itself when the re-homing ends.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(toCarriage() > before);
    }

    // A worker's failed platform move: the operator's choice reaches the waiting worker
    // through the station; a Cancel left to count down gives up.
    void platformFailureAsksTheOperator_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<bool>("carriageHome");
        QTest::addColumn<QString>("button"); // none pressed when empty
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::newRow("not lowered, retry") << 1 << 0 << true << "Retry"
                                            << "Maintenance Station did not lower."
                                            << "retry";
        QTest::newRow("not engaged, ignore") << 2 << 0 << true << "Ignore"
                                             << "Maintenance Station did not engage."
                                             << "ignore";
        // Kind 2 again, yet with another text: a carriage away from home takes precedence over the
        // station that did not engage.
        QTest::newRow("carriage away, cancel") << 2 << 0 << false << "Cancel"
                                               << "Carriage is not home."
                                               << "quit";
        // No button is pressed here. The third parameter of the request is 1, which lets the
        // Cancel button run down and answer with quit.
        QTest::newRow("cancel counted down") << 1 << 1 << true << ""
                                             << "Maintenance Station did not lower."
                                             << "quit";
    }
    void platformFailureAsksTheOperator()
    {
        QFETCH(int, kind);
        QFETCH(int, countdown);
        QFETCH(bool, carriageHome);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        // Slows the clock from 0.01 to 0.2, so a time-out of one second lasts 200 ms instead of
        // 10.
        const TestSupport::ScaledClock replies(0.2); // the encoder read within its time-out
        Carriage* carriage = work->GetCarriage();
        const int home = carriage->GetHomePos();
        // A failed check returns early from the test; the guard puts the home position back on
        // that path too.
        const auto restore = qScopeGuard([&] { carriage->SetHomePos(home); });
        // The carriage itself does not move. Its home is shifted by two inches' worth of encoder
        // counts, so its present position no longer counts as home.
        if (!carriageHome)
            carriage->SetHomePos(home + 2 * int(AppSettings::Config().ENCODER_COUNT_PER_INCH));
        // A stale answer of another kind, replaced by the operator's.
        MStation* station = MStation::Instance();
        // The stale answer always differs from the expected one: quit before a retry, retry before
        // an ignore or a quit. If the operator's choice never arrived, the final comparison would
        // not find it by chance.
        if (answer == "retry")
            station->RetryPlatformQuit();
        else
            station->RetryPlatformNow();
        Seen shown;
        QStringList labels;
        AnswerNextModal([&](QWidget* modal) {
            auto* box = dynamic_cast<MessageBox*>(modal);
            if (!box)
                return void(modal->close());
            shown = {box->text(), box->informativeText()};
            const QList<QAbstractButton*> buttons = box->buttons();
            // Labels are collected in full before any click, since the click closes the box. The
            // `&` marks a keyboard shortcut and is removed so that labels compare as plain words.
            for (QAbstractButton* b : buttons)
                labels << b->text().remove('&');
            for (QAbstractButton* b : buttons)
                if (!button.isEmpty() && b->text().remove('&') == button)
                    return b->click();
        });
        Post(central.get(), Control(CTRL_PLATFORM_FAIL, kind, countdown));
        QTRY_VERIFY(!labels.isEmpty());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(shown.title, QStringLiteral("**************************\nPlatform Error\n"
                                             "**************************"));
        QCOMPARE(shown.text, text);
        QCOMPARE(labels.size(), 3); // Cancel in place of Diagnose once powered up
        QCOMPARE(labels[0], QStringLiteral("Retry"));
        // Cancel is matched by its beginning, so text after the word does not matter; Ignore has
        // to match in full.
        QVERIFY2(labels.filter(QRegularExpression("^Cancel")).size() == 1 &&
                     labels.contains("Ignore"),
                 qPrintable(labels.join(", ")));
        // Retry is asked first, so a stale retry that was not replaced would surface here in the
        // ignore and quit rows.
        const QString given = station->DoRetryPlatformNow()      ? "retry"
                              : station->DoRetryPlatformIgnore() ? "ignore"
                              : station->DoRetryPlatformQuit()   ? "quit"
                                                                 : "none";
        QCOMPARE(given, answer);
    }

    void cancelBeforeThePrintThreadIsKept()
    {
        work->SetPrinterState(PRINTER_JOB_WAIT);
        // Created with `new` and a parent, so that it can outlive this function or be deleted on
        // closing; the parent frees it at the latest.
        auto* delayed = new MessageBox(central.get());
        work->PrintJobDelayedBox().Hold(delayed);
        // `open` returns at once, unlike `exec`, which lets the test go on and post the cancel
        // while the box is up.
        delayed->open();
        QSignalSpy finished(delayed, &QDialog::finished);
        Post(central.get(),
             new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_CANCEL_PRINT, QString(), 0, 0)));
        // No print thread exists yet to take the cancel, so the controller has to remember it for
        // the print start that is waiting.
        QTRY_VERIFY(work->IsPrintCancelPending());
        QCOMPARE(finished.count(), 1);
        QVERIFY(!work->PrintJobDelayedBox().IsOpen());
        // The pending cancel would otherwise carry over into later tests, which share this
        // controller.
        work->ClearPrintCancel();
    }

    // The end of the shown job's transfer closes the print start's box and no other box;
    // the end of another job's transfer leaves it waiting.
    void endOfTransferClosesOnlyTheDelayedBox()
    {
        const QString path = Jobs::JobFolder() + "/arriving.tovarn";
        const QString other = Jobs::JobFolder() + "/other.tovarn";
        TestSupport::WriteRootFile("/media/internal/arriving.tovarn", JobStream::Build({}).jobFile);
        work->GetJobs().JobSelect(path);
        // Both transfers are under way before either ends, so the controller must tell them apart
        // by path.
        for (const QString& arriving : {other, path})
            Post(central.get(), new JobStartEvent(arriving));
        Settle();
        QVERIFY(work->GetJobs().JobSaveInProgress());
        // An unrelated open box, there to show that the end of the transfer does not simply close
        // whatever is on the screen.
        MessageBox box(central.get());
        box.open();
        auto* delayed = new MessageBox(central.get());
        work->PrintJobDelayedBox().Hold(delayed);
        delayed->open();
        QSignalSpy finished(delayed, &QDialog::finished);
        // Called directly, not posted, so the result can be checked on the next line without
        // running the event loop.
        work->JobTransferComplete(other);
        QCOMPARE(finished.count(), 0);
        work->JobTransferComplete(path);
        QCOMPARE(finished.count(), 1);
        // The result 1 is QDialog::Accepted: the waiting start is told to go on, not that it was
        // cancelled.
        QCOMPARE(finished[0][0].toInt(), 1);
        QVERIFY(box.isVisible());
        box.close();
        // Matches the two start events above, so that no transfer is left open for the tests that
        // follow.
        for (const QString& arriving : {other, path})
            Post(central.get(), new JobSavedEvent(arriving));
        Settle();
        work->GetJobs().JobUnselectAll();
        QFile::remove(path);
    }

    void printKeyHeldPostsPowerDown()
    {
        ToStandby();
        // The press has no release after it, so the hold timer is what ends it; the timer must
        // have stopped by the last check.
        Post(central.get(),
             Control(CTRL_BUTTON_PRESS, Buttons::PRINT_KEY, Buttons::BUTTON_PRESSED));
        // Held for four seconds: POWER DOWN, which outside idle only wakes the printer.
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
        QVERIFY(!work->IsTimerRunning(Work::TIMER_POWER_BUTTON));
    }

    void quickPressesSwitchTheLcdAndTheAdvancedMenu()
    {
        Clock::SetScale(1);    // presses under a second are quick here, whatever the load
        const int presses = 5; // the controller counts what the settings say
        AppSettings::Config().ADVANCED_MENU_PRESSES = presses;
        // Press and release are handled before the next stroke begins, so the controller sees
        // separate key strokes.
        auto stroke = [this] {
            for (int action : {Buttons::BUTTON_PRESSED, Buttons::BUTTON_RELEASED})
                Post(central.get(), Control(CTRL_BUTTON_PRESS, Buttons::PRINT_KEY, action));
            Settle();
        };
        for (int i = 0; i < PrintKey::LCD_TOGGLE_PRESSES; ++i)
            stroke();
        QVERIFY(work->IsTimerRunning(Work::TIMER_TOGGLE_LCD));
        stroke(); // a fourth within the second cancels the LCD switch
        QVERIFY(!work->IsTimerRunning(Work::TIMER_TOGGLE_LCD));
        // Four strokes are done by now, three for the LCD and the one that cancelled it. With
        // `presses` at 5 the loop runs once, and the fifth stroke switches the advanced menu on.
        for (int i = 4; i < presses; ++i)
            stroke();
        QVERIFY(work->IsAdvancedMode());
        QVERIFY(central->Received(EVENT_ADVANCED_MENU, true));
        // The count starts again after the switch, so the same number of strokes turns the menu
        // off.
        for (int i = 0; i < presses; ++i)
            stroke();
        QVERIFY(!work->IsAdvancedMode());
        QVERIFY(central->Received(EVENT_ADVANCED_MENU, false));
        Clock::SetScale(0.01);
        AppSettings::Config().ADVANCED_MENU_PRESSES = PrintKey::ADVANCED_PRESSES;
    }

    void printKeyAndPrintRequestStartTheShownJob()
    {
        JobInfo& shown = Jobs::GetJobInfo();
        // One copy wanted and none completed, so there is something left to print.
        shown.SetPrintCopies(1);
        shown.SetCopiesCompleted(0);
        shown.SetFocus(true);
        auto release = [this] {
            for (int action : {Buttons::BUTTON_PRESSED, Buttons::BUTTON_RELEASED})
                Post(central.get(), Control(CTRL_BUTTON_PRESS, Buttons::PRINT_KEY, action));
            Settle();
        };
        const int before = PrintStarts();
        shown.WindowOverlayed();
        // The key is ignored while a box covers the main screen, although the job has the focus;
        // the same stroke after `WindowCleared` is counted.
        release(); // a box is open over the main screen
        QCOMPARE(PrintStarts(), before);
        shown.WindowCleared();
        release();
        QCOMPARE(PrintStarts(), before + 1);
        // Without the focus set, a start counted from here on can be put down to the print request
        // and not to the key's rule.
        shown.SetFocus(false); // the print request does not ask for the focus
        Post(central.get(), new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_PRINT, "", 0, 0)));
        QTRY_COMPARE(PrintStarts(), before + 2);
        shown.ClearInfo();
    }

    // End to end: the simulated panel's key through the key reader to the controller.
    void panelKeyWakesThePrinter()
    {
        // The quick-press test must have left the advanced mode off; this test starts from the
        // normal mode.
        QVERIFY(!work->IsAdvancedMode());
        Buttons reader(central.get());
        reader.start();
        ToStandby();
        printer->panel.PrintKey(1);
        printer->panel.PrintKey(0);
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
        reader.stop();
        // The reader runs in its own thread, which must have ended before `reader` goes out of
        // scope: Qt aborts the program when a running QThread is destroyed.
        QVERIFY(reader.wait(5000));
    }
};

// Supplies `main` with a QApplication, which the message boxes need. The include after it brings
// in the moc output, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestWorkEvents)
#include "tst_workevents.moc"

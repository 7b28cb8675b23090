/*
 * Tests the main window as a frame and a router of events, together with the parts that feed its
 * controller. In most window tests the four screen areas are replaced by recording ones, which
 * append their init() and the types of their events to a string list that the test compares. The
 * list is declared before the window because the areas refer to it until they are destroyed. Other
 * tests cover events held back until a controller exists, the names of printer states and the
 * parent chosen for message boxes.
 */
#include "contexttranslator.h"
#include "controller/central.h"
#include "controller/heldworkevents.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "core/msgevent.h"
#include "jobs/jobs.h"
#include "modalanswer.h"
#include "operations/printcontrolthread.h"
#include "platform/clock.h"
#include "testsupport.h"
#include "widgets/messagebox.h"
#include "widgets/screenarea.h"

#include <QtTest>

using TestSupport::AnswerNext;

namespace {

// A screen area that records the types it was handed.
class RecordingArea : public ScreenArea
{
public:
    RecordingArea(QWidget* parent, QStringList& log) : ScreenArea(parent), log(log) {}
    // The name is read at the moment of the call, so the window must have named the area before it
    // calls init(); otherwise the entry would be just " init".
    void init() override { log << objectName() + " init"; }
    void ActionEvent(QEvent* e) override
    {
        log << objectName() + " " + QString::number(int(e->type()));
    }

    // A reference to the test's own list, which must outlive the window that owns this area.
    QStringList& log;
};

// Builds the makers the window calls for its areas. They refer to `log`, so the list has to live
// as long as they can be called.
MainWindow::AreaMakers Recording(QStringList& log, bool withJobArea = true)
{
    // One maker does for all four places, since the areas differ only in the name the window gives
    // them.
    auto make = [&log](QWidget* central) -> ScreenArea* { return new RecordingArea(central, log); };
    MainWindow::AreaMakers areas{make, make, make, make};
    // An empty maker leaves the window without that area.
    if (!withJobArea)
        areas.jobArea = nullptr;
    return areas;
}

// Records the events it is sent, as the central widget would receive them again.
class Receiver : public QObject
{
public:
    // Notes what arrives, frees the payload and reports the event as handled. The classes are told
    // apart by dynamic_cast because InfoEvent and JobRefusedEvent share the type EVENT_INFO.
    bool event(QEvent* e) override
    {
        received << e->type();
        if (auto* control = dynamic_cast<PrinterControlEvent*>(e))
            payloads << control->value;
        if (auto* info = dynamic_cast<InfoEvent*>(e))
            jobErrors << info->jobError;
        // A refusal passes the cast to InfoEvent above as well, so it adds an entry to both lists.
        if (auto* refused = dynamic_cast<JobRefusedEvent*>(e))
            refusedFields << refused->refusal.field;
        // Qt deletes a posted event after delivery but knows nothing of its payload, which is for
        // the receiver to free.
        EventSender::DeletePayload(e);
        return true;
    }
    QList<int> received;
    // Good for comparing addresses only: event() has already freed what they point to.
    QList<void*> payloads;
    QList<bool> jobErrors;
    QList<JobValues::Field> refusedFields;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    TestSupport::IdleGadget gadget; // Work starts the job receivers

private slots:
    // The controller starts in non-hardware mode: no CAN interface, no carriage.
    void initTestCase()
    {
        Jobs::SetNetworkPort(0);
        Clock::SetScale(0.01);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
    }

private slots:
    void layoutOfEachScreenSize_data()
    {
        // The number of the ScreenSize value, cast back when the window is built.
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("banner");
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QRect>("job");
        QTest::addColumn<QRect>("ink");
        QTest::addColumn<QString>("context");
        // The parts fill the window exactly: menu and job take 640 each of the 1280 pixels, banner
        // and ink 440 + 840, and the heights add up as 700 + 100.
        QTest::newRow("1280x800") << 0 << QSize(1280, 800) << QRect(0, 700, 440, 100)
                                  << QRect(0, 0, 640, 700) << QRect(640, 0, 640, 700)
                                  << QRect(440, 700, 840, 100) << "MainWindow1280x800";
        // The lower strip ends at 672 + 80 = 752, which leaves 16 pixels free below it. In the
        // other two layouts it reaches the window's edge.
        QTest::newRow("1024x768") << 1 << QSize(1024, 768) << QRect(0, 672, 354, 80)
                                  << QRect(0, 0, 512, 672) << QRect(512, 0, 512, 672)
                                  << QRect(354, 672, 670, 80) << "MainWindow1024x768";
        QTest::newRow("1024x600") << 2 << QSize(1024, 600) << QRect(0, 520, 354, 80)
                                  << QRect(0, 0, 512, 520) << QRect(512, 0, 512, 520)
                                  << QRect(354, 520, 670, 80) << "MainWindow1024x600";
    }
    void layoutOfEachScreenSize()
    {
        QFETCH(int, size);
        QFETCH(QSize, window);
        QFETCH(QRect, banner);
        QFETCH(QRect, menu);
        QFETCH(QRect, job);
        QFETCH(QRect, ink);
        QFETCH(QString, context);
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QStringList log;
        // The translator is installed before this, so the first title already comes out translated
        // and names its context.
        MainWindow main(MainWindow::ScreenSize(size), Recording(log));
        QCOMPARE(main.objectName(), QString("MainWindow"));
        // Equal minimum and maximum sizes fix the window; the areas are checked for the same
        // further down.
        QCOMPARE(main.minimumSize(), window);
        QCOMPARE(main.maximumSize(), window);
        QCOMPARE(main.Central()->objectName(), QString("Central"));
        QCOMPARE(main.centralWidget(), main.Central());
        const QList<QPair<QString, QRect>> areas = {
            {"BotBanner", banner}, {"MenuArea", menu}, {"JobArea", job}, {"InkStatus", ink}};
        for (const auto& area : areas) {
            // Looked up by object name, so these names can't be changed without breaking this
            // test.
            auto* widget = main.findChild<ScreenArea*>(area.first);
            QVERIFY2(widget, qPrintable(area.first));
            QCOMPARE(widget->parentWidget(), main.Central());
            QCOMPARE(widget->geometry(), area.second);
            QCOMPARE(widget->minimumSize(), area.second.size());
            QCOMPARE(widget->maximumSize(), area.second.size());
        }
        // The ink area must not take the focus, while the job area accepts it by click and by Tab.
        QCOMPARE(main.findChild<ScreenArea*>("InkStatus")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(main.findChild<ScreenArea*>("JobArea")->focusPolicy(), Qt::StrongFocus);
        // Each area is set up once, in this order, which is not the order of the list above.
        QCOMPARE(log, QStringList(
                          {"MenuArea init", "JobArea init", "InkStatus init", "BotBanner init"}));
        QCOMPARE(main.windowTitle(), context + "|Tovarn Korv Printer");
        QVERIFY(main.GetWork());

        // A language change retitles the window in place.
        QCoreApplication::removeTranslator(&translator);
        // Waits because the language change reaches the window through the event queue.
        QTRY_COMPARE(main.windowTitle(), QString("Tovarn Korv Printer"));
        QCOMPARE(main.findChild<ScreenArea*>("MenuArea")->geometry(), menu);
    }

    // The window's base font and its button rules must both take effect.
    void buttonsKeepTheirStyleUnderTheBaseFont()
    {
        QStringList log;
        MainWindow main(MainWindow::SCREEN_SIZE_1280x800, Recording(log));
        auto* button = new QPushButton("OK", main.Central());
        auto* label = new QLabel("text", main.Central());
        // Showing the window polishes its widgets, so the style sheet's rules count in the size
        // hint read next.
        main.show();
        QVERIFY(button->sizeHint().height() >= 52);
        QCOMPARE(label->font().pointSize(), 20);
    }

    void unknownScreenSizeLeavesTheWindowEmpty()
    {
        QStringList log;
        // The known layouts are 0 to 2, so 3 is the first value without one. The window must come
        // up with no central widget and no controller, and no area may be initialised.
        MainWindow main(MainWindow::ScreenSize(3), Recording(log));
        QVERIFY(!main.Central());
        QVERIFY(!main.GetWork());
        QVERIFY(log.isEmpty());
    }

    void routesByTypeRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withJobArea");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("receiver");
        // The rows test both ends of each range of a hundred. Controller events leave no entry in
        // the areas' log, so the `taken` column is what tells them from events nobody wants.
        QTest::newRow("1000 work") << 1000 << true << true << "";
        QTest::newRow("1001 work") << 1001 << true << true << "";
        QTest::newRow("1099 work") << 1099 << true << true << "";
        QTest::newRow("1100 menu") << 1100 << true << true << "MenuArea 1100";
        QTest::newRow("1199 menu") << 1199 << true << true << "MenuArea 1199";
        QTest::newRow("1200 job") << 1200 << true << true << "JobArea 1200";
        QTest::newRow("1299 job") << 1299 << true << true << "JobArea 1299";
        QTest::newRow("1300 ink") << 1300 << true << true << "InkStatus 1300";
        QTest::newRow("1399 ink") << 1399 << true << true << "InkStatus 1399";
        QTest::newRow("1400 banner") << 1400 << true << true << "BotBanner 1400";
        QTest::newRow("1499 banner") << 1499 << true << true << "BotBanner 1499";
        // The first number past the banner's range. 65535 below is the highest type Qt allows for
        // user events.
        QTest::newRow("1500 none") << 1500 << true << false << "";
        QTest::newRow("65535 none") << 65535 << true << false << "";
        // 1203 belongs to the job area, which this window doesn't have: the event must be reported
        // as not taken, not passed to another area.
        QTest::newRow("no job area") << 1203 << false << false << "";
    }
    void routesByTypeRange()
    {
        QFETCH(int, type);
        QFETCH(bool, withJobArea);
        QFETCH(bool, taken);
        QFETCH(QString, receiver);
        QStringList log;
        MainWindow main(MainWindow::SCREEN_SIZE_1280x800, Recording(log, withJobArea));
        // Drops the entries from init(), so that what follows comes from routing alone.
        log.clear();
        // A plain QEvent has nothing but its number, so the number alone must decide where it
        // goes. It may live on the stack because sendEvent() doesn't take ownership.
        QEvent e{QEvent::Type(type)};
        QCOMPARE(QCoreApplication::sendEvent(main.Central(), &e), taken);
        QCOMPARE(log, receiver.isEmpty() ? QStringList() : QStringList(receiver));
        // Sent to the window itself, the same event is routed the same way.
        log.clear();
        QCoreApplication::sendEvent(&main, &e);
        QCOMPARE(log, receiver.isEmpty() ? QStringList() : QStringList(receiver));
    }

    // Texts from outside (paths, names) show as plain text inside the box's formatting.
    void informationEventOpensABoxAtTheController()
    {
        QStringList log;
        MainWindow main(MainWindow::SCREEN_SIZE_1280x800, Recording(log));
        QString headline, body;
        // Set up before the event is posted: the box opens while the event loop runs below, and
        // its answer must be ready by then.
        AnswerNext<MessageBox>([&](MessageBox* box) {
            headline = box->text();
            body = box->informativeText();
            box->accept();
        });
        EventSender(main.Central()).PostEvent(new InfoEvent("Failed to open <job> & co\nend"));
        // Runs the event loop until the box has been shown and answered. The markup characters
        // arrive escaped and the line break is kept.
        QTRY_VERIFY(!body.isEmpty());
        QCOMPARE(headline, QString("Information Message"));
        QCOMPARE(body, QString("Failed to open &lt;job&gt; &amp; co\nend"));
    }

    void controllerEventsAfterCloseAreDropped()
    {
        QStringList log;
        MainWindow main(MainWindow::SCREEN_SIZE_1024x600, Recording(log));
        main.close();
        // Closing ends the controller at once, though the window and its central widget are still
        // there to receive events.
        QVERIFY(!main.GetWork());
        auto* event = new PrinterControlEvent(new ControlEventInfo(CTRL_POWER_DOWN, 0, 0, 0));
        // Not taken, since there is no controller to handle it. sendEvent() leaves the event with
        // the caller, hence the delete below.
        QVERIFY(!QCoreApplication::sendEvent(main.Central(), event));
        delete event; // the payload was freed with the drop
        // Closing again, now without a controller, must work too.
        main.close();
    }

    void heldEventsArePostedOnceTheControllerExists()
    {
        Receiver receiver;
        // The pointer is kept to check that this same object comes out at the other end. It is
        // freed by the receiver, not here.
        auto* control = new ControlEventInfo(CTRL_BUTTON_PRESS, 80, 6, 0);
        JobValues::Refusal refusal;
        refusal.field = JobValues::Field::TopOffset;
        {
            // The inner block destroys `held` before the receiver sees the events, so posted
            // events must not depend on it.
            HeldWorkEvents held;
            for (QEvent* e : {static_cast<QEvent*>(new PrinterControlEvent(control)),
                              static_cast<QEvent*>(new InfoEvent("text")),
                              static_cast<QEvent*>(new InfoEvent("refused", true)),
                              static_cast<QEvent*>(new JobRefusedEvent(refusal)),
                              new QEvent(QEvent::Type(1001))}) {
                // Takes over what it needs, payload included, because the event object is deleted
                // right after.
                held.Hold(e);
                delete e; // as Qt does after delivery
            }
            // Four of the five: the plain event of type 1001 isn't kept.
            QCOMPARE(held.Count(), 4);
            held.PostAll(&receiver);
            QCOMPARE(held.Count(), 0);
        }
        // Delivers the queued events at once, without an event loop.
        QCoreApplication::sendPostedEvents(&receiver);
        // The events come out in the order they were held, and the refusal counts as an
        // EVENT_INFO.
        QCOMPARE(receiver.received,
                 QList<int>({EVENT_PRINTER_CONTROL, EVENT_INFO, EVENT_INFO, EVENT_INFO}));
        // The same address as before: the payload was handed on, not copied.
        QCOMPARE(receiver.payloads, QList<void*>({control}));
        // One entry for each InfoEvent and a third for the refusal, which is marked as a job error
        // too.
        QCOMPARE(receiver.jobErrors, QList<bool>({false, true, true}));
        // A refusal comes back with what failed, for the controller to word.
        QCOMPARE(receiver.refusedFields, QList<JobValues::Field>({JobValues::Field::TopOffset}));
    }

    void unpostedHeldEventsFreeTheirPayloads()
    {
        HeldWorkEvents held;
        // At the end of the scope this event goes first and `held` after it, still in charge of
        // the payload. If that weren't freed, a leak checker would report it; no comparison here
        // would fail.
        PrinterJobEvent e(new PrinterJobEventInfo(JOB_REQ_SAVED, "/media/internal/a", 0, 0));
        held.Hold(&e);
        QCOMPARE(held.Count(), 1);
    }

    void printerStateNames_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("powerup") << 0 << "PRINTER_POWERUP";
        QTest::newRow("printing") << 4 << "PRINTER_PRINTING";
        QTest::newRow("cartsafe") << 14 << "PRINTER_CARTSAFEMODE";
        // 15 is the last state with a name. 16 and -1 lie just outside the range and must give a
        // text with the number in it, not a read past the names.
        QTest::newRow("standby") << 15 << "PRINTER_STANDBY";
        QTest::newRow("above") << 16 << "BAD STATE (16)";
        QTest::newRow("negative") << -1 << "BAD STATE (-1)";
    }
    void printerStateNames()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QCOMPARE(Work::PrinterStateText(state), name);
    }

    void controllerStartsInPowerUp()
    {
        QWidget central;
        Work work(&central);
        // Set to a value that is no state, so the comparison fails if the call doesn't fill it in.
        // No event loop has run yet, so this is the state right after construction.
        int state = -1;
        QString text;
        work.GetPrinterState(state);
        work.GetPrinterTextState(text);
        QCOMPARE(state, int(PRINTER_POWERUP));
        QCOMPARE(text, QString("PRINTER_POWERUP"));
    }

    // A new box gets the open dialog as its parent, but if a MessageBox is open it gets the
    // central widget. A box owned by another box would be destroyed together with it.
    void boxesOpenOverAnActiveDialog()
    {
        QWidget central;
        Work work(&central);
        QCOMPARE(work.FindParent(), &central);
        QWidget* found = nullptr;
        QDialog dialog(&central);
        // The handler runs while exec() blocks, which is when the dialog is active and
        // FindParent() can find it. It also closes the dialog, or exec() wouldn't return.
        AnswerNext<QDialog>([&](QDialog* shown) {
            found = work.FindParent();
            shown->accept();
        });
        dialog.exec();
        QCOMPARE(found, &dialog);
        MessageBox box(&central);
        AnswerNext<MessageBox>([&](MessageBox* shown) {
            found = work.FindParent();
            shown->accept();
        });
        box.exec(0);
        QCOMPARE(found, &central);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

/*
 * Checks the application's posted events: the type number an event carries, the area that number
 * routes to, the payload's starting values, and who frees the payload. Recorder is used in two
 * ways: its static Area() is called directly to test the ranges, and its event() collects what
 * EventSender delivers after a worker thread has posted. Destroying an event does not free its
 * payload, so the tests that build events on the stack delete Information() themselves, while
 * posted payloads are released by the receiver or by the sender that has none.
 */
#include "core/msgevent.h"

#include <QtTest>

namespace {

// Stands in for the central widget: records what arrives and routes it by range.
class Recorder : public QObject
{
public:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        // Events outside the user range go on to QObject, so Qt's own events neither enter the
        // lists nor reach DeletePayload().
        if (!EventSender::isUserEvent(type))
            return QObject::event(e);
        types.append(type);
        areas.append(Area(type));
        // Qt deletes a posted event after delivery, but that leaves the payload behind, so the
        // receiver has to release it here.
        EventSender::DeletePayload(e);
        return true;
    }

    static QString Area(int type)
    {
        if (EventSender::IsWorkEvent(type))
            return "work";
        if (EventSender::IsMenuAreaEvent(type))
            return "menu";
        if (EventSender::IsJobAreaEvent(type))
            return "job";
        if (EventSender::IsInkStatusEvent(type))
            return "ink";
        if (EventSender::IsBotBannerEvent(type))
            return "banner";
        return "none";
    }

    QList<int> types;
    QStringList areas;
};

} // namespace

class TestMsgEvent : public QObject
{
    Q_OBJECT

private slots:
    void routesByTypeRange_data()
    {
        // The rows sit at the borders: 1099 is still work and 1100 already menu, while 999 and
        // 1500 lie just outside and match no range.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("area");
        QTest::newRow("1000") << 1000 << "work";
        QTest::newRow("1099") << 1099 << "work";
        QTest::newRow("1100") << 1100 << "menu";
        QTest::newRow("1205") << 1205 << "job";
        QTest::newRow("1302") << 1302 << "ink";
        QTest::newRow("1499") << 1499 << "banner";
        QTest::newRow("1500") << 1500 << "none";
        QTest::newRow("999") << 999 << "none";
    }
    void routesByTypeRange()
    {
        QFETCH(int, type);
        QFETCH(QString, area);
        QCOMPARE(Recorder::Area(type), area);
    }

    void eventsCarryTheirTypeNumbers()
    {
        QCOMPARE(int(InfoEvent("x").type()), 1002);
        QCOMPARE(int(JobSelectedEvent("p").type()), 1101);
        QCOMPARE(int(JobMenuStatusEvent(3).type()), 1103);
        QCOMPARE(int(JobViewStatusEvent(3).type()), 1204);
        QCOMPARE(int(JobViewPreviewReady("p").type()), 1205);
        QCOMPARE(int(InkLabelEvent(nullptr).type()), 1302);
        QCOMPARE(int(RefreshMenusEvent(2).type()), 1404);
        // The status given to the constructor comes back from Information() as a plain number,
        // here 10.
        QCOMPARE(JobMenuStatusEvent(JobStatusEvent::JOB_STATUS_COMPLETE).Information(), 10);
    }

    void postsInOrderOnTheGuiThread()
    {
        Recorder recorder;
        EventSender sender(&recorder);
        QThread worker;
        QObject context;
        context.moveToThread(&worker);
        worker.start();
        // The blocking call returns once the lambda has run in the worker thread, so the captured
        // locals stay valid and all three events are queued before the thread is stopped.
        QMetaObject::invokeMethod(&context, [&] {
            sender.PostEvent(new PrintProgressEvent(42));
            sender.PostEvent(new JobSavedEvent("/media/internal/a.tovarn"));
            sender.PostEvent(new ButtonEnableEvent(true));
        }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        // The recorder lives in the main thread, which has not handled its queue yet; an entry
        // here would mean direct delivery from the worker.
        QVERIFY(recorder.types.isEmpty());
        // Delivers the queue at once without an event loop, so the types must come out in posting
        // order.
        QCoreApplication::sendPostedEvents(&recorder);
        QCOMPARE(recorder.types, (QList<int>{1003, 1004, 1401}));
    }

    void controlPayloadsStartDefined()
    {
        PlatformFailEvent platform(2, 30);
        const ControlEventInfo* info = platform.Information();
        QCOMPARE(info->get_request(), int(CTRL_PLATFORM_FAIL));
        QCOMPARE(info->get_param1(), 2);
        QCOMPARE(info->get_param2(), 30);
        // The event fills two parameters; the third must read -1 rather than an undefined value.
        QCOMPARE(info->get_param3(), -1);
        QVERIFY(info->get_data().isEmpty());
        delete info;

        const char bytes[] = {1, 0, 2, 3};
        // The length is passed because the second byte is zero: a copy that ended at the first
        // zero would hold one byte instead of four.
        SystemSetSerialNumberEvent serial(bytes, 4);
        QCOMPARE(serial.Information()->get_request(), int(CTRL_SET_SERIAL_NUMBER));
        QCOMPARE(serial.Information()->get_data(), QByteArray(bytes, 4));
        QCOMPARE(serial.Information()->get_param2(), -1);
        delete serial.Information();

        const ControlEventInfo number(CTRL_MENU_ACTION, 1100, 2.5);
        QCOMPARE(number.get_number(), 2.5);
        QCOMPARE(number.get_param2(), -1);

        JobPreviewReadyEvent preview;
        QCOMPARE(preview.Information()->get_request(), int(JOB_REQ_PREVIEW_READY));
        QVERIFY(preview.Information()->get_jobPath().isEmpty());
        QCOMPARE(preview.Information()->get_param1(), 0);
        delete preview.Information();
    }

    void destroyingAnEventLeavesThePayload()
    {
        auto* info = new ControlEventInfo(CTRL_UPDATE, -1, -1, -1);
        delete new PrinterControlEvent(info);
        QCOMPARE(info->get_request(), int(CTRL_UPDATE)); // still alive (ASan checks)
        delete info;
    }

    void postingWithoutReceiverWarnsAndFrees()
    {
        EventSender sender;
        // The expected message must be announced before the call that logs it, and the test fails
        // if it does not come, so one is announced per post.
        QTest::ignoreMessage(QtDebugMsg, "WARNING: PostEvent eventReceiver is NULL!");
        sender.PostEvent(new PrintProgressEvent(5)); // payload freed: LeakSanitizer checks
        QTest::ignoreMessage(QtDebugMsg, "WARNING: PostEvent eventReceiver is NULL!");
        sender.PostEvent(new JobViewEvent(new JobViewEventInfo("p", true, false)));
        QCoreApplication::processEvents();
    }

    void inkLabelDefaults()
    {
        InkLabelEventInfo labels;
        // Nothing was added yet, so these are the defaults for an ink without a label: black text
        // and no blinking.
        QCOMPARE(labels.get_label_color(INK_LABEL_WHITE2), QString("black"));
        QVERIFY(!labels.get_blink(INK_LABEL_CYAN));
        labels.add_ink(INK_LABEL_CYAN, "C", true, "red");
        QCOMPARE(labels.get_label(INK_LABEL_CYAN), QString("C"));
        QVERIFY(labels.get_blink(INK_LABEL_CYAN));
        QCOMPARE(labels.get_label_color(INK_LABEL_CYAN), QString("red"));
    }
};

QTEST_GUILESS_MAIN(TestMsgEvent)
#include "tst_msgevent.moc"

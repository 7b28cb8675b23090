/*
 * Tests how an ESDCAN object pairs replies with waiting reads, refuses bad frames, turns
 * broadcasts into events, keeps early completions and copes with a bus that goes away. A Rig joins
 * it to a simulated bus with a TestBoard, which answers by message number, while Inject sends
 * frames as another node. Frames arrive on a receiver thread, so tests wait until a read is
 * pending before they inject, and use a later round trip as proof that earlier frames were
 * handled. The socket factory, the presence flag and the clock scale are process-wide, so a test
 * that changes one puts it back.
 */
#include "core/msgevent.h"
#include "devices/canid.h"
#include "devices/esdcan.h"
#include "platform/cansocket.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simboard.h"
#include "sim/simbus.h"
#include "simcanrig.h"
#include "syslogcapture.h"

#include <QtTest>
#include <atomic>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr int GROUP = CanId::GROUP_INK;
constexpr int DEVICE = 5;
// Messages the test board answers.
constexpr int MSG_SCRIPTED = 1; // the scripted reply, on the request's identifier
constexpr int MSG_ECHO = 2;     // the request's bytes plus one, at once
constexpr int MSG_OTHER_ID = 3; // the scripted reply on message 4
constexpr int MSG_ANSWER = 4;

// Group 3, device 5 and message 1 give 3 << 25 plus 5 << 21 plus 1 << 13, which is 0x6A02000, the
// identifier in the time-out line checked below. The parameter takes the low 13 bits.
int Id(int message, int parameter = 0)
{
    return CanId::Make(GROUP, DEVICE, message, parameter);
}

// A board with a scripted answer, set through the bus thread.
class TestBoard : public SimBoard
{
public:
    TestBoard() : SimBoard("test board", GROUP, DEVICE) {}

    void Script(SimBus& bus, int delayMs, const QByteArray& data)
    {
        // OnFrame reads these fields on the bus thread, so they are changed there too. The lambda
        // captures by reference, which relies on Call having run it before returning.
        bus.Call([&] {
            replyDelayMs = delayMs;
            reply = data;
        });
    }

    bool OnFrame(const SimFrame& frame) override
    {
        if (!AddressedToMe(frame))
            return false;
        // The parameter plays no part here, so threads can send the same message under different
        // identifiers.
        switch (CanId::Message(frame.Id())) {
        case MSG_ECHO: {
            QByteArray data = frame.Data();
            // The addition wraps: 0xFF is echoed as 0x00.
            for (char& byte : data)
                ++byte;
            Send(frame.Id(), data);
            return true;
        }
        case MSG_SCRIPTED:
            Answer(frame.Id());
            return true;
        case MSG_OTHER_ID:
            Answer(Id(MSG_ANSWER));
            return true;
        default:
            return false;
        }
    }

private:
    void Answer(int id)
    {
        // Copied when the request arrives, so a delayed answer keeps its bytes even if Script sets
        // new ones meanwhile.
        const QByteArray data = reply;
        if (replyDelayMs == 0)
            Send(id, data);
        else
            After(replyDelayMs, [this, id, data] { Send(id, data); });
    }

    int replyDelayMs = 0;
    QByteArray reply;
};

// Sends a frame from another node.
void Inject(SimBus& bus, int id, const QByteArray& data, canid_t flags = 0)
{
    can_frame frame = SimFrame::Make(id, data);
    // Flags such as CAN_ERR_FLAG lie above the 29 identifier bits, so they are added after the
    // frame is made.
    frame.can_id |= flags;
    bus.Send(frame, "other node");
}

// The simulated bus with the test board and a bus object connected to it.
struct Rig : SimBusRig
{
    Rig() { Connect({&board}); }
    // Disconnects while the board still exists; as a member of Rig it is destroyed before the base
    // class.
    ~Rig() { Disconnect(); }

    // The leading :: is needed because inside Rig the plain name finds this member, which hides
    // the free function.
    void Inject(int id, const QByteArray& data, canid_t flags = 0)
    {
        ::Inject(bus, id, data, flags);
    }
    TestBoard board;
};

struct Received
{
    int request;
    QByteArray data;
};

// Stands in for the main window.
class Recorder : public QObject
{
public:
    // Qt calls this in the thread the recorder lives in, the test's own, so the list needs no
    // lock.
    bool event(QEvent* e) override
    {
        if (int(e->type()) != EVENT_PRINTER_CONTROL)
            return QObject::event(e);
        // The event carries a bare pointer and the receiver has to delete it, so request and data
        // are copied out first.
        ControlEventInfo* info = static_cast<PrinterControlEvent*>(e)->value;
        events.push_back({info->get_request(), info->get_data()});
        delete info;
        return true;
    }
    std::vector<Received> events;
};

QByteArray Bytes(const uint8_t* data, int length)
{
    return QByteArray(reinterpret_cast<const char*>(data), length);
}

// Holds the bus object's receiver thread in the warning it prints for a broadcast nobody
// takes, until released; other messages go on to the handler before it.
class ReceiverGate
{
public:
    ReceiverGate() { previous = qInstallMessageHandler(Handle); }
    // Lets the held thread go first, so a test that returns early from a failed check does not
    // leave it blocked.
    ~ReceiverGate()
    {
        Release();
        qInstallMessageHandler(previous);
    }
    bool AwaitHeld() { return held.tryAcquire(1, 5000); }
    void Release()
    {
        // The destructor calls this again after a test has. A second permit would stay in the
        // static semaphore and let the next gate's thread straight through.
        if (!open)
            released.release();
        open = true;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Messages of the main thread pass, since holding that thread would block the very test
        // that has to release the gate.
        if (QThread::currentThread() == QCoreApplication::instance()->thread() ||
            message != QLatin1String("WARNING: PostEvent eventReceiver is NULL!")) {
            previous(type, context, message);
            return;
        }
        // Tells AwaitHeld first, then blocks until Release.
        held.release();
        released.acquire();
    }
    bool open = false;
    // Qt takes a plain function as its handler, so Handle has no object and its state must be
    // static.
    static inline QtMessageHandler previous = nullptr;
    static inline QSemaphore held;
    static inline QSemaphore released;
};

// User and system time of all threads in the process, so the receiver thread's share is included.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestEsdCan : public QObject
{
    Q_OBJECT

private slots:
    void requestGetsItsReply()
    {
        Rig rig;
        rig.board.Script(rig.bus, 0, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        uint8_t reply[8] = {};
        QVERIFY(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, reply, 8, 1000));
        QCOMPARE(Bytes(reply, 8), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        uint8_t remote[2] = {};
        // Two bytes are wanted of the eight the board sends, and the first two are delivered.
        QVERIFY(rig.can->SendRequestReadData(Id(MSG_SCRIPTED), remote, 2, 1000));
        QCOMPARE(Bytes(remote, 2), QByteArray("\x01\x02"));
        const std::vector<SimFrame> log = rig.bus.Log();
        // Request, reply, remote request, reply: entry 2 is the remote request and carries no
        // data.
        QCOMPARE(int(log.size()), 4);
        QVERIFY(!log[0].Remote());
        QVERIFY(log[2].Remote());
        QCOMPARE(log[2].Length(), 0);
    }

    void replyOnSecondIdentifier()
    {
        Rig rig;
        rig.board.Script(rig.bus, 0, QByteArray("\x60", 1));
        const uint8_t command[3] = {0x90, 1, 2};
        uint8_t reply = 0;
        // Waits on another identifier than the one it sends on.
        QVERIFY(rig.can->SendDataReadData(Id(MSG_OTHER_ID), command, 3, Id(MSG_ANSWER), &reply, 1,
                                          1000));
        QCOMPARE(int(reply), 0x60);
        QCOMPARE(rig.bus.Log()[0].Data(), QByteArray("\x90\x01\x02"));
    }

    void replyLengthDecidesDelivery_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("exact") << QByteArray("abcd") << 4 << true;
        QTest::newRow("longer: extra bytes ignored") << QByteArray("abcdefgh") << 4 << true;
        QTest::newRow("shorter: never delivered") << QByteArray("abc") << 4 << false;
        QTest::newRow("empty frame, nothing wanted") << QByteArray() << 0 << true;
    }
    void replyLengthDecidesDelivery()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, wanted);
        QFETCH(bool, delivered);
        Rig rig;
        rig.board.Script(rig.bus, 0, reply);
        // The filler shows any stray write. For "abcdefgh" with 4 wanted, the buffer must start
        // with "abcd" and still hold 0xEE at index 4.
        uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        // The case without delivery can only end by its time-out, so it gets a short one.
        QCOMPARE(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, buffer, uint8_t(wanted),
                                           delivered ? 1000 : 50),
                 delivered);
        const QByteArray expected = delivered ? reply.left(wanted) : QByteArray();
        QCOMPARE(Bytes(buffer, expected.size()), expected);
        QCOMPARE(int(buffer[wanted]), 0xEE); // nothing written past the wanted bytes
    }

    void nullBufferConsumesTheFrame()
    {
        Rig rig;
        // ReadData blocks the test's thread, so the frame has to come from another one, and only
        // once the read is pending; earlier it would find nobody waiting.
        std::thread later([&] {
            rig.AwaitReaders(1);
            rig.Inject(Id(MSG_ANSWER), QByteArray("\x07"));
        });
        QVERIFY(rig.can->ReadData(Id(MSG_ANSWER), nullptr, 0, 1000));
        later.join();
        QVERIFY(!rig.can->ReadData(Id(MSG_ANSWER), nullptr, 0, 30)); // taken, not kept
    }

    void newestWaiterTakesFirstFrame()
    {
        Rig rig;
        uint8_t older = 0;
        uint8_t newer = 0;
        bool olderGot = false;
        bool newerGot = false;
        std::thread first([&] { olderGot = rig.can->ReadData(Id(MSG_ANSWER), &older, 1, 2000); });
        // Waiting here fixes which read is the older; without it the two threads could register in
        // either order.
        QVERIFY(rig.AwaitReaders(1));
        std::thread second([&] { newerGot = rig.can->ReadData(Id(MSG_ANSWER), &newer, 1, 2000); });
        QVERIFY(rig.AwaitReaders(2));
        rig.Inject(Id(MSG_ANSWER), QByteArray("\x01"));
        // The newer read ends first, although both wait for the same identifier. With it gone, the
        // second frame can only go to the older one.
        second.join();
        QVERIFY(newerGot);
        QCOMPARE(int(newer), 1);
        rig.Inject(Id(MSG_ANSWER), QByteArray("\x02"));
        first.join();
        QVERIFY(olderGot);
        QCOMPARE(int(older), 2);
    }

    void lateReplyMissesTimedOutWaiter()
    {
        Rig rig;
        TestSupport::SysLogCapture capture;
        // The board answers after 150 ms, long after the 30 ms the first request waits.
        rig.board.Script(rig.bus, 150, QByteArray("\x11\x22"));
        uint8_t reply[2] = {};
        QVERIFY(!rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, reply, 2, 30));
        QVERIFY(capture.Has("ESDCAN::ReadData: timeout id=0x6A02000 group=0x3 device=0x5 "
                            "msg=0x1 param=0x0"));
        // The late reply arrives while nobody waits: dropped, and the withdrawn buffer
        // stays untouched.
        QVERIFY(rig.bus.WaitFor(
            [](const std::vector<SimFrame>& log) {
                // Two entries are the request and the board's late reply.
                return log.size() == 2 && log[1].source == SimFrame::Source::Board;
            },
            2000));
        QVERIFY(rig.can->SendDataReadData(Id(MSG_ECHO), nullptr, 0, nullptr, 0, 1000)); // in order
        QCOMPARE(Bytes(reply, 2), QByteArray(2, '\0'));
        // The late reply was not stored either, so a new read finds nothing.
        QVERIFY(!rig.can->ReadData(Id(MSG_SCRIPTED), reply, 2, 30));
        rig.board.Script(rig.bus, 0, QByteArray("\x33\x44"));
        QVERIFY(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, reply, 2, 1000));
        QCOMPARE(Bytes(reply, 2), QByteArray("\x33\x44"));
    }

    void errorFrameNeverReachesWaiter()
    {
        Rig rig;
        std::thread sender([&] {
            rig.AwaitReaders(1);
            rig.Inject(Id(MSG_ANSWER), QByteArray("\x01"), CAN_ERR_FLAG);
        });
        uint8_t reply = 0;
        QVERIFY(!rig.can->ReadData(Id(MSG_ANSWER), &reply, 1, 200));
        sender.join();
        QCOMPARE(int(reply), 0);
    }

    void refusesWhatDoesNotFitAFrame()
    {
        Rig rig;
        const uint8_t data[9] = {};
        uint8_t reply[9] = {};
        // Parameter 8192 needs 14 bits, one more than the field has.
        QVERIFY(!rig.can->SendData(CanId::Make(2, 1, 2, 8192), data, 1));
        // A classic CAN frame carries at most eight bytes.
        QVERIFY(!rig.can->SendData(Id(MSG_ECHO), data, 9));
        QVERIFY(!rig.can->SendData(Id(MSG_ECHO), nullptr, 2));
        QVERIFY(!rig.can->SendRequest(-5));
        QVERIFY(!rig.can->ReadData(Id(MSG_ECHO), reply, 9, 10));
        // 1 << 29 is the first number past the 29-bit identifiers. The reply identifier is checked
        // before sending, so the valid request does not go out either.
        QVERIFY(!rig.can->SendDataReadData(Id(MSG_ECHO), data, 1, 1 << 29, reply, 1, 10));
        QVERIFY(rig.can->SendData(Id(MSG_ECHO), nullptr, 0));
        QVERIFY(
            rig.bus.WaitFor([](const std::vector<SimFrame>& log) { return !log.empty(); }, 1000));
        // The valid empty frame was sent last. Had a refused one gone out, it would have come
        // earlier and the count would exceed 1.
        QCOMPARE(rig.FramesFromClient(), 1);
    }

    void nonHardwareModeAnswersAtOnce()
    {
        Rig rig;
        ESDCAN::SetCanPresentState(false);
        uint8_t reply[4] = {};
        QElapsedTimer timer;
        timer.start();
        // A false result ends the chain, so all is true only if every form of call succeeded.
        const bool all = rig.can->ReadData(Id(MSG_ANSWER), reply, 4, 60000) &&
                         rig.can->SendRequestReadData(Id(MSG_SCRIPTED), reply, 4, 60000) &&
                         rig.can->SendDataReadData(Id(MSG_SCRIPTED), reply, 1, reply, 4, 60000) &&
                         rig.can->SendDataReadData(Id(MSG_OTHER_ID), reply, 1, Id(MSG_ANSWER),
                                                   reply, 4, 60000) &&
                         rig.can->SendRequest(Id(MSG_SCRIPTED)) &&
                         rig.can->SendData(Id(MSG_SCRIPTED), reply, 4);
        // Restored before the checks, because a failed one returns and would leave later tests
        // without hardware.
        ESDCAN::SetCanPresentState(true);
        QVERIFY(all);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(Bytes(reply, 4), QByteArray(4, '\0'));
        // Only the frames of a later exchange reach the bus.
        QVERIFY(rig.can->SendDataReadData(Id(MSG_ECHO), nullptr, 0, nullptr, 0, 1000));
        // The echo request and its answer; none of the calls made in non-hardware mode left a
        // frame.
        QCOMPARE(int(rig.bus.Log().size()), 2);
    }

    void noBusMeansNonHardwareMode()
    {
        CanSocket::SetFactory([] { return -1; });
        {
            // The constructor gets -1 from the factory and clears the presence flag, after which
            // sending reports success.
            ESDCAN closed;
            QVERIFY(!ESDCAN::IsCanPresent());
            QVERIFY(closed.SendData(Id(MSG_ECHO), nullptr, 0));
        }
        CanSocket::SetFactory(nullptr);
        // The flag is static and outlives the object, so it has to be set again for the tests that
        // follow.
        ESDCAN::SetCanPresentState(true);
    }

    void broadcastsReachEventReceiver()
    {
        Rig rig;
        Recorder recorder;
        rig.can->SetEventReceiver(&recorder);
        rig.Inject(CanId::Make(15, 1, 2), QByteArray("SN000042"));
        // The control character 0x01 makes this serial number unacceptable. The literal is split
        // because a hex escape would otherwise swallow the digits after it.
        rig.Inject(CanId::Make(15, 1, 2), QByteArray("SN\x01"
                                                     "00042")); // dropped
        rig.Inject(CanId::Make(15, 1, 1), QByteArray("\x00\x00\x01\x00", 4));
        // QTRY_COMPARE runs the event loop, which delivers the posted events. The lifetime event
        // comes from the last frame, so a total of two shows that the middle one was dropped.
        QTRY_COMPARE(int(recorder.events.size()), 2);
        QCOMPARE(recorder.events[0].request, int(CTRL_SET_SERIAL_NUMBER));
        QCOMPARE(recorder.events[0].data, QByteArray("SN000042"));
        QCOMPARE(recorder.events[1].request, int(CTRL_SET_LIFETIME_PRINT));
        // The recorder is destroyed before the rig, so the bus object must let go of it first.
        rig.can->SetEventReceiver(nullptr);
    }

    void broadcastWithoutReceiverIsDropped()
    {
        Rig rig;
        // Also fails the test if the message does not appear.
        QTest::ignoreMessage(QtDebugMsg, "WARNING: PostEvent eventReceiver is NULL!");
        bool got = false;
        std::thread reader([&] { got = rig.can->ReadData(Id(MSG_ANSWER), nullptr, 1, 2000); });
        QVERIFY(rig.AwaitReaders(1));
        rig.Inject(CanId::Make(15, 1, 0), QByteArray("\xE8\x07\x01\x02\x03\x04\x05", 7));
        rig.Inject(Id(MSG_ANSWER), QByteArray("\x01")); // handled after the broadcast
        reader.join();
        QVERIFY(got);
    }

    void powerDownNoticeIgnoredBesideAWaiter()
    {
        Rig rig;
        TestSupport::SysLogCapture capture;
        uint8_t reply = 0;
        bool got = false;
        std::thread reader([&] { got = rig.can->ReadData(Id(MSG_ANSWER), &reply, 1, 2000); });
        QVERIFY(rig.AwaitReaders(1));
        rig.Inject(CanId::Make(4, 1, 5), QByteArray("\x01"));
        // Seeing the log line before the reply is sent proves that the notice was handled while
        // the read was still waiting, and that it did not end that read.
        QTRY_VERIFY(capture.Has("Ignoring Power Down msg."));
        rig.Inject(Id(MSG_ANSWER), QByteArray("\x09"));
        reader.join();
        QVERIFY(got);
        QCOMPARE(int(reply), 9);
    }

    void earlyCompletionKeptUntilNextMove_data()
    {
        QTest::addColumn<int>("completion");
        QTest::addColumn<int>("between"); // what is seen between completion and wait; -1 none
        QTest::addColumn<bool>("ownSend");
        QTest::addColumn<bool>("kept");
        const int done = CanId::Make(2, 1, 11);
        const int zStopped = CanId::Make(2, 1, 29);
        QTest::newRow("move done kept") << done << -1 << false << true;
        QTest::newRow("Z stopped kept") << zStopped << -1 << false << true;
        // A completion belongs to the move before it, so once a new move starts it must not be
        // taken for the end of that one.
        QTest::newRow("own new move drops it") << done << CanId::Make(2, 1, 2) << true << false;
        QTest::newRow("homing drops it") << done << CanId::Make(2, 1, 14) << true << false;
        QTest::newRow("move of the FPGA on the bus drops it")
            << done << CanId::Make(2, 1, 2) << false << false;
        QTest::newRow("Z run drops Z stopped")
            << zStopped << CanId::Make(2, 1, 24, 1) << true << false;
        // Moves count per device: device 2 does not touch what device 1 reported.
        QTest::newRow("other board's move keeps it")
            << done << CanId::Make(2, 2, 2) << true << true;
        QTest::newRow("Z run keeps move done") << done << CanId::Make(2, 1, 24) << true << true;
    }
    void earlyCompletionKeptUntilNextMove()
    {
        QFETCH(int, completion);
        QFETCH(int, between);
        QFETCH(bool, ownSend);
        QFETCH(bool, kept);
        Rig rig;
        rig.Inject(completion, QByteArray("\x00\x10\x00\x00\x00", 5));
        // Round trip on another identifier: the completion has been received by now.
        rig.board.Script(rig.bus, 0, QByteArray("\x01"));
        // A null buffer with a length of 1 still requires a one-byte reply but stores nothing.
        QVERIFY(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, nullptr, 1, 1000));
        if (between >= 0 && ownSend) {
            const uint8_t move[4] = {};
            QVERIFY(rig.can->SendData(between, move, 4));
        } else if (between >= 0) {
            rig.Inject(between, QByteArray(4, '\0'));
            // An injected move reaches the bus object through its receiver thread, so another
            // round trip makes sure it was seen.
            QVERIFY(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, nullptr, 1, 1000));
        }
        // The other four bytes start at zero, so reply[1] becomes 0x10 only if the completion was
        // delivered.
        uint8_t reply[5] = {0x63};
        QCOMPARE(rig.can->ReadData(completion, reply, 5, 50), kept);
        QCOMPARE(int(reply[1]), kept ? 0x10 : 0);
        QVERIFY(!rig.can->ReadData(completion, reply, 1, 20)); // given out once only
    }

    // Frames that wait unread in the socket when a move leaves are taken before it: a move
    // done among them belongs to the earlier move, and a broadcast among them is posted after
    // the one the receiver is posting.
    void framesWaitingWhenAMoveLeavesAreTakenFirst()
    {
        // Declared before the rig so that it outlives the bus object posting to it. The gate comes
        // last and is destroyed first, which frees the receiver thread before the rig disconnects.
        Recorder recorder;
        Rig rig;
        ReceiverGate gate;
        rig.Inject(CanId::Make(15, 1, 0), QByteArray("\xE8\x07\x01\x02\x03\x04\x05", 7));
        QVERIFY(gate.AwaitHeld()); // posting the clock to nobody
        const int moveDone = CanId::Make(2, 1, 11);
        // The receiver thread is held, so this frame and the next stay unread in the socket.
        rig.Inject(CanId::Make(15, 1, 2), QByteArray("SN000042"));
        rig.Inject(moveDone, QByteArray(1, '\0'));
        rig.bus.Call([] {}); // in the bus object's socket now
        const uint8_t move[4] = {};
        // The send has to take the waiting frames itself before the move goes out. Otherwise the
        // old move done would be read later and pass for the completion of this move.
        QVERIFY(rig.can->SendData(CanId::Make(2, 1, 2), move, 4));
        // Set while the receiver is still held, so the serial number reaches the recorder, whereas
        // the clock broadcast had no receiver.
        rig.can->SetEventReceiver(&recorder);
        gate.Release();
        QTRY_COMPARE(int(recorder.events.size()), 1);
        QCOMPARE(recorder.events[0].data, QByteArray("SN000042"));
        rig.board.Script(rig.bus, 0, QByteArray("\x01"));
        QVERIFY(rig.can->SendDataReadData(Id(MSG_SCRIPTED), nullptr, 0, nullptr, 1, 1000));
        uint8_t reason = 0x63;
        QVERIFY(!rig.can->ReadData(moveDone, &reason, 1, 50));
    }

    void manyThreadsNeverCrossReplies()
    {
        Rig rig;
        constexpr int THREADS = 4;
        constexpr int EXCHANGES = 1000;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            // t is captured by value, since the loop changes it while the threads run.
            threads.emplace_back([&, t] {
                for (int i = 0; i < EXCHANGES; ++i) {
                    // The request names its thread and round, so a crossed reply shows in the
                    // bytes. Thread 2 in round 999 sends 02 E7 03 and expects 03 E8 04.
                    const uint8_t request[3] = {uint8_t(t), uint8_t(i), uint8_t(i >> 8)};
                    uint8_t reply[3] = {};
                    const bool ok =
                        rig.can->SendDataReadData(Id(MSG_ECHO, t), request, 3, reply, 3, 2000);
                    if (!ok || reply[0] != uint8_t(t + 1) || reply[1] != uint8_t(i + 1) ||
                        reply[2] != uint8_t((i >> 8) + 1))
                        ++failures;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
        // One request and one reply per exchange, 8000 frames in all, so nothing was lost or sent
        // twice.
        QCOMPARE(int(rig.bus.Log().size()), 2 * THREADS * EXCHANGES);
    }

    void underRootConnectsToServedBus()
    {
        QVERIFY(!CanSocket::InterfacePresent());
        QDir().mkpath(SysRoot::Path(CanSocket::INTERFACE_PROBE_PATH));
        QVERIFY(CanSocket::InterfacePresent());
        // Removed again, so that the object below has to connect to the simulated bus's socket.
        QDir(SysRoot::Path(CanSocket::INTERFACE_PROBE_PATH)).removeRecursively();

        SimBus bus;
        TestBoard board;
        bus.Attach(&board);
        QDir().mkpath(SysRoot::Path("/run"));
        QVERIFY(bus.Listen(SysRoot::Path(std::string(CanSocket::SIMULATED_BUS_PATH))));
        {
            // The inner scope closes the connection before the board is detached.
            ESDCAN can;
            QVERIFY(ESDCAN::IsCanPresent());
            const uint8_t request[1] = {0x41};
            uint8_t reply = 0;
            QVERIFY(can.SendDataReadData(Id(MSG_ECHO), request, 1, &reply, 1, 1000));
            QCOMPARE(int(reply), 0x42);
        }
        bus.Detach(&board);
    }

    void goneBusNeitherSpinsNorSends()
    {
        auto bus = std::make_unique<SimBus>();
        CanSocket::SetFactory([&] { return bus->Connect(); });
        ESDCAN can;
        // The factory refers to the local bus pointer, so it must not outlive this test.
        CanSocket::SetFactory(nullptr);
        bus.reset();
        const double before = CpuSeconds();
        QTest::qSleep(400);
        // A spinning thread would use close to 0.4 s of processor time during the sleep, twice the
        // limit.
        QVERIFY2(CpuSeconds() - before < 0.2, "the receiver spins on a closed socket");
        QVERIFY(!can.SendData(Id(MSG_ECHO), nullptr, 0));
        QVERIFY(!can.SendDataReadData(Id(MSG_ECHO), nullptr, 0, nullptr, 0, 10));
    }

    void busThatComesBackIsReachedAgain()
    {
        QDir().mkpath(SysRoot::Path("/run"));
        const std::string path = SysRoot::Path(std::string(CanSocket::SIMULATED_BUS_PATH));
        TestBoard board;
        auto bus = std::make_unique<SimBus>();
        bus->Attach(&board);
        QVERIFY(bus->Listen(path));
        ESDCAN can;
        const uint8_t request[1] = {0x41};
        uint8_t reply = 0;
        QVERIFY(can.SendDataReadData(Id(MSG_ECHO), request, 1, &reply, 1, 1000));
        // The board outlives this bus and is attached to the next one, so it is detached before
        // the bus is destroyed.
        bus->Detach(&board);
        bus.reset();
        QVERIFY(!can.SendDataReadData(Id(MSG_ECHO), request, 1, &reply, 1, 100));

        bus = std::make_unique<SimBus>();
        bus->Attach(&board);
        QVERIFY(bus->Listen(path));
        reply = 0;
        // Reconnecting takes some time, so the exchange is repeated, 100 ms per try, until one
        // gets through.
        QTRY_VERIFY_WITH_TIMEOUT(can.SendDataReadData(Id(MSG_ECHO), request, 1, &reply, 1, 100),
                                 20000);
        QCOMPARE(int(reply), 0x42);
        bus->Detach(&board);
    }

    // No board answers a bus that is not there: a read waiting when the bus goes, and any
    // read while it is gone, fail at once rather than at their time-outs; a move done kept
    // from before the loss is not handed out either.
    void readsFailWhileTheBusIsGone()
    {
        // Longer than the 20000 ms the checks below allow, so a read that ends within them did not
        // run into its time-out.
        constexpr int NEVER_MS = 60000;
        const int moveDone = CanId::Make(CanId::GROUP_MOTION, 1, 11);
        TestSupport::SysLogCapture log;
        auto bus = std::make_unique<SimBus>();
        CanSocket::SetFactory([&] { return bus->Connect(); });
        ESDCAN can;
        CanSocket::SetFactory(nullptr);
        // -1 while the read is running, then 0 for failed or 1 for delivered.
        std::atomic<int> waited{-1};
        std::thread reader;
        const auto read = [&] {
            // Assigning to a thread that is still joinable would terminate the program.
            if (reader.joinable())
                reader.join();
            waited = -1;
            reader =
                std::thread([&] { waited = can.ReadData(Id(MSG_ANSWER), nullptr, 0, NEVER_MS); });
        };
        // Declared after the bus object, so it runs first and the reader has ended before that
        // object is destroyed, even when a check returns early.
        const auto joinReader = qScopeGuard([&] { reader.join(); });
        read();
        QTRY_COMPARE(can.PendingReads(), 1);
        Inject(*bus, moveDone, QByteArray(5, '\0')); // kept: nobody waits for it
        Inject(*bus, Id(MSG_ANSWER), QByteArray());  // taken after it, in bus order
        // The answer was sent after the move done, so its arrival shows that the move done has
        // been received and kept.
        QTRY_COMPARE_WITH_TIMEOUT(waited.load(), 1, 20000);
        read();
        // The read must be pending before the bus goes, to cover the case of a loss during the
        // wait.
        QTRY_COMPARE(can.PendingReads(), 1);
        bus.reset();
        QTRY_COMPARE_WITH_TIMEOUT(waited.load(), 0, 20000);
        QVERIFY(log.Has("CAN bus went away"));
        read();
        QTRY_COMPARE_WITH_TIMEOUT(waited.load(), 0, 20000);
        uint8_t done[5] = {};
        // The stored move done would satisfy this read at once, so a failure shows that the loss
        // of the bus made it void.
        QVERIFY(!can.ReadData(moveDone, done, 5, NEVER_MS));
        QVERIFY(!log.HasLineStarting("ESDCAN::ReadData: timeout"));
    }

    void timeoutsFollowClockScale()
    {
        Rig rig;
        Clock::SetScale(0.01);
        QElapsedTimer timer;
        timer.start();
        // At a scale of 0.01 the 3000 ms shrink to about 30 ms, well below the limit checked
        // afterwards.
        const bool got = rig.can->ReadData(Id(MSG_ANSWER), nullptr, 0, 3000);
        // Back to normal before the checks, since a failed one returns and would leave later tests
        // with shortened times.
        Clock::SetScale(1.0);
        QVERIFY(!got);
        QVERIFY(timer.elapsed() < 1500);
    }
};

// Supplies the application object that ReceiverGate asks for the main thread, and needs no
// display.
QTEST_GUILESS_MAIN(TestEsdCan)
#include "tst_esdcan.moc"

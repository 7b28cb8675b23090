/*
 * Tests the simulated CAN bus with small boards, socket clients and text commands. Frames enter by
 * a client's socket, by the bus's Send or by a command; the bus thread logs them and offers them
 * to the attached boards, whose answers come back later through timers on simulated time. As that
 * thread works beside the test, the tests wait for the log to reach a state, or put a step into
 * the thread with Call, before they look at results. Each test builds its own bus, and boards are
 * detached before they go out of scope.
 */
#include "devices/canid.h"
#include "platform/clock.h"
#include "scaledclock.h"
#include "sim/simboard.h"
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simsystemboard.h"
#include "testsupport.h"

#include <QtTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers message 1 after a simulated 1000 ms, counting its answers; complains about any
// other length than 2.
class SlowBoard : public SimBoard
{
public:
    // The board sits in group 2, so CanId::Make(2, device, 1) is the identifier it answers. The
    // name "slow" leads its complaints in the bus's list of violations.
    explicit SlowBoard(int device = 1) : SimBoard("slow", 2, device) {}

    // The result tells the bus whether this board expects the frame. In strict mode a frame for
    // which every board returns false is a violation.
    bool OnFrame(const SimFrame& frame) override
    {
        if (!AddressedToMe(frame) || CanId::Message(frame.Id()) != 1)
            return false;
        // A wrong length is reported, yet the frame is still answered and counts as expected. It
        // therefore makes one violation and not a second one for an unexpected frame.
        if (frame.Length() != 2)
            Violation("message 1 needs 2 bytes");
        // The answer runs later in the bus thread and uses `this`, so the board has to live until
        // the timer has run or Detach has dropped it.
        After(1000, [this] {
            ++answers;
            Send(Id(1), QByteArray("\x05"));
        });
        return true;
    }

    // Atomic because the bus thread counts while the test's thread reads.
    std::atomic<int> answers{0};
};

// One node on the bus, played by the test through the socket that Connect returned. It owns the
// descriptor and closes it at its end, so it must not be copied: two copies would close the same
// descriptor.
struct Client
{
    explicit Client(int fd) : fd(fd) {}
    ~Client() { close(fd); }
    void Put(int id, const QByteArray& data)
    {
        const can_frame frame = SimFrame::Make(id, data);
        send(fd, &frame, sizeof frame, 0);
    }
    // The next frame within `ms`, or an empty optional.
    bool Take(can_frame* frame, int ms = 1000)
    {
        timeval timeout{0, ms * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // Only a read of one whole can_frame counts. After a false, `frame` holds nothing to rely
        // on.
        return recv(fd, frame, sizeof *frame, 0) == ssize_t(sizeof *frame);
    }
    int fd;
};

} // namespace

class TestSimBus : public QObject
{
    Q_OBJECT

private slots:
    // A bus thread that wakes after two timers came due runs them in the order of their
    // due times, not of their scheduling.
    void lateTimersRunInDueOrder()
    {
        // At scale 1 a simulated millisecond is a real one, which the wait below relies on: it
        // measures 60 real milliseconds to get past timers of 50 and 10.
        const TestSupport::ScaledClock realTime(1);
        SimBus bus;
        std::vector<int> order;
        std::atomic<int> ran{0};
        bus.Call([&] {
            const auto start = std::chrono::steady_clock::now();
            // The later timer is scheduled first. Running them as scheduled would give 50, 10;
            // running them as due gives 10, 50.
            for (const int ms : {50, 10})
                bus.Schedule(
                    ms,
                    [&, ms] {
                        // The entry is made before the count goes up, so once the test sees 2 the
                        // list is complete and no longer written to.
                        order.push_back(ms);
                        ++ran;
                    },
                    nullptr);
            // Hold the bus thread until both are due.
            while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(60)) {
            }
        });
        QTRY_COMPARE(ran.load(), 2);
        QCOMPARE(order, (std::vector<int>{10, 50}));
    }
    void framesGoToEveryOtherNode()
    {
        SimBus bus;
        SlowBoard board;
        bus.Attach(&board);
        Client first(bus.Connect());
        Client second(bus.Connect());
        // Group 3 is not the board's, so the board stays silent and the log ends up with this one
        // frame.
        first.Put(CanId::Make(3, 1, 7), "hi");
        can_frame frame{};
        QVERIFY(second.Take(&frame));
        // Frames with 29-bit identifiers carry CAN_EFF_FLAG in can_id on the socket, while
        // CanId::Make gives the bare identifier.
        QCOMPARE(frame.can_id, canid_t(CanId::Make(3, 1, 7)) | CAN_EFF_FLAG);
        QVERIFY(!first.Take(&frame, 50)); // no echo to the sender
        const std::vector<SimFrame> log = bus.Log();
        QCOMPARE(int(log.size()), 1);
        // Clients are named in the log by the order in which they connected, counted from 0.
        QCOMPARE(log[0].from, QString("client 0"));
        QCOMPARE(log[0].Data(), QByteArray("hi"));
        // The board is declared after the bus and so is destroyed before it. Detaching it first
        // keeps the bus thread from reaching a board that is gone.
        bus.Detach(&board);
    }

    // Three frames make two violations: the first is right, the second draws the board's own
    // complaint about its length, and the third is one that no board takes.
    void strictModeFlagsUnexpectedFrames()
    {
        SimBus bus;
        SlowBoard board;
        bus.Attach(&board);
        bus.SetStrict(true);
        Client client(bus.Connect());
        client.Put(CanId::Make(2, 1, 1), "ab"); // expected
        client.Put(CanId::Make(2, 1, 1), "a");  // expected, wrong length
        client.Put(CanId::Make(2, 1, 9), "");   // nobody expects it
        // A frame is in the log before the boards have seen it, so this wait alone does not settle
        // the list of violations.
        QVERIFY(
            bus.WaitFor([](const std::vector<SimFrame>& log) { return log.size() == 3; }, 1000));
        bus.Call([] {}); // the third frame has been offered to the boards
        const QStringList violations = bus.Violations();
        QCOMPARE(violations.size(), 2);
        QCOMPARE(violations[0], QString("slow: message 1 needs 2 bytes"));
        // The identifier is the third frame's: 2 << 25, 1 << 21 and 9 << 13 add up to 0x04212000.
        QVERIFY(violations[1].startsWith("no board expects client 0 id=0x04212000"));
        bus.Detach(&board);
    }

    void boardTimersRunOnScaledTime()
    {
        // The board's 1000 simulated milliseconds become about 10 real ones.
        Clock::SetScale(0.01);
        SimBus bus;
        SlowBoard board;
        bus.Attach(&board);
        Client client(bus.Connect());
        QElapsedTimer timer;
        timer.start();
        client.Put(CanId::Make(2, 1, 1), "ab");
        can_frame reply{};
        QVERIFY(client.Take(&reply));
        const qint64 elapsed = timer.elapsed();
        // The scale belongs to the whole process. It goes back before the checks on the time,
        // because a failing check leaves the test at once.
        Clock::SetScale(1.0);
        // One millisecond is allowed for rounding below the 10 expected. The upper limit lies
        // under the 1000 that an unscaled timer would take.
        QVERIFY(elapsed >= 9);
        QVERIFY(elapsed < 900);
        QCOMPARE(int(reply.data[0]), 5);
        bus.Detach(&board);
    }

    // The answer a board owed when it was taken off the bus never runs: the board may
    // be gone by then.
    void detachedBoardsOweNoAnswers()
    {
        TestSupport::ScaledClock clock(0.01);
        SimBus bus;
        // The two boards differ in their device number, which is how the reply shows who sent it.
        SlowBoard detached(1);
        SlowBoard attached(2);
        bus.Attach(&detached);
        bus.Attach(&attached);
        Client client(bus.Connect());
        client.Put(CanId::Make(2, 1, 1), "ab");
        // Taken off in the bus thread's step that schedules its answer: however late this
        // thread runs, the answer cannot come due before.
        bus.Call([&] { bus.Detach(&detached); });
        // Asked second, the attached board answers second. If the detached board's timer still
        // ran, its answer would come first and carry device 1.
        client.Put(CanId::Make(2, 2, 1), "ab");
        can_frame reply{};
        QVERIFY(client.Take(&reply)); // due after the detached board's answer
        // The mask takes off the flag bits, which are no part of the identifier that CanId reads.
        QCOMPARE(CanId::Device(int(reply.can_id & CAN_EFF_MASK)), 2);
        // The count also catches an answer that ran in the detached board but whose frame never
        // reached the client.
        QCOMPARE(detached.answers.load(), 0);
        bus.Detach(&attached);
    }

    void controlCommands_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QByteArray>("frame"); // id as 4 bytes, then the data
        // The year goes low byte first, 2024 being 0x07e8, and one byte each follows for the rest:
        // 29 is 0x1d and 59 is 0x3b. The length is given because the zero bytes would otherwise
        // end the literal.
        QTest::newRow("clock") << "broadcast clock 2024 2 29 12 30 59"
                               << "ok"
                               << QByteArray("\x1e\x20\x00\x00\xe8\x07\x02\x1d\x0c\x1e\x3b", 11);
        // Here the high byte goes first: 100000 is 0x000186a0. The two blanks between the words
        // count as one separator.
        QTest::newRow("lifetime") << "broadcast  lifetime 100000"
                                  << "ok" << QByteArray("\x1e\x20\x20\x00\x00\x01\x86\xa0", 8);
        // A serial shorter than eight bytes is filled up with zeros, so 4 bytes of identifier and
        // 8 of data make 12.
        QTest::newRow("serial padded") << "broadcast serial SN42"
                                       << "ok" << QByteArray("\x1e\x20\x40\x00SN42\0\0\0\0", 12);
        // A product name keeps its first three characters.
        QTest::newRow("product cut") << "broadcast product G4XL"
                                     << "ok" << QByteArray("\x1e\x20\x60\x00G4X", 7);
        QTest::newRow("raw frame") << "frame 0x08200a00 1 0xff"
                                   << "ok" << QByteArray("\x08\x20\x0a\x00\x01\xff", 6);
        // 256 is the first value that does not fit a one-byte field. The year before it may be
        // larger, having two bytes.
        QTest::newRow("clock field too big") << "broadcast clock 2024 256 1 1 1 1"
                                             << "error: bad clock field 256" << QByteArray();
        QTest::newRow("clock fields missing")
            << "broadcast clock 2024"
            << "error: usage: broadcast clock|lifetime|serial|product ..." << QByteArray();
        // The largest 29-bit identifier is 0x1fffffff, and this is one more.
        QTest::newRow("frame id too big") << "frame 0x20000000"
                                          << "error: usage: frame <identifier> [<byte>...], at "
                                             "most 8 bytes"
                                          << QByteArray();
        QTest::newRow("frame bad byte") << "frame 1 256"
                                        << "error: bad byte 256" << QByteArray();
        // Only the system board's commands are added in this test, so the lid's command is as
        // unknown as a misspelt one.
        QTest::newRow("unknown") << "lid open"
                                 << "error: unknown command; try help" << QByteArray();
        QTest::newRow("empty") << "   "
                               << "error: empty command" << QByteArray();
    }
    void controlCommands()
    {
        QFETCH(QString, line);
        QFETCH(QString, reply);
        QFETCH(QByteArray, frame);
        SimBus bus;
        SimSystemBoard system;
        bus.Attach(&system);
        SimControl control(bus);
        system.AddCommands(control);
        QCOMPARE(control.Execute(line), reply);
        // A row with an error expects no frame and ends with its reply.
        if (!frame.isEmpty()) {
            // The reply does not wait for the bus thread, so the frame may enter the log a moment
            // later.
            QVERIFY(
                bus.WaitFor([](const std::vector<SimFrame>& log) { return !log.empty(); }, 1000));
            const SimFrame sent = bus.Log().front();
            // The identifier is put together high byte first. Without uchar, a byte of 0x80 or
            // more could turn negative and spill ones into the higher bits.
            const int id = int(uchar(frame[0])) << 24 | uchar(frame[1]) << 16 |
                           uchar(frame[2]) << 8 | uchar(frame[3]);
            QCOMPARE(sent.Id(), id);
            QCOMPARE(sent.Data(), frame.mid(4));
        }
        bus.Detach(&system);
    }

    void controlSocketAnswersLines()
    {
        SimBus bus;
        SimControl control(bus);
        const std::string path = (TestSupport::Root() + "/devsim.ctl").toStdString();
        std::atomic<bool> stop{false};
        // Serve blocks until it sees `stop`, so it needs a thread of its own.
        std::thread server([&] { control.Serve(path, stop); });
        int fd = -1;
        // The server may not listen yet. Up to 100 tries, 10 ms apart, give it about a second,
        // each with a new socket in place of the one that failed.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(fd);
                fd = -1;
                QTest::qSleep(10);
            }
        }
        QVERIFY(fd >= 0);
        // Both commands go in one write, so the server has to split its input at the line ends. An
        // identifier without data bytes is a valid frame.
        const QByteArray commands = "frame 5\nnonsense\n";
        QCOMPARE(write(fd, commands.constData(), size_t(commands.size())),
                 ssize_t(commands.size()));
        QByteArray replies;
        char chunk[256];
        // A stream keeps no message borders: one read may bring half a reply or both. Two line
        // ends mark the end, and a closed connection or an error leaves the loop early.
        while (replies.count('\n') < 2) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0)
                break;
            replies.append(chunk, int(got));
        }
        close(fd);
        stop.store(true);
        // The thread is joined before the replies are compared, because a failing comparison
        // returns, and destroying a std::thread that is still joinable ends the program.
        server.join();
        QCOMPARE(replies, QByteArray("ok\nerror: unknown command; try help\n"));
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }

    // A bounded log drops its older frames but keeps their running numbers, so a reader
    // that asks from where it stopped sees what it missed as a gap, never as old frames.
    void frameLogIsBoundedAndNumbered()
    {
        SimBus bus;
        bus.SetLogLimit(10);
        // Each frame carries its own running number as its data, so a kept frame with a wrong
        // number shows up below.
        for (int i = 0; i < 25; ++i)
            bus.Send(SimFrame::Make(CanId::Make(3, 1, 7), QByteArray(1, char(i))), "test");
        QVERIFY(bus.WaitFor(
            [](const std::vector<SimFrame>& log) { return !log.empty() && log.back().index == 24; },
            1000));
        const std::vector<SimFrame> log = bus.Log();
        QVERIFY(log.size() <= 10);
        for (const SimFrame& frame : log)
            QCOMPARE(frame.Data(), QByteArray(1, char(frame.index)));
        // Number 0 has been dropped, so reading from it starts at the oldest frame still kept.
        QCOMPARE(bus.Frames(0, 3).front().index, log.front().index);
        QCOMPARE(int(bus.Frames(0, 3).size()), 3);
        // From 23 only 23 and 24 exist. From 25, the number the next frame will get, there is
        // nothing yet.
        QCOMPARE(int(bus.Frames(23, 100).size()), 2);
        QVERIFY(bus.Frames(25, 100).empty());
        bus.ClearLog();
        bus.Send(SimFrame::Make(CanId::Make(3, 1, 7), {}), "test");
        QVERIFY(bus.WaitFor([](const std::vector<SimFrame>& log) { return !log.empty(); }, 1000));
        // Clearing empties the log but does not restart the count.
        QCOMPARE(bus.Log().front().index, 25);
    }

    void framesCommandListsPages_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("last");
        // One reply lists at most 2000 frames. Of the 2005 sent these are 0 to 1999, and a reader
        // goes on with "frames 2000".
        QTest::newRow("all") << "frames" << 2000 << "next 2000";
        QTest::newRow("from") << "frames 2003" << 2 << "next 2005";
        QTest::newRow("at the end") << "frames 2005" << 0 << "next 2005";
        // A reader that asks beyond the end is told the real next number, not the one it asked
        // for.
        QTest::newRow("past the end") << "frames 9000" << 0 << "next 2005";
        QTest::newRow("not a number") << "frames x" << 0 << "error: usage: frames [<from>]";
        QTest::newRow("two numbers") << "frames 1 2" << 0 << "error: usage: frames [<from>]";
    }
    void framesCommandListsPages()
    {
        QFETCH(QString, line);
        QFETCH(int, listed);
        QFETCH(QString, last);
        SimBus bus;
        SimControl control(bus);
        for (int i = 0; i < 2005; ++i)
            bus.Send(SimFrame::Make(CanId::Make(3, 1, 7), "\x01\xab"), "control");
        QVERIFY(
            bus.WaitFor([](const std::vector<SimFrame>& log) { return log.size() == 2005; }, 5000));
        const QStringList lines = control.Execute(line).split('\n');
        // Each listed frame takes one line, and the closing "next" or error line adds one.
        QCOMPARE(lines.size(), listed + 1);
        QCOMPARE(lines.last(), last);
        if (listed > 0) {
            const QString first = lines.first();
            QVERIFY2(first.contains(QRegularExpression(
                         "^\\d+ \\d+ control id=0x[0-9a-f]{8} \\(group 3 device 1 msg 7 param 0\\) "
                         "\\[01 ab\\]$")),
                     qPrintable(first));
            // The first line bears the number that was asked for, or 0 without one.
            QCOMPARE(first.section(' ', 0, 0), line == "frames" ? "0" : line.section(' ', 1));
        }
    }
};

QTEST_GUILESS_MAIN(TestSimBus)
#include "tst_simbus.moc"

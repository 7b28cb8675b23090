/*
 * Tests the CAN layer from the bottom up: packing of identifiers, the frame functions over a
 * socket pair, the trace in the system log and the turning of broadcast frames into events. The
 * frame tests put raw frames into one end of the pair and look at what canTake makes of them, or
 * call canWrite and read the raw frames back. The trace tests add a switch file under the test
 * root and a capture of the log. The identifier and broadcast tests call plain functions and need
 * no bus.
 */
#include "core/msgevent.h"
#include "devices/canbroadcast.h"
#include "devices/canid.h"
#include "devices/canlib.h"
#include "platform/cansocket.h"
#include "platform/sysroot.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>
#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

// Lets a list of numbers be a column of a test table. It stands outside the unnamed namespace
// because the macro has to be used at global scope.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The flags for extended, remote and error frames are part of the identifier passed in. The data
// is copied unchecked into the frame's 8 bytes, so a list must not be longer than that.
can_frame Frame(canid_t id, std::initializer_list<uint8_t> data)
{
    can_frame frame{};
    frame.can_id = id;
    frame.can_dlc = uint8_t(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

// A frame layer opened on one end of a socket pair; the test holds the other end.
struct PairedLayer
{
    PairedLayer()
    {
        // This socket type keeps message boundaries, so one send is one frame at the other end, as
        // on a CAN socket. A stream could join or split them.
        socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends);
        const int layerEnd = ends[0];
        // The layer gets its descriptor through the factory. The number is captured by value, so
        // the lambda does not depend on this object.
        CanSocket::SetFactory([layerEnd] { return layerEnd; });
        opened = canOpen(60, 256, 1, 16, 0, 0, &handle);
        // Taken back at once, so that a later open in the same process does not get this
        // descriptor too.
        CanSocket::SetFactory(nullptr);
    }
    ~PairedLayer()
    {
        // The layer's end is left to canClose; only the test's end is closed here directly.
        canClose(handle);
        close(ends[1]);
    }
    void Put(const can_frame& frame) { send(ends[1], &frame, sizeof frame, 0); }

    int ends[2];
    NTCAN_HANDLE handle = -1;
    // Result of canOpen, kept for a test to compare, as a constructor has no result of its own.
    int opened = -1;
};

} // namespace

class TestCanLib : public QObject
{
    Q_OBJECT

private slots:
    void identifierPacksFields_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<int>("id");
        // The fields add up from the top: 3 << 25 is 0x06000000, 13 << 21 is 0x01A00000 and 6 <<
        // 13 is 0xC000, together 0x07A0C000. The parameter takes the low 13 bits.
        QTest::newRow("waste tank of station 13") << 3 << 13 << 6 << 0 << 0x07A0C000;
        QTest::newRow("head board 8 even voltage") << 1 << 8 << 14 << 0 << 0x0301C000;
        // 4 + 4 + 8 + 13 bits fill the 29 bits of an extended identifier exactly.
        QTest::newRow("all fields at their maximum") << 15 << 15 << 255 << 8191 << 0x1FFFFFFF;
        // 8192 is 1 << 13, the lowest bit of the message field: unchecked, it would turn message 2
        // into message 3.
        QTest::newRow("parameter 8192 would carry") << 2 << 1 << 2 << 8192 << CanId::INVALID;
        QTest::newRow("negative parameter") << 2 << 1 << 2 << -1 << CanId::INVALID;
        QTest::newRow("message 256") << 2 << 1 << 256 << 0 << CanId::INVALID;
        QTest::newRow("device 16") << 2 << 16 << 0 << 0 << CanId::INVALID;
        QTest::newRow("group 16") << 16 << 0 << 0 << 0 << CanId::INVALID;
    }
    void identifierPacksFields()
    {
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(int, message);
        QFETCH(int, parameter);
        QFETCH(int, id);
        QCOMPARE(CanId::Make(group, device, message, parameter), id);
        // An invalid identifier has no fields to take apart, so the way back is tested only for
        // the valid rows.
        if (id == CanId::INVALID) {
            QVERIFY(!CanId::IsValid(id));
            return;
        }
        // Taking the fields out again shows that none of them overlaps its neighbour.
        QCOMPARE(CanId::Group(id), group);
        QCOMPARE(CanId::Device(id), device);
        QCOMPARE(CanId::Message(id), message);
        QCOMPARE(CanId::Parameter(id), parameter);
    }

    void takeSkipsErrorAndMalformedFrames()
    {
        PairedLayer layer;
        QCOMPARE(layer.opened, int(CANLIB_SUCCESS));
        // Five messages go in: an error frame, a length above 8, a datagram shorter than a frame,
        // and two good ones. The bad ones come first, so the layer must read past them and not
        // stop.
        layer.Put(Frame(0x123 | CAN_EFF_FLAG | CAN_ERR_FLAG, {1}));
        can_frame tooLong = Frame(0x124 | CAN_EFF_FLAG, {});
        tooLong.can_dlc = 9;
        layer.Put(tooLong);
        const char shortDatagram[4] = {};
        send(layer.ends[1], shortDatagram, sizeof shortDatagram, 0);
        layer.Put(Frame(0x0301C000 | CAN_EFF_FLAG | CAN_RTR_FLAG, {}));
        layer.Put(Frame(0x07A0C000 | CAN_EFF_FLAG, {0xAA, 0xBB}));

        CMSG frames[4] = {};
        // On entry the room in the array, on return the number of frames stored.
        int32_t count = 4;
        QCOMPARE(canTake(layer.handle, frames, &count, 100), int(CANLIB_SUCCESS));
        QCOMPARE(count, 2);
        // A received identifier comes without the extended flag, so it can be compared with a
        // packed one directly.
        QCOMPARE(frames[0].id, 0x0301C000);
        QCOMPARE(int(frames[0].len), int(CMSG_LEN_REMOTE));
        QCOMPARE(frames[1].id, 0x07A0C000);
        QCOMPARE(int(frames[1].len), 2);
        QCOMPARE(int(frames[1].data[1]), 0xBB);

        count = 1;
        // Nothing is left to read. That is a success with a count of 0, not an error.
        QCOMPARE(canTake(layer.handle, frames, &count), int(CANLIB_SUCCESS));
        QCOMPARE(count, 0);
    }

    void takeAndWriteReportClosedPeer()
    {
        PairedLayer layer;
        close(layer.ends[1]);
        // Keeps the destructor from closing the same number again, which might by then belong to
        // another descriptor.
        layer.ends[1] = -1;
        CMSG frame{};
        int32_t count = 1;
        QCOMPARE(canTake(layer.handle, &frame, &count, 100), int(CANLIB_BUS_GONE));
        // The count was 1 on entry and must be set to 0, so that a caller who looks only at the
        // count does not use an empty frame.
        QCOMPARE(count, 0);
        frame.id = 0x0301C000 | CMSG_EXTENDED_ID;
        count = 1;
        QCOMPARE(canWrite(layer.handle, &frame, &count), int(CANLIB_BUS_GONE));
        QCOMPARE(count, 0);
    }

    void writeSendsExtendedFrames()
    {
        PairedLayer layer;
        CMSG frames[2] = {};
        // For sending, the caller has to mark the identifier as extended; the layer turns that
        // mark into the socket's own flag.
        frames[0].id = 0x0301C000 | CMSG_EXTENDED_ID;
        frames[0].len = CMSG_LEN_REMOTE;
        frames[1].id = 0x04204000 | CMSG_EXTENDED_ID;
        frames[1].len = 3;
        frames[1].data[2] = 7;
        int32_t count = 2;
        QCOMPARE(canWrite(layer.handle, frames, &count), int(CANLIB_SUCCESS));
        QCOMPARE(count, 2);
        can_frame sent[2];
        // A whole frame in each message, even if it carries no data, and in the order of the
        // array.
        QCOMPARE(recv(layer.ends[1], &sent[0], sizeof sent[0], 0), ssize_t(sizeof(can_frame)));
        QCOMPARE(recv(layer.ends[1], &sent[1], sizeof sent[1], 0), ssize_t(sizeof(can_frame)));
        // The remote length has become the remote flag, with a data length of 0.
        QCOMPARE(sent[0].can_id, canid_t(0x0301C000 | CAN_EFF_FLAG | CAN_RTR_FLAG));
        QCOMPARE(int(sent[0].can_dlc), 0);
        QCOMPARE(sent[1].can_id, canid_t(0x04204000 | CAN_EFF_FLAG));
        QCOMPARE(int(sent[1].can_dlc), 3);
        QCOMPARE(int(sent[1].data[2]), 7);
    }

    void openWithoutBusFails()
    {
        CanSocket::SetFactory([] { return -1; });
        NTCAN_HANDLE handle = -1;
        QCOMPARE(canOpen(60, 256, 1, 16, 0, 0, &handle), int(CANLIB_NO_INTERFACE));
        CanSocket::SetFactory(nullptr);
        // Under a root without a simulated bus the real factory fails the same way.
        QCOMPARE(canOpen(60, 256, 1, 16, 0, 0, &handle), int(CANLIB_NO_INTERFACE));
    }

    void traceFollowsSwitchFile_data()
    {
        // The file's number selects one group, 255 or an empty file selects all, and 0 or text
        // selects none. In the last row the digit is the eighth character, behind seven blanks,
        // and is not read.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::vector<int>>("traced");
        QTest::newRow("no file") << false << QByteArray() << std::vector<int>{};
        QTest::newRow("empty file") << true << QByteArray() << std::vector<int>{2, 3};
        QTest::newRow("group 2") << true << QByteArray("2\n") << std::vector<int>{2};
        QTest::newRow("all") << true << QByteArray("255") << std::vector<int>{2, 3};
        QTest::newRow("zero") << true << QByteArray("0") << std::vector<int>{};
        QTest::newRow("text") << true << QByteArray("on") << std::vector<int>{};
        QTest::newRow("number past 7 characters")
            << true << QByteArray("       3") << std::vector<int>{};
    }
    void traceFollowsSwitchFile()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(std::vector<int>, traced);
        // A file left by an earlier row would switch the trace on in the row that wants none.
        QFile::remove(SysRoot::Path("/etc/candebug"));
        if (present)
            TestSupport::WriteRootFile("/etc/candebug", content);
        PairedLayer layer;
        TestSupport::SysLogCapture capture;
        CMSG frames[2] = {};
        // Both frames have length 0, so each gives a single log line. A line of data bytes has no
        // group in it and would be read below as group 0.
        frames[0].id = CanId::Make(2, 1, 10) | CMSG_EXTENDED_ID;
        frames[1].id = CanId::Make(3, 13, 6) | CMSG_EXTENDED_ID;
        int32_t count = 2;
        canWrite(layer.handle, frames, &count);
        std::vector<int> groups;
        for (const QString& line : capture.Lines())
            groups.push_back(line.section("group=0x", 1).section(' ', 0, 0).toInt(nullptr, 16));
        QCOMPARE(groups, traced);
        QFile::remove(SysRoot::Path("/etc/candebug"));
    }

    void traceLinesShowFieldsAndBytes()
    {
        TestSupport::WriteRootFile("/etc/candebug", "");
        PairedLayer layer;
        TestSupport::SysLogCapture capture;
        layer.Put(Frame(0x04204001 | CAN_EFF_FLAG, {0x41, 0x00, 0x7E}));
        CMSG frame{};
        int32_t count = 1;
        canTake(layer.handle, &frame, &count, 100);
        // Removed before the comparisons, which leave the function when they fail and would leave
        // the trace on for later tests.
        QFile::remove(SysRoot::Path("/etc/candebug"));
        QCOMPARE(capture.Lines().size(), 2);
        // The trace shows the identifier as it is on the socket: 0x04204001 with the extended flag
        // 0x80000000 gives 0x84204001.
        QCOMPARE(capture.Lines()[0],
                 QString("CAN rx: id=0x84204001 group=0x2 device=0x1 msg=0x2 param=0x1"));
        // The line has room for 16 bytes of five characters each. Three are used and 13 are
        // padded, so that the text column always starts at the same place; the zero byte is shown
        // there as a dot.
        QCOMPARE(capture.Lines()[1],
                 QString(11, ' ') + "0x41 0x00 0x7E " + QString(13 * 5, ' ') + "    A.~");
    }

    void broadcastsBecomeCheckedEvents_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("request"); // 0: no event
        QTest::addColumn<QByteArray>("payload");
        // The year comes low byte first: 0xE8 and 0x07 make 0x07E8, which is 2024. The other
        // fields are one byte each, and the leap day shows that the date is checked against the
        // calendar.
        const QByteArray clock("\xE8\x07\x02\x1D\x0C\x1E\x3B", 7); // 2024-02-29 12:30:59
        // An eighth byte is allowed but does not reach the payload.
        QTest::newRow("clock") << 0 << clock + "\x01" << int(CTRL_SET_SYSTEM_CLOCK) << clock;
        QTest::newRow("clock 30 February")
            << 0 << QByteArray("\xE8\x07\x02\x1E\x0C\x1E\x3B", 7) << 0 << QByteArray();
        QTest::newRow("clock hour 24")
            << 0 << QByteArray("\xE8\x07\x02\x01\x18\x00\x00", 7) << 0 << QByteArray();
        QTest::newRow("clock year 1900")
            << 0 << QByteArray("\x6C\x07\x01\x01\x00\x00\x00", 7) << 0 << QByteArray();
        QTest::newRow("clock short") << 0 << clock.left(6) << 0 << QByteArray();
        // The length is given because the data starts with a zero byte, at which a plain string
        // would end.
        const QByteArray count("\x00\x01\x86\xA0", 4);
        QTest::newRow("lifetime") << 1 << count << int(CTRL_SET_LIFETIME_PRINT) << count;
        QTest::newRow("lifetime short") << 1 << count.left(3) << 0 << QByteArray();
        QTest::newRow("serial") << 2 << QByteArray("SN123456") << int(CTRL_SET_SERIAL_NUMBER)
                                << QByteArray("SN123456");
        // Zero bytes are accepted as padding at the end, and they stay in the payload. Between
        // characters, or with nothing before them, they make the number invalid.
        const QByteArray padded("SN12\0\0\0\0", 8);
        QTest::newRow("serial padded") << 2 << padded << int(CTRL_SET_SERIAL_NUMBER) << padded;
        QTest::newRow("serial control byte") << 2
                                             << QByteArray("SN\x07"
                                                           "23456")
                                             << 0 << QByteArray();
        QTest::newRow("serial inner NUL") << 2
                                          << QByteArray("SN\0"
                                                        "23456",
                                                        8)
                                          << 0 << QByteArray();
        QTest::newRow("serial all NUL") << 2 << QByteArray(8, '\0') << 0 << QByteArray();
        QTest::newRow("product") << 3 << QByteArray("G4X") << int(CTRL_SET_PRODUCT_CODE)
                                 << QByteArray("G4X");
        QTest::newRow("product high byte") << 3 << QByteArray("G\xC4X") << 0 << QByteArray();
        QTest::newRow("unknown message") << 4 << QByteArray("abc") << 0 << QByteArray();
    }
    void broadcastsBecomeCheckedEvents()
    {
        QFETCH(int, message);
        QFETCH(QByteArray, data);
        QFETCH(int, request);
        QFETCH(QByteArray, payload);
        // Group 15 and device 1 make the identifier a broadcast; only the message number varies.
        std::unique_ptr<QEvent> event(
            CanBroadcastEvent(CanId::Make(15, 1, message),
                              reinterpret_cast<const uint8_t*>(data.constData()), data.size()));
        QCOMPARE(event != nullptr, request != 0);
        if (!event)
            return;
        QCOMPARE(int(event->type()), int(EVENT_PRINTER_CONTROL));
        // The event carries a bare pointer, and the test takes it over and deletes it separately
        // from the event.
        std::unique_ptr<ControlEventInfo> info(
            static_cast<PrinterControlEvent*>(event.get())->value);
        QCOMPARE(info->get_request(), request);
        // Compares all bytes and the length, so trimmed and padded data are told apart.
        QCOMPARE(info->get_data(), payload);
    }

    void otherFramesAreNoBroadcast()
    {
        TestSupport::SysLogCapture capture;
        const uint8_t data[8] = {};
        QVERIFY(!CanBroadcastEvent(CanId::Make(15, 2, 0), data, 8)); // another device
        QVERIFY(!CanBroadcastEvent(CanId::Make(4, 1, 5), data, 0));
        // Just the second frame is logged. The first, from another device of the broadcast group,
        // is passed over without a word.
        QCOMPARE(capture.Lines(), QStringList{"Ignoring Power Down msg."});
    }
};

QTEST_GUILESS_MAIN(TestCanLib)
#include "tst_canlib.moc"

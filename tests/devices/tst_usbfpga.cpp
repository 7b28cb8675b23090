/*
 * Checks UsbFpga down to the bytes of its transfers, using a simulated FPGA that logs each
 * request. For each test init connects a new simulation, clears the captured system log and writes
 * a good bitstream; cleanup fails on protocol violations. Most tests take a loaded device from
 * LoadedFpga, call it and look up the resulting transfers by kind and endpoint. The later tests
 * cover the link itself: the socket under the root, a far end that goes away, and the reconnection
 * with its state restored.
 */
#include "core/qelexception.h"
#include "devices/usbfpga.h"
#include "fpgarig.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const BITSTREAM = "/usr/local/bin/fpga/test.bin";

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Register packets are one block of 512 bytes; the input must not be longer, or the count goes
// negative.
QByteArray Padded(const QByteArray& bytes)
{
    return bytes + QByteArray(512 - bytes.size(), '\0');
}

// Maps a path as the program knows it to its place under the test root.
std::string HostPath(const char* platformPath)
{
    return SysRoot::Path(std::string(platformPath));
}

// A swath packet of `fires` fire records for head 1, padded to whole blocks.
QByteArray SwathPacket(int fires)
{
    // Before compression the packet holds 8 + 51 x fires + 2 bytes, so 20 fires make 1030.
    QByteArray plain = QByteArray::fromHex("00000000ffffffff");
    for (int i = 0; i < fires; ++i)
        plain += QByteArray::fromHex("300001") + QByteArray(48, '\xff');
    plain += QByteArray(2, '\0');
    QByteArray wire = SimImageStream::Block(plain);
    // The outer modulo keeps a packet that is already whole from getting another 512 bytes.
    wire.append((512 - wire.size() % 512) % 512, '\0');
    return wire;
}

} // namespace

class TestUsbFpga : public QObject, public FpgaRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingDeviceFailsEverything();
    void refusedSetupThrows_data();
    void refusedSetupThrows();
    void bitstreamGoesInPiecesAndConfigures_data();
    void bitstreamGoesInPiecesAndConfigures();
    void missingBitstreamFailsTheLoad();
    void rejectedBitstreamLeavesRegistersDead();
    void writePacketBytes_data();
    void writePacketBytes();
    void readPacketBytesAndReply();
    void outputRegisterStagesThenStrobes();
    void outputRegisterStopsAfterAFailedStage();
    void controlBitsAccumulate();
    void imageDataGoesInPieces();
    void oversizedRequestsAreRefused();
    void imageMemoryFillsAndDrains();
    void reachesTheDeviceAtItsPathUnderTheRoot();
    void requestFailsWhenTheFarEndGoes_data();
    void requestFailsWhenTheFarEndGoes();
    void lostDeviceIsReachedAgain_data();
    void lostDeviceIsReachedAgain();

private:
    std::unique_ptr<UsbFpga> LoadedFpga();
    std::vector<SimUsbTransfer> Transfers(uint32_t op, uint32_t endpoint) const;

    TestSupport::SysLogCapture syslog;
};

void TestUsbFpga::initTestCase()
{
    Clock::SetScale(0.001);
}

void TestUsbFpga::init()
{
    ConnectFpga("/dev/carriage");
    // Cleared after connecting, so only a test's own messages are found.
    syslog.Clear();
    // Written anew for each test, because some of them replace it with a bad or empty one.
    TestSupport::WriteRootFile(BITSTREAM, SimFpga::MakeBitstream(QByteArray(3000, 'b')));
}

void TestUsbFpga::cleanup()
{
    const QString violations = DisconnectFpga();
    QVERIFY2(violations.isEmpty(), qPrintable(violations));
}

// Returns null when the load fails, since QVERIFY cannot be used in a function with a result;
// callers check it. Clearing the log removes the setup and load traffic, so tests count only their
// own packets.
std::unique_ptr<UsbFpga> TestUsbFpga::LoadedFpga()
{
    std::unique_ptr<UsbFpga> fpga(new UsbFpga("/dev/carriage"));
    if (!fpga->LoadFpga(HostPath(BITSTREAM).c_str()))
        return nullptr;
    sim->ClearLog();
    return fpga;
}

// Returns copies and leaves the log as it is, so one test can ask several times. For control
// transfers the endpoint field is matched against 0xC2.
std::vector<SimUsbTransfer> TestUsbFpga::Transfers(uint32_t op, uint32_t endpoint) const
{
    std::vector<SimUsbTransfer> found;
    for (const SimUsbTransfer& transfer : sim->Log())
        if (transfer.request.op == op && transfer.request.endpoint == endpoint)
            found.push_back(transfer);
    return found;
}

void TestUsbFpga::missingDeviceFailsEverything()
{
    // A device that cannot be opened does not throw, unlike a refused setup step; it is logged and
    // the later calls return false.
    UsbFpga fpga("/dev/absent");
    QVERIFY(syslog.Has("failed to open /dev/absent"));
    QVERIFY(!fpga.LoadFpga(HostPath(BITSTREAM).c_str()));
    QVERIFY(!fpga.IsLoaded());
    uint8_t byte = 0;
    QVERIFY(!fpga.SetFpgaRegister(0, 1, &byte));
    QVERIFY(!fpga.GetFpgaRegister(0, 1, &byte));
    QVERIFY(!fpga.HeadReset(true));
    QCOMPARE(fpga.ControlRegister(), uint8_t(0x01)); // the bit changes all the same
    QVERIFY(!fpga.SendImageData(1, &byte));
    QVERIFY(sim->Log().empty());
}

void TestUsbFpga::refusedSetupThrows_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::newRow("configuration")
        << int(UsbPort::SET_CONFIGURATION) << "USBDEVFS_SETCONFIGURATION failed";
    QTest::newRow("claim") << int(UsbPort::CLAIM_INTERFACE) << "USBDEVFS_CLAIMINTERFACE failed";
    QTest::newRow("interface") << int(UsbPort::SET_INTERFACE) << "USBDEVFS_SETINTERFACE failed";
}

void TestUsbFpga::refusedSetupThrows()
{
    QFETCH(int, op);
    QFETCH(QString, text);
    // Set before the construction, because the constructor does the setup and throws.
    sim->SetRefusedSetup(UsbPort::Op(op));
    try {
        UsbFpga fpga("/dev/carriage");
        QFAIL("no exception");
    } catch (const QELException& error) {
        QCOMPARE(QString(error.what()), text);
    }
}

void TestUsbFpga::bitstreamGoesInPiecesAndConfigures_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<QList<int>>("pieces");
    // The 8-byte header is part of the file.
    QTest::newRow("1025 bytes") << 1017 << QList<int>{512, 512, 1};
    // 1016 + 8 = 1024 is two full pieces, with no empty one after them.
    QTest::newRow("whole pieces") << 1016 << QList<int>{512, 512};
}

void TestUsbFpga::bitstreamGoesInPiecesAndConfigures()
{
    QFETCH(int, payload);
    QFETCH(QList<int>, pieces);
    const QByteArray bitstream = SimFpga::MakeBitstream(QByteArray(payload, 'p'));
    TestSupport::WriteRootFile(BITSTREAM, bitstream);
    UsbFpga fpga("/dev/carriage");
    QVERIFY(fpga.LoadFpga(HostPath(BITSTREAM).c_str()));
    QVERIFY(fpga.IsLoaded());
    QVERIFY(sim->Configured());
    QCOMPARE(sim->Bitstream(), bitstream);
    QList<int> sent;
    for (const SimUsbTransfer& transfer : Transfers(UsbPort::BULK, 0x02))
        sent.append(int(transfer.request.length));
    QCOMPARE(sent, pieces);
    QList<uint32_t> requests;
    // Packs request and value into one number: 2101 is request 210 with value 1. Request 212 comes
    // twice, first with 1 and last with 0.
    for (const SimUsbTransfer& transfer : Transfers(UsbPort::CONTROL, 0xC2))
        requests.append(transfer.request.request * 10 + transfer.request.value);
    QCOMPARE(requests, (QList<uint32_t>{2101, 2111, 2121, 2120}));
    QVERIFY(syslog.Has("BEGIN_FPGA_DOWNLOAD 1\n"));
    QVERIFY(syslog.Has("LOAD_FPGA 1\n"));
}

void TestUsbFpga::missingBitstreamFailsTheLoad()
{
    UsbFpga fpga("/dev/carriage");
    QVERIFY(!fpga.LoadFpga(HostPath("/usr/local/bin/fpga/none.bin").c_str()));
    QVERIFY(syslog.Has(QString("ERROR loading FPGA with file %1\n")
                           .arg(QString::fromStdString(HostPath("/usr/local/bin/fpga/none.bin")))));
    QVERIFY(syslog.Has("LOAD_FPGA 0\n"));
    // The other four steps still ran.
    QCOMPARE(Transfers(UsbPort::CONTROL, 0xC2).size(), size_t(4));

    TestSupport::WriteRootFile(BITSTREAM, QByteArray());
    // An empty file can be read and leaves nothing to send, so it is a success, unlike a missing
    // one.
    QVERIFY(fpga.LoadFpgaFromFile(HostPath(BITSTREAM).c_str()));
}

void TestUsbFpga::rejectedBitstreamLeavesRegistersDead()
{
    // Lacks the header that MakeBitstream puts in front, so the simulation does not configure
    // itself.
    TestSupport::WriteRootFile(BITSTREAM, QByteArray(600, 'x'));
    UsbFpga fpga("/dev/carriage");
    // The transfers succeed, so the program takes the FPGA as loaded ...
    QVERIFY(fpga.LoadFpga(HostPath(BITSTREAM).c_str()));
    QVERIFY(!sim->Configured());
    // ... but an unconfigured FPGA answers no register packet.
    uint8_t value = 0;
    QVERIFY(!fpga.HeadReset(true));
    QVERIFY(!fpga.GetFpgaRegister(16, 1, &value));
    QVERIFY(syslog.Has("GetFpgaRegister FAILED - length=1\n"));
}

void TestUsbFpga::writePacketBytes_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("packet");
    QTest::newRow("one byte") << 0x80 << Hex("00") << Padded(Hex("00000000018000"));
    // Behind four zeros each byte takes three: 01, the register, the value. The register number is
    // 8 bits wide, so 0xFF is followed by 0x00.
    QTest::newRow("wraps after 255") << 0xFF << Hex("1122") << Padded(Hex("0000000001ff11010022"));
    // No bytes to write still sends one packet of zeros.
    QTest::newRow("nothing") << 0 << QByteArray() << Padded(QByteArray());
}

void TestUsbFpga::writePacketBytes()
{
    QFETCH(int, start);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, packet);
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    QVERIFY(fpga->SetFpgaRegister(uint8_t(start), uint32_t(data.size()), data.constData()));
    const auto sent = Transfers(UsbPort::BULK, 0x06);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].data.toHex(), packet.toHex());
}

void TestUsbFpga::readPacketBytesAndReply()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    sim->SetReservedBlocks(0x01020304);
    uint8_t value[4] = {};
    QVERIFY(fpga->GetFpgaRegister(12, 4, value));
    // Registers 12 to 15 hold the count of full blocks, lowest byte first, so 0x01020304 reads as
    // 04 03 02 01.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(value), 4), Hex("04030201"));

    sim->ClearLog();
    QVERIFY(fpga->GetFpgaRegister(16, 4, value));
    const auto packets = Transfers(UsbPort::BULK, 0x06);
    QCOMPARE(packets.size(), size_t(1));
    // A read takes two bytes per register, 02 and the number, and a closing 03. Registers 16 to 19
    // are 0x10 to 0x13.
    QCOMPARE(packets[0].data.toHex(), Padded(Hex("00000000021002110212021303")).toHex());
    const auto replies = Transfers(UsbPort::BULK, 0x88);
    QCOMPARE(replies.size(), size_t(1));
    // The reply is asked for with exactly the number of registers read.
    QCOMPARE(replies[0].request.length, 4u);

    // Reading nothing leaves only the closing 03.
    QCOMPARE(UsbFpga::ReadPacket(0, 0), Padded(Hex("0000000003")));
}

void TestUsbFpga::outputRegisterStagesThenStrobes()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    QVERIFY(fpga->SetFpgaRegisterOutput(0x88, 0x3E800032));
    const auto sent = Transfers(UsbPort::BULK, 0x06);
    QCOMPARE(sent.size(), size_t(2));
    // The value goes to registers 4 to 7 first, lowest byte first. The second packet, a 0 written
    // to the output register itself, then takes it over, so the order matters.
    QCOMPARE(sent[0].data.toHex(), Padded(Hex("0000000001043201050001068001073e")).toHex());
    QCOMPARE(sent[1].data.toHex(), Padded(Hex("00000000018800")).toHex());
    QCOMPARE(sim->OutputRegister(0x88), 0x3E800032u);
}

void TestUsbFpga::outputRegisterStopsAfterAFailedStage()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    sim->SetLinkDead(true);
    QVERIFY(!fpga->SetFpgaRegisterOutput(0x80, 5));
    // Only the staging packet was tried. A strobe after it would take over whatever bytes were
    // staged before.
    QCOMPARE(sim->Log().size(), size_t(1));
}

void TestUsbFpga::controlBitsAccumulate()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    QVERIFY(fpga->HeadReset(true));
    QVERIFY(fpga->ImageReset(true));
    QCOMPARE(sim->ControlRegister(), uint8_t(0x03));
    QVERIFY(fpga->HeadReset(false));
    QVERIFY(fpga->HighVoltage(true));
    // The calls share one register and each sends the whole byte: 0x01 and 0x02 give 0x03,
    // dropping the head reset leaves 0x02, and high voltage adds 0x40.
    QCOMPARE(sim->ControlRegister(), uint8_t(0x42));
    const auto sent = Transfers(UsbPort::BULK, 0x06);
    QCOMPARE(sent.size(), size_t(4));
    QCOMPARE(sent[0].data.mid(4, 3).toHex(), QByteArray("010001"));
    QCOMPARE(sent[1].data.mid(4, 3).toHex(), QByteArray("010003"));
}

void TestUsbFpga::imageDataGoesInPieces()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    sim->Executor().SetPaused(true); // the swath stays in memory
    QByteArray image = SwathPacket(700);
    image.append(40000 - image.size(), '\0');
    QVERIFY(fpga->SendImageData(uint32_t(image.size()), image.data()));
    QList<int> sent;
    for (const SimUsbTransfer& transfer : Transfers(UsbPort::BULK, 0x02))
        sent.append(int(transfer.request.length));
    // 2 x 16384 + 7232 = 40000.
    QCOMPARE(sent, (QList<int>{16384, 16384, 7232}));
    // 40000 / 512 = 78.125, so 79 blocks are taken; the zero padding counts as well.
    QCOMPARE(sim->DramFullBlocks(), 79);
    QVERIFY(fpga->SendImageData(0, image.data()));
}

void TestUsbFpga::oversizedRequestsAreRefused()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    QByteArray data(254, '\0');
    // A write needs 4 + 3 x 170 = 514 bytes and no longer fits the 512-byte packet; 169 registers
    // would take 511.
    QVERIFY(!fpga->SetFpgaRegister(0, 170, data.constData()));
    // A read needs 4 + 2 x 254 + 1 = 513 bytes; 253 registers would take 511.
    QVERIFY(!fpga->GetFpgaRegister(0, 254, data.data()));
    QVERIFY(Transfers(UsbPort::BULK, 0x06).empty());
}

void TestUsbFpga::imageMemoryFillsAndDrains()
{
    auto fpga = LoadedFpga();
    QVERIFY(fpga);
    auto read32 = [&](uint8_t reg) {
        uint8_t bytes[4] = {};
        // A failed read gives -1, which none of the expected counts equals.
        if (!fpga->GetFpgaRegister(reg, 4, bytes))
            return -1;
        return int(qFromLittleEndian<uint32_t>(bytes));
    };
    sim->Executor().SetPaused(true); // no swath completes
    sim->SetReservedBlocks(3);
    QByteArray swath = SwathPacket(20);
    QCOMPARE(swath.size(), 3 * 512);
    QVERIFY(fpga->SendImageData(uint32_t(swath.size()), swath.data()));
    QVERIFY(fpga->SendImageData(uint32_t(swath.size()), swath.data()));
    // The reserved 3 blocks and two swaths of 3 blocks make 9. Register 16 counts completed swaths
    // and stays 0 while paused.
    QCOMPARE(read32(12), 3 + 2 * 3);
    QCOMPARE(read32(16), 0);
    sim->SetSwathMs(0);
    sim->Executor().SetPaused(false);
    QTRY_COMPARE_WITH_TIMEOUT(read32(16), 2, 10000);
    // Both swaths have left the memory; only the reserved blocks remain.
    QCOMPARE(read32(12), 3);
}

void TestUsbFpga::reachesTheDeviceAtItsPathUnderTheRoot()
{
    // Without a factory the port has to find the device by its path, where the simulation listens.
    // The directory must exist and the listening must start before the UsbFpga is built.
    UsbPort::SetFactory(nullptr);
    QDir().mkpath(TestSupport::Root() + "/dev");
    QVERIFY(sim->Listen(HostPath("/dev/carriage")));
    UsbFpga fpga("/dev/carriage");
    QVERIFY(fpga.LoadFpga(HostPath(BITSTREAM).c_str()));
    QVERIFY(sim->Configured());
}

void TestUsbFpga::requestFailsWhenTheFarEndGoes_data()
{
    QTest::addColumn<bool>("whileWaiting"); // else gone before the request
    QTest::newRow("gone before the request") << false;
    QTest::newRow("gone while the reply is awaited") << true;
}

// A wait that would last the whole time-out ends at once with the error of an unplugged
// usbdevfs device.
void TestUsbFpga::requestFailsWhenTheFarEndGoes()
{
    QFETCH(bool, whileWaiting);
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so a single recv takes the whole request.
    QCOMPARE(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    std::thread farEnd([&] {
        if (whileWaiting) {
            char request[sizeof(UsbWireRequest)];
            if (recv(pair[1], request, sizeof request, 0) < 0)
                qWarning("no request came");
        }
        close(pair[1]);
    });
    // Joining first makes sure the far end is closed before the request starts.
    if (!whileWaiting)
        farEnd.join();
    uint8_t reply[4] = {};
    errno = 0;
    const int result = UsbPort::Bulk(pair[0], 0x88, sizeof reply, reply, 600000);
    // Saved at once, because the join and the close below may change errno.
    const int error = errno;
    // Joined before the comparisons: a failing QCOMPARE returns, and destroying a joinable thread
    // ends the program.
    if (farEnd.joinable())
        farEnd.join();
    UsbPort::Close(pair[0]);
    QCOMPARE(result, -1);
    QCOMPARE(error, ENODEV);
}

void TestUsbFpga::lostDeviceIsReachedAgain_data()
{
    QTest::addColumn<bool>("unplugged"); // else the far end stops taking requests
    QTest::newRow("unplugged") << true;
    // The link still looks open when stale replies are drained; the send is refused.
    QTest::newRow("gone between drain and send") << false;
}

void TestUsbFpga::lostDeviceIsReachedAgain()
{
    QFETCH(bool, unplugged);
    int programEnd = -1;
    // Remembers the descriptor of the program's current link, so that the test can swap it below.
    // Set before LoadedFpga opens the device, and used again for the reconnection.
    UsbPort::SetFactory([&](const std::string&) { return programEnd = sim->Connect(); });
    std::unique_ptr<UsbFpga> fpga = LoadedFpga();
    QVERIFY(fpga);
    // Sets a control bit that the reconnection has to bring back.
    QVERIFY(fpga->HighVoltage(true));
    int deaf[2] = {-1, -1};
    if (unplugged) {
        sim->Unplug();
    } else {
        QCOMPARE(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, deaf), 0);
        // With its reading side shut, the far end refuses what is sent, yet the link does not look
        // closed.
        QCOMPARE(shutdown(deaf[1], SHUT_RD), 0);
        // Replaces the socket under the same descriptor number, so the program does not notice.
        // The copy keeps the socket open after deaf[0] is closed.
        QCOMPARE(dup2(deaf[0], programEnd), programEnd); // the program's link, swapped
        close(deaf[0]);
    }
    // Closes the far end on each way out, since a failing check returns early.
    const auto closeDeaf = qScopeGuard([&] { UsbPort::Close(deaf[1]); });
    uint8_t blocks[4] = {};
    // The request that finds the link lost fails and is not repeated; the next one reconnects.
    QVERIFY(!fpga->GetFpgaRegister(12, sizeof blocks, blocks));
    QVERIFY(fpga->LinkLost());
    QVERIFY(syslog.Has("/dev/carriage went away"));
    // Unplugging loses the configuration, while a swapped link leaves the simulated FPGA
    // configured.
    QCOMPARE(sim->Configured(), !unplugged);

    // Opened, claimed and loaded again, with the control bits as they were.
    QVERIFY(fpga->GetFpgaRegister(12, sizeof blocks, blocks));
    QVERIFY(!fpga->LinkLost());
    QCOMPARE(fpga->Reconnections(), 1);
    QVERIFY(sim->Configured());
    QCOMPARE(sim->Bitstream(), SimFpga::MakeBitstream(QByteArray(3000, 'b')));
    QVERIFY(sim->HighVoltageOn());
}

QTEST_GUILESS_MAIN(TestUsbFpga)
#include "tst_usbfpga.moc"

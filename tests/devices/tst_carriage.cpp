/*
 * Runs a Carriage against a simulated FPGA and checks encoder reads, position windows, register
 * values and error reports. A test starts from the connection made in init, builds its carriage
 * through MakeCarriage and moves it by assigning inches, which the simulator reads through a
 * callback. Afterwards cleanup disconnects and fails the test if the rig lists violations.
 * Information events go to a collector that outlives the single test, so init empties it to keep
 * one test's reports out of the next.
 */
#include "core/appsettings.h"
#include "core/qelexception.h"
#include "devices/carriage.h"
#include "fpgarig.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"
#include "syslogcapture.h"

#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// Collects the information texts the carriage posts.
class InfoCollector : public QObject
{
public:
    QStringList texts;

    // Posted events wait in Qt's queue until they are delivered, so this delivers them before it
    // copies the list. Clearing afterwards means that a second call returns only what came in
    // between.
    QStringList Take()
    {
        QCoreApplication::sendPostedEvents(this);
        QStringList taken = texts;
        texts.clear();
        return taken;
    }

protected:
    bool event(QEvent* event) override
    {
        // The cast below is valid only for this type; other events go on to QObject.
        if (int(event->type()) != EVENT_INFO)
            return QObject::event(event);
        texts.append(static_cast<InfoEvent*>(event)->value);
        return true;
    }
};

// Both heads share board 9 and differ in the last value. The voltage request for 0.5 has odd false
// and the one for 1.5 has odd true, so one board serves both.
const QVector<CarriageHead> TWO_HEADS = {{"K1", "black", 3, 9, 0.5}, {"W1", "white", 4, 9, 1.5}};

} // namespace

class TestCarriage : public QObject, public FpgaRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsHeadsAndReadsTheirSides();
    void withoutFpgaEverythingIsNeutral();
    void refusedSetupLeavesTheConstructor();
    void encoderFollowsTheCarriage();
    void homeAndSpitWindows_data();
    void homeAndSpitWindows();
    void resolutionSetsFireInterval_data();
    void resolutionSetsFireInterval();
    void timeFireFrequency_data();
    void timeFireFrequency();
    void resetsPulseTheirBits();
    void timedFiringSetsThenClearsTheBit();
    void deadLinkReportsOncePerFailureSeries();
    void failedCounterReadsKeepCallersWaiting();

private:
    std::unique_ptr<Carriage> MakeCarriage(const QVector<CarriageHead>& heads = TWO_HEADS);

    InfoCollector collector;
    // Atomic because the simulator's callback reads it while the test assigns it.
    std::atomic<double> inches{0.0};
    QList<QPair<int, bool>> vppRequests;
};

void TestCarriage::initTestCase()
{
    PrepareCarriage(700);
    // Set before the first carriage is built; buildsHeadsAndReadsTheirSides expects the same 0.25
    // back.
    AppSettings::Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT = 0.25;
}

void TestCarriage::init()
{
    ConnectFpga();
    // At this scale 2.0 inches read as 2400 counts.
    sim->SetCountsPerInch(1200.0);
    sim->SetPositionSource([this] { return inches.load(); });
    // An earlier test may have left the carriage elsewhere, and the encoder checks count from
    // zero.
    inches = 0.0;
    vppRequests.clear();
    collector.Take();
}

void TestCarriage::cleanup()
{
    // Disconnecting comes before the check because a failed QVERIFY2 returns at once.
    const QString violations = DisconnectFpga();
    QVERIFY2(violations.isEmpty(), qPrintable(violations));
}

// The callback logs the request, then answers 19.5 V or, for odd, 21.5 V. For address 10 it fills
// in a voltage but returns false, so a head that shows 0.0 proves that the return value decides.
// The callback and the collector belong to the fixture, which outlives the carriage.
std::unique_ptr<Carriage> TestCarriage::MakeCarriage(const QVector<CarriageHead>& heads)
{
    bool found = false;
    std::unique_ptr<Carriage> carriage(new Carriage(
        heads,
        [this](int canAddress, bool odd, double& volts) {
            vppRequests.append({canAddress, odd});
            volts = odd ? 21.5 : 19.5;
            return canAddress != 10;
        },
        found, &collector));
    // The two flags must be opposites. QVERIFY cannot be used here, since its plain return does
    // not compile in a function that returns a value.
    if (found == carriage->IsNoHardware())
        qWarning("board found and non-hardware mode disagree");
    return carriage;
}

void TestCarriage::buildsHeadsAndReadsTheirSides()
{
    QVector<CarriageHead> heads = TWO_HEADS;
    heads.append({"C1", "cyan", 5, 10, 0.5}); // its board does not answer
    auto carriage = MakeCarriage(heads);
    QVERIFY(!carriage->IsNoHardware());
    QVERIFY(sim->Configured());
    QCOMPARE(carriage->GetHeads().size(), 3);
    const Printhead* white = carriage->GetHeads()[1];
    QCOMPARE(white->ID(), QString("W1"));
    QCOMPARE(white->Color(), QString("white"));
    QCOMPARE(white->Address(), 4);
    // The interval and resolution before any SetDPI call; they match the 300 dpi row of the
    // resolution test.
    QCOMPARE(white->FireInterval(), 4);
    QCOMPARE(white->HDPI(), 300.0);
    QVERIFY(white->Waveform().isEmpty());
    // Comparing the whole list fixes order and number too: one request per head, and no retry
    // after the refusal.
    QCOMPARE(vppRequests, (QList<QPair<int, bool>>{{9, false}, {9, true}, {10, false}}));
    QCOMPARE(carriage->Vpp1("K1"), 19.5);
    QCOMPARE(carriage->Vpp1("W1"), 21.5);
    QCOMPARE(carriage->Vpp1("C1"), 0.0);
    QCOMPARE(carriage->RightLeftAdjustment(), 0.25);
}

void TestCarriage::withoutFpgaEverythingIsNeutral()
{
    // A descriptor of -1 means that no device was opened. The factory must be replaced before the
    // carriage is built, as its constructor connects.
    UsbPort::SetFactory([](const std::string&) { return -1; });
    auto carriage = MakeCarriage({});
    QVERIFY(carriage->IsNoHardware());
    QVERIFY(carriage->GetHeads().isEmpty());
    carriage->SetDPI(600, 600); // nothing to do
    QCOMPARE(carriage->GetEncoderPos(), 0);
    QVERIFY(!carriage->SetEncoderPos(10));
    QVERIFY(!carriage->SetTimeFireFrequency(3000));
    QCOMPARE(carriage->GetSwathCompleted(), 0);
    QCOMPARE(carriage->GetDramFullBlocks(), 0);
    carriage->ImageReset();
    carriage->HeadReset();
    carriage->EnableAmp(true);
    carriage->TimeFire(true);
    QElapsedTimer timer;
    timer.start();
    // An int selects the timed overload, where true above selects the switch. Without hardware it
    // must not wait out the 60000 ms.
    carriage->TimeFire(60000);
    QVERIFY(timer.elapsed() < 1000);
    // Both positions are reported at once, which no row of the window test does, so code waiting
    // for either can go on.
    QVERIFY(carriage->IsCarriageAtHome());
    QVERIFY(carriage->IsCarriageAtSpitTray());
    QVERIFY(collector.Take().isEmpty());
}

void TestCarriage::refusedSetupLeavesTheConstructor()
{
    sim->SetRefusedSetup(UsbPort::CLAIM_INTERFACE);
    // The exception leaves through MakeCarriage, so no carriage exists that would have to be
    // released.
    QVERIFY_EXCEPTION_THROWN(MakeCarriage(), QELException);
}

void TestCarriage::encoderFollowsTheCarriage()
{
    auto carriage = MakeCarriage();
    inches = 2.0;
    QCOMPARE(carriage->GetEncoderPos(), 2400);
    // Drops the transfers of the first read, so that the latch commands of a single read remain to
    // be compared.
    sim->ClearLog();
    QVERIFY(carriage->SetEncoderPos(100)); // after homing
    inches = 3.0;
    // The count was set to 100 at 2.0 inches, and one inch more adds 1200.
    QCOMPARE(carriage->GetEncoderPos(), 1300);
    // Latch commands 4, 1, 9, 2 went to register 8 before the read.
    QList<int> latch;
    // In these transfers byte 5 is the register and byte 6 the value written to it.
    for (const SimUsbTransfer& transfer : sim->Log())
        if (transfer.request.endpoint == 0x06 && transfer.data.at(4) == 0x01 &&
            transfer.data.at(5) == 8)
            latch.append(transfer.data.at(6));
    QCOMPARE(latch, (QList<int>{4, 1, 9, 2}));

    // A moving encoder would give 100 + 3 * 1200 = 3700 at 5.0 inches. Frozen, it keeps the old
    // count, and that is not reported as an error.
    sim->SetEncoderFrozen(true);
    inches = 5.0;
    QCOMPARE(carriage->GetEncoderPos(), 1300);
    QVERIFY(collector.Take().isEmpty());
}

void TestCarriage::homeAndSpitWindows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("atHome");
    QTest::addColumn<bool>("atSpitTray");
    // Home recorded at 5000; the spit position is 600.
    QTest::newRow("home") << 5000 << true << false;
    // The home window is 5000 plus or minus 600 and the spit window 600 plus or minus 1200, both
    // with their edges included.
    QTest::newRow("home window edge below") << 4400 << true << false;
    QTest::newRow("home window edge above") << 5600 << true << false;
    QTest::newRow("outside home") << 5601 << false << false;
    QTest::newRow("spit window low edge") << -600 << false << true;
    QTest::newRow("spit window high edge") << 1800 << false << true;
    QTest::newRow("beyond the spit window") << 1801 << false << false;
}

void TestCarriage::homeAndSpitWindows()
{
    QFETCH(int, count);
    QFETCH(bool, atHome);
    QFETCH(bool, atSpitTray);
    auto carriage = MakeCarriage();
    carriage->SetHomePos(5000);
    QCOMPARE(carriage->GetSpitTrayPos(), 600);
    // Sets the count directly; the simulated carriage stays where it is.
    QVERIFY(carriage->SetEncoderPos(count));
    QCOMPARE(carriage->IsCarriageAtHome(), atHome);
    QCOMPARE(carriage->IsCarriageAtSpitTray(), atSpitTray);
}

void TestCarriage::resolutionSetsFireInterval_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("interval");
    QTest::newRow("600") << 600.0 << 2;
    // The intervals equal 1200 / dpi cut to a whole number: 1200 / 720 = 1.67 gives 1.
    QTest::newRow("720 truncated") << 720.0 << 1;
    QTest::newRow("300") << 300.0 << 4;
}

void TestCarriage::resolutionSetsFireInterval()
{
    QFETCH(double, dpi);
    QFETCH(int, interval);
    auto carriage = MakeCarriage();
    carriage->SetDPI(dpi, 450);
    for (const Printhead* head : carriage->GetHeads()) {
        QCOMPARE(head->FireInterval(), interval);
        QCOMPARE(head->HDPI(), dpi);
        QCOMPARE(head->VDPI(), 450.0);
    }
}

void TestCarriage::timeFireFrequency_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<uint>("value");
    QTest::newRow("3000 Hz") << 3000 << uint(16000u * 65536u + 50u);
    QTest::newRow("48000 Hz") << 48000 << uint(1000u * 65536u + 50u);
    // The upper 16 bits hold 48,000,000 / frequency, cut to a whole number, and the lower ones 50.
    // 733 Hz gives 65484, while 732 Hz would give 65573, more than 16 bits hold.
    QTest::newRow("733 Hz still fits") << 733 << uint(65484u * 65536u + 50u);
}

void TestCarriage::timeFireFrequency()
{
    QFETCH(int, frequency);
    QFETCH(uint, value);
    QCOMPARE(uint32_t(Carriage::TimeFireValue(frequency)), value);
    auto carriage = MakeCarriage();
    QVERIFY(carriage->SetTimeFireFrequency(frequency));
    QCOMPARE(sim->OutputRegister(0x88), value);
}

void TestCarriage::resetsPulseTheirBits()
{
    auto carriage = MakeCarriage();
    // These two settings leave 0x60 in the control register, so the pulses below must keep those
    // bits.
    carriage->AutoHeadReset(true);
    carriage->EnableAmp(true);
    sim->ClearLog();
    carriage->ImageReset();
    carriage->HeadReset();
    QList<int> written;
    for (const SimUsbTransfer& transfer : sim->Log())
        written.append(uint8_t(transfer.data.at(6)));
    // Bit 0x02 is set and cleared for the image reset, then 0x01 for the head reset. Every logged
    // transfer is in the list, so an extra write would fail the test as well.
    QCOMPARE(written, (QList<int>{0x62, 0x60, 0x61, 0x60}));
    carriage->EnableAmp(false);
    // Switching the amplifier off clears 0x40 and leaves the automatic head reset at 0x20.
    QCOMPARE(sim->ControlRegister(), uint8_t(0x20));
    QVERIFY(collector.Take().isEmpty());
}

void TestCarriage::timedFiringSetsThenClearsTheBit()
{
    auto carriage = MakeCarriage();
    sim->ClearLog();
    carriage->TimeFire(50);
    const auto log = sim->Log();
    // Exactly two writes: one sets the bit, the other clears it once the time is over.
    QCOMPARE(log.size(), size_t(2));
    QCOMPARE(uint8_t(log[0].data.at(6)), uint8_t(0x04));
    QCOMPARE(uint8_t(log[1].data.at(6)), uint8_t(0x00));
}

// Every operation fails while the link is dead; the operator hears of it once, without
// the source's whereabouts, which go to the log.
void TestCarriage::deadLinkReportsOncePerFailureSeries()
{
    TestSupport::SysLogCapture log;
    auto carriage = MakeCarriage();
    // Cut only now, because the constructor needs a working link.
    sim->SetLinkDead(true);
    QCOMPARE(carriage->GetEncoderPos(), -1);
    QCOMPARE(carriage->GetEncoderPos(), -1);
    carriage->GetDramFullBlocks();
    carriage->GetSwathCompleted();
    carriage->HeadReset();
    QVERIFY(!carriage->XferRawData("\0", 1));
    const QStringList reports = collector.Take();
    // Six failed operations in four kinds of read and write still give one report, and the log
    // line names the first to fail.
    QCOMPARE(reports, QStringList{"Error talking to carriage"});
    QVERIFY(log.HasLineStarting("Error talking to carriage: file=carriage.cpp, "
                                "function=GetEncoderPos, line="));

    sim->SetLinkDead(false);
    // A successful read ends the series, so the next failure is reported again.
    QCOMPARE(carriage->GetEncoderPos(), 0);
    QVERIFY(collector.Take().isEmpty());
    sim->SetLinkDead(true);
    carriage->GetDramFullBlocks();
    carriage->GetDramFullBlocks();
    QCOMPARE(collector.Take().size(), 1); // a new series
}

void TestCarriage::failedCounterReadsKeepCallersWaiting()
{
    TestSupport::SysLogCapture log;
    auto carriage = MakeCarriage();
    sim->SetReservedBlocks(7);
    QCOMPARE(carriage->GetDramFullBlocks(), 7);
    sim->SetLinkDead(true);
    // A failed read counts as full memory and no completed swath. Zero blocks would look like free
    // memory to a caller waiting for room.
    QCOMPARE(carriage->GetDramFullBlocks(), Carriage::DRAM_BLOCKS);
    QCOMPARE(carriage->GetSwathCompleted(), 0);
    QCOMPARE(collector.Take().size(), 1);
    QVERIFY(log.HasLineContaining("function=GetDramFullBlocks"));
}

// Creates the QCoreApplication that event delivery needs. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCarriage)
#include "tst_carriage.moc"

/*
 * Checks which waveforms a Carriage gives its print heads and what reaches the simulated FPGA.
 * initTestCase sets the configuration and writes waveform set "3" once for the run, while init
 * connects a fresh FPGA session for each case and cleanup closes it and fails on protocol
 * violations. A full waveform is 4096 bytes, that is 2048 little-endian 16-bit samples. The first
 * three cases look at the waveforms held by the heads, the last one at those the simulator
 * received.
 */
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "fpgarig.h"
#include "sim/simfpga.h"
#include "testsupport.h"

#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

// K1 is index 0 in GetHeads() but head 1 in the simulator, and W1 is index 1 but head 2.
const QVector<CarriageHead> TWO_HEADS = {{"K1", "black", 1, 9, 0.5}, {"W1", "white", 2, 9, 1.5}};

// The index counts samples, not bytes, and is not checked, so the waveform must be long enough to
// hold it.
uint16_t Sample(const QByteArray& waveform, int i)
{
    return qFromLittleEndian<uint16_t>(waveform.constData() + 2 * i);
}

} // namespace

class TestHeadWaveforms : public QObject, public FpgaRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rampsAndLevels();
    void sampleFilesAndDropSize();
    void refusesUnknownFolders();
    void amplifierSequences();

private:
    std::unique_ptr<Carriage> MakeCarriage();

    QObject receiver;
};

void TestHeadWaveforms::initTestCase()
{
    PrepareCarriage(100);
    AppSettings::Config().INK_BASE.black = 7.0;
    // StartAmp ends by loading this set, so the amplifier case depends on the files written below.
    AppSettings::Config().DEFAULT_WAVEFORM = "3";
    // Ten samples for K1 only. W1 gets no sample file, and its waveinput line is unusable.
    TestSupport::WriteRootFile("/usr/local/bin/waveform/3/K1",
                               "15423\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    TestSupport::WriteRootFile("/usr/local/bin/waveform/3/K1.waveinput", "21.5,3.0,4\n");
    TestSupport::WriteRootFile("/usr/local/bin/waveform/3/W1.waveinput", "no comma\n");
}

void TestHeadWaveforms::init()
{
    ConnectFpga();
    sim->SetSwathMs(0);
}

void TestHeadWaveforms::cleanup()
{
    const QString violations = DisconnectFpga();
    QVERIFY2(violations.isEmpty(), qPrintable(violations));
}

std::unique_ptr<Carriage> TestHeadWaveforms::MakeCarriage()
{
    bool found = false;
    return std::unique_ptr<Carriage>(new Carriage(
        TWO_HEADS,
        [](int, bool odd, double& volts) {
            // Gives 20 V for either side but reports success for the even side only.
            volts = 20.0;
            return !odd;
        },
        found, &receiver));
}

void TestHeadWaveforms::rampsAndLevels()
{
    auto carriage = MakeCarriage();
    Printhead* head = carriage->GetHeads()[0];
    head->SetRampWaveform(2);
    QCOMPARE(head->Waveform().size(), 4096);
    // The head's own ramp includes its top step: 0x3C00, 0x3C01, 0x3C02, then 0xBC02 up to the
    // last sample.
    QCOMPARE(head->Waveform().left(8).toHex(), QByteArray("003c013c023c02bc"));
    QCOMPARE(Sample(head->Waveform(), 2047), uint16_t(0xBC02));

    carriage->SetRampWaveform(2);
    // The carriage's ramp for the same argument is one sample shorter: after 0x3C01 it goes
    // straight to 0xBC02.
    QCOMPARE(head->Waveform().left(8).toHex(), QByteArray("003c013c02bc02bc"));

    carriage->SetCalibrationWaveform(0);
    const QByteArray flat = carriage->GetHeads()[1]->Waveform();
    QCOMPARE(flat.size(), 4096);
    // Level 0 holds 0x3C00 for samples 0 to 1999 and 0xBC00 for the remaining 48.
    QCOMPARE(Sample(flat, 1999), uint16_t(0x3C00));
    QCOMPARE(Sample(flat, 2000), uint16_t(0xBC00));
    QCOMPARE(Sample(flat, 2047), uint16_t(0xBC00));
}

void TestHeadWaveforms::sampleFilesAndDropSize()
{
    auto carriage = MakeCarriage();
    // Succeeds even though the set has no sample file for W1.
    QVERIFY(carriage->LoadWaveform("3"));
    const Printhead* black = carriage->GetHeads()[0];
    const Printhead* white = carriage->GetHeads()[1];
    QCOMPARE(black->Waveform().size(), 4096);
    QCOMPARE(Sample(black->Waveform(), 0), uint16_t(15423));
    QCOMPARE(Sample(black->Waveform(), 9), uint16_t(9));
    // The ten samples fill 20 bytes; the rest up to 4096 is zero.
    QCOMPARE(black->Waveform().mid(20).count('\0'), 4076);
    QVERIFY(qFuzzyCompare(black->DropSize(), 7.84));
    QVERIFY(white->Waveform().isEmpty()); // no sample file: unchanged
    QCOMPARE(white->DropSize(), 0.0);     // no comma

    QVERIFY(carriage->LoadRampWaveform("3"));
    // This ramp tops out at 0x3C3F, which is 15423, the first sample in K1's file. Sample 63
    // reaches it and sample 64 is already 0xBC3F.
    QCOMPARE(Sample(black->Waveform(), 63), uint16_t(0x3C00 + 63));
    QCOMPARE(Sample(black->Waveform(), 64), uint16_t(0xBC00 + 63));
}

void TestHeadWaveforms::refusesUnknownFolders()
{
    auto carriage = MakeCarriage();
    // Set "3" exists, so "3/.." leads to a real folder and a mere test for existence would accept
    // it.
    for (const QString folder : {"../3", "2", "", "3/.."}) {
        QVERIFY(!carriage->LoadWaveform(folder));
        QVERIFY(!carriage->LoadRampWaveform(folder));
    }
    QVERIFY(carriage->GetHeads()[0]->Waveform().isEmpty());
}

void TestHeadWaveforms::amplifierSequences()
{
    auto carriage = MakeCarriage();
    carriage->StartAmp();
    QVERIFY(carriage->IsAmpStarted());
    // Bit 0x40 of the control register follows the amplifier: set here, clear after StopAmp.
    QVERIFY(sim->ControlRegister() & 0x40);
    // The heads end with the default set, which the FPGA received.
    QTRY_COMPARE_WITH_TIMEOUT(sim->Executor().HeadWaveform(1), carriage->GetHeads()[0]->Waveform(),
                              10000);
    QCOMPARE(Sample(sim->Executor().HeadWaveform(1), 0), uint16_t(15423));
    // The waveforms sent by StartAmp must not count in the transfers below.
    sim->ClearLog();

    // Already on: no waveform goes out, 100 fires of every nozzle at interval 47.
    carriage->TimeFireNozzle(100);
    int imageTransfers = 0;
    for (const SimUsbTransfer& transfer : sim->Log())
        imageTransfers += transfer.request.endpoint == 0x02;
    QCOMPARE(imageTransfers, 1); // the spit swath only
    QCOMPARE(carriage->GetHeads()[1]->FireInterval(), 47);
    QCOMPARE(sim->OutputRegister(0x88), uint32_t(Carriage::TimeFireValue(3000)));
    // Interval 47 is 0x2F, stored low byte first from byte 1 of the head setup. The simulator
    // handles transfers in its own time, hence the retry.
    QTRY_COMPARE_WITH_TIMEOUT(sim->Executor().HeadSetup(2).mid(1, 2), QByteArray("\x2f\x00", 2),
                              10000);

    carriage->StopAmp();
    QVERIFY(!carriage->IsAmpStarted());
    QVERIFY(!(sim->ControlRegister() & 0x40));
    // Stopping replaces the loaded waveforms too: the first sample of head 2 ends at 0x3C00, where
    // the ramps start.
    QTRY_COMPARE_WITH_TIMEOUT(Sample(sim->Executor().HeadWaveform(2), 0), uint16_t(0x3C00), 10000);
}

QTEST_GUILESS_MAIN(TestHeadWaveforms)
#include "tst_headwaveforms.moc"

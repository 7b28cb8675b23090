/*
 * Checks the conversion of pulse text and calibration text into a file of 2048 decimal samples.
 * ParsePulses, ParseCalibration with FindDACCount, and GetWaveFormSamples are tested on text held
 * in memory, while run is tested end to end on files below the test root. A sample carries the
 * level's count in its low ten bits, the flags from 1024 upwards and the end mark in the top bit,
 * so expected values are sums of these parts.
 */
#include "devices/waveformgenerator.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Falls from 20 V to 10 V and returns to 20 V. The times add up to 0 + 2.0 + 2.5 + 2.0 + 1.5 = 8,
// which makes 200 samples at 25 per time unit.
const char* const PULSE = "20, 0, 2.0, 10, 2.5, 2.0, 20, 1.5, 0, 0, 0, 0\n";
const char* const CALIBRATION = "400=10\n800=20\n";

QString HostPath(const char* platformPath)
{
    return TestSupport::Root() + platformPath;
}

// Gives an empty list when the file cannot be opened, so callers check the size before they index.
// The empty piece that the split leaves after the last newline is skipped.
QList<int> ReadSamples(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    QList<int> samples;
    for (const QByteArray& line : input.readAll().split('\n'))
        if (!line.isEmpty())
            samples.append(line.toInt());
    return samples;
}

} // namespace

class TestWaveformGenerator : public QObject
{
    Q_OBJECT

private slots:
    void writesTheSampleFile();
    void convertsVoltsToCounts_data();
    void convertsVoltsToCounts();
    void flagsReachTheSamples();
    void keepsFirstFivePulsesAndTheLast();
    void skipsLinesThatDoNotParse();
    void longWaveformHasNoEndMark();
    void refusesWhatItCannotConvert_data();
    void refusesWhatItCannotConvert();
};

void TestWaveformGenerator::writesTheSampleFile()
{
    TestSupport::WriteRootFile("/w/head.waveinput", PULSE);
    TestSupport::WriteRootFile("/w/cal", "garbage\n");
    QVERIFY(WaveformGenerator::run(HostPath("/w/head.waveinput"), HostPath("/w/cal"),
                                   HostPath("/w/head")));
    const QList<int> samples = ReadSamples(HostPath("/w/head"));
    QCOMPARE(samples.size(), 2048);
    // ReadSamples passes over blank lines, so this count is what shows that there are none and
    // that the last sample ends with a newline too.
    QCOMPARE(TestSupport::ReadRootFile("/w/head").count('\n'), 2048);
    const int lead = 533 + 0x0F * 1024; // 20 V without calibration, fill flags
    for (int i = 0; i < 5; ++i)
        QCOMPARE(samples[i], lead);
    QCOMPARE(samples[5], 533);       // start level, the pulse's own flags
    // The fall takes 50 samples and the hold the next 62, so index 55 lies in the hold; 10 V is 10
    // * 800 / 30 = 266.7, rounded to 267.
    QCOMPARE(samples[5 + 55], 267);  // low level
    QCOMPARE(samples[5 + 199], 533); // back at the end level
    for (int i = 205; i < 2048; ++i)
        QCOMPARE(samples[i], lead + 0x8000);
}

void TestWaveformGenerator::convertsVoltsToCounts_data()
{
    QTest::addColumn<QByteArray>("calibration");
    QTest::addColumn<float>("volts");
    QTest::addColumn<int>("count");
    QTest::newRow("no points, 30 V") << QByteArray() << 30.0f << 800;
    QTest::newRow("no points, 15 V") << QByteArray() << 15.0f << 400;
    QTest::newRow("no points, cut at 1023") << QByteArray() << 40.0f << 1023;
    QTest::newRow("below the first point") << QByteArray(CALIBRATION) << 5.0f << 200;
    QTest::newRow("on a point") << QByteArray(CALIBRATION) << 10.0f << 400;
    QTest::newRow("within the tolerance") << QByteArray(CALIBRATION) << 10.0005f << 400;
    QTest::newRow("between points") << QByteArray(CALIBRATION) << 15.0f << 600;
    QTest::newRow("above the last point") << QByteArray(CALIBRATION) << 25.0f << 1000;
    QTest::newRow("bad lines skipped") << QByteArray("x=1\n400=10\n=3\n800=20") << 15.0f << 600;
    // Dropping the point leaves none, so the scale without points applies: 10 * 800 / 30 rounds to
    // 267.
    QTest::newRow("point beyond the DAC dropped") << QByteArray("2000=10\n") << 10.0f << 267;
    QTest::newRow("result beyond the DAC cut") << QByteArray("1000=10\n") << 20.0f << 1023;
}

void TestWaveformGenerator::convertsVoltsToCounts()
{
    QFETCH(QByteArray, calibration);
    QFETCH(float, volts);
    QFETCH(int, count);
    QCOMPARE(WaveformGenerator::ParseCalibration(calibration).FindDACCount(volts), count);
}

void TestWaveformGenerator::flagsReachTheSamples()
{
    const WaveForm waveform =
        WaveformGenerator::ParsePulses("20, 0, 2.0, 10, 2.5, 2.0, 20, 1.5, 1, 0, 1, 0\n");
    // The first flag is bit 0 and the third is bit 2, giving 0x05; times 1024 that is the 0x1400
    // expected on top of the count.
    QCOMPARE(waveform.pulses[0].m, uint8_t(0x05));
    const QVector<uint16_t> samples =
        WaveformGenerator::GetWaveFormSamples(waveform, DACCalibration());
    QCOMPARE(int(samples[5]), 533 + 0x1400);
}

void TestWaveformGenerator::keepsFirstFivePulsesAndTheLast()
{
    QByteArray text;
    for (int level = 1; level <= 8; ++level)
        text +=
            QByteArray::number(level) + ",1,1,0,1,1," + QByteArray::number(level) + ",1,0,0,0,0\n";
    const WaveForm waveform = WaveformGenerator::ParsePulses(text);
    QCOMPARE(waveform.pulseCount, 6);
    QList<float> starts;
    for (const SinglePulse& pulse : waveform.pulses)
        starts.append(pulse.startLevel);
    QCOMPARE(starts, (QList<float>{1, 2, 3, 4, 5, 8}));
    // Only the six kept pulses count: each lasts 1 + 1 + 1 + 1 + 1 = 5, whereas all eight would
    // give 40.
    QCOMPARE(waveform.Length(), 30.0f);
}

void TestWaveformGenerator::skipsLinesThatDoNotParse()
{
    // The first PULSE continues the line of 200 x characters and must be dropped with it; only the
    // one after the blank line counts.
    const QByteArray text = "# pulses\n"
                            "20,0,2,10,2.5,2,20,1.5,0,0,0\n" // 11 values
                            "20;0;2;10;2.5;2;20;1.5;0;0;0;0\n" +
                            QByteArray(200, 'x') + PULSE + // the rest of an overlong line
                            "\r\n" + PULSE;
    const WaveForm waveform = WaveformGenerator::ParsePulses(text);
    QCOMPARE(waveform.pulseCount, 1);
    QCOMPARE(waveform.pulses[0].pulseLength, 8.0f);
}

void TestWaveformGenerator::longWaveformHasNoEndMark()
{
    // The times add up to 104, or 2600 samples at 25 each. That is more than the 2048 available,
    // so the end of the pulse, where the mark would start, is not reached.
    const WaveForm waveform = WaveformGenerator::ParsePulses("5,100,1,0,1,1,5,1,0,0,0,0\n");
    const QVector<uint16_t> samples =
        WaveformGenerator::GetWaveFormSamples(waveform, DACCalibration());
    for (const uint16_t sample : samples)
        QVERIFY(!(sample & WaveformGenerator::END_MARK));
}

void TestWaveformGenerator::refusesWhatItCannotConvert_data()
{
    QTest::addColumn<QByteArray>("pulses");
    QTest::addColumn<QByteArray>("calibration");
    QTest::newRow("calibration at 0 V") << QByteArray(PULSE) << QByteArray("10=0\n60=0\n");
    QTest::newRow("one point at 0 V") << QByteArray(PULSE) << QByteArray("10=0.4\n60=0\n");
    QTest::newRow("no pulse") << QByteArray("nothing here\n") << QByteArray(CALIBRATION);
}

void TestWaveformGenerator::refusesWhatItCannotConvert()
{
    QFETCH(QByteArray, pulses);
    QFETCH(QByteArray, calibration);
    TestSupport::WriteRootFile("/w/h.waveinput", pulses);
    TestSupport::WriteRootFile("/w/h.cal", calibration);
    TestSupport::WriteRootFile("/w/h", "last good\n");
    QVERIFY(!WaveformGenerator::run(HostPath("/w/h.waveinput"), HostPath("/w/h.cal"),
                                    HostPath("/w/h")));
    QCOMPARE(TestSupport::ReadRootFile("/w/h"), QByteArray("last good\n"));

    // The rows complement each other here: the third pairs a missing pulse file with a usable
    // calibration, the first two pair valid pulses with a missing calibration file.
    QVERIFY(!WaveformGenerator::run(HostPath("/w/none"), HostPath("/w/h.cal"), HostPath("/w/n")));
    QVERIFY(
        !WaveformGenerator::run(HostPath("/w/h.waveinput"), HostPath("/w/none"), HostPath("/w/n")));
    QVERIFY(!QFile::exists(HostPath("/w/n")));
}

QTEST_GUILESS_MAIN(TestWaveformGenerator)
#include "tst_waveformgenerator.moc"

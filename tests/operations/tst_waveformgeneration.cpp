#include "devices/headconfiguration.h"
#include "operations/waveformgeneration.h"

#include <QtTest>

namespace {

// A calibration of 0.0375 V per DAC count: 30 V is DAC 800.
const QByteArray TABLE = "10=0.375\n410=15.375\n810=30.375\n";

} // namespace

class TestWaveformGeneration : public QObject
{
    Q_OBJECT

    QTemporaryDir app;
    HeadConfiguration heads;

    QString Path(const QString& name) const { return app.path() + '/' + name; }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Vpp1 30 and Vpp2 10 for every head; the board of "Silent" does not answer.
    static bool Vpp(const HeadElement& head, double& vpp1, double& vpp2)
    {
        vpp1 = 30.0;
        vpp2 = 10.0;
        return head.id != QLatin1String("Silent");
    }

private slots:
    void initTestCase()
    {
        for (const char* id : {"A", "Silent"}) {
            HeadElement head;
            head.id = id;
            head.vppAdjustment = 2.0;
            heads.AddHeadElement(head);
        }
    }

    void init()
    {
        QDir(app.path()).removeRecursively();
        QDir().mkpath(app.path());
    }

    void writesDescriptionsAndSamples()
    {
        // An 11-value line is left out; parts past the twelfth are ignored.
        Write("waveinput.1", "0.9,0,2,0.2,2.1,2,1,1.5,1,0,0,0,extra\n"
                             " 1 , 0 , 1 , x , 1 , 1 , 1 , 1 , 0 , 1 , 0 , 0 \n"
                             "1,2,3,4,5,6,7,8,9,10,11\n\n");
        Write("waveinput.5", "1,0,2,0,2,2,1,1.5,1,0,0,0\n");
        QDir().mkpath(Path("waveform/7"));
        Write("waveinput.7", "1,0,2,0,2,2,1,1.5,1,0,0,0\n");
        Write("calibration/A", TABLE);
        Write("calibration/Silent", TABLE);
        Write("waveform/3/Silent", "kept\n");
        Write("waveform/3/Silent.waveinput", "kept\n");

        const WaveformGeneration::Outcome outcome = WaveformGeneration::Run(heads, app.path(), Vpp);

        QCOMPARE(int(outcome.result), int(WaveformGeneration::Result::Generated));
        QCOMPARE(outcome.skippedHeads, QStringList("Silent"));
        QCOMPARE(Read("waveform/1/A.waveinput"),
                 QByteArray("27.6, 0, 2, 14, 2.1, 2, 30.6, 1.5, 1, 0, 0, 0\n"
                            "30.6, 0, 1, 10, 1, 1, 30.6, 1, 0, 1, 0, 0\n"));
        // No template: the built-in lines, without the head adjustment.
        QCOMPARE(Read("waveform/3/A.waveinput"),
                 QByteArray("30, 0, 2.0, 30, 2.5, 2.0, 30, 1.5, 0, 0, 0, 0\n"
                            "30, 0, 2.0, 12, 2.1, 2.0, 30, 1.3, 1, 0, 0, 0\n"
                            "30, 0, 2.0, 11, 2.1, 2.0, 30, 1.3, 1, 1, 0, 0\n"
                            "30, 0, 2.0, 10, 2.1, 2.0, 30, 1.5, 1, 1, 1, 0\n"));
        QCOMPARE(Read("waveform/5/A.waveinput"),
                 QByteArray("30.6, 0, 2, 10, 2, 2, 30.6, 1.5, 1, 0, 0, 0\n"));
        // A drop mode of its own: an empty description, so no samples.
        QVERIFY(QFileInfo::exists(Path("waveform/7/A.waveinput")));
        QCOMPARE(Read("waveform/7/A.waveinput"), QByteArray());
        QVERIFY(!QFileInfo::exists(Path("waveform/7/A")));
        // 30 V through the table is DAC 800; the five lead samples carry all four flags.
        const QList<QByteArray> samples = Read("waveform/3/A").split('\n');
        QCOMPARE(samples.size(), 2049);
        QCOMPARE(samples[0], QByteArray::number(800 + 15 * 1024));
        // A head whose board is silent keeps its files.
        QCOMPARE(Read("waveform/3/Silent"), QByteArray("kept\n"));
        QCOMPARE(Read("waveform/3/Silent.waveinput"), QByteArray("kept\n"));
        QVERIFY(!QFileInfo::exists(Path("waveform/1/Silent.waveinput")));
        // Nothing is left behind, and the working directory is the caller's.
        QCOMPARE(QDir(Path("waveform/3")).entryList(QDir::Files).size(), 4);
        QVERIFY(QDir::currentPath() != Path("waveform"));
    }

    void nothingWithoutCalibration()
    {
        const WaveformGeneration::Outcome outcome = WaveformGeneration::Run(heads, app.path(), Vpp);
        QCOMPARE(int(outcome.result), int(WaveformGeneration::Result::NoCalibrationFiles));
        for (const char* mode : {"1", "3", "5"})
            QVERIFY(QDir(Path(QString("waveform/") + mode)).isEmpty());
    }

    void noDropModeFolders()
    {
        Write("waveform", "a file where the folder belongs");
        Write("calibration/A", TABLE);
        QCOMPARE(int(WaveformGeneration::Run(heads, app.path(), Vpp).result),
                 int(WaveformGeneration::Result::NoDropModeFolders));
    }
};

QTEST_MAIN(TestWaveformGeneration)
#include "tst_waveformgeneration.moc"

#include "controller/work.h"
#include "devices/carriage.h"
#include "platform/sysroot.h"
#include "simworkrig.h"

#include <QtTest>

// A damaged FPGA bitstream in the application folder. The controller is built once per
// process, so this power-up has its own program.
class TestWorkFpgaPowerUp : public QObject, public SimWorkRig
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ServePrinter()); }

    void cleanupTestCase() { Stop(); }

    // The FPGA takes every piece of the file but does not start: the first box names the
    // file, the carriage's failures follow as ever.
    void damagedBitstreamIsNamedFirst()
    {
        const QString path = SysRoot::AppDir() + Carriage::BITSTREAM_FILE;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        for (int i = 0; i < 64; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        file.close();

        BuildWork();
        QTRY_VERIFY_WITH_TIMEOUT(central->controlRequests.contains(CTRL_ENCODER_FAIL), 20000);
        QVERIFY(!printer->fpga.Configured());
        QVERIFY2(central->infoTexts.size() >= 2, qPrintable(central->infoTexts.join(" | ")));
        QCOMPARE(central->infoTexts[0],
                 QString("The carriage FPGA file %1 failed to load.").arg(path));
        QCOMPARE(central->infoTexts[1], QString("Error talking to carriage"));
    }
};

QTEST_MAIN(TestWorkFpgaPowerUp)
#include "tst_workfpgapowerup.moc"

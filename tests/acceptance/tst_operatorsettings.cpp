/*
 * Starts the printer program on a root folder whose files were spoiled through a callback given to
 * Start, then checks what it did about them. Each test waits for idle, then for the operator's
 * message in the system log, and last compares the files left under the root with the bytes it
 * planted. Those bytes are kept in locals that the callback fills or reads by reference, so they
 * must outlive the Start call.
 */
#include "controller/settingsunits.h"
#include "liveprinter.h"
#include "storageimage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

constexpr int POWER_UP_MS = 90000;
constexpr int STEP_MS = 60000;

// Appended straight to the root, which gives paths such as root + "/usr/local/bin/" +
// "appsettings.xml", so both slashes are needed.
const QString appFolder = "/usr/local/bin/";
const QString storageFolder = "/media/storage/";

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one. Without it, the
    // "empty" row would pass even if appsettings.damaged had never been written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Empty content counts as success: the file is truncated and 0 bytes written equals size 0.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace

// A settings file or a storage block file damaged while the printer was off: it powers up
// to idle all the same and tells the operator what it started from.
class TestOperatorSettings : public QObject
{
    Q_OBJECT

private slots:
    void damagedSettingsFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("lastGoodKept");
        QTest::newRow("cut to half") << "half" << false;
        QTest::newRow("garbage") << "garbage" << false;
        QTest::newRow("empty") << "empty" << false;
        // The damage is the same as in the first row, so only the kept copy can change the
        // outcome.
        QTest::newRow("cut to half, last good copy kept") << "half" << true;
    }
    void damagedSettingsFile()
    {
        QFETCH(QString, damage);
        QFETCH(bool, lastGoodKept);
        LivePrinter printer;
        QByteArray sample, damaged, lastGood;
        const QString failure = printer.Start([&](const QString& root) {
            const QString settings = root + appFolder + "appsettings.xml";
            sample = ReadFile(settings);
            // Half is rounded down, so 101 bytes leave 50. The garbage literal is split after \x7f
            // because E is a hex digit and would otherwise be read as part of the escape. Any
            // other damage name gives an empty file.
            damaged = damage == "half"      ? sample.left(sample.size() / 2)
                      : damage == "garbage" ? QByteArray("\x7f"
                                                         "ELF\x02\x01 not settings <<<")
                                            : QByteArray();
            // The replacement works on a copy, since replace() changes its object in place. The
            // different delay, 600 instead of 300, lets the final comparison tell the last good
            // settings from the defaults.
            lastGood = QByteArray(sample).replace("<StandyDelay>300<", "<StandyDelay>600<");
            if (!WriteFile(settings, damaged) ||
                (lastGoodKept && !WriteFile(root + appFolder + "appsettings.lastgood", lastGood)))
                qWarning("cannot damage %s", qPrintable(settings));
        });
        // An empty string from Start means success; any other text is shown as the reason for the
        // failure.
        QCOMPARE(failure, QString());
        QVERIFY2(printer.WaitForState("PRINTER_IDLE", POWER_UP_MS), qPrintable(printer.Log()));
        const QString started = lastGoodKept
                                    ? "its last good settings."
                                    : "its default settings; have them checked by service.";
        QVERIFY2(printer.WaitForSystemLog("Box shown: Information Message: The settings file was "
                                          "damaged and has been kept as appsettings.damaged. The "
                                          "printer started with " +
                                              started,
                                          STEP_MS),
                 qPrintable(printer.SystemLog()));
        const QString folder = printer.Root() + appFolder;
        QCOMPARE(ReadFile(folder + "appsettings.damaged"), damaged);
        // Without a last good copy, the defaults written back must match the undamaged file byte
        // for byte.
        QCOMPARE(ReadFile(folder + "appsettings.xml"), lastGoodKept ? lastGood : sample);
        QCOMPARE(printer.Stop(), QString());
    }

    // The storage block file overwritten with garbage, its backup good: the printer keeps
    // its number, serial number, counts and settings.
    void garbageStorageBlockFile()
    {
        LivePrinter printer;
        QByteArray garbage(2 * StorageImage::EmcBlock, '\0');
        // The fixed seed gives the same garbage in every run. fillRange counts 32-bit words, hence
        // the byte size divided by 4.
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(garbage.data()),
                                      garbage.size() / 4);
        QByteArray number(4, '\0');
        // 42 is stored as the bytes 2a 00 00 00, whatever the byte order of the test computer.
        qToLittleEndian<qint32>(42, number.data());
        // The values are distinct so that each can be recognised after the restart: 1234 and 56 as
        // counts, 42 and SN-ACCEPT in the status reply.
        const QByteArray stored = StorageImage::Image()
                                      .life(1234)
                                      .u64(40, 56)
                                      .unit(APP_SETTINGS_STOREIX_PRINTERNUMER, number)
                                      .unit(APP_SETTINGS_STOREIX_NETWORKIP, "192.168.7.42")
                                      .put(2116, "SN-ACCEPT")
                                      .sealed(9);
        const QString failure = printer.Start([&](const QString& root) {
            const QString folder = root + storageFolder;
            if (!WriteFile(folder + "emcstorage.bak",
                           StorageImage::BlockFileWith(QByteArray(), stored)) ||
                !WriteFile(folder + "emcstorage", garbage))
                qWarning("cannot damage %s", qPrintable(folder));
        });
        QCOMPARE(failure, QString());
        QVERIFY2(printer.WaitForState("PRINTER_IDLE", POWER_UP_MS), qPrintable(printer.Log()));
        QVERIFY2(printer.WaitForSystemLog("Box shown: Information Message: The stored print "
                                          "counts and settings were damaged and have been kept "
                                          "as emcstorage.damaged. The printer started with "
                                          "their backup copy.",
                                          STEP_MS),
                 qPrintable(printer.SystemLog()));
        const QString status = printer.Query("get status");
        // The text before -42 is left open, but [^<]* keeps the match inside one name element.
        QVERIFY2(status.contains(QRegularExpression("<name>[^<]*-42:SN-ACCEPT</name>")),
                 qPrintable(status));
        const QString folder = printer.Root() + storageFolder;
        QCOMPARE(ReadFile(folder + "emcstorage.damaged"), garbage);
        const QByteArray newest = StorageImage::Newest(ReadFile(folder + "emcstorage"));
        // The life count is read at byte 32 and the second count at byte 40, where u64(40, 56) put
        // it.
        QCOMPARE(qFromLittleEndian<quint64>(newest.constData() + 32), quint64(1234));
        QCOMPARE(qFromLittleEndian<quint64>(newest.constData() + 40), quint64(56));
        // Of the first 64 bytes only the two counts are compared; from there on everything must
        // equal the backup, including the serial number at 2116.
        QCOMPARE(newest.mid(64), stored.mid(64)); // units, serial number
        QCOMPARE(printer.Stop(), QString());
    }
};

QTEST_MAIN(TestOperatorSettings)
#include "tst_operatorsettings.moc"

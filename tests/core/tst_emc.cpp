/*
 * Exercises Emc, which keeps two fixed-size blocks in one file with a backup copy beside it. The
 * tests read and write through the Read and Write helpers and then inspect the files directly, so
 * both the returned bytes and what lies on disk are checked. One Emc object serves all the tests
 * while init empties the folder beneath it, so results must follow the files found at each call,
 * not contents remembered from an earlier test. Captured log lines tell which recovery path was
 * taken.
 */
#include "core/emc.h"
#include "core/emcfiles.h"
#include "platform/sysroot.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// One block is 131072 bytes, so block 1 starts at that offset and the whole file has 262144.
const int BlockSize = Emc::EMC_BLOCK_SIZE;
const int FileSize = 2 * BlockSize;

QString Folder()
{
    return SysRoot::Path("/media/storage");
}
// These paths lack the system root: the TestSupport helpers take them as they are, while QFile
// needs them passed through SysRoot::Path.
const QString BlockFile = "/media/storage/emcstorage";
const QString BackupFile = "/media/storage/emcstorage.bak";

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and so on, repeating after 256
// bytes.
QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Returns a null array unless exactly size bytes were read. The 0x55 filling exposes bytes that a
// seemingly successful read left untouched.
QByteArray Read(Emc& emc, int ix, int size)
{
    QByteArray bytes(size, '\x55');
    return emc.readFlashBlock(ix, bytes.data(), unsigned(size)) == size ? bytes : QByteArray();
}

bool Write(Emc& emc, int ix, const QByteArray& bytes)
{
    return emc.writeFlashBlock(ix, bytes.constData(), unsigned(bytes.size())) == bytes.size();
}

} // namespace

class TestEmc : public QObject
{
    Q_OBJECT

private:
    TestSupport::SysLogCapture log;
    // Declared after log, so it is built while the capture exists and destroyed before it.
    Emc emc{Folder(), 2, EmcFiles::Posix()};

    bool Exists(const QString& path) { return QFile::exists(SysRoot::Path(path)); }

private slots:
    void init()
    {
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        log.Clear();
    }

    void firstReadCreatesZeroFile()
    {
        // Reading block 1 of a missing file creates both blocks, not just the one asked for.
        QCOMPARE(Read(emc, 1, 100), QByteArray(100, '\0'));
        QCOMPARE(TestSupport::ReadRootFile(BlockFile), QByteArray(FileSize, '\0'));
        QVERIFY(
            log.HasLineStarting("Emc::block file '" + Folder() + "/emcstorage' does not exists"));
        QVERIFY(!Exists(BlockFile + ".new"));
    }

    void writesReachTheirBlockAndTheBackup()
    {
        const QByteArray one = Pattern(2136, 1);
        const QByteArray zero = Pattern(500, 9);
        QVERIFY(Write(emc, 1, one));
        // Block 0 is written second, so the checks also show that a later write leaves the other
        // block alone.
        QVERIFY(Write(emc, 0, zero));
        QCOMPARE(Read(emc, 1, one.size()), one);
        QCOMPARE(Read(emc, 0, zero.size()), zero);
        const QByteArray file = TestSupport::ReadRootFile(BlockFile);
        QCOMPARE(file.size(), FileSize);
        QCOMPARE(file.mid(BlockSize, one.size()), one);
        QVERIFY(file.mid(BlockSize + one.size()) == QByteArray(BlockSize - one.size(), '\0'));
        QCOMPARE(TestSupport::ReadRootFile(BackupFile), file);
        QVERIFY(!Exists(BlockFile + ".new") && !Exists(BackupFile + ".new"));
    }

    void invalidParametersTouchNothing_data()
    {
        QTest::addColumn<int>("ix");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("negative index") << -1 << 10u << "Emc::Invalid block index: -1";
        QTest::newRow("index past end") << 2 << 10u << "Emc::Invalid block index: 2";
        // One byte more than a block holds. The buffer in the test is just as large, so even an
        // accepted call would stay within it.
        QTest::newRow("too large") << 0 << 131073u << "Emc::write size too large: 131073";
    }
    void invalidParametersTouchNothing()
    {
        QFETCH(int, ix);
        QFETCH(uint, size);
        QFETCH(QString, message);
        QByteArray buffer(131073, '\0');
        QCOMPARE(emc.readFlashBlock(ix, buffer.data(), size), -1);
        QCOMPARE(emc.writeFlashBlock(ix, buffer.constData(), size), -1);
        // One line from the read and one from the write; the text says "write size" for both.
        QCOMPARE(log.Lines(), QStringList({message, message}));
        QVERIFY(!Exists(BlockFile));
    }

    // A damaged or missing block file is taken from the backup, which stays in place.
    void backupReplacesDamagedFile_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << false << "Emc::recovering backup block file";
        QTest::newRow("missing") << true << "Emc::using backup block file";
    }
    void backupReplacesDamagedFile()
    {
        QFETCH(bool, remove);
        QFETCH(QString, message);
        const QByteArray data = Pattern(300, 3);
        QVERIFY(Write(emc, 1, data));
        // Taken before the damage, as the reference for both files afterwards.
        const QByteArray backup = TestSupport::ReadRootFile(BackupFile);
        if (remove)
            QFile::remove(SysRoot::Path(BlockFile));
        else
            QFile::resize(SysRoot::Path(BlockFile), 100);
        QCOMPARE(Read(emc, 1, data.size()), data);
        QVERIFY(log.HasLineStarting(message));
        QCOMPARE(TestSupport::ReadRootFile(BlockFile), backup);
        QCOMPARE(TestSupport::ReadRootFile(BackupFile), backup);
    }

    void shortFileWithoutBackupIsKept()
    {
        const QByteArray start = Pattern(100, 5);
        TestSupport::WriteRootFile(BlockFile, start);
        // Block 1 would start at 131072, far beyond the 100 bytes present, so the read fails.
        // Block 0 is still readable below, since 40 bytes fit into the 100.
        QVERIFY(Read(emc, 1, 10).isNull());
        QVERIFY(
            log.HasLineStarting("Emc::read block beyond data size. startOffset=131072 readSize=10 "
                                "dataSize=100!"));
        QCOMPARE(TestSupport::ReadRootFile(BlockFile), start);
        QCOMPARE(Read(emc, 0, 40), start.left(40));
    }

    void writeMakesWholeFile_data()
    {
        QTest::addColumn<QByteArray>("blockFile"); // null: missing
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QByteArray>("expectedBlock0");
        const QByteArray old = Pattern(FileSize, 4);
        QTest::newRow("no files") << QByteArray() << QByteArray() << QByteArray(BlockSize, '\0');
        // Block 0 must come from the old backup, while the start of block 1 holds the new data.
        QTest::newRow("only backup") << QByteArray() << old << old.left(BlockSize);
        // The 100 bytes present are kept and the other 130972 of block 0 are filled with zeros.
        QTest::newRow("short file")
            << old.left(100) << QByteArray() << old.left(100) + QByteArray(BlockSize - 100, '\0');
    }
    void writeMakesWholeFile()
    {
        QFETCH(QByteArray, blockFile);
        QFETCH(QByteArray, backup);
        QFETCH(QByteArray, expectedBlock0);
        if (!blockFile.isNull())
            TestSupport::WriteRootFile(BlockFile, blockFile);
        if (!backup.isNull())
            TestSupport::WriteRootFile(BackupFile, backup);
        const QByteArray data = Pattern(2136, 6);
        QVERIFY(Write(emc, 1, data));
        const QByteArray file = TestSupport::ReadRootFile(BlockFile);
        QCOMPARE(file.size(), FileSize);
        QCOMPARE(file.left(BlockSize), expectedBlock0);
        QCOMPARE(file.mid(BlockSize, data.size()), data);
        // The backup must match the new contents, even where an older backup supplied block 0.
        QCOMPARE(TestSupport::ReadRootFile(BackupFile), file);
    }
};

QTEST_GUILESS_MAIN(TestEmc)
#include "tst_emc.moc"

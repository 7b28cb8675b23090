#include "filesizelimit.h"
#include "platform/wholefile.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

// Whole-file replacement: the new content whole, or the old file untouched.
class TestWholeFile : public QObject
{
    Q_OBJECT

    const QString folder = TestSupport::Root() + "/whole";
    const QString path = folder + "/file";

private slots:
    void init()
    {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
    }

    void replacesTheFile()
    {
        QVERIFY(WriteWholeFile(path, QByteArray(5000, 'n')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(5000, 'n'));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"file"});
    }

    // A disk that takes only part of the content: the old file stays whole, no part of
    // the new one is left beside it.
    void cutWriteKeepsTheOldFile()
    {
        bool written = true;
        {
            const TestSupport::FileSizeLimit fullDisk(100);
            written = WriteWholeFile(path, QByteArray(5000, 'n'));
        }
        QVERIFY(!written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old content\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"file"});
    }

    void missingFolderFails() { QVERIFY(!WriteWholeFile(folder + "/none/file", "x")); }
};

QTEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"

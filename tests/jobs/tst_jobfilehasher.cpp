/*
 * Checks the digest JobFileHasher gives for a file that is still being written: it must equal the
 * MD5, in hex, of the bytes reported through Written, and be empty when the file cannot be opened.
 */
#include "jobs/jobfilehasher.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QtTest>

class TestJobFileHasher : public QObject
{
    Q_OBJECT

private slots:
    // The hasher trails the writer; its digest covers exactly what was reported written.
    void followsTheWriter_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one piece") << 1 << 1000;
        // 40 pieces of 70001 bytes make 2800040 bytes, and the odd piece size keeps the reported
        // ends from lining up with round read sizes.
        QTest::newRow("pieces across read sizes") << 40 << 70001;
    }
    void followsTheWriter()
    {
        QFETCH(int, pieces);
        QFETCH(int, pieceSize);
        const QString path = TestSupport::Root() + "/job";
        QFile file(path);
        // Unbuffered, so a piece is in the file before Written reports it; otherwise the hasher
        // could look for bytes still held in QFile's buffer.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        JobFileHasher hasher(path);
        QByteArray all;
        for (int i = 0; i < pieces; ++i) {
            const QByteArray piece(pieceSize, char('a' + i % 26));
            QCOMPARE(file.write(piece), qint64(pieceSize));
            all += piece;
            hasher.Written(all.size());
        }
        // Bytes beyond what was reported are not part of the digest.
        file.write("tail");
        QCOMPARE(hasher.Finish(), QCryptographicHash::hash(all, QCryptographicHash::Md5).toHex());
    }

    void unreadableFileGivesNoDigest()
    {
        JobFileHasher hasher(TestSupport::Root() + "/missing");
        hasher.Written(10);
        QCOMPARE(hasher.Finish(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestJobFileHasher)
#include "tst_jobfilehasher.moc"

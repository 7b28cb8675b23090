#include "core/logger.h"
#include "remote/sarvente.h"

#include <QtConcurrent>
#include <QtTest>

class TestSarvente : public QObject
{
    Q_OBJECT

private:
    static void Drain()
    {
        while (sarvente().QueuedLineCount() > 0)
            sarvente().TakeLogBatch();
    }

private slots:
    void init() { Drain(); }

    void linesAreCutThenTrimmed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("queued");
        QTest::newRow("trimmed") << "  a b \t\n" << "a b";
        QTest::newRow("cut at 256") << QString(300, 'x') << QString(256, 'x');
        QTest::newRow("cut before trim")
            << QString(250, 'y') + QString(10, ' ') + "tail" << QString(250, 'y');
        QTest::newRow("blank") << "   " << "";
    }
    void linesAreCutThenTrimmed()
    {
        QFETCH(QString, line);
        QFETCH(QString, queued);
        sarvente().SendLog(line);
        QCOMPARE(sarvente().TakeLogBatch(), QStringList{queued});
    }

    void queueKeepsNewest2048()
    {
        for (int i = 0; i < Sarvente::MaxQueuedLines + 5; ++i)
            sarvente().SendLog(QString::number(i));
        QCOMPARE(sarvente().QueuedLineCount(), Sarvente::MaxQueuedLines);
        const QStringList batch = sarvente().TakeLogBatch();
        QCOMPARE(batch.size(), Sarvente::UploadBatchLines);
        QCOMPARE(batch.first(), QString("5"));

        sarvente().ReturnLogBatch(batch);
        QCOMPARE(sarvente().QueuedLineCount(), Sarvente::MaxQueuedLines);
        QCOMPARE(sarvente().TakeLogBatch().first(), QString("5"));
    }

    void stopNowReturnsWhenNotRunning()
    {
        QElapsedTimer timer;
        timer.start();
        sarvente().StopNow();
        QVERIFY(timer.elapsed() < 1000);
    }

    // The logger's mutex is taken first, the queue's second; the upload side takes only
    // the queue's. Writers and the upload side together must neither block nor lose lines.
    void lockOrderUnderLoad()
    {
        QTemporaryDir dir;
        Logger log(dir.path() + "/printerlog", QString());
        const int writers = 4;
        const int linesEach = 200;
        std::atomic<bool> writing{true};
        std::atomic<int> uploaded{0};
        QFuture<void> upload = QtConcurrent::run([&] {
            while (writing || sarvente().QueuedLineCount() > 0) {
                QStringList batch = sarvente().TakeLogBatch();
                if (batch.size() % 2) { // put some back, as after a failed upload
                    sarvente().ReturnLogBatch(batch);
                    batch = sarvente().TakeLogBatch();
                }
                uploaded += batch.size();
            }
        });
        QList<QFuture<void>> futures;
        for (int w = 0; w < writers; ++w)
            futures.append(QtConcurrent::run([&log, w] {
                for (int i = 0; i < linesEach; ++i)
                    log << QString("w%1 l%2").arg(w).arg(i);
            }));
        for (QFuture<void>& future : futures)
            future.waitForFinished();
        writing = false;
        upload.waitForFinished();
        QCOMPARE(uploaded.load(), writers * linesEach);

        QFile file(dir.path() + "/printerlog");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), writers * linesEach);
    }
};

QTEST_GUILESS_MAIN(TestSarvente)
#include "tst_sarvente.moc"

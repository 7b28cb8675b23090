#include "sim/machine.h"

#include <QtTest>

// The machine's motion time, as the power-up benchmark reports it.
class TestSimMachine : public QObject
{
    Q_OBJECT

private slots:
    // Moves that overlap count once; a later move adds its own time.
    void overlappingMovesCountOnce()
    {
        SimMachine machine;
        QElapsedTimer clock;
        clock.start();
        machine.StartMove(SimMachine::CARRIAGE, 5.0, 60);
        machine.StartMove(SimMachine::TABLE, 2.0, 30);
        machine.NoteMotion(80);                 // the platform, 20 ms past the carriage
        const qint64 lag = clock.elapsed() + 1; // how much later the last two may have started
        const double overlapped = machine.MotionMs();
        QVERIFY2(overlapped >= 80 && overlapped <= 80 + lag,
                 qPrintable(QString::number(overlapped)));
        QTest::qWait(100); // beyond every move above
        machine.NoteMotion(20);
        QCOMPARE(machine.MotionMs(), overlapped + 20);
    }
};

QTEST_GUILESS_MAIN(TestSimMachine)
#include "tst_simmachine.moc"

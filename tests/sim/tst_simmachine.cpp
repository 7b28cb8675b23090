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
        machine.StartMove(SimMachine::CARRIAGE, 5.0, 60);
        machine.StartMove(SimMachine::TABLE, 2.0, 30);
        machine.NoteMotion(40); // the platform
        QVERIFY(qAbs(machine.MotionMs() - 60) < 15);
        QTest::qWait(100);
        machine.NoteMotion(20);
        QVERIFY(qAbs(machine.MotionMs() - 80) < 15);
    }
};

QTEST_GUILESS_MAIN(TestSimMachine)
#include "tst_simmachine.moc"

/*
 * Runs the head voltage calibration from start to finish against simulated head drive boards and
 * checks what it leaves on disk. One model table feeds both the head configuration given to the
 * program and the gain and offset set on the boards, so the expected voltages can be computed. The
 * old tables and waveforms are put back before a test, then a calibration thread runs while the
 * test's own thread collects its message boxes. Success must replace tables and waveforms; failure
 * must leave both as they were.
 */
#include "devices/headconfiguration.h"
#include "fakecommandrunner.h"
#include "operations/calibrationthread.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "printrig.h"

#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// The even side of board 8 drives carriage head 1 (White1), the odd side of board 10
// head 2 (Cyan), the even side of board 13 head 3 (Black), as PrintRig's carriage has them.
struct ModelHead
{
    const char* id;
    int address;
    int board;
    bool odd;
    double gain;
    double offset;
};
// A head's voltage is modelled as offset + gain * DAC level: at 810, White1 gives 30.375 V, Cyan
// 0.5 + 32.4 = 32.9 V and Black 1 + 28.35 = 29.35 V. The gains differ, so a table stored under the
// wrong head would be noticed.
const ModelHead MODEL[] = {{"White1", 1, 8, false, 0.0375, 0.0},
                           {"Cyan", 2, 10, true, 0.04, 0.5},
                           {"Black", 3, 13, false, 0.035, 1.0}};
// About 0.0136 V, the tolerance for a table entry. The leading 2.5 keeps the whole left-to-right
// expression in floating point; 104700 / 4700 on its own would be cut to 22.
constexpr double VOLTS_PER_COUNT = 2.5 / 4095 * 104700 / 4700;
// Two points on White1's line (10 * 0.0375 = 0.375), whereas a new table has 17, so old and new
// cannot be mistaken for each other.
const QByteArray OLD_TABLE = "10=0.375\n810=30.375\n";

QString AppPath(const QString& name)
{
    return SysRoot::AppDir() + '/' + name;
}

QByteArray Read(const QString& name)
{
    // A missing file reads as empty, so the comparison in the calling test fails instead of this
    // helper.
    QFile file(AppPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& name, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(AppPath(name)).path());
    QFile file(AppPath(name));
    // A failure here marks the test as failed but returns only from this helper; the calling test
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// (DAC level, volts) of a calibration table.
QList<QPair<int, double>> Table(const QByteArray& text)
{
    QList<QPair<int, double>> points;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        // Skips pieces that are not one key and one value, such as the empty one after the final
        // newline.
        if (pair.size() == 2)
            points.append({pair[0].toInt(), pair[1].toDouble()});
    }
    return points;
}

} // namespace

class TestCalibration : public QObject
{
    Q_OBJECT

    PrintRig rig;
    FakeCommandRunner commands;
    HeadConfiguration heads;
    QStringList boxes;

    SimHeadDriveBoard& Board(int address)
    {
        // The index is not checked: the address must be that of a board the simulated printer has.
        return *rig.printer.heads[size_t(address - SimPrinter::FIRST_HEAD_BOARD)];
    }
    void OnBoard(int address, const std::function<void(SimHeadDriveBoard&)>& change)
    {
        SimHeadDriveBoard& board = Board(address);
        // The lambda refers to this function's locals, so the change has to be done by the time
        // Call returns.
        rig.printer.bus.Call([&] { change(board); });
    }

    // Runs one calibration to its end, answering its boxes; true when it succeeded.
    bool Calibrate() { return Calibrate(heads); }
    bool Calibrate(HeadConfiguration& config)
    {
        CalibrationThread thread(rig.carriage.get(), &config);
        QObject answerer;
        // The blocking connection holds the calibration thread until the box is recorded here. The
        // test's thread must therefore keep processing events while it waits; going straight to
        // wait() would lock both threads at the first box.
        connect(
            &thread, &CalibrationThread::boxRequested, &answerer,
            [this](bool warning, const QString& title, const QString& text) {
                boxes.append(QString("%1|%2|%3").arg(warning ? "warning" : "info", title, text));
            },
            Qt::BlockingQueuedConnection);
        thread.start();
        // On a time-out the macro executes a plain return, which a function returning bool cannot
        // contain, hence the lambda around it.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 60000); }();
        thread.wait();
        return thread.Succeeded();
    }

    // The old calibration and waveforms a failed run must leave alone.
    void PlaceOldCalibration()
    {
        QDir(AppPath("calibration")).removeRecursively();
        QDir(AppPath("calibration_new")).removeRecursively();
        for (const ModelHead& head : MODEL) {
            Write(QString("calibration/") + head.id, OLD_TABLE);
            Write(QString("waveform/3/") + head.id, "old samples\n");
        }
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.2);
        for (const ModelHead& model : MODEL) {
            HeadElement head;
            head.id = model.id;
            head.address = model.address;
            head.CANAddress = model.board;
            head.datumY = model.odd ? 1.5 : 1.0;
            heads.AddHeadElement(head);
        }
        TestSupport::InstallShippedFile("waveinput.3");
    }

    void init()
    {
        boxes.clear();
        // Undoes the "no hardware" row, whose setting outlasts its test.
        ESDCAN::SetCanPresentState(true);
        for (const ModelHead& head : MODEL) {
            const ModelHead model = head;
            OnBoard(model.board, [model](SimHeadDriveBoard& board) {
                board.SetSilent(false);
                board.SetZeroReadings(false);
                board.SetSideHead(model.odd, model.address);
                board.SetGain(model.odd, model.gain, model.offset);
                board.SetCeiling(model.odd, std::numeric_limits<double>::infinity());
            });
        }
        PlaceOldCalibration();
    }

    void convergesToTheModelGains()
    {
        // A leftover of an earlier run must not be installed with the new tables; the exact file
        // list below would show it.
        Write("calibration_new/stale", "left by a failed run\n");
        QVERIFY(Calibrate());
        QVERIFY(boxes.isEmpty());
        const QStringList files = QDir(AppPath("calibration")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({"Black", "Cyan", "White1"}));
        for (const ModelHead& head : MODEL) {
            const auto table = Table(Read(QString("calibration/") + head.id));
            // 17 levels from 10 to 810 in steps of 50: 10 + 16 * 50 = 810.
            QCOMPARE(table.size(), 17);
            QCOMPARE(table.first().first, 10);
            QCOMPARE(table.last().first, 810);
            for (const auto& point : table)
                QVERIFY2(
                    std::abs(point.second - (head.offset + head.gain * point.first)) <=
                        VOLTS_PER_COUNT,
                    qPrintable(
                        QString("%1 at %2: %3 V").arg(head.id).arg(point.first).arg(point.second)));
            // The waveforms were made anew from the new tables.
            QCOMPARE(Read(QString("waveform/3/") + head.id).count('\n'), 2048);
        }
        QVERIFY(!QFileInfo::exists(AppPath("calibration_new")));
        QVERIFY(!QFileInfo::exists(AppPath("calibration_old")));
        QVERIFY(rig.carriage->IsAmpStarted());
        QCOMPARE(commands.Calls().last().program, QStringLiteral("/bin/sync"));
    }

    void noHeadsLeaveAnEmptyCalibration()
    {
        HeadConfiguration none;
        QVERIFY(Calibrate(none));
        QVERIFY(QDir(AppPath("calibration")).isEmpty());
        // An information box alone does not make the run fail: with no heads it still reports
        // success.
        QCOMPARE(boxes, QStringList("info|Error|No calibration files found!\n\n"
                                    "Please do head voltage calibration first."));
    }

    void failureKeepsTheOldCalibration_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("silent board") << "silent";
        QTest::newRow("board silent from DAC 260") << "silentfrom";
        QTest::newRow("zero readings") << "zero";
        QTest::newRow("head never reaches the target") << "ceiling";
        QTest::newRow("no hardware") << "nohardware";
    }
    void failureKeepsTheOldCalibration()
    {
        QFETCH(QString, fault);
        // Only Cyan's board is disturbed, yet the tables of all three heads must stay old: a
        // calibration is taken over whole or not at all.
        OnBoard(10, [fault](SimHeadDriveBoard& board) {
            board.SetSilent(fault == "silent");
            board.SetZeroReadings(fault == "zero");
            // Set in each row, with -1 in place of 260, because init() does not reset this value.
            board.SetSilentFrom(true, fault == "silentfrom" ? 260 : -1);
            // Cyan's line passes 12 V at (12 - 0.5) / 0.04 = 287.5, so from level 310 on (12.9 V)
            // the model lies above the ceiling.
            if (fault == "ceiling")
                board.SetCeiling(true, 12.0);
        });
        ESDCAN::SetCanPresentState(fault != "nohardware");
        // An earlier successful run may have left the amplifier on; stopped here, it shows below
        // that a failed run does not start it.
        rig.carriage->StopAmp();
        QVERIFY(!Calibrate());
        QCOMPARE(boxes, QStringList("warning|Calibration Failed|"
                                    "Failed to calibrate head drive board voltage!"));
        for (const ModelHead& head : MODEL) {
            QCOMPARE(Read(QString("calibration/") + head.id), OLD_TABLE);
            QCOMPARE(Read(QString("waveform/3/") + head.id), QByteArray("old samples\n"));
        }
        QVERIFY(!rig.carriage->IsAmpStarted());
        if (fault == "nohardware")
            return;
        // The tables as far as they were read stay for a look; after the failed reading
        // every line holds its value.
        const auto cyan = Table(Read("calibration_new/Cyan"));
        QCOMPARE(cyan.size(), 17);
        if (fault != "silentfrom")
            return;
        QCOMPARE(cyan[4].first, 210);
        // The last level before the board falls silent: 0.5 + 0.04 * 210 = 8.9 V.
        QVERIFY(cyan[4].second > 8.0);
        for (const auto& point : cyan.mid(5))
            QCOMPARE(point.second, -1.0);
        const auto white = Table(Read("calibration_new/White1"));
        // White1 at 260 is 9.75 V. That it has this value but none at 310 shows that the heads are
        // read level by level, and that one failure ends the reading for all.
        QVERIFY(white[5].second > 9.0); // read before Cyan failed at 260
        QCOMPARE(white[6].second, -1.0);
    }
};

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"

/*
 * Runs HeadConfiguration against two simulated head drive boards on a simulated CAN bus. Most
 * cases write a file under the test root, call Loaded() to parse TWO_BOARDS with the rig's CAN
 * client, and then check the parsed heads, the boards grouped from them, or the frames and files
 * that result. The rig lives from initTestCase to cleanupTestCase, so the simulators carry their
 * state from one case to the next, while the heater states file is removed after each case.
 * Protocol violations gathered by the bus fail the run at the end.
 */
#include "boardrig.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "filesizelimit.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simheaddriveboard.h"
#include "testsupport.h"

#include <QtTest>
#include <cmath>

namespace {

const char* const CONFIG = "/usr/local/bin/HeadsConfiguration.xml";
const char* const STATES = "/usr/local/bin/.headsHeaterStates";

// Boards 8 (white, Yellow) and 14 (Cyan); the last head of board 8 leaves Kp out.
const QByteArray TWO_BOARDS = R"(<Configuration>
<add id="outside" color="black" CANAddress="8"/>
<Heads>
 <add id="W1" color="white" headAddress="1" CANAddress="8" headDatumX="1.5" headDatumY="x"
      heaterTempTarget="30" heaterTempKp="9"/>
 <add id="Y" color="Yellow" headAddress="2" CANAddress="8" saberAngle="0.25"
      heaterTempTarget="40.5" heaterTempKi="0.5" heaterTempILimit="-2"/>
 <add id="W2" color="WHITE" CANAddress="8" heaterTempTarget="40.5" heaterTempKi="0.5"
      heaterTempILimit="-2"/>
 <add id="C" color="Cyan" headAddress="abc" CANAddress="14"/>
</Heads>
<add id="after" color="red" CANAddress="30"/>
</Configuration>)";

QString ConfigPath()
{
    return SysRoot::Path(CONFIG);
}

} // namespace

class TestHeadConfiguration : public QObject
{
    Q_OBJECT

private:
    // The addresses must match the CANAddress values in TWO_BOARDS, or the parsed boards would
    // have no simulator to answer them.
    SimHeadDriveBoard white{8};
    SimHeadDriveBoard cyan{14};
    // Gets pointers to the two boards. Declared after them, it is destroyed before them even when
    // cleanupTestCase stops early.
    std::unique_ptr<BoardRig> rig;

    HeadConfiguration Loaded()
    {
        TestSupport::WriteRootFile(CONFIG, TWO_BOARDS);
        HeadConfiguration config(rig->can.get());
        // QVERIFY2 leaves its function with a bare return, which a function returning a
        // HeadConfiguration cannot do, so the check sits in a void lambda. A failure is recorded,
        // but Loaded() still goes on and returns the configuration as parsed so far.
        [&] { QVERIFY2(config.FromXmlFile(ConfigPath()), qPrintable(config.errorString())); }();
        return config;
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.05);
        rig = std::make_unique<BoardRig>(std::initializer_list<SimBoard*>{&white, &cyan});
    }
    void cleanupTestCase()
    {
        // The violations are read before the reset because the bus belongs to the rig.
        QVERIFY2(rig->bus.Violations().isEmpty(), qPrintable(rig->bus.Violations().join('\n')));
        rig.reset();
    }
    // Runs after every case, failed ones included. Without it, states written by one case would
    // still be there for the next one that loads heater states.
    void cleanup() { QFile::remove(SysRoot::Path(STATES)); }

    void headsAndBoards()
    {
        HeadConfiguration config = Loaded();
        // Six add elements, but only the four inside Heads count; "outside" and "after" are
        // skipped, so address 30 makes no board either.
        QCOMPARE(config.headCount(), 4);
        QCOMPARE(config.boardCount(), 2);
        QCOMPARE(config.FindByIndex(0)->id, QString("W1"));
        QCOMPARE(config.FindByIndex(0)->datumX, 1.5);
        // headDatumY is "x" in the file: text that is no number reads as 0 and does not fail the
        // load. The headAddress "abc" of the last head gives 0 in the same way.
        QCOMPARE(config.FindByIndex(0)->datumY, 0.0);
        QCOMPARE(config.FindByIndex(1)->saberAngle, 0.25);
        QCOMPARE(config.FindByIndex(3)->address, 0);
        QVERIFY(!config.FindByIndex(4));
        QVERIFY(!config.FindByIndex(-1));
        // W2 is found in lower case, so ids match without regard to case.
        QString id = "w2";
        QCOMPARE(config.FindById(id), config.FindByIndex(2));

        const HeadBoard* board = config.GetBoard(0);
        // The heads of board 8 are white, Yellow and WHITE. The third differs from the first only
        // in case, so it adds nothing and the first spelling stays.
        QCOMPARE(board->colors, QString("0-white/Yellow"));
        QCOMPARE(board->heaterTempTarget, 40.5);
        // A later head replaces the board's heater values as a whole. W1 gave Kp 9, but W2 leaves
        // it out, so the board ends with NOT_SET instead of keeping 9; the target likewise goes
        // from 30 to 40.5.
        QCOMPARE(board->heaterTempKp, HeadBoard::NOT_SET);
        QCOMPARE(board->heaterTempKi, 0.5);
        QCOMPARE(board->heaterTempILimit, -2.0);
        QVERIFY(!board->heaterActive);
        QCOMPARE(config.GetBoard(1)->colors, QString("Cyan"));
        QVERIFY(!config.GetBoard(2));
    }

    void shippedFile()
    {
        // Parsing needs no CAN client, so none is passed here.
        HeadConfiguration config;
        QVERIFY2(config.FromXmlFile(SHIPPED_HEADS), qPrintable(config.errorString()));
        QCOMPARE(config.headCount(), 6);
        QCOMPARE(config.boardCount(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(config.GetBoard(i)->CANAddress, 8 + i);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("write");
        // Heads still held after the failed load: those read before the error stay in the
        // configuration.
        QTest::addColumn<int>("heads");
        QTest::newRow("missing") << QByteArray() << false << 0;
        // The text breaks off inside the second head, so the load fails with the first head
        // already stored.
        QTest::newRow("broken after one head")
            << QByteArray("<C><Heads><add id=\"a\" CANAddress=\"8\"/><add id=") << true << 1;
        // Well-formed XML with an empty Heads element; the document type alone makes the load
        // fail.
        QTest::newRow("document type")
            << QByteArray("<!DOCTYPE C [<!ENTITY e \"x\">]><C><Heads/></C>") << true << 0;
        // A head id names files in the calibration and waveform folders.
        for (const char* id : {"../escape", "a/b", "..", ".", ""})
            QTest::addRow("head id \"%s\"", id)
                << QStringLiteral("<C><Heads><add id=\"a\" CANAddress=\"8\"/>"
                                  "<add id=\"%1\" CANAddress=\"9\"/></Heads></C>")
                       .arg(id)
                       .toUtf8()
                << true << 1;
    }
    void badFiles()
    {
        // A file left by an earlier row or case would otherwise be read in the row that expects
        // none.
        QFile::remove(ConfigPath());
        QFETCH(bool, write);
        QFETCH(QByteArray, content);
        if (write)
            TestSupport::WriteRootFile(CONFIG, content);
        HeadConfiguration config;
        QVERIFY(!config.FromXmlFile(ConfigPath()));
        QVERIFY(!config.errorString().isEmpty());
        QTEST(config.headCount(), "heads");
    }

    void heaterStates()
    {
        // The first line matches board "0-white/Yellow" despite its different case. The line with
        // a colour but no state does no harm, and Cyan stays off.
        TestSupport::WriteRootFile(STATES, "0-White/yellow yes\nCyan\nCyan no\n");
        HeadConfiguration config = Loaded();
        config.getHeaterConfigStates();
        QVERIFY(config.GetBoard(0)->heaterActive);
        QVERIFY(!config.GetBoard(1)->heaterActive);
        config.saveHeaterConfigStates();
        // Saving writes one line per board with the spelling of the heads file, so the odd case
        // and the line without a state are gone.
        QCOMPARE(TestSupport::ReadRootFile(STATES), QByteArray("0-white/Yellow yes\nCyan no\n"));
    }

    // A write the disk cuts short leaves the old states whole, with no part file beside.
    void cutHeaterStatesWriteKeepsTheOldFile()
    {
        const QByteArray old = "0-White/yellow yes\nCyan no\n";
        TestSupport::WriteRootFile(STATES, old);
        HeadConfiguration config = Loaded();
        {
            // Eight bytes are too few: even with both heaters off the text takes 26, 18 for
            // "0-white/Yellow no" and 8 for "Cyan no", line feeds included. The inner block ends
            // the limit before the checks run.
            const TestSupport::FileSizeLimit fullDisk(8);
            config.saveHeaterConfigStates();
        }
        QCOMPARE(TestSupport::ReadRootFile(STATES), old);
        // The wildcard would also catch a part file named after the states file, and QDir::Hidden
        // is needed because the names start with a dot.
        QCOMPARE(
            QDir(SysRoot::AppDir()).entryList({".headsHeaterStates*"}, QDir::Files | QDir::Hidden),
            QStringList{".headsHeaterStates"});
    }

    // Only set values go out; the heater switch follows the states file.
    void setTemps()
    {
        TestSupport::WriteRootFile(STATES, "Cyan yes\n");
        HeadConfiguration config = Loaded();
        // Drops earlier traffic so that the log holds only what SetTemps causes.
        rig->bus.ClearLog();
        config.SetTemps();
        QList<int> sentTo8;
        for (const SimFrame& frame : rig->bus.Log()) {
            // Frames from the simulators are logged too; only those the client sent to board 8
            // count.
            if (frame.source == SimFrame::Source::Client && CanId::Device(frame.Id()) == 8)
                sentTo8 << CanId::Message(frame.Id());
        }
        // Kp and Kd are not set for board 8, so no frame goes out for them. The states file names
        // only Cyan, yet board 8 still gets a heater state frame, which switches it off.
        QCOMPARE(sentTo8,
                 (QList<int>{HeadDriveBoard::MSG_SET_TEMP_TARGET, HeadDriveBoard::MSG_SET_TEMP_KI,
                             HeadDriveBoard::MSG_SET_TEMP_ILIMIT,
                             HeadDriveBoard::MSG_SET_HEATER_STATE}));
        // Each starts at the opposite of the expected value, so a read that did not happen fails
        // the checks.
        bool whiteOn = true, cyanOn = false;
        double target = 0;
        // Values are copied out first and compared afterwards, because a failing QCOMPARE inside
        // the lambda would return from the lambda only.
        rig->bus.Call([&] {
            whiteOn = white.HeaterOn();
            cyanOn = cyan.HeaterOn();
            target = white.HeaterSetting(HeadDriveBoard::MSG_SET_TEMP_TARGET);
        });
        QVERIFY(!whiteOn);
        QVERIFY(cyanOn);
        QCOMPARE(target, 40.5);
    }

    void checkVoltages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("result");
        // Head1 is the board's index, here the Cyan board at address 14, and each failing side
        // adds an entry with a trailing space. Only its odd side, at 11.5 V, fails.
        QTest::newRow("all") << int(HeadConfiguration::CHECK_ALL) << false << false
                             << "Head1/Odd:11.5 ";
        // The low voltage is on the Cyan board, which this type leaves out, so the check passes
        // with an empty result.
        QTest::newRow("white only")
            << int(HeadConfiguration::CHECK_WHITE_ONLY) << false << true << "";
        QTest::newRow("colour only")
            << int(HeadConfiguration::CHECK_COLOR_ONLY) << false << false << "Head1/Odd:11.5 ";
        // A side that gives no reading is reported as -1, the value a failed voltage read leaves
        // behind.
        QTest::newRow("silent board")
            << int(HeadConfiguration::CHECK_ALL) << true << false << "Head1/Odd:-1 Head1/Even:-1 ";
    }
    void checkVoltages()
    {
        QFETCH(bool, silent);
        QFETCH(int, type);
        rig->bus.Call([&] {
            white.SetVoltages(30, 30);
            cyan.SetVoltages(11.5, 30);
            cyan.SetSilent(silent);
        });
        HeadConfiguration config = Loaded();
        QString result;
        const bool passes = config.CheckVoltages(result, HeadConfiguration::CheckVoltageType(type));
        // Undone before the checks, since a failing QTEST returns at once and would leave the
        // shared board silent for later cases.
        rig->bus.Call([&] { cyan.SetSilent(false); });
        QTEST(passes, "passes");
        QTEST(result, "result");
    }

    void formatVoltage()
    {
        double v = 31.24;
        // One decimal is kept, so 31.24 becomes 31.2. With false the number is ignored.
        QCOMPARE(HeadConfiguration::FormatVoltageResults(true, v), QString("31.2"));
        QCOMPARE(HeadConfiguration::FormatVoltageResults(false, v), QString("FAIL"));
    }
};

QTEST_GUILESS_MAIN(TestHeadConfiguration)
#include "tst_headconfiguration.moc"

/*
 * Checks that the pump and valve calls of PrinterHelper reach the right channels of two simulated
 * ink slot boards on a simulated CAN bus. The settings tie colours and pressures to channels, the
 * calls send frames, and the tests wait for those with rig.Sent() before they read the boards.
 * Boards and bus last for the whole run, so init() stops the pumps and clears the frame log first.
 */
#include "core/appsettings.h"
#include "devices/inkslotcontroller.h"
#include "jobs/helper.h"
#include "sim/siminkslotboard.h"
#include "simcanrig.h"

#include <QtTest>

using Pumps = QList<QList<int>>; // speed per board and channel, -1 for untouched

class TestHelperPumps : public QObject
{
    Q_OBJECT

    SimCanRig rig;
    // The second number is the device index and has to agree with the one set in initTestCase().
    SimInkSlotBoard board0{0, 4};
    SimInkSlotBoard board1{1, 5};

    Pumps Speeds()
    {
        Pumps speeds;
        for (SimInkSlotBoard* board : {&board0, &board1}) {
            QList<int> channels;
            for (int channel = 0; channel < 3; ++channel)
                channels << board->ChannelState(channel).speed;
            speeds << channels;
        }
        return speeds;
    }

private slots:
    void initTestCase()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0 = 4;
        config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_1 = 5;
        // The mixed case shows that colours are matched without regard to it, and "White1" is on
        // both boards so that the choice between them can be seen.
        const char* const colors[2][3] = {{"Cyan", "White1", "Yellow"},
                                          {"Black", "white1", "WHITE2"}};
        for (int board = 0; board < 2; ++board)
            for (int channel = 0; channel < 3; ++channel) {
                INK_SLOT_CHANNEL_t& entry = config.INK_SLOT_CONTROLLER[board].channels[channel];
                entry.ColorID = colors[board][channel];
                // This value differs for each of the six channels, so a pressure taken from the
                // wrong one would be noticed.
                entry.Pressure0 = 10.0 * board + channel;
                entry.Pressure1 = 20.0;
            }
        rig.bus.Attach(&board0);
        rig.bus.Attach(&board1);
    }
    void cleanupTestCase()
    {
        // The bus was given pointers to the boards, so they are taken off it before they are
        // destroyed.
        rig.bus.Detach(&board1);
        rig.bus.Detach(&board0);
    }

    // Starts from an empty log: the frames counted are this init's own.
    void init()
    {
        rig.bus.ClearLog();
        PrinterHelper::SetInkPumps(OFF, COUNTER_CLOCKWISE);
        // Two boards with three channels each make six frames. Waiting for them before the log is
        // cleared keeps late ones out of the next count.
        rig.Sent(6);
        rig.bus.ClearLog();
    }

    void pumps_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("frames");
        QTest::addColumn<Pumps>("speeds");
        QTest::newRow("all") << "all" << 6 << Pumps{{2, 2, 2}, {2, 2, 2}};
        // Two channels carry "White1": only the first, board 0 before board 1.
        QTest::newRow("one colour") << "white1" << 1 << Pumps{{0, 2, 0}, {0, 0, 0}};
        QTest::newRow("last channel") << "White2" << 1 << Pumps{{0, 0, 0}, {0, 0, 2}};
        QTest::newRow("unknown colour") << "Red" << 0 << Pumps{{0, 0, 0}, {0, 0, 0}};
        QTest::newRow("whites") << "whites" << 3 << Pumps{{0, 2, 0}, {0, 2, 2}};
    }
    void pumps()
    {
        QFETCH(QString, call);
        QFETCH(int, frames);
        if (call == "all")
            PrinterHelper::SetInkPumps(MEDIUM, CLOCKWISE);
        else if (call == "whites")
            PrinterHelper::SetWhiteInkPumps(MEDIUM, CLOCKWISE);
        else
            PrinterHelper::SetInkPump(call, MEDIUM, CLOCKWISE);
        // Six valve frames follow the pump frames, so the wait has an end even for "Red", where no
        // pump frame is due: 0 + 6.
        PrinterHelper::SetInkValves(false); // frames to wait for
        QCOMPARE(int(rig.Sent(size_t(frames + 6)).size()), frames + 6);
        QTEST(Speeds(), "speeds");
    }

    void pressuresComeFromTheSettings()
    {
        // Finds "Black" on board 1, channel 0, whose Pressure0 was set to 10.0 * 1 + 0 = 10.0.
        PrinterHelper::SetInkPump("black", HIGH, CLOCKWISE);
        rig.Sent(1);
        const SimInkSlotBoard::Channel pump = board1.ChannelState(0);
        QCOMPARE(pump.direction, int(CLOCKWISE));
        QCOMPARE(pump.pressure0, InkSlotController::Pressure2Count(10.0));
        QCOMPARE(pump.pressure1, InkSlotController::Pressure2Count(20.0));
    }

    void valves()
    {
        PrinterHelper::SetInkValves(true);
        rig.Sent(6);
        for (SimInkSlotBoard* board : {&board0, &board1})
            for (int output = 0; output < 3; ++output)
                QVERIFY(board->AuxOutput(output));
    }
};

QTEST_GUILESS_MAIN(TestHelperPumps)
#include "tst_helperpumps.moc"

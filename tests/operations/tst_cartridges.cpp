/*
 * Checks how ink cartridges are read, judged, booked and reported, using two simulated ink slot
 * boards with three channels each on a simulated CAN bus. Tests of a single cartridge place a chip
 * image in a slot, call CheckState() and compare the state, the bytes left on the chip and the
 * number of read and write frames sent. Tests of the manager cover all six slots and look at its
 * status text, log lines, labels, lamp and board restarts. Booked ink stays in memory until a
 * later check writes it to the chip, so many tests book first and check afterwards. Before each
 * test the chips are loaded afresh and the frame log is emptied.
 */
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/cartridgechip.h"
#include "operations/cartridgemanager.h"
#include "platform/clock.h"
#include "sim/siminkslotboard.h"
#include "simcanrig.h"
#include "testsupport.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

using Chip = SimInkSlotBoard::Chip;
using SimCartridge = SimInkSlotBoard::Cartridge;
// Lets these enums be used as columns of test data and be fetched again by QFETCH.
Q_DECLARE_METATYPE(Chip)
Q_DECLARE_METATYPE(CARTRIDGE_STATE)

namespace {

// First of three consecutive message numbers, 40 to 42 for reading and 43 to 45 for writing, which
// Frames() counts together.
constexpr int READ_EEPROM = 40;
constexpr int WRITE_EEPROM = 43;
const char* const LOG = "/usr/local/bin/printerlog";

// Everything but colour and serial keeps the simulator's defaults, on which the expected numbers
// here rest: 220 mL, nothing used, version 2, expiry 31-12-2099 and a good checksum.
SimCartridge Full(const char* color, quint64 serial)
{
    SimCartridge cartridge;
    cartridge.color = color;
    cartridge.serial = serial;
    return cartridge;
}

// A chip image changed after it was laid out, with its checksum made right again.
QByteArray Patched(const SimCartridge& cartridge, const std::function<void(uint8_t*)>& patch)
{
    QByteArray image = cartridge.Image();
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    patch(bytes);
    // Must come after the patch: with the old checksum the chip would be reported as
    // CARTRIDGE_BAD_CHECKSUM before the patched field was judged.
    SimCartridge::Seal(image);
    return image;
}

// The chip counts in thousandths of a millilitre: 170 mL used reads as 170000.
uint32_t InkUsedOnChip(const QByteArray& image)
{
    return CartridgeChip::Get32(reinterpret_cast<const uint8_t*>(image.constData()),
                                CartridgeChip::INK_USED);
}

} // namespace

class TestCartridges : public QObject
{
    Q_OBJECT

    SimCanRig rig;
    SimInkSlotBoard boards[2] = {{0, 0}, {1, 1}};

    // Slot order of the default settings: Cyan, Magenta, Yellow, Black, White1, White2.
    void LoadAll()
    {
        // The two white chips fit the slots White1 and White2 although they carry no number and
        // differ in case.
        const char* colors[2][3] = {{"Cyan", "Magenta", "Yellow"}, {"Black", "white", "WHITE"}};
        // Serials run from 100 to 105 in slot order; Black, board 1 channel 0, gets 100 + 3 + 0 =
        // 103, which bookingsAndQuestionsPerColour() looks for.
        for (int board = 0; board < 2; ++board)
            for (int channel = 0; channel < 3; ++channel)
                Load(board, channel, Full(colors[board][channel], 100 + board * 3 + channel));
    }
    // Also makes the chip present again, so a slot emptied or made faulty by an earlier test works
    // once more.
    void Load(int board, int channel, const SimCartridge& cartridge)
    {
        boards[board].SetChipImage(channel, cartridge.Image());
        boards[board].SetChip(channel, Chip::Present);
    }
    size_t Frames(int firstMessage, int device = 0)
    {
        // Filters by board as well as by message, so traffic of the other board does not disturb a
        // count. The log runs on until ClearLog(), which a test calls before the step it wants to
        // measure.
        return rig
            .Sent(0,
                  [=](const SimFrame& frame) {
                      const int message = CanId::Message(frame.Id());
                      return CanId::Device(frame.Id()) == device && message >= firstMessage &&
                             message < firstMessage + 3;
                  })
            .size();
    }
    static QStringList LogLinesSince(int start)
    {
        // Dropping empty parts removes the piece after the final newline, so the size is the
        // number of lines written.
        const QStringList lines =
            QString::fromUtf8(TestSupport::ReadRootFile(LOG)).split('\n', Qt::SkipEmptyParts);
        return lines.mid(start);
    }
    static int LogLineCount() { return LogLinesSince(0).size(); }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.2); // reply time-outs of 200 ms stay clear of a loaded machine
        // Starts from an empty log; afterwards tests note the line count first and look only at
        // what was added.
        TestSupport::WriteRootFile(LOG, QByteArray());
        for (SimInkSlotBoard& board : boards)
            rig.bus.Attach(&board);
    }
    void cleanupTestCase()
    {
        // The boards are declared after the rig and so destroyed before it; once detached, the bus
        // no longer points to them.
        for (SimInkSlotBoard& board : boards)
            rig.bus.Detach(&board);
    }
    void init()
    {
        for (SimInkSlotBoard& board : boards) {
            // Silence and write errors are settings of the board, not of the chip, so loading new
            // images would not clear them.
            board.SetSilent(false);
            for (int channel = 0; channel < 3; ++channel)
                board.SetWriteStatus(channel, 0);
        }
        LoadAll();
        rig.bus.ClearLog();
    }

    void stateFromChip_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<CARTRIDGE_STATE>("state");
        QTest::addColumn<double>("percent");

        // With a size of 100 mL the amount left is also the percentage: 74.9 used leaves 25.1.
        auto used = [](double usedML, int sizeInML = 100) {
            SimCartridge cartridge = Full("Cyan", 7);
            cartridge.sizeInML = sizeInML;
            cartridge.inkUsedML = usedML;
            return cartridge;
        };
        // Changes the cartridge before its image is laid out, so the checksum covers the change.
        // Patched() is for values that the simulated cartridge's own fields cannot express, such
        // as month 13.
        auto with = [](std::function<void(SimCartridge&)> change) {
            SimCartridge cartridge = Full("Cyan", 7);
            change(cartridge);
            return cartridge.Image();
        };
        const QDate today = QDate::currentDate();
        QTest::newRow("more than a quarter") << used(74.9).Image() << CARTRIDGE_OK << 25.1;
        // The limits belong to the lower state: exactly 25 % is already low and exactly 10 %
        // already critical.
        QTest::newRow("exactly 25 %") << used(75).Image() << CARTRIDGE_INK_LOW << 25.0;
        QTest::newRow("exactly 10 %") << used(90).Image() << CARTRIDGE_INK_CRITICAL_LOW << 10.0;
        QTest::newRow("exactly 0") << used(100).Image() << CARTRIDGE_INK_EMPTY << 0.0;
        // More used than the cartridge held gives 0 %, not -30 %.
        QTest::newRow("over-used") << used(130).Image() << CARTRIDGE_INK_EMPTY << 0.0;
        // A size of 0 allows no percentage; -100 stands for an unknown level, as it does for chips
        // that cannot be judged.
        QTest::newRow("volume 0") << used(0, 0).Image() << CARTRIDGE_INK_EMPTY << -100.0;
        // The expiry date itself is still a good day; the state changes the day after.
        QTest::newRow("expires today")
            << with([&](SimCartridge& c) { c.expiry = today; }) << CARTRIDGE_OK << 100.0;
        QTest::newRow("expired yesterday")
            << with([&](SimCartridge& c) { c.expiry = today.addDays(-1); }) << CARTRIDGE_EXPIRED
            << 100.0;
        QTest::newRow("expiry month 13") << Patched(Full("Cyan", 7), [](uint8_t* b) {
            CartridgeChip::Put16(b, CartridgeChip::EXP_MONTH, 13);
        }) << CARTRIDGE_EXPIRED << 100.0;
        // Next year written with two digits, for instance 31 for 2031. Taken literally it would
        // lie long in the past and the cartridge would count as expired.
        QTest::newRow("two-digit year") << Patched(Full("Cyan", 7), [&](uint8_t* b) {
            CartridgeChip::Put16(b, CartridgeChip::EXP_YEAR, today.year() % 100 + 1);
        }) << CARTRIDGE_OK << 100.0;
        QTest::newRow("clear fits any slot")
            << with([](SimCartridge& c) { c.color = "CLEAR"; }) << CARTRIDGE_OK << 100.0;
        QTest::newRow("other colour") << with([](SimCartridge& c) { c.color = "Magenta"; })
                                      << CARTRIDGE_COLOR_MISMATCH << -100.0;
        // The name runs on without a zero byte, so matching only its first four letters would
        // wrongly accept it as Cyan.
        QTest::newRow("colour without end byte")
            << with([](SimCartridge& c) { c.color = "Cyanxxxxxxxxxxxxxxxxx"; })
            << CARTRIDGE_COLOR_MISMATCH << -100.0;
        QTest::newRow("bad checksum") << with([](SimCartridge& c) { c.goodChecksum = false; })
                                      << CARTRIDGE_BAD_CHECKSUM << -100.0;
        QTest::newRow("old version")
            << with([](SimCartridge& c) { c.version = 1; }) << CARTRIDGE_VERSION_MISMATCH << -100.0;
        // The checksum is judged before the version, since a damaged chip's version number means
        // nothing.
        QTest::newRow("old version, bad checksum") << with([](SimCartridge& c) {
            c.version = 1;
            c.goodChecksum = false;
        }) << CARTRIDGE_BAD_CHECKSUM << -100.0;
        // Version 1 is known but too old, a mismatch; 0 and 3 are not known at all and count as
        // bad.
        QTest::newRow("version 0")
            << with([](SimCartridge& c) { c.version = 0; }) << CARTRIDGE_BAD_VERSION << -100.0;
        QTest::newRow("version 3")
            << with([](SimCartridge& c) { c.version = 3; }) << CARTRIDGE_BAD_VERSION << -100.0;
    }
    void stateFromChip()
    {
        QFETCH(QByteArray, image);
        QFETCH(CARTRIDGE_STATE, state);
        QFETCH(double, percent);
        boards[0].SetChipImage(0, image);
        // A new object has nothing cached, so even CheckState(false) has to read the whole chip.
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), state);
        QVERIFY(qAbs(cyan.GetInkPercentage() - percent) < 1e-9);
        // The chip image has 128 bytes, so 16 reads fetch it 8 bytes at a time.
        QCOMPARE(Frames(READ_EEPROM), size_t(16));
        QCOMPARE(Frames(WRITE_EEPROM), size_t(0)); // nothing booked, nothing written
    }

    // Chip bytes written out by hand: the simulated board and the program must both
    // agree with them, not only with each other.
    void handWrittenChipImage()
    {
        const QByteArray golden = QByteArray::fromHex(
            "0200dc003412000000004379616e0000" // version 2, 220 mL, serial 0x1234, "Cyan"
            "00000000000000000000000000000000"
            "00000000000000000000000000000000"
            "00000000000000000000000000000000"
            "00001f000c003308eb00000000000000" // expires 31-12-2099, checksum 0xEB
            "ebd8d600000000000000000000000000" // its copy, 55000 thousandths of a mL used
            "00000000000000000000000000000000"
            "00000000000000000000000000000000");
        SimCartridge cartridge = Full("Cyan", 0x1234);
        cartridge.inkUsedML = 55;
        QCOMPARE(cartridge.Image().toHex(), golden.toHex());

        boards[0].SetChipImage(0, golden);
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        // (220 - 55) / 220 = 75 %.
        QCOMPARE(cyan.GetInkPercentage(), 75.0);
        QCOMPARE(cyan.GetSerial(), qint64(0x1234));
        // Only books the ink; the CheckState() that follows writes 55 + 5 = 60 mL to the chip.
        cyan.ConsumeInk(5);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        // Bytes 80 to 95 are the sixth row of the image above. 60000 is 0xEA60, stored low byte
        // first as 60 ea 00 00 behind the unchanged checksum copy.
        QCOMPARE(boards[0].ChipImage(0).mid(80, 16).toHex(),
                 QByteArray("eb60ea00000000000000000000000000")); // 60000 written back
        CartridgeManager manager;
        manager.CheckCartridges(false);
        QCOMPARE(manager.GetInkExpireDate("cyan"), QDate(2099, 12, 31).toString(Qt::TextDate));
    }

    void twoDigitExpiryYear()
    {
        // 99 has to be read as 2099, not 1999. Month and day are changed too, so the date cannot
        // come from the default expiry.
        boards[0].SetChipImage(0, Patched(Full("Cyan", 7), [](uint8_t* b) {
                                   CartridgeChip::Put16(b, CartridgeChip::EXP_YEAR, 99);
                                   CartridgeChip::Put16(b, CartridgeChip::EXP_MONTH, 2);
                                   CartridgeChip::Put16(b, CartridgeChip::EXP_DAY, 28);
                               }));
        CartridgeManager manager;
        manager.CheckCartridges(false);
        QCOMPARE(manager.GetInkExpireDate("cyan"), QDate(2099, 2, 28).toString(Qt::TextDate));
    }

    void chipFaults_data()
    {
        QTest::addColumn<Chip>("chip");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<CARTRIDGE_STATE>("state");
        QTest::addColumn<int>("reads");
        QTest::newRow("no chip") << Chip::Absent << false << CARTRIDGE_NOT_FOUND << 1;
        QTest::newRow("busy") << Chip::Busy << false << CARTRIDGE_EEPROM_BUSY << 1;
        QTest::newRow("bus error") << Chip::BusError << false << CARTRIDGE_BUS_ERROR << 1;
        // The chip is there but the board does not answer. Only this case is tried again; a fault
        // the board reports in its reply is accepted after one read.
        QTest::newRow("no reply, three tries") << Chip::Present << true << CARTRIDGE_COMM_FAIL << 3;
    }
    void chipFaults()
    {
        QFETCH(Chip, chip);
        QFETCH(bool, silent);
        QFETCH(CARTRIDGE_STATE, state);
        QFETCH(int, reads);
        Cartridge cyan("Cyan", 0, 0);
        // Fills the cache first, so the test shows that a fault also discards what was known of a
        // good cartridge.
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        rig.bus.ClearLog();
        boards[0].SetChip(0, chip);
        boards[0].SetSilent(silent);
        // Asks for a full read, yet a reported fault ends it after the first frame instead of the
        // 16th.
        QCOMPARE(cyan.CheckState(true), state);
        QCOMPARE(Frames(READ_EEPROM), size_t(reads));
        QCOMPARE(cyan.GetInkPercentage(), -100.0);
        // Not good any more: the next check reads the whole chip again.
        boards[0].SetChip(0, Chip::Present);
        boards[0].SetSilent(false);
        rig.bus.ClearLog();
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        QCOMPARE(Frames(READ_EEPROM), size_t(16));
    }

    void sameCartridgeCostsOneReadAndSwapRereads()
    {
        boards[0].SetChipImage(0, Full("Cyan", 7).Image()); // 220 mL
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        rig.bus.ClearLog();
        // (220 - 170) / 220 is 22.7 %, below the 25 % limit.
        cyan.ConsumeInk(170); // 50 of 220 left: low, from the cache
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_INK_LOW);
        // One read is enough to recognise the cartridge; the rest comes from memory, brought up to
        // date by the booking.
        QCOMPARE(Frames(READ_EEPROM), size_t(1));
        QCOMPARE(Frames(WRITE_EEPROM), size_t(2));
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 170000u);

        SimCartridge other = Full("Cyan", 8);
        other.inkUsedML = 10;
        boards[0].SetChipImage(0, other.Image());
        rig.bus.ClearLog();
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        // One read that notices another cartridge, then 16 for its whole chip.
        QCOMPARE(Frames(READ_EEPROM), size_t(17));
        QCOMPARE(cyan.GetSerial(), qint64(8));
        // The 170 mL booked on the first cartridge must not show here: only the 10 mL on the new
        // chip count.
        QCOMPARE(cyan.GetInkPercentage(), 210.0 / 220 * 100);
    }

    void writeBackFailureKeepsInkPending()
    {
        boards[0].SetChipImage(0, Full("Cyan", 7).Image());
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        cyan.ConsumeInk(12.5);
        // From here the board answers writes with an error status and the chip keeps its old
        // count.
        boards[0].SetWriteStatus(0, 3);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_WRITE_ERROR);
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 0u);
        cyan.ConsumeInk(2.5);
        // A full read of the same cartridge keeps what it has not learnt yet.
        QCOMPARE(cyan.CheckState(true), CARTRIDGE_WRITE_ERROR);
        boards[0].SetWriteStatus(0, 0);
        QCOMPARE(cyan.CheckState(true), CARTRIDGE_OK);
        // 12.5 mL from before the failed write plus 2.5 mL booked after it: both arrive, and once
        // only.
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 15000u);
        rig.bus.ClearLog();
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        // After a successful write nothing is pending, so a further check must not write again.
        QCOMPARE(Frames(WRITE_EEPROM), size_t(0));
    }

    // Ink a cartridge was not told of is charged to that cartridge, not to another one put
    // in its slot meanwhile.
    void pendingInkFollowsItsCartridge()
    {
        const QByteArray first = Full("Cyan", 7).Image();
        // Same colour as the first cartridge, so only the serial tells the two apart.
        SimCartridge other = Full("Cyan", 8);
        other.inkUsedML = 10;
        boards[0].SetChipImage(0, first);
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        cyan.ConsumeInk(12.5);
        boards[0].SetWriteStatus(0, 3);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_WRITE_ERROR);
        boards[0].SetWriteStatus(0, 0);

        boards[0].SetChipImage(0, other.Image());
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        QCOMPARE(cyan.GetInkPercentage(), 210.0 / 220 * 100);
        cyan.ConsumeInk(1);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        // 10 mL from the chip plus the 1 mL booked now; the first cartridge's 12.5 mL are not
        // charged here.
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 11000u);

        const QByteArray second = boards[0].ChipImage(0);
        // This image was taken before any booking and says 0 used, so the 12500 found afterwards
        // can only come from the amount remembered for serial 7.
        boards[0].SetChipImage(0, first);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 12500u);
        // Putting the second cartridge back must leave its 11000 as it is: its booking was settled
        // and is not charged twice.
        boards[0].SetChipImage(0, second);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_OK);
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), 11000u);
    }

    void emptyCartridgeWritesNothingUntilAllowed()
    {
        SimCartridge empty = Full("Cyan", 7);
        empty.inkUsedML = 220;
        boards[0].SetChipImage(0, empty.Image());
        Cartridge cyan("Cyan", 0, 0);
        // Booked before the first check, when the object does not yet know the cartridge is empty.
        // The check then finds 220 of 220 mL used and leaves the chip alone.
        cyan.ConsumeInk(1);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_INK_EMPTY);
        QCOMPARE(Frames(WRITE_EEPROM), size_t(0));
    }

    void inkUsedWrittenWithinChipRange_data()
    {
        // Converting a negative, undefined or too large double to uint32_t is undefined behaviour
        // in C++, so the amount has to be limited first. 1e7 mL would be 1e10 thousandths, beyond
        // the largest count of 4294967295.
        QTest::addColumn<double>("booked");
        QTest::addColumn<uint32_t>("count");
        QTest::newRow("negative") << -5.0 << 0u;
        QTest::newRow("not a number") << std::nan("") << 0u;
        QTest::newRow("beyond 32 bits") << 1e7 << std::numeric_limits<uint32_t>::max();
    }
    void inkUsedWrittenWithinChipRange()
    {
        QFETCH(double, booked);
        QFETCH(uint32_t, count);
        SimCartridge expired = Full("Cyan", 7); // expired cartridges still write back
        expired.expiry = QDate::currentDate().addDays(-1);
        boards[0].SetChipImage(0, expired.Image());
        Cartridge cyan("Cyan", 0, 0);
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_EXPIRED);
        cyan.ConsumeInk(booked);
        // Expiry takes precedence over the ink level: even 1e7 mL booked on a 220 mL cartridge
        // leaves it expired rather than empty, and an empty one would not be written.
        QCOMPARE(cyan.CheckState(false), CARTRIDGE_EXPIRED);
        QCOMPARE(InkUsedOnChip(boards[0].ChipImage(0)), count);
    }

    void statusReplyLabelsAndLog()
    {
        SimCartridge cyan = Full("Cyan", 1);
        cyan.inkUsedML = 27.5; // 87.5 % of 220
        Load(0, 0, cyan);
        boards[0].SetChip(1, Chip::Absent);
        SimCartridge yellow = Full("Yellow", 3);
        yellow.inkUsedML = 220;
        Load(0, 2, yellow);
        SimCartridge black = Full("Black", 4);
        black.inkUsedML = 170;
        Load(1, 0, black);
        SimCartridge white1 = Full("white", 5);
        white1.sizeInML = 0;
        Load(1, 1, white1);

        // Counted before the manager exists, so a line logged by its constructor would also show
        // in the total of six below.
        const int logStart = LogLineCount();
        CartridgeManager manager;
        // All six slots are listed even before the first check.
        QCOMPARE(manager.XmlCartridgeStates().count('\n'), 6);
        QVERIFY(!manager.CheckCartridges(false));
        // Levels have two decimals: Black has (220 - 170) / 220 = 22.727 %, shown as 22.73 here
        // and as 22.7 in the log. White1 is empty because its size is 0, so its level is unknown,
        // unlike Yellow's real 0.00.
        QCOMPARE(manager.XmlCartridgeStates(),
                 QString("<cartridge1> color=\"Cyan\" state=\"GOOD\" level=\"87.50\"</cartridge1>\n"
                         "<cartridge2> color=\"Magenta\" state=\"NOT FOUND\" "
                         "level=\"unknown\"</cartridge2>\n"
                         "<cartridge3> color=\"Yellow\" state=\"INK EMPTY\" "
                         "level=\"0.00\"</cartridge3>\n"
                         "<cartridge4> color=\"Black\" state=\"INK LOW\" "
                         "level=\"22.73\"</cartridge4>\n"
                         "<cartridge5> color=\"White1\" state=\"INK EMPTY\" "
                         "level=\"unknown\"</cartridge5>\n"
                         "<cartridge6> color=\"White2\" state=\"GOOD\" "
                         "level=\"100.00\"</cartridge6>\n"));

        const QStringList lines = LogLinesSince(logStart);
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].endsWith(", Info, Printer, InkStatus: Cyan-GOOD-87.5%"));
        // Without a known level the line has another form, with commas and no percentage.
        QVERIFY(lines[1].endsWith(", Info, Printer, InkStatus, Magenta, NOT FOUND"));
        QVERIFY(lines[3].endsWith(", Info, Printer, InkStatus: Black-INK LOW-22.7%"));
        manager.CheckCartridges(false);
        QCOMPARE(LogLineCount(), logStart + 6); // unchanged states are not logged again

        const InkLabelEventInfo* labels = manager.GetInkStates();
        auto label = [&](InkColorIndex ix) {
            return QString("%1 %2 %3")
                .arg(labels->get_label(ix), labels->get_label_color(ix))
                .arg(labels->get_blink(ix));
        };
        QCOMPARE(label(INK_LABEL_CYAN), QString("GOOD green 0"));
        QCOMPARE(label(INK_LABEL_MAGENTA), QString("NOT FOUND red 1"));
        // Low ink is red but steady; blinking is for states that stop printing, such as an empty
        // or missing cartridge.
        QCOMPARE(label(INK_LABEL_BLACK), QString("INK LOW red 0"));
        QCOMPARE(label(INK_LABEL_YELLOW), QString("INK EMPTY red 1"));
    }

    void readinessAndLamp_data()
    {
        QTest::addColumn<double>("usedOfCyan");
        QTest::addColumn<bool>("allAbsent");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("noneFound");
        // 20 of 220 mL is 9.1 %, critically low, yet the printer still counts as ready; only the
        // empty cartridge of the next row stops it.
        QTest::newRow("one very low") << 200.0 << false << true << false;
        QTest::newRow("one empty") << 220.0 << false << false << false;
        QTest::newRow("all slots empty") << 0.0 << true << false << true;
    }
    void readinessAndLamp()
    {
        QFETCH(double, usedOfCyan);
        QFETCH(bool, allAbsent);
        QFETCH(bool, ready);
        QFETCH(bool, noneFound);
        SimCartridge cyan = Full("Cyan", 1);
        cyan.inkUsedML = usedOfCyan;
        Load(0, 0, cyan);
        // Does nothing unless allAbsent is set. Slots are numbered through both boards: 4 is board
        // 1, channel 1.
        for (int channel = 0; allAbsent && channel < 6; ++channel)
            boards[channel / 3].SetChip(channel % 3, Chip::Absent);

        CartridgeManager manager;
        QList<bool> lamp;
        manager.SetOutputs({[&](bool on) { lamp << on; }, nullptr});
        QCOMPARE(manager.CheckCartridges(false), ready);
        QCOMPARE(manager.IsCartridgesReady(), ready);
        QCOMPARE(manager.IsNoneCartridgeFound(), noneFound);
        // One check switches the lamp exactly once, on when the cartridges are not ready.
        QCOMPARE(lamp, QList<bool>{!ready});
    }

    void boardWithThreeBusErrorsIsRestarted()
    {
        for (int channel = 0; channel < 3; ++channel)
            boards[1].SetChip(channel, Chip::BusError);
        // The counterexample: a single bus error must not restart board 0, and it keeps the
        // overall result false to the end.
        boards[0].SetChip(0, Chip::BusError); // one slot of board 0 only
        CartridgeManager manager;
        QList<int> restarted;
        // Stands in for the restart: it notes the board and repairs its chips. That no read had
        // gone to board 1 by then shows the restart comes first, so the same check already finds
        // the chips good.
        manager.SetOutputs({nullptr, [&](int device) {
                                restarted << device;
                                QCOMPARE(Frames(READ_EEPROM, 1), size_t(0)); // before reading
                                for (int channel = 0; channel < 3; ++channel)
                                    boards[1].SetChip(channel, Chip::Present);
                            }});
        QVERIFY(!manager.CheckCartridges(false));
        // The first check only records the errors; the restart they call for happens at the start
        // of the next one.
        QVERIFY(restarted.isEmpty()); // nothing had been seen yet
        QCOMPARE(manager.GetInkStatus("White2"), QString("I2C BUS ERROR"));

        rig.bus.ClearLog();
        QVERIFY(!manager.CheckCartridges(false));
        QCOMPARE(restarted, QList<int>{1});
        QCOMPARE(manager.GetInkStatus("White2"), QString("GOOD"));
        QCOMPARE(manager.GetInkStatus("Cyan"), QString("I2C BUS ERROR"));
    }

    void bookingsAndQuestionsPerColour()
    {
        CartridgeManager manager;
        manager.CheckCartridges(false);
        // Colours are matched without regard to case. An unknown colour gets a fixed answer for
        // each question: -1, "UNKNOWN", "n/a" or false.
        QCOMPARE(manager.GetInkPercentage("cYAN"), 100.0);
        QCOMPARE(manager.GetInkPercentage("Orange"), -1.0);
        QCOMPARE(manager.GetInkStatus("Orange"), QString("UNKNOWN"));
        QCOMPARE(manager.GetInkExpireDate("Orange"), QString("n/a"));
        CARTRIDGE_MANUFACTURE_INFO info;
        QVERIFY(!manager.GetMfgInfo("Orange", &info));
        QVERIFY(manager.GetMfgInfo("black", &info));
        QCOMPARE(info.version, 2);
        QCOMPARE(info.serial[0], uint8_t(103));
        QCOMPARE(manager.GetInkExpireDate("Black"), QDate(2099, 12, 31).toString(Qt::TextDate));

        // The first amount goes to the named white slots, the second to the named colours. Orange
        // has no slot, so its 11 mL are charged to no one.
        manager.ConsumeInk({"White1", "Orange"}, 22, 11);
        manager.ConsumeInk(QList<QString>{"magenta", "Yellow"}, QList<double>{44, 55}, false);
        // Without names all slots are charged, 2.2 mL for each white and 1.1 mL for each other
        // colour. White1 thus comes to 22 + 2.2 = 24.2 mL and Magenta to 44 + 1.1 = 45.1 mL.
        manager.ConsumeInk(2.2, 1.1);
        const QList<double> expected = {1.1, 45.1, 56.1, 1.1, 24.2, 2.2};
        const QStringList colours = {"Cyan", "Magenta", "Yellow", "Black", "White1", "White2"};
        // The percentages follow the bookings at once, with no check in between. Dividing by 2.2
        // gives percent of 220 mL: Magenta has (220 - 45.1) / 2.2 = 79.5 %.
        for (int i = 0; i < colours.size(); ++i)
            QVERIFY2(qAbs(manager.GetInkPercentage(colours[i]) - (220 - expected[i]) / 2.2) < 1e-9,
                     qPrintable(colours[i]));
    }

    void repeatedColourKeepsTheFirstSlot()
    {
        // A reference into the live settings, so the change is seen by whatever reads them until
        // it is undone.
        INK_SLOT_CHANNEL_t& white2 = AppSettings::Config().INK_SLOT_CONTROLLER[1].channels[2];
        const QString saved = white2.ColorID;
        white2.ColorID = "CYAN";
        const int logStart = LogLineCount();
        CartridgeManager manager;
        // Restored before the first comparison, because a failing one leaves the function and
        // later tests would find the changed slot. The manager has read its slots by now and keeps
        // five of them.
        white2.ColorID = saved;

        const QStringList lines = LogLinesSince(logStart);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("Ink slot 2 of board 1 repeats colour CYAN; slot ignored"));
        manager.CheckCartridges(false);
        const QString xml = manager.XmlCartridgeStates();
        QCOMPARE(xml.count('\n'), 5);
        QVERIFY(xml.startsWith("<cartridge1> color=\"Cyan\" state=\"GOOD\""));
    }

    void safeModeUntilNextCheck()
    {
        CartridgeManager manager;
        manager.CheckCartridges(false);
        rig.bus.ClearLog();
        manager.SafeMode();
        // Safe mode is only a label put on the slots; the bus is not used.
        QCOMPARE(Frames(READ_EEPROM), size_t(0));
        QCOMPARE(manager.GetInkStatus("Yellow"), QString("SAFEMODE"));
        QVERIFY(manager.XmlCartridgeStates().contains(
            "<cartridge3> color=\"Yellow\" state=\"SAFEMODE\" level=\"unknown\"</cartridge3>"));
        QCOMPARE(manager.GetInkStates()->get_label_color(INK_LABEL_YELLOW), QString("green"));
        // The cartridges known before safe mode are still cached, so a short check brings their
        // real states back.
        QVERIFY(manager.CheckCartridges(false));
        QCOMPARE(Frames(READ_EEPROM), size_t(3)); // the cached path, one read per slot
        QCOMPARE(manager.GetInkStatus("Yellow"), QString("GOOD"));
    }

    void stateNamesFollowValues_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        // 9 and 11 lie on either side of an unused value. A list of names that simply left 10 out
        // would give every later state the name of its neighbour.
        QTest::newRow("9") << 9 << "EEPROM BUSY";
        QTest::newRow("10, no state") << 10 << "UNKNOWN";
        QTest::newRow("11") << 11 << "OLD VERSION";
        QTest::newRow("16") << 16 << "UNKNOWN";
        // Beyond the highest value tried above; it must give a name too, not read past the end of
        // a table.
        QTest::newRow("outside") << 17 << "UNKNOWN";
    }
    void stateNamesFollowValues()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QCOMPARE(CartridgeManager::GetStateName(CARTRIDGE_STATE(state)), name);
    }
};

QTEST_GUILESS_MAIN(TestCartridges)
#include "tst_cartridges.moc"

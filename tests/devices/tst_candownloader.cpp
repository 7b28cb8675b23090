/*
 * Runs CANDownloader and FirmwareInfo against simulated boards and compares the result code, the
 * progress lines and what the board ends up holding. A new BootRig is built before each test row,
 * and its bus is asked for violations before the rig goes. A typical test builds an image, writes
 * it as a hex file, sets a fault on the simulated boot loader if it wants one, downloads through
 * the rig's CAN device and waits for the board's reset before it looks at the application and its
 * version. Where a test needs no board, a small stub bus takes the place of the rig's device.
 */
#include "bootrig.h"
#include "devices/bootloader.h"
#include "devices/candownloader.h"
#include "devices/canid.h"
#include "scaledclock.h"
#include "sim/simcontrol.h"

#include <QtTest>
#include <thread>

namespace {

// Both forms of the downloader's signal end up in this one record, so that plain and coloured
// lines keep their common order.
struct Line
{
    QString text;
    QString colour; // empty for a plain line
};

// Collects the downloader's progress lines in order.
struct Progress
{
    // The connections have no receiver object, so they last as long as the downloader and run in
    // the thread that emits. The lambdas hold this object's address: it must not be copied or
    // moved, and the downloader must not emit once it is gone.
    explicit Progress(CANDownloader& downloader)
    {
        // The signal has two overloads, so each connection has to name the one it means. The plain
        // one is stored with a null colour, which Count matches with an empty colour.
        QObject::connect(&downloader, QOverload<QString>::of(&CANDownloader::callback),
                         [this](const QString& text) {
                             lines.append({text, QString()});
                         });
        QObject::connect(&downloader, QOverload<QString, QString>::of(&CANDownloader::callback),
                         [this](const QString& text, const QString& colour) {
                             lines.append({text, colour});
                         });
    }
    // Drops the colours, for tests that care just about wording and order.
    QStringList Texts() const
    {
        QStringList texts;
        for (const Line& line : lines)
            texts << line.text;
        return texts;
    }
    // The text need match only at its start, since retry lines end in an index that varies, but
    // the colour must match exactly. A line with the right text in another colour is not counted.
    int Count(const QString& start, const QString& colour) const
    {
        // The algorithm returns a wider signed type; the cast lets QCOMPARE, which wants equal
        // types, take a plain number on the other side.
        return int(std::count_if(lines.begin(), lines.end(), [&](const Line& line) {
            return line.text.startsWith(start) && line.colour == colour;
        }));
    }
    QList<Line> lines;
};

// A bus with no board behind it: every exchange succeeds and leaves the reply as it was.
class NoBus : public CANDevice
{
public:
    // Success without an answer is the point here: the caller sees the content of its own buffer
    // and must not take it for a board's reply.
    bool SendRequest(int) override { return true; }
    bool SendData(int, const uint8_t*, uint8_t) override { return true; }
    bool ReadData(int, uint8_t*, uint8_t, int) override { return true; }
    bool SendRequestReadData(int, uint8_t*, uint8_t, int) override { return true; }
    bool SendDataReadData(int, const uint8_t*, uint8_t, uint8_t*, uint8_t, int) override
    {
        return true;
    }
    bool SendDataReadData(int, const uint8_t*, uint8_t, int, uint8_t*, uint8_t, int) override
    {
        return true;
    }
};

// A bus whose every reply is made of one byte.
class OneByteBus : public NoBus
{
public:
    explicit OneByteBus(uint8_t byte) : byte(byte) {}
    // Fills the whole reply, so the code under test finds the same byte in whatever position it
    // looks at. The other exchanges are inherited and still leave the reply alone.
    bool SendDataReadData(int, const uint8_t*, uint8_t, int, uint8_t* reply, uint8_t length,
                          int) override
    {
        std::fill(reply, reply + length, byte);
        return true;
    }

private:
    const uint8_t byte;
};

// What goes wrong in a row of the faults test. The data table carries the value as an int, so it
// is cast there and compared with these names in the switch.
enum Fault
{
    REFUSE_ENTER,
    SILENT,
    WRITE_FAILS_11_TIMES,
    CORRUPT_WRITE,
    KIND_OF_ANOTHER_GROUP,
    BAD_FILE,
    BELOW_APPLICATION_AREA,
};

enum Ends
{
    OLD_APPLICATION,
    BOOT_LOADER,
};

} // namespace

class TestCanDownloader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each data row too, so faults, flash contents and reset counts do
    // not carry over from one row to the next.
    void init() { rig = std::make_unique<BootRig>(); }
    void cleanup()
    {
        // The bus belongs to the rig, so it has to be asked before the rig is reset. This makes
        // every test also a check of the traffic, whatever else it compares.
        QCOMPARE(rig->bus.Violations(), QStringList());
        rig.reset();
    }

    void wholeUpdate_data()
    {
        // The two rows differ in the board's page size as well as in read-back, so the counts
        // expected below follow from the page size and are not written out.
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("readback");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("pages of 512") << 3 << 0 << false << 512;
        QTest::newRow("pages of 1024, read back") << 2 << 1 << true << 1024;
    }

    void wholeUpdate()
    {
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(bool, readback);
        QFETCH(int, pageSize);
        // Group 2 is served by the motion boards and group 3 by the ink boards. The image has to
        // come from the same side, or the download is refused as a mismatch.
        SimBootLoader& loader = group == 2 ? rig->motion : rig->ink;
        const FirmwareFile::Image image = group == 2 ? BootRig::MotionImage() : BootRig::InkImage();
        QList<QVariantList> hook;
        // Records each change of the application's state with the version it reports, so that the
        // order of leaving and restarting can be compared and not just the final state.
        loader.SetApplicationHook(device, [&](bool running, int high, int low) {
            hook.append({running, high, low});
        });

        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(image), group, device, readback),
                 BootLoader::ERR_NONE);

        // The download's return does not by itself show that the board has restarted, so the reset
        // is awaited before the application and the hook's record are looked at.
        QVERIFY(rig->AwaitResets(1));
        QVERIFY(loader.ApplicationRunning(device));
        QCOMPARE(loader.FlashVersion(device), QString("2.7"));
        QVERIFY(BootRig::Holds(loader.Flash(device), image));
        // Exactly two changes: the old application stops, then the new one starts and reports 2
        // and 7, the same version that the flash holds as 2.7. A second restart would add an entry
        // and fail here.
        QCOMPARE(hook, (QList<QVariantList>{{false, 0, 0}, {true, 2, 7}}));
        // The code pages and the information-block page, each with its own CRC check.
        const int pages = 0x1000 / pageSize + 1;
        // With pages of 512 this is 0x1000 / 512 + 1 = 9 pages, with pages of 1024 it is 4 + 1 =
        // 5.
        QCOMPARE(progress.Texts().filter("Compare CRC for page").size(), pages);
        // A frame carries 8 bytes and whole pages are written: 9 * 512 / 8 = 576 frames, or 5 *
        // 1024 / 8 = 640. A single retry would raise the count, so this also shows that none was
        // needed.
        QCOMPARE(loader.WritesSeen(), pages * pageSize / 8);
        // The line must be there when read-back was asked for and absent when it was not.
        QCOMPARE(progress.Texts().contains("Read back verify OK"), readback);
        QCOMPARE(progress.Texts().last(), QString("Firmware update done"));
        QVERIFY(!downloader.IsOldBootloader());
    }

    // The simulated machine writes firmware files its boards take, for runs by hand.
    void imageCommand_data()
    {
        // The %1 in the arguments stands for the file's full path, which is known only once the
        // test runs. The rows that expect an error leave the version empty, and the test stops
        // after the reply.
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("reply");   // how the answer starts
        QTest::addColumn<QString>("version"); // empty: nothing to download
        QTest::newRow("motion board, version given") << 2 << "1 %1 3.1"
                                                     << "ok"
                                                     << "3.1";
        QTest::newRow("ink-slot board, default version") << 3 << "0 %1"
                                                         << "ok"
                                                         << "2.0";
        QTest::newRow("no such board") << 3 << "5 %1"
                                       << "error: no board 5 in group 3" << QString();
        QTest::newRow("relative path") << 3 << "0 firmware.hex"
                                       << "error: usage: bootloader3 fail-write" << QString();
        QTest::newRow("bad version") << 3 << "0 %1 2"
                                     << "error: usage: bootloader3 fail-write" << QString();
    }
    void imageCommand()
    {
        QFETCH(int, group);
        QFETCH(QString, arguments);
        QFETCH(QString, reply);
        QFETCH(QString, version);
        SimBootLoader& loader = group == 2 ? rig->motion : rig->ink;
        SimControl control(rig->bus);
        loader.AddCommands(control);
        // An absolute path under the test's own root; the row with a bare file name has no %1 to
        // replace and so stays relative.
        const QString file = TestSupport::Root() + "/stick/board.hex";
        // The group is filled in before the arguments are appended. Done the other way round, arg
        // would also replace the %1 in the arguments, and the group number would stand where the
        // path belongs.
        const QString answer = control.Execute(QString("bootloader%1 image ").arg(group) +
                                               QString(arguments).replace("%1", file));
        QVERIFY2(answer.startsWith(reply), qPrintable(answer));
        if (version.isEmpty())
            return;
        // The first word of the arguments is the device, so the file is downloaded to the same
        // board that it was made for.
        const int device = arguments.section(' ', 0, 0).toInt();
        CANDownloader downloader(rig->can.get());
        // Read-back is on, so the produced file is checked against the flash byte by byte and not
        // only by its version.
        QCOMPARE(downloader.DownloadFirmware(file, group, device, true), BootLoader::ERR_NONE);
        QVERIFY(rig->AwaitResets(1));
        QCOMPARE(loader.FlashVersion(device), version);
    }

    void progressTexts()
    {
        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        // 16 bytes of code fit in one page, which keeps the list short: the code page at 0x1000
        // and the information-block page at 0x20e00. The latter is the last page of 0x200 bytes in
        // a flash that ends at 0x20fff.
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(BootRig::InkImage(16)), 3, 1, false),
                 BootLoader::ERR_NONE);
        QCOMPARE(progress.Texts(),
                 QStringList({"Open hex file", "Enter bootloader mode", "Get Target Info",
                              "Compare hex info against target", "Set Flash Keys",
                              "Set target user page address", "Erase user page",
                              "Set page address 0x1000", "Erase page 0x1000", "Write page 0x1000",
                              "Compare CRC for page 0x1000", "Set page address 0x20e00",
                              "Erase page 0x20e00", "Write page 0x20e00",
                              "Compare CRC for page 0x20e00", "Write Signature", "Clear flash keys",
                              "Reset board", "Firmware update done"}));
    }

    void faults_data()
    {
        // The columns tell the fault, the board, the expected result code, where the board stands
        // afterwards and whether any frame reached the bus. The last one separates faults found in
        // the file alone from those that need the board's answer.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("ends");
        QTest::addColumn<bool>("boardTouched"); // hand-over frame sent

        QTest::newRow("refuses to enter")
            << int(REFUSE_ENTER) << 0 << int(BootLoader::ERR_TGT_BL_MODE) << int(OLD_APPLICATION)
            << true;
        QTest::newRow("silent boot loader")
            << int(SILENT) << 0 << int(BootLoader::ERR_TGT_BL_MODE) << int(BOOT_LOADER) << true;
        QTest::newRow("write fails 11 times")
            << int(WRITE_FAILS_11_TIMES) << 0 << int(BootLoader::ERR_TGT_UNEXPECTED_RSP)
            << int(BOOT_LOADER) << true;
        QTest::newRow("corrupted byte")
            << int(CORRUPT_WRITE) << 0 << int(BootLoader::ERR_TGT_CRC_MISMATCH) << int(BOOT_LOADER)
            << true;
        QTest::newRow("image of another group")
            << int(KIND_OF_ANOTHER_GROUP) << 0 << int(BootLoader::ERR_TGT_SRC_INFO_MISMATCH)
            << int(OLD_APPLICATION) << false;
        QTest::newRow("bad checksum in the file")
            << int(BAD_FILE) << 0 << int(BootLoader::ERR_FAIL_TO_OPEN_HEX_FILE)
            << int(OLD_APPLICATION) << false;
        QTest::newRow("image below the application area")
            << int(BELOW_APPLICATION_AREA) << 0 << int(BootLoader::ERR_TGT_SRC_INFO_MISMATCH)
            << int(OLD_APPLICATION) << true;
    }

    // Every fault ends with the board in its old application or in its boot loader with
    // no complete image, never reported done; once the fault is gone a redo succeeds.
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, device);
        QFETCH(int, result);
        QFETCH(int, ends);
        QFETCH(bool, boardTouched);
        // Starts as a good image; a fault of the file changes the image or its text, a fault of
        // the board leaves both alone.
        FirmwareFile::Image image = BootRig::InkImage();
        QByteArray hex;
        switch (fault) {
        case REFUSE_ENTER:
            rig->ink.SetRefuseEnter(true);
            break;
        case SILENT:
            rig->ink.SetSilent(true);
            break;
        case WRITE_FAILS_11_TIMES:
            // The first attempt and its 10 retries use up all 11 failures, so this fault needs no
            // clearing before the redo.
            rig->ink.FailWrite(100, 11);
            break;
        case CORRUPT_WRITE:
            rig->ink.CorruptWrite(0x1234);
            break;
        case KIND_OF_ANOTHER_GROUP:
            image.mcuCode = 6;
            break;
        case BAD_FILE:
            hex = FirmwareFile::Hex(image);
            // Swapping one digit for another keeps the line readable as hex, so that it is the
            // checksum that no longer fits and not the syntax.
            hex[20] = hex[20] == '0' ? '1' : '0';
            break;
        case BELOW_APPLICATION_AREA:
            // The application area starts at 0x1000. The downloader learns that from the board, so
            // this is refused after the hand-over but before anything is erased, and the old
            // application comes back.
            image.start = 0x800;
            break;
        }
        // The bad file has already been turned into text and damaged; the other cases are
        // converted here, after their change to the image.
        if (hex.isEmpty())
            hex = FirmwareFile::Hex(image);
        const QString file = BootRig::WriteHex(hex);

        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        QCOMPARE(int(downloader.DownloadFirmware(file, 3, device, false)), result);
        QVERIFY(!progress.Texts().contains("Firmware update done"));
        // Compared before the redo below, which sends frames of its own.
        QCOMPARE(rig->FramesFromClient() > 0, boardTouched);

        // Lifts the faults of the board before the wait and the redo. The value -1 is no address,
        // so no written byte is corrupted any more.
        rig->ink.SetSilent(false);
        rig->ink.SetRefuseEnter(false);
        rig->ink.CorruptWrite(-1);
        // When no frame was sent there is no reset to wait for, and waiting would fail the row.
        QVERIFY(!boardTouched || rig->AwaitResets(1));
        if (ends == OLD_APPLICATION) {
            QVERIFY(rig->ink.ApplicationRunning(device));
            QCOMPARE(rig->ink.FlashVersion(device), QString("1.0"));
            return;
        }
        QVERIFY(rig->ink.InBootLoader(device));
        if (fault != SILENT) // erased: without its signature the board stays put
            QVERIFY(rig->ink.FlashVersion(device).isEmpty());
        // The same downloader is used again, so this also shows that a failed run leaves nothing
        // in it that spoils the next one.
        QCOMPARE(downloader.DownloadFirmware(file, 3, device, false), BootLoader::ERR_NONE);
        // The count goes on from the failed run: one reset there and one here.
        QVERIFY(rig->AwaitResets(2));
        QVERIFY(rig->ink.ApplicationRunning(device));
        QCOMPARE(rig->ink.FlashVersion(device), QString("2.7"));
    }

    // The board at a device number is known by its kind before it leaves its application;
    // where only its boot loader can tell the exact kind, the log says so first.
    void boardKind_data()
    {
        // In the rows marked false the group and device alone show that the image does not fit, so
        // the bus must stay quiet. Image kind 8 for group 2 is decided only after the board has
        // been asked.
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("imageKind");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("ink-slot image for the station") << 3 << 13 << 2 << false;
        QTest::newRow("station image for an ink-slot board") << 3 << 0 << 1 << false;
        QTest::newRow("carriage SPI image for the power board") << 4 << 1 << 4 << false;
        QTest::newRow("table image for the carriage board") << 2 << 1 << 7 << false;
        QTest::newRow("other processor's carriage image") << 2 << 1 << 8 << true;
    }
    void boardKind()
    {
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(int, imageKind);
        QFETCH(bool, handedOver);
        SimBootLoader& loader = group == 2 ? rig->motion : group == 3 ? rig->ink : rig->power;
        FirmwareFile::Image image = group == 2 ? BootRig::MotionImage() : BootRig::InkImage();
        // Only the kind is changed, so a refusal cannot come from the image's addresses or
        // contents.
        image.mcuCode = uint8_t(imageKind);
        QList<bool> hook;
        loader.SetApplicationHook(device, [&](bool running, int, int) { hook.append(running); });

        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(image), group, device, false),
                 BootLoader::ERR_TGT_SRC_INFO_MISMATCH);

        const QStringList texts = progress.Texts();
        QCOMPARE(texts.contains("Board mismatch!"), true);
        QCOMPARE(rig->FramesFromClient() > 0, handedOver);
        if (handedOver) {
            QVERIFY(rig->AwaitResets(1));
            QCOMPARE(hook, (QList<bool>{false, true}));
            const int notice =
                texts.indexOf(QRegularExpression("^Board kind known only in boot.*"));
            // A missing text has index -1, so the first half is needed: without it, an absent
            // notice would count as coming before the hand-over.
            QVERIFY2(notice >= 0 && notice < texts.indexOf("Enter bootloader mode"),
                     qPrintable(texts.join('\n')));
        } else {
            // No change was recorded at all: the application was not even stopped for a moment.
            QCOMPARE(hook, QList<bool>());
        }
        QVERIFY(loader.ApplicationRunning(device));
        // Holds for both outcomes, since even the board that was handed over is refused before its
        // flash is erased.
        QCOMPARE(loader.FlashVersion(device), QString("1.0"));
    }

    void writeRetries_data()
    {
        // The rows sit on both sides of the limit: 10 retries follow the first attempt, so the
        // 11th attempt still succeeds in the first row and is the last failure in the second.
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("result");
        QTest::newRow("10 failures then success") << 10 << int(BootLoader::ERR_NONE);
        QTest::newRow("11 failures") << 11 << int(BootLoader::ERR_TGT_UNEXPECTED_RSP);
    }

    void writeRetries()
    {
        QFETCH(int, failures);
        QFETCH(int, result);
        // The retries are counted exactly: at the program's own pace, so that no reply of a
        // loaded machine comes after its time-out and makes one more.
        Clock::SetScale(1);
        rig->ink.FailWrite(3, failures); // the third frame of the first page, then index 0
        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        QCOMPARE(
            int(downloader.DownloadFirmware(BootRig::WriteHex(BootRig::InkImage(16)), 3, 0, false)),
            result);
        // Both rows show 10 retry lines. The eleventh failure ends the download and is not
        // announced as one more retry.
        QCOMPARE(progress.Count("Retry write page 0x1000 index ", "yellow"), 10);
        // The third frame of 8 bytes starts at index 16. After a failure the page is written again
        // from its start, so the later failures fall on index 0.
        QCOMPARE(progress.Texts().filter("Retry").first(),
                 QString("Retry write page 0x1000 index 16"));
        QCOMPARE(progress.Texts().filter("Retry").last(),
                 QString("Retry write page 0x1000 index 0"));
    }

    void readbackMismatch()
    {
        // The flash itself is written correctly and only reading this address gives a wrong byte,
        // so the CRC checks pass and read-back alone can notice.
        rig->motion.CorruptRead(0x2403);
        CANDownloader downloader(rig->can.get());
        Progress progress(downloader);
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(BootRig::MotionImage()), 2, 1, true),
                 BootLoader::ERR_TGT_READBACK_MISMATCH);
        QCOMPARE(progress.Count("Miscompare at address 0x2403, retrying...", "yellow"), 10);
        QCOMPARE(progress.Count("Read back verify FAILED", "red"), 1);
        // A failed read-back does not stop the update: the remaining steps run and the last line
        // is the usual one. The result code and the red line carry the failure.
        QCOMPARE(progress.Texts().last(), QString("Firmware update done"));
        QVERIFY(rig->AwaitResets(1));
        QVERIFY(rig->motion.ApplicationRunning(1)); // complete, but reported as failed
    }

    void verifyFirmware()
    {
        const FirmwareFile::Image image = BootRig::MotionImage();
        CANDownloader downloader(rig->can.get());
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(image), 2, 1, false),
                 BootLoader::ERR_NONE);
        // Taken after the download as the base line; verifying must not add a single write to it.
        const int writes = rig->motion.WritesSeen();
        QCOMPARE(downloader.VerifyFirmware(BootRig::WriteHex(image), 2, 1), BootLoader::ERR_NONE);

        FirmwareFile::Image other = image;
        other.length = 0x1001; // one code byte more than the board holds
        QCOMPARE(downloader.VerifyFirmware(BootRig::WriteHex(other), 2, 1),
                 BootLoader::ERR_TGT_READBACK_MISMATCH);
        QCOMPARE(rig->motion.WritesSeen(), writes);
        // One reset for the download and one for each of the two verifications, the failed one
        // included.
        QVERIFY(rig->AwaitResets(3));
        QVERIFY(rig->motion.ApplicationRunning(1));
    }

    // Two updates of boards of one group on two threads: the second waits for the first,
    // so neither reads the other's replies.
    void oneConversationPerGroup()
    {
        // Replies at full time-outs: one held back on a loaded machine is no lost board.
        const TestSupport::ScaledClock fullTime(1);
        // Two file names, because both files must exist at once. They are written before the
        // thread starts, so the threads share just the bus and the boards.
        const QString first = BootRig::WriteHex(FirmwareFile::Hex(BootRig::InkImage()), "a.hex");
        const QString second = BootRig::WriteHex(FirmwareFile::Hex(BootRig::InkImage()), "b.hex");
        BootLoader::BLError results[2];
        std::thread other([&] {
            CANDownloader downloader(rig->can.get());
            results[1] = downloader.DownloadFirmware(second, 3, 1, false);
        });
        CANDownloader downloader(rig->can.get());
        results[0] = downloader.DownloadFirmware(first, 3, 0, false);
        // Joined before any comparison: a failing QCOMPARE leaves the function, and destroying a
        // thread that is still joinable ends the program. The join also makes the other thread's
        // result readable here.
        other.join();
        QCOMPARE(results[0], BootLoader::ERR_NONE);
        QCOMPARE(results[1], BootLoader::ERR_NONE);
        QVERIFY(rig->AwaitResets(2));
        QCOMPARE(rig->ink.FlashVersion(0), QString("2.7"));
        QCOMPARE(rig->ink.FlashVersion(1), QString("2.7"));
    }

    void withoutBus()
    {
        NoBus none;
        CANDownloader downloader(&none);
        QCOMPARE(downloader.DownloadFirmware(BootRig::WriteHex(BootRig::InkImage()), 3, 0, false),
                 BootLoader::ERR_TGT_BL_MODE);
        QVERIFY(downloader.IsOldBootloader());
        FirmwareInfo info(3, 0, &none);
        QCOMPARE(info.GetBoardCode(), int(InfoBlock::BOARD_NOTAVAIL));
        // A reset has no reply to judge, so on a bus that accepts everything it counts as done.
        QVERIFY(info.ResetFirmware());
    }

    // A reply code no boot loader sends is a wrong reply, whatever its value.
    void unknownReplyCode()
    {
        // Goes through verification and through FirmwareInfo, since both have to reject the code
        // and neither may index or decode something with it.
        OneByteBus bus(0xE0);
        CANDownloader downloader(&bus);
        QCOMPARE(downloader.VerifyFirmware(BootRig::WriteHex(BootRig::InkImage()), 3, 0),
                 BootLoader::ERR_TGT_BL_MODE);
        FirmwareInfo info(3, 0, &bus);
        QCOMPARE(info.GetBoardCode(), int(InfoBlock::BOARD_NOTAVAIL));
    }

    void firmwareInfo()
    {
        {
            // The inner block ends the object's life before the wait below, because it holds the
            // board in its boot loader until then.
            FirmwareInfo info(3, 0, rig->can.get());
            QCOMPARE(info.GetBoardCode(), int(InfoBlock::BOARD_INKSLOTCONTROLLER));
            QCOMPARE(info.GetFirmwareVersion(), QString("1.0"));
            QCOMPARE(info.GetBootloaderVersion(), QString("2.0"));
            QCOMPARE(info.GetBootloaderType(), QString("CAN"));
            QCOMPARE(info.GetFlashAddrs(), QString("start: 0x1000  end: 0x20fff"));
            QCOMPARE(info.GetFlashPageSize(), QString("0x200"));
            QVERIFY(!info.IsOldBootloader());
            QVERIFY(rig->ink.InBootLoader(0));
        }
        QVERIFY(rig->AwaitResets(1));
        QVERIFY(rig->ink.ApplicationRunning(0)); // restarted by the destructor
        FirmwareInfo station(3, 13, rig->can.get());
        // Boot loader 1.9 counts as old while 2.0 above does not, so the two boards lie on either
        // side of the limit.
        QCOMPARE(station.GetBootloaderVersion(), QString("1.9"));
        QVERIFY(station.IsOldBootloader());
    }

    void firmwareInfoOfSilentBoard()
    {
        rig->ink.SetRefuseEnter(true);
        FirmwareInfo info(3, 0, rig->can.get());
        QCOMPARE(info.GetBoardCode(), int(InfoBlock::BOARD_NOTAVAIL));
        QCOMPARE(info.GetFirmwareVersion(), QString());
        QVERIFY(info.IsOldBootloader());
        // Counts the hand-over frames in the whole bus log; each comparison adds 0 or 1.
        const auto handOvers = [&] {
            int count = 0;
            for (const SimFrame& frame : rig->bus.Log())
                count += CanId::Message(frame.Id()) == BootLoader::MSG_APP_HAND_OVER;
            return count;
        };
        // The three getters called above each sent one. A failed attempt is not remembered as an
        // answer, so a board that comes back later can still be read.
        QCOMPARE(handOvers(), 3); // each reader tries again
        // Works although the board never entered its boot loader, and leads to a real restart.
        QVERIFY(info.ResetFirmware());
        QVERIFY(rig->AwaitResets(1));
        QVERIFY(rig->ink.ApplicationRunning(0));
    }

    void decoding_data()
    {
        // Each code goes through three unrelated decoders, so the columns of a row have nothing to
        // do with each other. Buffer codes up to 250 are the size itself, 251 to 253 stand for
        // 256, 512 and 1024, and the last two give 0. Unknown page sizes give 0 and unknown CRC
        // types give Invalid.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("crcType");
        QTest::newRow("0") << 0 << 0 << 0 << "None";
        QTest::newRow("1") << 1 << 1 << 512 << "CRC-16-CCITT";
        QTest::newRow("2") << 2 << 2 << 1024 << "CRC-32-IEEE 802.3";
        QTest::newRow("3") << 3 << 3 << 0 << "Invalid";
        QTest::newRow("250") << 250 << 250 << 0 << "Invalid";
        QTest::newRow("251") << 251 << 256 << 0 << "Invalid";
        QTest::newRow("252") << 252 << 512 << 0 << "Invalid";
        QTest::newRow("253") << 253 << 1024 << 0 << "Invalid";
        QTest::newRow("254") << 254 << 0 << 0 << "Invalid";
        QTest::newRow("255") << 255 << 0 << 0 << "Invalid";
    }

    void decoding()
    {
        QFETCH(int, code);
        QFETCH(int, bufferSize);
        QFETCH(int, pageSize);
        QFETCH(QString, crcType);
        // The cast matches the single byte in which the code arrives; the table uses int so that
        // QtTest can print it.
        QCOMPARE(TargetInfo::DecodeBLbufferSizeCode(uint8_t(code)), bufferSize);
        QCOMPARE(InfoBlock::DecodeFlashPageSize(uint8_t(code)), pageSize);
        QCOMPARE(TargetInfo::DecodeCRCtype(uint8_t(code)), crcType);
    }

private:
    std::unique_ptr<BootRig> rig;
};

// Runs without a GUI, so no display is needed. The moc file is included below because the test
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCanDownloader)
#include "tst_candownloader.moc"

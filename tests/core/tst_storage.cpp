/*
 * Checks that Storage keeps its counters, serial number and numbered units through restarts, power
 * cuts, failed writes and damaged files. Most tests give it a PowerCutFiles object, whose disk can
 * be filled, cut off or made to fail, and a second Storage on the same files plays the restart.
 * StorageImage builds block bytes independently, both as input and as the expected result. The
 * power-cut test runs RunStep() on the storage and Advance() on an expected State in parallel,
 * then compares what a restart finds.
 */
#include "core/storage.h"
#include "platform/sysroot.h"
#include "powercutfiles.h"
#include "storageimage.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QtTest>
#include <limits>
#include <memory>

namespace {

using StorageImage::BlockFileWith;
using StorageImage::EmcBlock;
using StorageImage::ImageSize;
using StorageImage::SaveCounter;
using Image = StorageImage::Image;

QString Folder()
{
    return SysRoot::Path("/media/storage");
}
QString BlockFile()
{
    return Folder() + "/emcstorage";
}
QString BackupFile()
{
    return BlockFile() + ".bak";
}

// Block ix starts at ix * EmcBlock. The rest of the block behind the image is left out of
// comparisons.
QByteArray StoredBlock(const PowerCutFiles& files, int ix)
{
    return files.content(BlockFile()).mid(ix * EmcBlock, ImageSize);
}

// The block written last.
QByteArray Latest(const PowerCutFiles& files)
{
    return StorageImage::Newest(files.content(BlockFile()));
}

// The start stamps the current time into the image, so a test cannot know it beforehand: it reads
// the value here and puts it into the expected bytes.
quint32 PowerUpTime(Storage& storage)
{
    QDateTime time;
    storage.lastPowerUpTime(time);
    return quint32(time.toSecsSinceEpoch());
}

// What a restart must find: counters, serial number, and the int unit 7 (-1: absent).
struct State
{
    quint64 life = 0;
    quint64 user = 0;
    QString serial;
    int unit = -1;

    bool operator==(const State& other) const
    {
        return life == other.life && user == other.user && serial == other.serial &&
               unit == other.unit;
    }
};

State StateOf(Storage& storage)
{
    State state;
    QDateTime time;
    // The user count comes first in this call and the life count second, the reverse of the order
    // in State.
    storage.getPrintCount(&state.user, &state.life, time);
    state.serial = storage.getSerialNumber();
    // The result can be ignored: a failed read leaves the variable alone, so a missing unit stays
    // -1.
    storage.getIntUnit(7, state.unit);
    return state;
}

QString Text(const State& s)
{
    return QString("life %1 user %2 serial '%3' unit %4")
        .arg(s.life)
        .arg(s.user)
        .arg(s.serial)
        .arg(s.unit);
}

// QCOMPARE calls this to print both states on a failure and releases the text with delete[], which
// is why it is made by qstrdup().
char* toString(const State& s)
{
    return qstrdup(qPrintable(Text(s)));
}

// The steps whose every cut point is tried; step 0 is the start itself.
const int Steps = 4;
// Step 0 creates the storage that the other steps use, so it has to come first. The effects must
// match those in Advance() step by step.
void RunStep(int step, std::unique_ptr<Storage>& storage, PowerCutFiles& files)
{
    switch (step) {
    case 0:
        storage.reset(new Storage(files));
        break;
    case 1:
        storage->incPrintCount();
        break;
    case 2:
        storage->setSerialNumber("NEW-SERIAL");
        break;
    case 3:
        storage->storeIntUnit(7, 2);
        break;
    }
}

// Gives the state expected once the step is complete. Step 0 changes nothing, since a start alone
// must not alter the data.
State Advance(State state, int step)
{
    if (step == 1) {
        ++state.life;
        ++state.user;
    } else if (step == 2) {
        state.serial = "NEW-SERIAL";
    } else if (step == 3) {
        state.unit = 2;
    }
    return state;
}

// The files a run leaves after storing the Stored state.
const State Stored{42, 1, "GOOD", 5};
// Setting the life count to 41 leaves the user count at 0, so the one increment gives life 42 and
// user 1, as in Stored.
PowerCutFiles StoredFiles()
{
    PowerCutFiles files;
    Storage storage(files);
    storage.setLifePrintCount(41);
    storage.incPrintCount();
    storage.setSerialNumber("GOOD");
    storage.storeIntUnit(7, 5);
    return files;
}

QByteArray Garbage(int size)
{
    QByteArray bytes(size, '\0');
    // The fixed seed makes the bytes the same on each run, so a failure can be repeated.
    QRandomGenerator random(17);
    // Fills whole 32-bit words; with a size that is not a multiple of 4, the last bytes would stay
    // zero.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The block file with one bit of its newest block's data flipped.
QByteArray NewestBlockFlipped(const PowerCutFiles& files)
{
    QByteArray file = files.content(BlockFile());
    // The comparison doubles as the block index: 1 if the second block has the higher counter,
    // otherwise 0.
    const int newest = SaveCounter(StoredBlock(files, 1)) > SaveCounter(StoredBlock(files, 0));
    // Byte 100 is covered by the block's checksum, so one flipped bit there is enough to make the
    // block invalid while its cookie and counter stay intact.
    file[newest * EmcBlock + 100] = char(file[newest * EmcBlock + 100] ^ 0x10);
    return file;
}

} // namespace

char* toString(FileRecovery::Source source)
{
    // Indexed by the enum's value, so the order must follow that of FileRecovery::Source.
    static const char* const names[] = {"None", "LastGood", "Defaults"};
    return qstrdup(names[source]);
}

// Lets whole file sets be passed as a column of test data in powerCut_data().
Q_DECLARE_METATYPE(PowerCutFiles)

class TestStorage : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and emptied in init() before each one, so that a line found in it was
    // logged by the current test or data row.
    TestSupport::SysLogCapture log;
    int cutPoints = 0;

private slots:
    void init() { log.Clear(); }

    // Pins the stored layout to fixed offsets and bytes, so that data written by one build stays
    // readable for the next. A change that makes this test fail also changes what existing block
    // files mean.
    void goldenImage()
    {
        Image source;
        source.life(123456789012ULL).u64(40, 42).u32(48, 0xF0000000u).u32(52, 1).u32(56, 1000);
        // The numbers are little-endian: fbffffff is the 32-bit -5, and 0000000000000440 is the
        // double 2.5.
        source.unit(1, QByteArray(1, '\1'))
            .unit(2, QByteArray::fromHex("fbffffff"))
            .unit(3, QByteArray::fromHex("0000000000000440"))
            .unit(4, "Hello")
            .put(2116, "SN-0001")
            .u32(2132, 0xDEADBEEF);
        PowerCutFiles files;
        // The second block has counter 8 against 7, so it is the one to read, and the first
        // becomes the target of the next write.
        files.place(BlockFile(), BlockFileWith(Image().life(1).sealed(7), source.sealed(8)));
        Storage storage(files);

        quint64 user = 0, life = 0;
        QDateTime lastPrint;
        storage.getPrintCount(&user, &life, lastPrint);
        QCOMPARE(life, 123456789012ULL);
        QCOMPARE(user, 42ULL);
        // 0xF0000000 does not fit a signed 32-bit number; read as one, the time would land before
        // 1970.
        QCOMPARE(lastPrint.toSecsSinceEpoch(), qint64(0xF0000000u));
        bool flag = false;
        int number = 0;
        double real = 0;
        QString text;
        QVERIFY(storage.getBoolUnit(1, flag) && flag);
        QVERIFY(storage.getIntUnit(2, number));
        QCOMPARE(number, -5);
        QVERIFY(storage.getDoubleUnit(3, real));
        QCOMPARE(real, 2.5);
        QVERIFY(storage.getQStrUnit(4, text));
        QCOMPARE(text, QString("Hello"));
        QCOMPARE(storage.getSerialNumber(), QString("SN-0001"));

        // The start's write goes to the other block, everything else as read.
        QCOMPARE(StoredBlock(files, 1), source.sealed(8));
        // Only the power-up time at offset 56 and the counter, now 9, differ from the block that
        // was read.
        QCOMPARE(StoredBlock(files, 0), source.u32(56, PowerUpTime(storage)).sealed(9));
    }

    void firstStart()
    {
        PowerCutFiles files;
        Storage storage(files);
        QVERIFY(log.HasLineStarting("Storage:: No block found, writing new one."));
        QCOMPARE(files.content(BlockFile()).size(), 2 * EmcBlock);
        // A first start writes twice: an empty image with counter 1 to block 0, then the power-up
        // time with counter 2 to block 1. Both blocks are thus valid when it ends.
        QCOMPARE(StoredBlock(files, 0), Image().sealed(1));
        QCOMPARE(StoredBlock(files, 1), Image().u32(56, PowerUpTime(storage)).sealed(2));
        // By the end of the start the backup already equals the block file.
        QCOMPARE(files.content(BackupFile()), files.content(BlockFile()));
        QCOMPARE(storage.recovery().source, FileRecovery::None);
    }

    // A block file that cannot be made is no damage: nothing is kept aside, and what
    // cannot be written stays in memory.
    void firstStartOnAFullDisk()
    {
        PowerCutFiles files;
        files.fill(true);
        Storage storage(files);
        QCOMPARE(storage.recovery().source, FileRecovery::None);
        // The failed write shows up here and not as a recovery.
        QVERIFY(storage.unsaved());
        QVERIFY(!files.exists(BlockFile()));
        storage.setSerialNumber("MEMORY");
        QCOMPARE(storage.getSerialNumber(), QString("MEMORY"));
    }

    void chooseBlock_data()
    {
        QTest::addColumn<QByteArray>("block0");
        QTest::addColumn<QByteArray>("block1");
        QTest::addColumn<quint64>("takenLife");
        QTest::addColumn<int>("writtenTo");
        QTest::addColumn<qint32>("writtenCounter");
        // The life count serves as a label that tells which of the two blocks was taken.
        const auto block = [](quint64 life, qint32 counter, quint32 version = 3) {
            return Image().life(life).sealed(counter, version);
        };
        QByteArray flipped = block(9, 9);
        flipped[100] = char(flipped[100] ^ 0x10);
        QByteArray badCookie = block(9, 9);
        badCookie[3] = 'x';
        // Counter 8 beats 7, so block 1 is read and block 0 is overwritten with counter 9.
        QTest::newRow("higher counter") << block(70, 7) << block(80, 8) << 80ULL << 0 << 9;
        // The version outranks the counter: version 3 with counter 5 wins over version 2 with
        // counter 9, and the next counter is 6.
        QTest::newRow("higher version") << block(50, 5) << block(90, 9, 2) << 50ULL << 1 << 6;
        // With equal counters block 0 is taken, and the write goes to block 1.
        QTest::newRow("tie") << block(1, 4) << block(2, 4) << 1ULL << 1 << 5;
        // The damaged block loses despite its counter 9. Counting goes on from the valid block, 1
        // to 2, and the damaged one is the block that gets overwritten.
        QTest::newRow("bad checksum") << flipped << block(1, 1) << 1ULL << 0 << 2;
        QTest::newRow("bad cookie") << badCookie << block(1, 1) << 1ULL << 0 << 2;
        // After the largest qint32 the counter continues at 0 and does not turn negative.
        QTest::newRow("counter wraps")
            << block(3, std::numeric_limits<qint32>::max()) << QByteArray() << 3ULL << 1 << 0;
    }
    void chooseBlock()
    {
        QFETCH(QByteArray, block0);
        QFETCH(QByteArray, block1);
        QFETCH(quint64, takenLife);
        QFETCH(int, writtenTo);
        QFETCH(qint32, writtenCounter);
        PowerCutFiles files;
        files.place(BlockFile(), BlockFileWith(block0, block1));
        Storage storage(files);
        QCOMPARE(StateOf(storage).life, takenLife);
        const QByteArray written = StoredBlock(files, writtenTo);
        QCOMPARE(SaveCounter(written), writtenCounter);
        QCOMPARE(qFromLittleEndian<quint64>(written.constData() + 32), takenLife);
        // A wrong cookie rules a block out before its checksum is reported, so just the one row
        // logs a mismatch.
        QCOMPARE(log.HasLineStarting("Storage:: checksum mismatch"),
                 QByteArray(QTest::currentDataTag()) == "bad checksum");
    }

    void unitRoundTrips_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool true") << QVariant(true);
        QTest::newRow("bool false") << QVariant(false);
        QTest::newRow("int") << QVariant(123456789);
        QTest::newRow("negative int") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("double") << QVariant(-1.0e-300);
        QTest::newRow("text") << QVariant(QString::fromLatin1("Caf\xe9 42"));
        QTest::newRow("empty text") << QVariant(QString());
    }
    void unitRoundTrips()
    {
        QFETCH(QVariant, value);
        PowerCutFiles files;
        const auto store = [&](Storage& s) {
            switch (value.type()) {
            case QVariant::Bool:
                return s.storeBoolUnit(9, value.toBool());
            case QVariant::Int:
                return s.storeIntUnit(9, value.toInt());
            case QVariant::Double:
                return s.storeDoubleUnit(9, value.toDouble());
            default:
                return s.storeQStrUnit(9, value.toString());
            }
        };
        // A failed read returns an invalid QVariant, which differs from all the stored values, so
        // one comparison covers both success and content.
        const auto get = [&](Storage& s) {
            // Starts as the opposite of the expected value, so a getter that reports success
            // without writing would be noticed.
            bool flag = !value.toBool();
            int number = 0;
            double real = 0;
            QString text = "untouched";
            switch (value.type()) {
            case QVariant::Bool:
                return s.getBoolUnit(9, flag) ? QVariant(flag) : QVariant();
            case QVariant::Int:
                return s.getIntUnit(9, number) ? QVariant(number) : QVariant();
            case QVariant::Double:
                return s.getDoubleUnit(9, real) ? QVariant(real) : QVariant();
            default:
                return s.getQStrUnit(9, text) ? QVariant(text) : QVariant();
            }
        };
        {
            // The inner scope ends this storage first, so the reopened one below can get the value
            // from the files alone.
            Storage storage(files);
            QVERIFY(store(storage));
            QCOMPARE(get(storage), value);
        }
        Storage reopened(files);
        QCOMPARE(get(reopened), value);
    }

    void replacedUnitMovesTheOthers()
    {
        PowerCutFiles files;
        Storage storage(files);
        QVERIFY(storage.storeIntUnit(1, 7));
        QVERIFY(storage.storeQStrUnit(2, "xyz"));
        // Ten bytes replace the four of an int, so unit 2 can no longer stay where it was.
        const QByteArray ten = "0123456789";
        QVERIFY(storage.storeUnit(1, ten.constData(), 10));
        // The unit area starts at 64 with its used size in 4 bytes, followed by 2048 bytes for the
        // units, together 2052.
        const auto units = [](const QByteArray& image) { return image.mid(64, 2052); };
        QCOMPARE(units(Latest(files)), units(Image().unit(1, ten).unit(2, "xyz").bytes));
        // A unit takes 8 bytes of header plus its data: (8 + 10) + (8 + 3) = 29.
        QCOMPARE(qFromLittleEndian<quint32>(Latest(files).constData() + 64), 29u);
        // Going back to 4 bytes shortens the list to 23. The comparison covers the whole area, so
        // the bytes behind the list must match a fresh image too.
        QVERIFY(storage.storeIntUnit(1, 9));
        QCOMPARE(units(Latest(files)),
                 units(Image().unit(1, QByteArray::fromHex("09000000")).unit(2, "xyz").bytes));
    }

    void unitFailures()
    {
        PowerCutFiles files;
        Storage storage(files);
        const int changes = files.changeCount();
        // Unit number 0 is refused, and a refused store must not touch the files.
        QVERIFY(!storage.storeUnit(0, "x", 1));
        QCOMPARE(files.changeCount(), changes);

        int number = 17;
        QVERIFY(!storage.getIntUnit(3, number));
        QVERIFY(!storage.getIntUnit(0, number));
        QCOMPARE(number, 17);

        const QByteArray big(600, 'b');
        // Storing 600 bytes works, but the text getter has room for 512; it must fail and leave
        // the caller's text as it was.
        QVERIFY(storage.storeUnit(1, big.constData(), quint32(big.size())));
        QString text = "untouched";
        QVERIFY(!storage.getQStrUnit(1, text));
        QCOMPARE(text, QString("untouched"));
        QVERIFY(log.HasLineStarting("Storage:: return data space too small 600 512"));

        // The first unit takes 8 + 600 = 608 bytes and this one 8 for its header, which leaves
        // 1432 for the data.
        const QByteArray rest(2048 - 608 - 8, 'r'); // fills the unit area exactly
        QVERIFY(storage.storeUnit(2, rest.constData(), quint32(rest.size())));
        const int full = files.changeCount();
        // Even an empty unit needs its 8-byte header, so it no longer fits.
        QVERIFY(!storage.storeUnit(3, "", 0));
        QVERIFY(log.HasLineStarting("Storage:: out of storage unit room 2048 0"));
        // Replacing a unit counts its old space as free, yet 601 bytes are one more than it had.
        // The store fails and writes nothing.
        QVERIFY(!storage.storeUnit(1, big.constData(), 601));
        QCOMPARE(files.changeCount(), full);
        QVERIFY(storage.storeUnit(1, big.constData(), 599)); // shrinking still fits
    }

    void corruptUnitListIsCut_data()
    {
        QTest::addColumn<quint32>("usedSize");
        QTest::addColumn<quint32>("badSize");
        // At offset 10, the sum 10 + 8 + 0xFFFFFFF0 wraps to 2 in 32 bits and would look as if it
        // fitted; the size has to be checked without that overflow.
        QTest::newRow("size past used") << 40u << 0xFFFFFFF0u;
        // 10 + 8 + 3000 lies within the claimed 5000 but beyond the area of 2048, so the used size
        // itself cannot serve as the limit.
        QTest::newRow("used past area") << 5000u << 3000u;
        // Here the used size is valid, and the unit still ends at 10 + 8 + 2040 = 2058, ten bytes
        // past the area.
        QTest::newRow("size past area") << 2048u << 2040u;
    }
    void corruptUnitListIsCut()
    {
        QFETCH(quint32, usedSize);
        QFETCH(quint32, badSize);
        Image image;
        // The good unit takes 8 + 2 = 10 bytes from offset 68, so the bad header starts at 78 with
        // its number and has its size at 82. The used size at 64 is written last, over the one
        // that unit() set.
        image.unit(1, "ok").u32(78, 2).u32(82, badSize).u32(64, usedSize);
        PowerCutFiles files;
        files.place(BlockFile(), BlockFileWith(image.sealed(1), QByteArray()));
        Storage storage(files);
        // The logged number is what remains after the good unit, for example 40 - 10 = 30.
        QVERIFY(log.HasLineStarting(
            QString("Storage:: total space not correct: %1, correcting").arg(usedSize - 10)));
        // The list is cut right behind the last good unit, which stays readable.
        QCOMPARE(qFromLittleEndian<quint32>(Latest(files).constData() + 64), 10u);
        QString text;
        QVERIFY(storage.getQStrUnit(1, text));
        QCOMPARE(text, QString("ok"));
        QVERIFY(!storage.getQStrUnit(2, text));
        // A new unit must fit in behind the cut, which shows that the corrected list can be built
        // on.
        QVERIFY(storage.storeIntUnit(3, 33));
        int number = 0;
        QVERIFY(storage.getIntUnit(3, number));
        QCOMPARE(number, 33);
    }

    void serialNumber_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("short") << "ABC" << QByteArray("ABC").leftJustified(16, '\0') << "ABC";
        // Sixteen characters fill the field with no room for a closing zero, and reading gives
        // back the first 15.
        QTest::newRow("sixteen") << "0123456789ABCDEF" << QByteArray("0123456789ABCDEF")
                                 << "0123456789ABCDE";
        // Longer text is cut to the 16 bytes of the field, so it cannot run into the data behind
        // it.
        QTest::newRow("twenty") << "0123456789ABCDEFGHIJ" << QByteArray("0123456789ABCDEF")
                                << "0123456789ABCDE";
    }
    void serialNumber()
    {
        QFETCH(QString, serial);
        QFETCH(QByteArray, field);
        QFETCH(QString, readBack);
        PowerCutFiles files;
        Storage storage(files);
        storage.setSerialNumber(serial);
        QCOMPARE(Latest(files).mid(2116, 16), field);
        QCOMPARE(storage.getSerialNumber(), readBack);
    }

    // Fields a block's version did not have are taken in as zero; new data then stays.
    void olderBlockVersion_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint64>("life");
        QTest::addColumn<int>("unit");
        // Version 0 yields neither count nor units, version 1 adds the life count and version 2
        // the units. The serial number is not taken from any of the three.
        QTest::newRow("version 0") << 0u << 0ULL << -1;
        QTest::newRow("version 1") << 1u << 55ULL << -1;
        QTest::newRow("version 2") << 2u << 55ULL << 4;
    }
    void olderBlockVersion()
    {
        QFETCH(quint32, version);
        QFETCH(quint64, life);
        QFETCH(int, unit);
        Image old;
        // All fields are filled whatever the version, so a field taken in by mistake would show up
        // as 55, 4 or "JUNK".
        old.life(55).unit(7, QByteArray::fromHex("04000000")).put(2116, "JUNK");
        PowerCutFiles files;
        files.place(BlockFile(), BlockFileWith(old.sealed(3, version), QByteArray()));
        {
            Storage storage(files);
            const State taken = StateOf(storage);
            QCOMPARE(taken.life, life);
            QCOMPARE(taken.unit, unit);
            QCOMPARE(taken.serial, QString());
            // The next write must use the current version, or the new serial number and unit would
            // be dropped again on reopening.
            storage.setSerialNumber("S1");
            QVERIFY(storage.storeIntUnit(8, 88));
        }
        Storage reopened(files);
        int number = 0;
        QVERIFY(reopened.getIntUnit(8, number));
        QCOMPARE(number, 88);
        QCOMPARE(reopened.getSerialNumber(), QString("S1"));
    }

    void writeBudget_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::newRow("tick") << false;
        QTest::newRow("secure") << true;
    }
    void writeBudget()
    {
        QFETCH(bool, secure);
        PowerCutFiles files;
        files.place(BlockFile(), BlockFileWith(Image().sealed(1), QByteArray()));
        Storage storage(files); // the start took one write
        // The start used one token, so these MAX_TOKENS - 1 stores use up exactly the rest and are
        // all written.
        for (int i = 1; i < Storage::MAX_TOKENS; ++i)
            QVERIFY(storage.storeIntUnit(7, i));
        QVERIFY(!log.HasLineStarting("out of tokens"));
        const QByteArray written = files.content(BlockFile());
        // With the budget gone a store still succeeds, but in memory alone; the file must stay as
        // it was until the delayed write.
        QVERIFY(storage.storeIntUnit(7, 100));
        storage.incPrintCount();
        QVERIFY(log.HasLineStarting("out of tokens, delaying flash write"));
        QCOMPARE(files.content(BlockFile()), written);

        const int changes = files.changeCount();
        if (secure)
            storage.secure();
        else
            storage.budgetTick();
        // Both calls write what is owed; the tick logs it as delayed and secure() does not.
        QCOMPARE(log.HasLineStarting("delayed flash write"), !secure);
        QVERIFY(files.changeCount() > changes);
        // One write brings both delayed changes, the unit 100 and the raised counters. The
        // expected state is in parentheses because the commas in its braces would otherwise split
        // the macro's arguments.
        QCOMPARE(State(StateOf(*std::make_unique<Storage>(files))), (State{1, 1, QString(), 100}));
    }

    void budgetRefillsEachTick()
    {
        PowerCutFiles files;
        Storage storage(files);
        storage.storeIntUnit(7, 1);
        const int changes = files.changeCount();
        storage.budgetTick(); // not used up: nothing owed, nothing written
        // With nothing owed, secure() does not write either.
        storage.secure();
        QCOMPARE(files.changeCount(), changes);
        log.Clear();
        // The start and the first store had used two tokens. A full run of MAX_TOKENS stores stays
        // within the budget just because the tick filled it up again.
        for (int i = 0; i < Storage::MAX_TOKENS; ++i)
            storage.storeIntUnit(7, i);
        QVERIFY(!log.HasLineStarting("out of tokens"));
    }

    void clearingZeroCounterWritesNothing()
    {
        PowerCutFiles files;
        Storage storage(files);
        const int changes = files.changeCount();
        // The user count is already 0, so clearing it changes nothing and a flash write is spared.
        storage.clrPrintCount();
        QCOMPARE(files.changeCount(), changes);
        storage.incPrintCount();
        storage.clrPrintCount();
        QCOMPARE(StateOf(storage).user, 0ULL);
        // Clearing resets the user count and leaves the life count alone.
        QCOMPARE(StateOf(storage).life, 1ULL);
        QCOMPARE(StateOf(*std::make_unique<Storage>(files)).user, 0ULL);
    }

    // For every point at which the power can go during a start and the storing of a
    // counter, the serial number and a setting, a restart finds the old or the new data.
    void powerCut_data()
    {
        QTest::addColumn<PowerCutFiles>("before");
        QTest::addColumn<int>("loss");
        PowerCutFiles existing;
        {
            Storage storage(existing);
            storage.setLifePrintCount(41);
            storage.incPrintCount();
            storage.setSerialNumber("OLD");
            storage.storeIntUnit(7, 1);
        }
        // A copy, so removing the block file here leaves the existing set complete for its own
        // rows.
        PowerCutFiles onlyBackup = existing;
        onlyBackup.remove(BlockFile());
        const QList<std::pair<const char*, PowerCutFiles>> starts = {
            {"first start", PowerCutFiles()}, {"existing", existing}, {"only backup", onlyBackup}};
        for (const auto& start : starts) {
            QTest::addRow("%s, unsynced dropped", start.first)
                << start.second << int(PowerCutFiles::DropUnsynced);
            QTest::addRow("%s, unsynced kept", start.first)
                << start.second << int(PowerCutFiles::KeepUnsynced);
        }
    }
    void powerCut()
    {
        QFETCH(PowerCutFiles, before);
        QFETCH(int, loss);
        // A start writes to its files, so the initial state is read from a throwaway copy and the
        // set in "before" stays untouched for the loop.
        const State initial =
            StateOf(*std::make_unique<Storage>(*std::make_unique<PowerCutFiles>(before)));
        // Tries one more permitted change per round, so the cut moves through all steps until a
        // run completes without reaching it.
        for (int cut = 0;; ++cut) {
            PowerCutFiles files = before;
            // Set before the storage is created, so that the writes of the start itself are cut as
            // well.
            files.cutAfter(cut);
            std::unique_ptr<Storage> storage;
            int step = 0;
            State done = initial;
            for (; step < Steps; ++step) {
                RunStep(step, storage, files);
                // Leaves step at the one that was interrupted, while done holds the result of the
                // steps before it.
                if (files.isCut())
                    break;
                done = Advance(done, step);
            }
            // The storage works on these files, so it is ended before they are turned into what a
            // restart sees.
            storage.reset();
            // No step was cut, so a later cut point would not change anything.
            if (step == Steps)
                break;
            ++cutPoints;
            PowerCutFiles after = files.restarted(PowerCutFiles::Loss(loss));
            const State found = StateOf(*std::make_unique<Storage>(after));
            // The interrupted step may be found done or not done, but not half done. For step 0
            // both sides are the same state, so a cut start may not lose anything.
            QVERIFY2(
                found == done || found == Advance(done, step),
                qPrintable(QString("cut %1 in step %2: %3").arg(cut).arg(step).arg(Text(found))));
        }
    }

    // A block write that fails while the program runs leaves the newest good block alone,
    // so a power cut during the next store still finds the data from before the failure.
    void failedWriteKeepsTheGoodBlock()
    {
        PowerCutFiles before;
        {
            Storage storage(before);
            storage.setLifePrintCount(41);
            storage.setSerialNumber("GOOD");
            storage.storeIntUnit(7, 1);
        }
        for (int cut = 0;; ++cut) {
            PowerCutFiles files = before;
            Storage storage(files);
            // Read after the start, so this is the state of the newest block written before the
            // failure.
            const State good = StateOf(storage);
            // Hits the write of the counter; the power cut is armed after it and so falls into the
            // store of the serial number.
            files.failNextWrite();
            storage.incPrintCount();
            files.cutAfter(cut);
            storage.setSerialNumber("NEWER"); // in the half a torn write loses
            if (!files.isCut())
                break;
            // The state in memory has both the raised counter and the new serial number. A restart
            // that found one without the other would match neither state.
            const State newest = StateOf(storage);
            PowerCutFiles after = files.restarted(PowerCutFiles::KeepUnsynced);
            const State found = StateOf(*std::make_unique<Storage>(after));
            QVERIFY2(found == good || found == newest,
                     qPrintable(QString("cut %1: %2").arg(cut).arg(Text(found))));
        }
    }

    // A block file that reads but holds nothing as new as its backup: it is kept aside, the
    // backup's data is taken and the backup is not overwritten by the damage. On a full
    // disk nothing can be kept aside, and the backup stays as it was.
    void damagedBlockFileTakesTheBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("full");
        QTest::newRow("garbage") << "garbage" << false;
        QTest::newRow("zeroed") << "zeroed" << false;
        QTest::newRow("newest block flipped") << "flipped" << false;
        QTest::newRow("garbage, disk full") << "garbage" << true;
    }
    void damagedBlockFileTakesTheBackup()
    {
        QFETCH(QString, damage);
        QFETCH(bool, full);
        PowerCutFiles files = StoredFiles();
        // Saved before the start, to compare with on the full disk, where the backup must not
        // change.
        const QByteArray backup = files.content(BackupFile());
        // In the flipped case the older block is still valid. It must lose all the same, because
        // the backup holds newer data.
        const QByteArray damaged = damage == "garbage"  ? Garbage(2 * EmcBlock)
                                   : damage == "zeroed" ? QByteArray(2 * EmcBlock, '\0')
                                                        : NewestBlockFlipped(files);
        files.place(BlockFile(), damaged);
        files.fill(full);
        {
            Storage storage(files);
            QCOMPARE(StateOf(storage), Stored);
            // The data is complete, yet the recovery is reported, so a caller can tell this start
            // from a normal one.
            QCOMPARE(storage.recovery().source, FileRecovery::LastGood);
            QCOMPARE(storage.recovery().keptAside, !full);
            // Holds on the full disk too: the recovered data goes into the block file that is
            // already there, and the next start below finds it without another recovery.
            QVERIFY(!storage.unsaved());
        }
        QCOMPARE(files.content(BlockFile() + ".damaged"), full ? QByteArray() : damaged);
        // The backup was good, so it must not be set aside along with the block file.
        QVERIFY(!files.exists(BackupFile() + ".damaged"));
        if (full)
            QCOMPARE(files.content(BackupFile()), backup);
        QVERIFY(log.HasLineStarting("Storage:: block file damaged"));

        Storage next(files);
        QCOMPARE(StateOf(next), Stored);
        QCOMPARE(next.recovery().source, FileRecovery::None);
    }

    // With no good block in either file the data starts empty and both are kept aside;
    // the next start finds the new data and no damage.
    void bothDamagedStartEmpty_data()
    {
        QTest::addColumn<QByteArray>("blockFile");
        QTest::addColumn<QByteArray>("backup"); // null: none
        const QByteArray garbage = Garbage(2 * EmcBlock);
        // The backup is shifted by 7 bytes so that it differs from the block file, and swapping
        // the two kept copies would be noticed.
        QTest::newRow("both garbage") << garbage << garbage.mid(7);
        QTest::newRow("garbage, no backup") << garbage << QByteArray();
        // 100 bytes are too few for even one image, so the backup is rejected by its length.
        QTest::newRow("zeroed, backup cut")
            << QByteArray(2 * EmcBlock, '\0') << QByteArray(100, 'x');
    }
    void bothDamagedStartEmpty()
    {
        QFETCH(QByteArray, blockFile);
        QFETCH(QByteArray, backup);
        PowerCutFiles files;
        files.place(BlockFile(), blockFile);
        if (!backup.isNull())
            files.place(BackupFile(), backup);
        {
            Storage storage(files);
            QCOMPARE(StateOf(storage), State());
            QCOMPARE(storage.recovery().source, FileRecovery::Defaults);
            QVERIFY(storage.recovery().keptAside);
            storage.setSerialNumber("NEW");
        }
        QCOMPARE(files.content(BlockFile() + ".damaged"), blockFile);
        // Without a backup there is nothing to keep, and both sides are empty.
        QCOMPARE(files.content(BackupFile() + ".damaged"), backup);
        QVERIFY(log.HasLineStarting("Storage:: block file and backup damaged, kept aside"));

        Storage next(files);
        // The start must have replaced the damaged files, or this one would report a recovery
        // again.
        QCOMPARE(next.getSerialNumber(), QString("NEW"));
        QCOMPARE(next.recovery().source, FileRecovery::None);
    }

    // On a full disk a missing block file is read from its backup. Changes then stay in
    // memory; the first write that fails after one that worked is signalled.
    void fullDisk()
    {
        PowerCutFiles files = StoredFiles();
        const QByteArray backup = files.content(BackupFile());
        files.remove(BlockFile());
        files.fill(true);
        Storage storage(files);
        // Created after the start, so a signal sent by the constructor would not be counted.
        QSignalSpy failed(&storage, &Storage::writeFailed);
        QCOMPARE(StateOf(storage), Stored);
        QCOMPARE(storage.recovery().source, FileRecovery::None);
        QVERIFY(storage.unsaved());
        QVERIFY(storage.storeIntUnit(7, 6));
        QCOMPARE(StateOf(storage).unit, 6);
        QCOMPARE(files.content(BackupFile()), backup);
        // No write has worked so far, so there is no change from good to failed to report.
        QCOMPARE(failed.count(), 0);

        files.fill(false);
        // The first write that works also brings the unit 6 stored while the disk was full.
        storage.incPrintCount();
        QVERIFY(!storage.unsaved());
        files.failNextWrite();
        storage.incPrintCount();
        QVERIFY(storage.unsaved());
        QCOMPARE(failed.count(), 1);
        // The restart finds the last written state, life 43 and user 2; the increment whose write
        // failed existed in memory alone.
        QCOMPARE(StateOf(*std::make_unique<Storage>(files)), (State{43, 2, "GOOD", 6}));
    }

    void realFilesUnderTheRoot()
    {
        {
            // Without an argument the storage uses real files below the test root, which checks
            // the paths and the backup copy outside PowerCutFiles.
            Storage storage;
            QVERIFY(storage.storeQStrUnit(4, "kept"));
        }
        QCOMPARE(TestSupport::ReadRootFile("/media/storage/emcstorage").size(), 2 * EmcBlock);
        QCOMPARE(TestSupport::ReadRootFile("/media/storage/emcstorage.bak"),
                 TestSupport::ReadRootFile("/media/storage/emcstorage"));
        Storage reopened;
        QString text;
        QVERIFY(reopened.getQStrUnit(4, text));
        QCOMPARE(text, QString("kept"));
    }

    // Prints how many cut points the powerCut() rows tried, so a loop that ended too early shows
    // in the test output.
    void cleanupTestCase() { qInfo("power cut points covered: %d", cutPoints); }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"

#include "controller/settingsunits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/storage.h"
#include "platform/sysroot.h"
#include "simworkrig.h"

#include <QtTest>

namespace {

QString BlockFile()
{
    return SysRoot::Path(Storage::STORAGE_FLASH_DEVICE) + "/emcstorage";
}

// A block file that can be neither read nor replaced: a folder in its place.
bool MakeBlockFileUnreadable()
{
    return QFile::remove(BlockFile()) && QDir().mkpath(BlockFile() + "/folder");
}

bool MakeBlockFileWritable()
{
    return QDir(BlockFile()).removeRecursively();
}

} // namespace

// The counters and settings of a block file that cannot be read, with a good backup
// beside it. The controller is built once per process, so this power-up has its own
// program.
class TestWorkStoragePowerUp : public QObject, public SimWorkRig
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ServePrinter());
        Storage stored;
        stored.storeIntUnit(APP_SETTINGS_STOREIX_PRINTERNUMER, 42);
        stored.setLifePrintCount(41);
        stored.incPrintCount();
        stored.setSerialNumber("SN-KEPT");
    }

    void cleanupTestCase() { Stop(); }

    // The data comes from the backup; once idle the operator learns of the damage and
    // that changes are not saved.
    void backupIsTakenAndTheOperatorTold()
    {
        QVERIFY(MakeBlockFileUnreadable());
        BuildWork();
        QVERIFY(PoweredUp());
        QTRY_COMPARE(central->infoTexts,
                     QStringList({Work::StorageRecoveryText({FileRecovery::LastGood, false}),
                                  Work::StorageNotSavedText()}));
        const APP_SETTINGS_CONFIG& config = AppSettings::Config();
        QCOMPARE(config.PRINTER_NUMBER, 42);
        QVERIFY(Work::GetPrinterName().endsWith("-42"));
        QCOMPARE(config.LIFETIME_PRINTCOUNT, quint64(42));
        QCOMPARE(config.PROJECT_PRINTCOUNT, quint64(1));
        QCOMPARE(config.SERIAL_NUMBER.get(), QString("SN-KEPT"));
    }

    // A change that cannot be saved once a save worked again is told once, not per change.
    void changeThatCannotBeSavedIsTold()
    {
        central->Clear();
        QVERIFY(MakeBlockFileWritable());
        Storage& storage = work->GetStorage();
        storage.incPrintCount();
        QVERIFY(!storage.unsaved());
        QVERIFY(MakeBlockFileUnreadable());
        storage.incPrintCount();
        storage.clrPrintCount();
        QTRY_COMPARE(central->infoTexts, QStringList({Work::StorageNotSavedText()}));
    }
};

QTEST_MAIN(TestWorkStoragePowerUp)
#include "tst_workstoragepowerup.moc"

#include "operations/calibrationfolder.h"

#include <QMap>
#include <QtTest>

namespace {

const char* const APP = "/app";

// Folders of the application folder in memory, modelling what reaches the disk: a
// written file's content is lasting at once, but names (a file in a folder, a folder in
// the application folder) only once their folder is synced. The power can be cut after
// any number of changes; restarted() gives what a restart would find.
class PowerCutFolders : public FolderFiles
{
public:
    // Which unsynced names survive a cut, each folder reaching the disk on its own.
    enum Loss
    {
        DropUnsynced = 0,                                // only synced names survive
        KeepAppNames = 1,                                // the application folder's names survive
        KeepFolderEntries = 2,                           // the files named in each folder survive
        KeepUnsynced = KeepAppNames | KeepFolderEntries, // every change survives
    };
    static constexpr Loss LOSSES[] = {DropUnsynced, KeepAppNames, KeepFolderEntries, KeepUnsynced};

    void cutAfter(int changes) { remaining = changes; }
    int changeCount() const { return changes; }
    // Renaming `folder` fails, as a refusing file system would.
    void refuseRenaming(const QString& folder) { refused = folder; }

    PowerCutFolders restarted(Loss loss) const
    {
        PowerCutFolders after;
        after.folders = folders;
        after.names = loss & KeepAppNames ? names : syncedNames;
        for (Folder& folder : after.folders) {
            if (!(loss & KeepFolderEntries))
                folder.files = folder.syncedFiles;
            folder.syncedFiles = folder.files;
        }
        after.syncedNames = after.names;
        return after;
    }

    void place(const QString& folder, const QMap<QString, QByteArray>& files)
    {
        folders.append(Folder{files, files});
        names[folder] = syncedNames[folder] = folders.size() - 1;
    }
    // The files of a folder of the application folder; none when it is missing.
    QMap<QString, QByteArray> content(const QString& folder) const
    {
        return names.contains(folder) ? folders[names[folder]].files : QMap<QString, QByteArray>();
    }
    bool has(const QString& folder) const { return names.contains(folder); }

    bool exists(const QString& path) override
    {
        const auto [folder, file] = Split(path);
        return names.contains(folder) &&
               (file.isEmpty() || folders[names[folder]].files.contains(file));
    }
    QStringList fileNames(const QString& path) override
    {
        return content(Split(path).first).keys();
    }
    bool makeFolder(const QString& path) override
    {
        if (!change() || exists(path))
            return false;
        folders.append(Folder());
        names[Split(path).first] = folders.size() - 1;
        return true;
    }
    bool removeFile(const QString& path) override
    {
        const auto [folder, file] = Split(path);
        return change() && names.contains(folder) && folders[names[folder]].files.remove(file);
    }
    bool removeFolder(const QString& path) override
    {
        const QString folder = Split(path).first;
        if (!change() || !names.contains(folder) || !folders[names[folder]].files.isEmpty())
            return false;
        names.remove(folder);
        return true;
    }
    bool writeFile(const QString& path, const QByteArray& data) override
    {
        const auto [folder, file] = Split(path);
        if (!change() || !names.contains(folder))
            return false;
        folders[names[folder]].files[file] = data;
        return true;
    }
    bool rename(const QString& from, const QString& to) override
    {
        const QString source = Split(from).first;
        const QString target = Split(to).first;
        if (source == refused || !change() || !names.contains(source) || names.contains(target))
            return false;
        names[target] = names.take(source);
        return true;
    }
    bool syncFolder(const QString& path) override
    {
        if (!change())
            return false;
        const QString folder = Split(path).first;
        if (folder.isEmpty())
            syncedNames = names;
        else if (names.contains(folder))
            folders[names[folder]].syncedFiles = folders[names[folder]].files;
        return true;
    }

private:
    struct Folder
    {
        QMap<QString, QByteArray> files;
        QMap<QString, QByteArray> syncedFiles;
    };

    // (folder of the application folder, file in it) of a path.
    static QPair<QString, QString> Split(const QString& path)
    {
        const QStringList parts = path.mid(int(strlen(APP)) + 1).split('/');
        return {parts.value(0), parts.value(1)};
    }

    bool change()
    {
        if (remaining == 0)
            return false;
        if (remaining > 0)
            --remaining;
        ++changes;
        return true;
    }

    QVector<Folder> folders;
    QMap<QString, int> names;
    QMap<QString, int> syncedNames;
    int remaining = -1;
    int changes = 0;
    QString refused;
};

const QMap<QString, QByteArray> OLD_SET = {{"A", "10=0.3\n"}, {"B", "10=0.4\n"}, {"C", "10=1\n"}};
const QMap<QString, QByteArray> NEW_SET = {{"A", "10=0.5\n810=30\n"}, {"B", "10=0.6\n810=31\n"}};

// A whole calibration: the new tables written, then swapped in.
bool Calibrate(FolderFiles& files)
{
    CalibrationFolder folder(APP, files);
    folder.Recover();
    if (!folder.PrepareNew())
        return false;
    for (auto table = NEW_SET.begin(); table != NEW_SET.end(); ++table)
        if (!folder.WriteNew(table.key(), table.value()))
            return false;
    return folder.Install();
}

PowerCutFolders Machine()
{
    PowerCutFolders files;
    files.place("calibration", OLD_SET);
    files.place("calibration_new", {{"A", "partial"}, {"stale", "left by a failed run"}});
    return files;
}

} // namespace

Q_DECLARE_METATYPE(PowerCutFolders::Loss)

class TestCalibrationFolder : public QObject
{
    Q_OBJECT

private slots:
    void swapsTheNewSetIn()
    {
        PowerCutFolders files = Machine();
        QVERIFY(Calibrate(files));
        QCOMPARE(files.content("calibration"), NEW_SET);
        QVERIFY(!files.has("calibration_new"));
        QVERIFY(!files.has("calibration_old"));
        // What the disk holds is the new set too.
        QCOMPARE(files.restarted(PowerCutFolders::DropUnsynced).content("calibration"), NEW_SET);
    }

    void firstCalibration()
    {
        PowerCutFolders files;
        QVERIFY(Calibrate(files));
        QCOMPARE(files.restarted(PowerCutFolders::DropUnsynced).content("calibration"), NEW_SET);
    }

    // What a restart finds after Recover(): the backup put back where the current set is
    // missing, else dropped; nothing done without a backup.
    void recoverSettlesACutSwap_data()
    {
        QTest::addColumn<bool>("current"); // "calibration" holds the new set
        QTest::addColumn<bool>("backup");  // "calibration_old" holds the old set
        QTest::addColumn<bool>("oldFound");
        QTest::newRow("backup only") << false << true << true;
        QTest::newRow("backup beside the new set") << true << true << false;
        QTest::newRow("no backup") << true << false << false;
    }
    void recoverSettlesACutSwap()
    {
        QFETCH(bool, current);
        QFETCH(bool, backup);
        QFETCH(bool, oldFound);
        PowerCutFolders files;
        if (current)
            files.place("calibration", NEW_SET);
        if (backup)
            files.place("calibration_old", OLD_SET);
        CalibrationFolder(APP, files).Recover();
        const PowerCutFolders after = files.restarted(PowerCutFolders::DropUnsynced);
        QCOMPARE(after.content("calibration"), oldFound ? OLD_SET : NEW_SET);
        QVERIFY(!after.has("calibration_old"));
    }

    // A swap the file system refuses leaves the old tables in force.
    void refusedSwapKeepsTheOldSet_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("old set not backed up") << "calibration";
        QTest::newRow("new set not moved in") << "calibration_new";
    }
    void refusedSwapKeepsTheOldSet()
    {
        QFETCH(QString, refused);
        PowerCutFolders files = Machine();
        files.refuseRenaming(refused);
        QVERIFY(!Calibrate(files));
        QCOMPARE(files.content("calibration"), OLD_SET);
        QVERIFY(!files.has("calibration_old"));
    }

    void powerCutLeavesAWholeSet_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<PowerCutFolders::Loss>("loss");
        PowerCutFolders whole = Machine();
        Calibrate(whole);
        const char* const kept[] = {"synced only", "application names kept", "folder entries kept",
                                    "all kept"};
        for (int cut = 0; cut < whole.changeCount(); ++cut) {
            for (PowerCutFolders::Loss loss : PowerCutFolders::LOSSES)
                QTest::addRow("cut after %d, %s", cut, kept[loss]) << cut << loss;
        }
    }
    void powerCutLeavesAWholeSet()
    {
        QFETCH(int, cut);
        QFETCH(PowerCutFolders::Loss, loss);
        PowerCutFolders files = Machine();
        files.cutAfter(cut);
        Calibrate(files); // a cut after the swap leaves only the backup's removal undone

        PowerCutFolders after = files.restarted(loss);
        CalibrationFolder(APP, after).Recover();
        const QMap<QString, QByteArray> found = after.content("calibration");
        QVERIFY2(found == OLD_SET || found == NEW_SET, qPrintable(found.keys().join(',')));
        QVERIFY(!after.has("calibration_old"));
        // And the next calibration goes through.
        QVERIFY(Calibrate(after));
        QCOMPARE(after.content("calibration"), NEW_SET);
    }
};

QTEST_MAIN(TestCalibrationFolder)
#include "tst_calibrationfolder.moc"

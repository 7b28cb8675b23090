/*
 * Exercises the file browser, its tree and the media chooser against a made-up stick folder below
 * the SysRoot path. One setup step writes the stick's files with chosen sizes and ages, and the
 * listing tests compare against exactly that set, so a test that adds a file to the stick removes
 * it again. Dialogs are shown without a blocking call: the test sets the current item or checks a
 * medium, clicks a button by its text, then reads the result code and the path. Tree items are
 * looked up by name, which finds only what the tree has loaded so far.
 */
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "testsupport.h"
#include "widgets/filebrowse.h"
#include "widgets/selectmediadialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using TestSupport::Button;

namespace {

// A file of `size` bytes at `path`, last changed `age` minutes ago.
void MakeFile(const QString& path, qint64 size, int age = 0)
{
    // The parent folders come first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Resizing gives the wanted size without writing content. A fixture that cannot be made aborts
    // the run, since the comparisons that follow would have no meaning.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make %s", qPrintable(path));
    // The time is set after the resize, which would otherwise leave the file dated now, and while
    // the file is still open, as setFileTime needs. An age of 30 gives a time 1800 seconds back.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * age),
                     QFileDevice::FileModificationTime);
}

// Takes the direct children in display order, so comparisons check the sorting as well as the
// content.
QStringList Names(const QTreeWidgetItem* parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->text(FileTree::NAME_COLUMN);
    return names;
}

// Searches all loaded levels, open or closed, and gives the first match, or null when there is
// none. A name inside a folder whose children are not loaded yet is not found.
QTreeWidgetItem* Find(FileTree& tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found =
        tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive, FileTree::NAME_COLUMN);
    return found.value(0);
}

} // namespace

// Qt Test runs initTestCase once before the other slots and repeats a test for each row of its
// _data slot. The stick folder and the parent window are shared by all of them.
class TestPickers : public QObject
{
    Q_OBJECT

    QWidget mainwindow;
    // A stick's files: jobs of different ages, a folder made last (the newest entry), other
    // files, and empty files, which are no jobs and are not listed.
    QString stick;

private slots:
    void initTestCase()
    {
        mainwindow.resize(1280, 800);
        stick = SysRoot::Path("/media/sdb1");
        // The sizes sit on the edges of the size text: 1023 is the last plain number, 1024 the
        // first in KB, and 1048575 is one byte short of 1024 KB.
        MakeFile(stick + "/old.tovarn", 1023, 30);
        MakeFile(stick + "/new.tovarn", 1024, 1);
        MakeFile(stick + "/middle.tovarn", 1048575, 10);
        // Has content but the wrong ending, so the name filter alone keeps it out; the empty
        // .tovarn files match the filter and drop out by size.
        MakeFile(stick + "/notes.txt", 10);
        MakeFile(stick + "/empty.tovarn", 0, 2);
        MakeFile(stick + "/shirts/empty.tovarn", 0, 5);
        MakeFile(stick + "/shirts/front.tovarn", 5, 5);
        // Making this subfolder changes the time of shirts to now, which makes shirts newer than
        // new.tovarn with its one minute.
        MakeFile(stick + "/shirts/2027/back.tovarn", 5);
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << "0";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023";
        QTest::newRow("one kilobyte") << qint64(1024) << "1KB";
        // 1048575 / 1024 is just under 1024, so cutting instead of rounding gives 1023KB.
        QTest::newRow("remainder dropped") << qint64(1048575) << "1023KB";
        QTest::newRow("negative") << qint64(-1) << "-1";
    }
    void sizeTexts()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FileTree::GetSizeFormat(size), text);
    }

    void topLevelListing_data()
    {
        QTest::addColumn<bool>("includeSubDirs");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("files only, newest first")
            << false << false << QStringList{"new.tovarn", "middle.tovarn", "old.tovarn"};
        QTest::newRow("oldest first")
            << false << true << QStringList{"old.tovarn", "middle.tovarn", "new.tovarn"};
        QTest::newRow("with folders")
            << true << false << QStringList{"shirts", "new.tovarn", "middle.tovarn", "old.tovarn"};
    }
    void topLevelListing()
    {
        QFETCH(bool, includeSubDirs);
        QFETCH(bool, reversed);
        QFETCH(QStringList, names);
        FileTree tree(stick, "*.tovarn", nullptr, includeSubDirs, reversed);
        QCOMPARE(Names(tree.invisibleRootItem()), names);
        // The list comparison above has shown that this item exists, so Find cannot return null
        // here.
        QTreeWidgetItem* newest = Find(tree, "new.tovarn");
        QCOMPARE(newest->text(FileTree::SIZE_COLUMN), QString("1KB"));
        QCOMPARE(newest->text(FileTree::PATH_COLUMN), stick + "/new.tovarn");
        QVERIFY(tree.isColumnHidden(FileTree::PATH_COLUMN));
        // An icon made from a missing resource is just blank and raises no error, so the resources
        // are checked by path; the message names the absent one.
        for (const char* icon : {":/images/file.png", ":/images/folder-closed.png"})
            QVERIFY2(QFile::exists(icon), icon);
    }

    // Folders are read one level ahead of what is open; closing drops that level.
    void foldersLoadOneLevelAhead()
    {
        FileTree tree(stick, "*.tovarn", nullptr, true, false);
        QTreeWidgetItem* shirts = Find(tree, "shirts");
        QCOMPARE(shirts->text(FileTree::SIZE_COLUMN), QString());
        QCOMPARE(Names(shirts), (QStringList{"2027", "front.tovarn"}));
        // Found although shirts is still closed, because the children of a closed top folder are
        // already loaded. Its own children are not.
        QTreeWidgetItem* year = Find(tree, "2027");
        QCOMPARE(year->childCount(), 0);

        tree.expandItem(shirts);
        QCOMPARE(Names(year), QStringList{"back.tovarn"});
        tree.collapseItem(shirts);
        // Closing shirts empties 2027 but must keep the 2027 item itself: the same pointer is used
        // before and after.
        QCOMPARE(year->childCount(), 0);

        // Added while the folder is closed, so it can appear only if opening reads the disk again.
        // Its age of 60 minutes sorts it behind back.tovarn.
        MakeFile(stick + "/shirts/2027/sleeve.tovarn", 5, 60);
        // A touch on a folder opens it: its arrow is too small for a finger.
        emit tree.itemClicked(shirts, FileTree::NAME_COLUMN);
        QVERIFY(shirts->isExpanded());
        QCOMPARE(Names(year), (QStringList{"back.tovarn", "sleeve.tovarn"}));
        QFile::remove(stick + "/shirts/2027/sleeve.tovarn");
    }

    void selectTakesFilesOnly()
    {
        FileBrowse picker(stick, &mainwindow, "*.tovarn", nullptr, true);
        // A tenth of the parent is left free on each side: 1280 gives x = 128 and width 1024, 800
        // gives y = 80 and height 640.
        QCOMPARE(picker.geometry(), QRect(128, 80, 1024, 640));
        picker.show();
        FileTree* tree = picker.Tree();
        QCOMPARE(tree->columnWidth(FileTree::NAME_COLUMN), 1024 * 2 / 3);

        // With a folder as the current item, Select must leave the dialog open and the path empty.
        tree->setCurrentItem(Find(*tree, "shirts"));
        Button(picker, "Select")->click();
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.FileSelected(), QString());

        tree->setCurrentItem(Find(*tree, "front.tovarn"));
        Button(picker, "Select")->click();
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), 1);
        QCOMPARE(picker.FileSelected(), stick + "/shirts/front.tovarn");
    }

    void cancelGivesNothing()
    {
        FileBrowse picker(stick, &mainwindow, "*.tovarn", nullptr, false);
        picker.show();
        // A file is current before Cancel, so the empty path shows that cancelling discards the
        // choice.
        picker.Tree()->setCurrentItem(Find(*picker.Tree(), "old.tovarn"));
        Button(picker, "Cancel")->click();
        QCOMPARE(picker.result(), 0);
        QCOMPARE(picker.FileSelected(), QString());
    }

    // A link on a stick can lead anywhere on the printer: only what lies inside is taken.
    void linkOutOfTheFolderIsNotTaken()
    {
        // The target has content, because empty files are not listed, and the link's name matches
        // the filter. Only the place it leads to is left as a reason to refuse it.
        MakeFile(SysRoot::Path("/etc/secret"), 20);
        QVERIFY(QFile::link(SysRoot::Path("/etc/secret"), stick + "/escape.tovarn"));
        FileBrowse picker(stick, &mainwindow, "*.tovarn", nullptr, false);
        picker.show();
        picker.Tree()->setCurrentItem(Find(*picker.Tree(), "escape.tovarn"));
        Button(picker, "Select")->click();
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.FileSelected(), QString());
        QFile::remove(stick + "/escape.tovarn");
    }

    void missingFolderOffersOnlyClose()
    {
        QWidget small;
        small.resize(1024, 600);
        // The setup makes no such folder. In its place the dialog has a message and one button,
        // and Tree() is null, so callers must test it before use.
        FileBrowse picker(SysRoot::Path("/media/usbback"), &small, "*.tovarn", nullptr, true);
        // The margins are whole tenths: 1024 / 10 gives 102, and eight of those give 816, not the
        // 819 that 80 percent would.
        QCOMPARE(picker.geometry(), QRect(102, 60, 816, 480));
        QVERIFY(!picker.Tree());
        QCOMPARE(picker.findChild<QLabel*>()->text(), QString("Device not found"));
        QCOMPARE(picker.findChildren<QPushButton*>().size(), 1);
        picker.show();
        Button(picker, "Close")->click();
        QCOMPARE(picker.result(), 0);
        QCOMPARE(picker.FileSelected(), QString());
    }

    void mediaOffered_data()
    {
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("selected");
        QTest::newRow("internal and front, in list order")
            << QStringList{"/media/internal", "/media/usbfront"}
            << QStringList{"Internal Storage", "Front USB"} << "/media/internal";
        QTest::newRow("second front stick keeps its path")
            << QStringList{"/media/usbfront1"} << QStringList{"Front USB"} << "/media/usbfront1";
        // The first entry given is not recognised, so the preselected one is the first offered,
        // not the first in the list.
        QTest::newRow("unknown entry left out") << QStringList{"/media/sdcard", "/media/usbback"}
                                                << QStringList{"Back USB"} << "/media/usbback";
        QTest::newRow("nothing recognised")
            << QStringList{"/media/storage"} << QStringList{} << QString();
        // Six known media are given and five offered; the last in list order, the internal
        // storage, is dropped.
        QTest::newRow("room for five")
            << QStringList{"/media/usbfront",  "/media/usbfront1", "/media/usbfront2",
                           "/media/usbfront3", "/media/usbback",   "/media/internal"}
            << QStringList{"Front USB", "Front USB", "Front USB", "Front USB", "Back USB"}
            << "/media/usbfront";
    }
    void mediaOffered()
    {
        QFETCH(QStringList, media);
        QFETCH(QStringList, offered);
        QFETCH(QString, selected);
        QList<QFileInfo> entries;
        for (const QString& medium : media)
            entries << QFileInfo(SysRoot::Path(medium));
        SelectMediaDialog picker(entries, &mainwindow);
        QStringList names;
        for (int i = 0; i < picker.MediaCount(); ++i)
            names << picker.MediaButton(i)->text();
        QCOMPARE(names, offered);
        if (!offered.isEmpty())
            QVERIFY(picker.MediaButton(0)->isChecked());
        QCOMPARE(picker.SelectedPath(), selected.isEmpty() ? QString() : SysRoot::Path(selected));
        picker.show();
        Button(picker, "Select")->click();
        // Select ends with 1 even when no medium was offered, so a caller has to check for an
        // empty path as well as the result.
        QCOMPARE(picker.result(), 1);
    }

    // The caller reads the path only after Select; it stays what was checked.
    void checkingAnotherMediumAndCancel()
    {
        const QList<QFileInfo> entries = {QFileInfo(SysRoot::Path("/media/usbfront")),
                                          QFileInfo(SysRoot::Path("/media/usbback"))};
        SelectMediaDialog picker(entries, &mainwindow);
        picker.show();
        picker.MediaButton(1)->click();
        QCOMPARE(picker.SelectedPath(), SysRoot::Path("/media/usbback"));
        Button(picker, "Cancel")->click();
        QCOMPARE(picker.result(), 0);
        // Unlike the file browser, this dialog keeps its path after Cancel, so the result code
        // must be checked first.
        QCOMPARE(picker.SelectedPath(), SysRoot::Path("/media/usbback"));
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"

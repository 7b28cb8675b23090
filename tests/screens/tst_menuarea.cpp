/*
 * Drives the menu area with its BROWSE and PRINT OPTIONS tabs by clicks and events, and checks the
 * buttons, fields, ready lamp and requests that result. An EventSink stands as the area's parent
 * and records what the area posts; Posted() delivers the queue and returns that record. Job facts
 * pass through the shared Jobs::GetJobInfo() record and machine values through
 * AppSettings::Config(), so init() resets both before each run. Files, sticks and the lamp are
 * reached through SysRoot paths, and taps are timed by a clock the tests move by hand. Most tests
 * fill the record, send the selection, act, and then compare widgets with the record.
 */
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "eventsink.h"
#include "jobs/jobs.h"
#include "keypads.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "screenparent.h"
#include "screens/autotableheightdialog.h"
#include "screens/menuarea.h"
#include "testsupport.h"
#include "widgets/filebrowse.h"
#include "widgets/gestures.h"
#include "widgets/messagebox.h"
#include "widgets/numedit.h"
#include "widgets/spinbox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <unistd.h>

using TestSupport::AnswerNext;
using TestSupport::EventSink;
using TestSupport::PostedEvent;

namespace {

// The ready lamp is lit by a 0.
bool ReadyLamp()
{
    return TestSupport::ReadRootFile("/sys/class/leds/miscled1/brightness") == "0";
}

// Puts the lamp into a known state before a step, so that a later check shows what the step did
// and not what was there before.
void SetReadyLamp(bool lit)
{
    TestSupport::WriteRootFile("/sys/class/leds/miscled1/brightness", lit ? "0" : "1");
}

template <typename Event, typename Value> void Send(ScreenArea& area, Value value)
{
    Event event(value);
    area.ActionEvent(&event);
}

// A job shown with underbase, offsets cut to two decimals, two copies of which one is done.
void ShowJobFacts()
{
    // The values are picked for their rounding: 10 * 1024 + 1023 = 11263 bytes is one byte short
    // of 11 KB and must show as 10KB, and -0.29 has no exact binary form.
    JobInfo& info = Jobs::GetJobInfo();
    info.ClearInfo();
    info.SetJobPath(SysRoot::Path("/media/internal/shirt.tovarn"));
    info.SetPrintCopies(2);
    info.SetCopiesCompleted(1);
    info.SetTopOffset(1.239);
    info.SetLeftOffset(-0.29);
    info.SetJobSize(10 * 1024 + 1023);
    info.SetDimensionsStr("12.00 x 14.00");
    info.SetQualityStr("1200 x 600");
    info.SetDotSizeStr("Small - Large");
    info.SetUnderbaseStr("Underbase");
    info.SetUnderbase(true);
}

// A button's picture is set through its style sheet, so the file name in that text tells which
// picture is shown.
bool PictureIs(QPushButton* button, const char* picture)
{
    return button->styleSheet().contains(QString(":/images/%1.png").arg(picture));
}

// Makes "/media/<name>" a link to a folder holding one job, or a plain folder.
void MakeStick(const QString& name, bool link)
{
    const QString entry = SysRoot::Path("/media/" + name);
    if (!link) {
        QDir().mkpath(entry);
        return;
    }
    // For "usbback" the job goes to /media/sdusbback and the link's target is just "sdusbback". A
    // relative target is resolved beside the link, so it holds wherever the SysRoot lies.
    // symlink() fails if the entry exists, which is why the sticks are removed after each run.
    TestSupport::WriteRootFile("/media/sd" + name + "/job.tovarn", "job");
    QVERIFY(symlink(qPrintable("sd" + name), qPrintable(entry)) == 0);
}

void RemoveSticks()
{
    // QDir::System is needed to list links whose target is gone, such as those left by a run that
    // broke off.
    QDir media(SysRoot::Path("/media"));
    for (const QString& name :
         media.entryList({"usb*", "sdusb*"}, QDir::AllEntries | QDir::System)) {
        const QString path = media.filePath(name);
        // A link must be removed as a file: removeRecursively() would go through it and empty the
        // target folder, while the link itself stayed.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
    }
}

} // namespace

class TestMenuArea : public QObject
{
    Q_OBJECT

    std::unique_ptr<EventSink> sink;
    // Nothing here deletes it. MakeArea() sets it together with its sink, and it must not be used
    // once the sink is reset.
    MenuAreaWidget* area = nullptr;
    // Milliseconds of the hand-moved clock. It is not reset between tests and only grows, so the
    // last tap of one test cannot pair up with the first default tap of the next.
    qint64 now = 0;

    OptionsWidget* Options() const { return area->Options(); }
    BrowseWidget* Browse() const { return area->Browse(); }
    QPushButton* BrowseButton(const char* name) const
    {
        return Browse()->findChild<QPushButton*>(name);
    }
    QList<PostedEvent> Posted()
    {
        // Requests are posted, not sent, so they reach the sink only when the queue runs. The list
        // holds everything since the sink was made or last cleared: a repeated size of 1 means
        // that nothing new came.
        QCoreApplication::processEvents();
        return sink->events;
    }
    void SelectJob()
    {
        // Fills the record anew each time, so changes a test wants to make to it must come after
        // this call.
        ShowJobFacts();
        Send<JobSelectedEvent>(*area, Jobs::GetJobInfo().GetJobPath());
    }
    // A tap on the print button `afterMs` after the previous one.
    void TapPrint(qint64 afterMs = 1000)
    {
        // The clock moves before the click. The default of 1000 ms lies beyond the half second in
        // which two taps count as one. click() does nothing on a disabled button.
        now += afterMs;
        Options()->PrintButton()->click();
    }
    // The axes' positions of the shipped settings.
    static void SetMachineAsShipped()
    {
        // The limits of the offset fields are worked out from these values, so the expected ranges
        // in the tests below depend on them.
        APP_SETTINGS_CONFIG& c = AppSettings::Config();
        c.CALIBRATION_X_START_POS = 1.9;
        c.CALIBRATION_HOME_POS = 24.0;
        c.TABLE_PRINT_Y_START_POS = 21.0;
        c.TABLE_LOAD_POS = 0.25;
        c.CALIBRATION_TABLE_FEED_FACTOR = 0.989;
    }
    void MakeArea(QSize screen, QRect geometry)
    {
        // A second call in the same test replaces the sink and area that init() made. The area has
        // its geometry before init() runs, and the sink is shown last; without that no child would
        // count as visible.
        sink = std::make_unique<EventSink>(screen);
        area = new MenuAreaWidget(sink.get());
        area->setGeometry(geometry);
        area->init();
        sink->show();
    }

private slots:
    void initTestCase()
    {
        SetReadyLamp(false);
        QDir().mkpath(SysRoot::Path("/media/internal"));
        // The clock function holds a pointer to this object, so cleanupTestCase() has to take it
        // out again before the object goes.
        GestureClock::Set([this] { return now; });
    }

    void cleanupTestCase() { GestureClock::Set({}); }

    void init()
    {
        // The settings are global to the process. Tests change them freely and rely on this
        // running before each data row to get the shipped values back.
        SetMachineAsShipped();
        AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = 30;
        AppSettings::Config().JOB_TRANSFER_WAITFORSAVE = false;
        Jobs::GetJobInfo().ClearInfo();
        SetReadyLamp(false);
        MakeArea(QSize(1280, 800), QRect(0, 0, 640, 700));
    }

    void cleanup()
    {
        // The widgets go first, so that no area is left watching the folders while they are
        // removed.
        sink.reset();
        RemoveSticks();
    }

    void tabsShareTheAreaWidth_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("tabWidth");
        // The expected tab width is half the area less 10: 640 / 2 - 10 = 310 here and 512 / 2 -
        // 10 = 246 in the next row.
        QTest::newRow("1280x800") << QSize(1280, 800) << QRect(0, 0, 640, 700) << 310;
        QTest::newRow("1024x600") << QSize(1024, 600) << QRect(0, 0, 512, 520) << 246;
    }
    void tabsShareTheAreaWidth()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, geometry);
        QFETCH(int, tabWidth);
        MakeArea(screen, geometry);
        QVERIFY(area->Tabs().styleSheet().startsWith(
            QString("QTabBar::tab { width: %1px; } ").arg(tabWidth)));
        QCOMPARE(area->Tabs().tabText(0), QString("BROWSE"));
        QCOMPARE(area->Tabs().tabText(1), QString("PRINT OPTIONS"));
    }

    // Every control of the options tab in its own place inside the tab, in each layout.
    void optionsFitEachLayout_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1280x800") << QSize(1280, 800) << QRect(0, 0, 640, 700);
        QTest::newRow("1024x768") << QSize(1024, 768) << QRect(0, 0, 512, 672);
        QTest::newRow("1024x600") << QSize(1024, 600) << QRect(0, 0, 512, 520);
    }
    void optionsFitEachLayout()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, geometry);
        MakeArea(screen, geometry);
        SelectJob();
        QCoreApplication::processEvents();
        // isVisible() is true only if all parents are visible too, so the options tab must be in
        // front; SelectJob() brings it there. The fixed count catches a control that vanished,
        // which a check of places alone could miss.
        int shown = 0;
        for (QWidget* child :
             Options()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            shown += child->isVisible();
        QCOMPARE(shown, 22);
        const QString misplaced = Misplaced(*Options());
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        QVERIFY(Options()->PrintButton()->width() >= 90);
    }

    void requestsPosted_data()
    {
        // "print", "cancel" and "save" are told apart in the test; the other values are the object
        // names by which the browse tab's buttons are found.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("param1");
        QTest::addColumn<bool>("withJobPath");
        QTest::newRow("print") << "print" << int(EVENT_PRINTER_JOB) << int(JOB_REQ_PRINT) << 0
                               << true;
        QTest::newRow("cancel") << "cancel" << int(EVENT_PRINTER_JOB) << int(JOB_REQ_CANCEL_PRINT)
                                << 0 << true;
        QTest::newRow("save") << "save" << int(EVENT_PRINTER_CONTROL) << int(CTRL_MENU_ACTION)
                              << int(SAVE_FILE_TO_USB) << false;
        QTest::newRow("clear") << "clearInternal" << int(EVENT_PRINTER_CONTROL)
                               << int(CTRL_MENU_ACTION) << int(CLEAR_INTERNAL_STORAGE) << false;
        QTest::newRow("eject front") << "ejectFrontUsb" << int(EVENT_PRINTER_CONTROL)
                                     << int(CTRL_EJECT_USB) << int(USB_DEVICE_FRONT) << false;
        QTest::newRow("eject back") << "ejectBackUsb" << int(EVENT_PRINTER_CONTROL)
                                    << int(CTRL_EJECT_USB) << int(USB_DEVICE_BACK) << false;
    }
    void requestsPosted()
    {
        QFETCH(QString, control);
        QFETCH(int, type);
        QFETCH(int, request);
        QFETCH(int, param1);
        QFETCH(bool, withJobPath);
        SelectJob();
        // Cancelling needs a running print. The first tap starts it, and its request is delivered
        // and cleared, so that just the cancel request is left to count.
        if (control == "print" || control == "cancel") {
            TapPrint();
            if (control == "cancel") {
                Posted();
                sink->events.clear();
                TapPrint();
            }
        } else if (control == "save") {
            Options()->SaveButton()->click();
        } else {
            BrowseButton(qPrintable(control))->click();
        }
        const QList<PostedEvent> posted = Posted();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].type, type);
        QCOMPARE(posted[0].request, request);
        QCOMPARE(posted[0].param1, param1);
        if (type == EVENT_PRINTER_CONTROL)
            QCOMPARE(posted[0].param2, -1);
        // Only job requests carry the job's path; for the others it must be empty, although a job
        // is selected.
        QCOMPARE(posted[0].path, withJobPath ? Jobs::GetJobInfo().GetJobPath() : QString());
    }

    // The buttons of a stick follow the mounted sticks and the reports of the controller;
    // an eject hides them before the controller acts.
    void stickButtons()
    {
        // A plain folder stands for a place with no stick mounted, a link for a mounted one; hence
        // the front buttons are hidden and the back ones shown.
        MakeStick("usbfront", false);
        MakeStick("usbback", true);
        Browse()->RefreshUsbList();
        QVERIFY(BrowseButton("usbFrontBrowse")->isHidden());
        QVERIFY(!BrowseButton("usbBackBrowse")->isHidden());
        QVERIFY(!BrowseButton("ejectBackUsb")->isHidden());

        // The controller's report is taken at its word: the front buttons appear although the
        // folder is still a plain one, and the back ones go although the link is still there.
        Send<JobMenuUsbEvent>(*area, new JobMenuUsbEventInfo(USB_DEVICE_FRONT, USB_EVENT_ADDED));
        QVERIFY(!BrowseButton("usbFrontBrowse")->isHidden());
        QVERIFY(!BrowseButton("ejectFrontUsb")->isHidden());
        Send<JobMenuUsbEvent>(*area, new JobMenuUsbEventInfo(USB_DEVICE_BACK, USB_EVENT_REMOVED));
        QVERIFY(BrowseButton("usbBackBrowse")->isHidden());
        QVERIFY(BrowseButton("ejectBackUsb")->isHidden());

        // A click on BROWSE, even when it is in front, shows what is mounted now.
        SetReadyLamp(true);
        area->TabBarClicked(MenuAreaWidget::BrowseTab);
        QVERIFY(!ReadyLamp());
        // The click read the folders again and so overruled both reports.
        QVERIFY(BrowseButton("usbFrontBrowse")->isHidden());
        QVERIFY(!BrowseButton("usbBackBrowse")->isHidden());

        // The link still exists, so the button is hidden by the click itself. The single request
        // counts for the whole test: refreshing, reports and tab clicks posted none.
        BrowseButton("ejectBackUsb")->click();
        QVERIFY(BrowseButton("usbBackBrowse")->isHidden());
        QCOMPARE(Posted().size(), 1);
    }

    void jobPickedFromAStick()
    {
        // Both sticks hold a job of the same name, so only the folder in the posted path tells
        // which one was picked. The first entry belongs to usbfront, and its path comes back with
        // the link resolved to sdusbfront.
        MakeStick("usbfront", true);
        MakeStick("usbfront1", true);
        Browse()->RefreshUsbList();
        // The answer is set up before the click, because the click is what opens the picker.
        AnswerNext<FileBrowse>([](FileBrowse* picker) {
            picker->Tree()->setCurrentItem(picker->Tree()->topLevelItem(0));
            picker->SelectFile();
        });
        BrowseButton("usbFrontBrowse")->click();
        const QList<PostedEvent> posted = Posted();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].request, int(JOB_REQ_SELECT));
        QCOMPARE(QFileInfo(posted[0].path).fileName(), QString("job.tovarn"));
        QVERIFY(SysRoot::IsInside(posted[0].path, SysRoot::Path("/media/sdusbfront")));

        AnswerNext<FileBrowse>([](FileBrowse* picker) { picker->CancelSelection(); });
        BrowseButton("internalBrowse")->click();
        // Still the one request from before: a cancelled picker posts nothing.
        QCOMPARE(Posted().size(), 1);
    }

    void tabClicks()
    {
        JobInfo& info = Jobs::GetJobInfo();
        info.SetPrintCopies(2);
        // Two of two copies are done, so opening the options tab takes the focus but leaves the
        // lamp dark. With one of two done, the same click lights it.
        info.SetCopiesCompleted(2);
        SetReadyLamp(false);
        area->TabBarClicked(MenuAreaWidget::OptionsTab);
        QVERIFY(info.InFocus());
        QVERIFY(!ReadyLamp());
        info.SetCopiesCompleted(1);
        area->TabBarClicked(MenuAreaWidget::OptionsTab);
        QVERIFY(ReadyLamp());
        // An index of -1 is a click beside the tabs and must change neither focus nor lamp.
        area->TabBarClicked(-1);
        QVERIFY(info.InFocus());
        QVERIFY(ReadyLamp());
        area->TabBarClicked(MenuAreaWidget::BrowseTab);
        QVERIFY(!info.InFocus());
        QVERIFY(!ReadyLamp());
    }

    void jobStatus_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("waitForSave");
        // 0 is inactive, 1 active and 2 cancel. The test uses the number as an index into its list
        // of pictures, so the order there must match.
        QTest::addColumn<int>("printState");
        QTest::addColumn<bool>("printEnabled");
        QTest::addColumn<bool>("fileButtons"); // save and delete
        // The lamp follows the print button in all these rows: lit when the button can be pressed,
        // be it to print or to cancel.
        QTest::addColumn<bool>("lamp");
        using S = JobStatusEvent;
        // Saving blocks a second save and a delete, but printing may start meanwhile, unless the
        // setting in the next row asks to wait for the save.
        QTest::newRow("save starts")
            << true << int(S::JOB_STATUS_SAVEJOBSTART) << false << 1 << true << false << true;
        QTest::newRow("save starts, wait for it")
            << true << int(S::JOB_STATUS_SAVEJOBSTART) << true << 0 << false << false << false;
        QTest::newRow("save done")
            << true << int(S::JOB_STATUS_SAVEJOBDONE) << false << 1 << true << true << true;
        QTest::newRow("printing") << true << int(S::JOB_STATUS_PRINTING) << false << 2 << true
                                  << false << true;
        QTest::newRow("paused") << true << int(S::JOB_STATUS_PAUSED) << false << 2 << true << false
                                << true;
        QTest::newRow("preparing")
            << true << int(S::JOB_STATUS_PREPARING) << false << 0 << false << false << false;
        QTest::newRow("canceling")
            << true << int(S::JOB_STATUS_CANCELING) << false << 0 << false << false << false;
        QTest::newRow("complete") << true << int(S::JOB_STATUS_COMPLETE) << false << 1 << true
                                  << true << true;
        QTest::newRow("no job selected")
            << true << int(S::JOB_STATUS_NOJOBSELECTED) << false << 0 << false << false << false;
        // A status the tab does not know leaves everything as the selection set it.
        QTest::newRow("unknown status") << true << 99 << false << 1 << true << true << true;
        // With no job selected, the end of some other save must not enable anything.
        QTest::newRow("another job saved, none shown")
            << false << int(S::JOB_STATUS_SAVEJOBDONE) << false << 0 << false << false << false;
    }
    void jobStatus()
    {
        QFETCH(bool, selected);
        QFETCH(int, status);
        QFETCH(bool, waitForSave);
        QFETCH(int, printState);
        QFETCH(bool, printEnabled);
        QFETCH(bool, fileButtons);
        QFETCH(bool, lamp);
        // Has to be set before the status is sent, as the first two rows differ in nothing else.
        AppSettings::Config().JOB_TRANSFER_WAITFORSAVE = waitForSave;
        if (selected)
            SelectJob();
        Send<JobMenuStatusEvent>(*area, status);
        QCOMPARE(Options()->PrintButtonState(), printState);
        QCOMPARE(Options()->PrintButton()->isEnabled(), printEnabled);
        QCOMPARE(Options()->SaveButton()->isEnabled(), fileButtons);
        QCOMPARE(Options()->DeleteButton()->isEnabled(), fileButtons);
        QCOMPARE(ReadyLamp(), lamp);
        const char* const printPictures[] = {"print_inactive_button", "print_active_button",
                                             "print_cancel_button"};
        QVERIFY(PictureIs(Options()->PrintButton(), printPictures[printState]));
    }

    void jobSelectedShowsTheFacts()
    {
        SelectJob();
        QCOMPARE(area->Tabs().currentIndex(), int(MenuAreaWidget::OptionsTab));
        QVERIFY(Jobs::GetJobInfo().InFocus());
        QCOMPARE(Options()->CopiesSpinBox()->value(), 2);
        // 1.239 is cut to 1.23, not rounded to 1.24. Only the display is cut: the record still
        // holds 1.239 at the end.
        QCOMPARE(Options()->TopOffsetEdit()->text(), QString("1.23"));
        QCOMPARE(Options()->LeftOffsetEdit()->text(), QString("-0.29"));
        QCOMPARE(Options()->JobSizeDisplay()->text(), QString("10KB"));
        // isVisibleTo() asks whether the box is shown within its tab, whatever the state of the
        // window around it.
        QVERIFY(Options()->ColorLayerWaitCheckBox()->isVisibleTo(Options()));
        QVERIFY(ReadyLamp());
        QCOMPARE(Jobs::GetJobInfo().GetTopOffset(), 1.239);

        Jobs::GetJobInfo().SetUnderbase(false);
        Options()->JobSelected(true);
        QVERIFY(!Options()->ColorLayerWaitCheckBox()->isVisibleTo(Options()));
    }

    // Copies and offsets go straight into the shown-job record; changed values show red.
    void copiesAndOffsetsWriteTheRecord()
    {
        SelectJob();
        JobInfo& info = Jobs::GetJobInfo();
        // Zero copies leave nothing to print: the count of finished copies goes back to 0, the
        // print button is disabled and the lamp goes out.
        Options()->CopiesSpinBox()->setValue(0);
        QCOMPARE(info.GetPrintCopies(), 0);
        QCOMPARE(info.GetCopiesCompleted(), 0);
        QVERIFY(!Options()->PrintButton()->isEnabled());
        QVERIFY(PictureIs(Options()->PrintButton(), "print_inactive_button"));
        QVERIFY(!ReadyLamp());
        QVERIFY(Options()->CopiesSpinBox()->styleSheet().contains("red"));
        // Red marks a difference from the value shown at selection, not the fact of an edit, so
        // going back to 2 clears it.
        Options()->CopiesSpinBox()->setValue(2);
        QVERIFY(Options()->PrintButton()->isEnabled());
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_ACTIVE));
        QVERIFY(ReadyLamp());
        QVERIFY(!Options()->CopiesSpinBox()->styleSheet().contains("red"));

        Options()->TopOffsetEdit()->SetValue(1.5);
        QCOMPARE(info.GetTopOffset(), 1.5);
        QVERIFY(Options()->TopOffsetEdit()->styleSheet().contains("red"));
        // The comparison uses the cut value: 1.23 counts as unchanged, although the job came with
        // 1.239. The record takes over the 1.23.
        Options()->TopOffsetEdit()->SetValue(1.23);
        QCOMPARE(info.GetTopOffset(), 1.23);
        QVERIFY(!Options()->TopOffsetEdit()->styleSheet().contains("red"));
        Options()->LeftOffsetEdit()->SetValue(0.0);
        QCOMPARE(info.GetLeftOffset(), 0.0);
        QVERIFY(Options()->LeftOffsetEdit()->styleSheet().contains("red"));
    }

    // A job's values far outside what the tab offers show as the nearer limit; the job
    // keeps its own values, so that the print still refuses it by them.
    void extremeJobValuesShowWithinTheirRange_data()
    {
        // One offset is given to both fields, because their lower limits differ: -10 for the top,
        // but -1.90 for the left with a start position of 1.9.
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("topShown");
        QTest::addColumn<QString>("leftShown");
        QTest::addColumn<int>("copiesShown");
        QTest::newRow("huge offset") << 1e300 << 1 << "10.00"
                                     << "10.00" << 1;
        // Left of the carriage's start position lies off its travel.
        QTest::newRow("huge negative offset") << -1e300 << 1 << "-10.00"
                                              << "-1.90" << 1;
        QTest::newRow("tiny offset") << 1e-300 << 1 << "0.00"
                                     << "0.00" << 1;
        QTest::newRow("huge copies") << 0.5 << std::numeric_limits<int>::max() << "0.50"
                                     << "0.50" << 999;
        QTest::newRow("negative copies") << 0.5 << std::numeric_limits<int>::min() << "0.50"
                                         << "0.50" << 0;
    }
    void extremeJobValuesShowWithinTheirRange()
    {
        QFETCH(double, offset);
        QFETCH(int, copies);
        QFETCH(QString, topShown);
        QFETCH(QString, leftShown);
        QFETCH(int, copiesShown);
        ShowJobFacts();
        JobInfo& info = Jobs::GetJobInfo();
        info.SetTopOffset(offset);
        info.SetLeftOffset(offset);
        info.SetPrintCopies(copies);
        // Sent directly, since SelectJob() would fill the record again and overwrite the extreme
        // values.
        Send<JobSelectedEvent>(*area, info.GetJobPath());
        QCOMPARE(Options()->TopOffsetEdit()->text(), topShown);
        QCOMPARE(Options()->LeftOffsetEdit()->text(), leftShown);
        // A field held at its limit differs from the job's value, yet nobody has edited it, so it
        // must not show red.
        for (NumEdit* field : {Options()->TopOffsetEdit(), Options()->LeftOffsetEdit()})
            QVERIFY(!field->styleSheet().contains("red"));
        QCOMPARE(Options()->CopiesSpinBox()->value(), copiesShown);
        // Filling the fields must not write the limited values back into the record.
        QCOMPARE(info.GetTopOffset(), offset);
        QCOMPARE(info.GetLeftOffset(), offset);
        QCOMPARE(info.GetPrintCopies(), copies);
    }

    // The offset fields take only offsets that keep the print's start on the machine's
    // travel, by the settings at the job's selection; their keypads show that range.
    void offsetFieldsKeepThePrintOnTheTravel_data()
    {
        QTest::addColumn<double>("xStart");
        QTest::addColumn<double>("yStart");
        // The text is typed key by key. With a lower limit of -1.90, "-2" is refused at the 2,
        // which leaves a lone minus sign and so an offset of 0.
        QTest::addColumn<QString>("leftTyped");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("leftRange");
        QTest::addColumn<QString>("topTyped");
        QTest::addColumn<double>("top");
        QTest::addColumn<QString>("topRange");
        // The keypad refuses a key that leaves the range: what was typed before it counts.
        // The shipped machine: carriage travel 0-48 in, table 0.989 in per inch of offset.
        QTest::newRow("left of the travel's start")
            << 1.9 << 21.0 << "-2" << 0.0 << "-1.90 to 10.00"
            << "-10" << -10.0 << "-10.00 to 10.00";
        QTest::newRow("at the travel's start") << 1.9 << 21.0 << "-1.9" << -1.9 << "-1.90 to 10.00"
                                               << "10" << 10.0 << "-10.00 to 10.00";
        // 3.0 / 0.989 = 3.033, so the range ends at 3.03 both ways. Typing "3.1" is refused at the
        // 1, and "3." counts as 3.0. With the shipped start of 21.0 the same sum gives over 21,
        // and the general limit of 10 applies.
        QTest::newRow("a short table") << 1.9 << 3.0 << "10" << 10.0 << "-1.90 to 10.00"
                                       << "3.1" << 3.0 << "-3.03 to 3.03";
        // The left limit follows the start position: 6.0 allows -6.00, so -5 is accepted where the
        // shipped 1.9 would refuse it.
        QTest::newRow("recalibrated start") << 6.0 << 21.0 << "-5" << -5.0 << "-6.00 to 10.00"
                                            << "-10" << -10.0 << "-10.00 to 10.00";
    }
    void offsetFieldsKeepThePrintOnTheTravel()
    {
        QFETCH(double, xStart);
        QFETCH(double, yStart);
        QFETCH(QString, leftTyped);
        QFETCH(double, left);
        QFETCH(QString, leftRange);
        QFETCH(QString, topTyped);
        QFETCH(double, top);
        QFETCH(QString, topRange);
        // The settings must be in place before the selection, which is when the fields get their
        // ranges.
        AppSettings::Config().CALIBRATION_X_START_POS = xStart;
        AppSettings::Config().TABLE_PRINT_Y_START_POS = yStart;
        SelectJob();
        // EnterOnKeypad() returns the keypad's hint, so one call checks the range shown and leaves
        // the typed value for the checks below.
        QCOMPARE(TestSupport::EnterOnKeypad(Options()->LeftOffsetEdit(), leftTyped),
                 "Allowed: " + leftRange);
        QCOMPARE(TestSupport::EnterOnKeypad(Options()->TopOffsetEdit(), topTyped),
                 "Allowed: " + topRange);
        QCOMPARE(Jobs::GetJobInfo().GetLeftOffset(), left);
        QCOMPARE(Jobs::GetJobInfo().GetTopOffset(), top);
    }

    void offsetsCutToTwoDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("shown");
        QTest::newRow("cut") << 1.239 << 2 << 1.23;
        QTest::newRow("cut toward zero") << -1.239 << 2 << -1.23;
        // 0.29 * 100 gives 28.999999999999996 in binary, so a plain cut would yield 0.28. The next
        // two rows have the same trouble: 2.3 gives just under 230, and -1.15 just short of -115.
        QTest::newRow("binary fraction below its decimal") << 0.29 << 2 << 0.29;
        QTest::newRow("another") << 2.3 << 2 << 2.3;
        QTest::newRow("negative one") << -1.15 << 2 << -1.15;
        // A negative count of decimals means no cut at all; the value comes back unchanged.
        QTest::newRow("no decimals asked") << 1.239 << -1 << 1.239;
    }
    void offsetsCutToTwoDecimals()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, shown);
        QCOMPARE(OptionsWidget::GetDecimalsPrecision(value, decimals), shown);
    }

    // A press prints and locks BROWSE; a second press cancels and unlocks it.
    void printThenCancel()
    {
        SelectJob();
        TapPrint();
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_CANCEL));
        QVERIFY(!area->Tabs().isTabEnabled(MenuAreaWidget::BrowseTab));
        QVERIFY(PictureIs(Options()->PrintButton(), "print_cancel_button"));
        // Allowing a print while one runs must not turn the cancel button back into a print
        // button, or the running print could no longer be stopped from here.
        Options()->AllowPrint(true, false, true);
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_CANCEL));
        QVERIFY(!Options()->DeleteButton()->isEnabled());
        // Fewer copies during the print leave the cancel button usable.
        Options()->CopiesSpinBox()->setValue(0);
        QVERIFY(Options()->PrintButton()->isEnabled());
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_CANCEL));

        // This tap comes 1000 ms after the first, so it counts as a second press and cancels.
        TapPrint();
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_INACTIVE));
        QVERIFY(!Options()->PrintButton()->isEnabled());
        QVERIFY(area->Tabs().isTabEnabled(MenuAreaWidget::BrowseTab));
        const QList<PostedEvent> posted = Posted();
        QCOMPARE(posted.size(), 2);
        QCOMPARE(posted[0].request, int(JOB_REQ_PRINT));
        QCOMPARE(posted[1].request, int(JOB_REQ_CANCEL_PRINT));
    }

    // Two taps within half a second are one tap: the print runs.
    void doubleTapPrints_data()
    {
        QTest::addColumn<qint64>("apartMs");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("requests");
        // At 100 ms the second tap is dropped: one request, and the button still offers to cancel.
        // At 600 ms it counts, so a cancel request follows the print request.
        QTest::newRow("100 ms apart") << qint64(100) << int(OptionsWidget::PRINT_CANCEL) << 1;
        QTest::newRow("600 ms apart") << qint64(600) << int(OptionsWidget::PRINT_INACTIVE) << 2;
    }
    void doubleTapPrints()
    {
        QFETCH(qint64, apartMs);
        QFETCH(int, state);
        QFETCH(int, requests);
        SelectJob();
        TapPrint();
        TapPrint(apartMs);
        QCOMPARE(Options()->PrintButtonState(), state);
        const QList<PostedEvent> posted = Posted();
        QCOMPARE(posted.size(), requests);
        QCOMPARE(posted[0].request, int(JOB_REQ_PRINT));
    }

    void printingStatusLocksTheTab()
    {
        SelectJob();
        // No tap came before, as when a print starts elsewhere: the status alone must lock the tab
        // and turn the print button into the cancel button.
        Send<PrintingStatusEvent>(*area, true);
        QVERIFY(!area->Tabs().isTabEnabled(MenuAreaWidget::BrowseTab));
        QVERIFY(!Options()->TableButton()->isEnabled());
        QVERIFY(PictureIs(Options()->TableButton(), "table_height_inactive_button"));
        QVERIFY(!Options()->DeleteButton()->isEnabled());
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_CANCEL));
        // The copy done comes before the end of printing.
        Send<JobMenuStatusEvent>(*area, int(JobStatusEvent::JOB_STATUS_ONECOPYDONE));
        Send<PrintingStatusEvent>(*area, false);
        QVERIFY(area->Tabs().isTabEnabled(MenuAreaWidget::BrowseTab));
        QVERIFY(Options()->TableButton()->isEnabled());
        QVERIFY(PictureIs(Options()->TableButton(), "table_height_button"));
        QVERIFY(Options()->DeleteButton()->isEnabled());
        // One of the two copies is done, so one is left and the button offers to print again.
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_ACTIVE));
    }

    // The save and delete buttons through a print, step by step as the printer reports
    // it: T a tap on the print button, P/R/W/C/E the statuses preparing, printing, job
    // wait, canceling and complete, + and - printing on and off, 1 one copy done. `live`
    // gives the buttons' state after each step.
    void saveAndDeleteAroundAPrint_data()
    {
        // Both strings have one character per step. In "TP+R-E1" with "0000111" the buttons stay
        // off through tap, preparing, on and printing, and come back at the minus. In each row it
        // is the end of printing that frees them, not the canceling or complete status.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("live");
        QTest::newRow("printed from the tab") << "TP+R-E1"
                                              << "0000111";
        QTest::newRow("started by the PRINT key") << "P+R-E1"
                                                  << "000111";
        QTest::newRow("cancelled while preparing") << "TPC-E"
                                                   << "00011";
        QTest::newRow("cancelled while printing") << "TP+RTC-E1"
                                                  << "000000111";
        QTest::newRow("wait for the job cancelled in its box") << "TW-E"
                                                               << "0011";
    }
    void saveAndDeleteAroundAPrint()
    {
        QFETCH(QString, steps);
        QFETCH(QString, live);
        using S = JobStatusEvent;
        // Each step letter other than T, + and - needs an entry here: value() returns 0 for a
        // missing key, and that 0 would be sent as a status.
        const QMap<QChar, int> statuses{
            {'P', S::JOB_STATUS_PREPARING}, {'R', S::JOB_STATUS_PRINTING},
            {'W', S::JOB_STATUS_JOB_WAIT},  {'C', S::JOB_STATUS_CANCELING},
            {'E', S::JOB_STATUS_COMPLETE},  {'1', S::JOB_STATUS_ONECOPYDONE}};
        SelectJob();
        QVERIFY(Options()->DeleteButton()->isEnabled());
        QVERIFY(Options()->SaveButton()->isEnabled());
        for (int i = 0; i < steps.size(); ++i) {
            const QChar step = steps[i];
            if (step == 'T')
                TapPrint();
            else if (step == '+' || step == '-')
                Send<PrintingStatusEvent>(*area, step == '+');
            else
                Send<JobMenuStatusEvent>(*area, statuses.value(step));
            const bool expected = live[i] == '1';
            // Names the step in the failure text, as one row checks many steps in the same lines.
            const QString where = QString("after step %1 (%2)").arg(i).arg(step);
            QVERIFY2(Options()->SaveButton()->isEnabled() == expected, qPrintable("save " + where));
            QVERIFY(PictureIs(Options()->SaveButton(),
                              expected ? "save_active_button" : "save_inactive_button"));
            QVERIFY2(Options()->DeleteButton()->isEnabled() == expected,
                     qPrintable("delete " + where));
            QVERIFY(PictureIs(Options()->DeleteButton(),
                              expected ? "delete_active_button" : "delete_inactive_button"));
        }
        QVERIFY(Options()->PrintButtonState() != OptionsWidget::PRINT_CANCEL);
    }

    void oneCopyDone_data()
    {
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("overlayed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("printState");
        QTest::addColumn<bool>("lamp");
        // The field shows the copies left: 2 ordered less 1 done is 1. With both done it shows 0
        // and the print button goes inactive.
        QTest::newRow("one left") << 1 << 0 << 1 << 1 << true;
        // An open box darkens the lamp only; the print button itself stays active.
        QTest::newRow("one left, a box open") << 1 << 1 << 1 << 1 << false;
        QTest::newRow("all done") << 2 << 0 << 0 << 0 << false;
    }
    void oneCopyDone()
    {
        QFETCH(int, completed);
        QFETCH(int, overlayed);
        QFETCH(int, shown);
        QFETCH(int, printState);
        QFETCH(bool, lamp);
        SelectJob();
        JobInfo& info = Jobs::GetJobInfo();
        // Set after SelectJob(), which puts the count back to 1.
        info.SetCopiesCompleted(completed);
        for (int i = 0; i < overlayed; ++i)
            info.WindowOverlayed();
        Send<JobMenuStatusEvent>(*area, int(JobStatusEvent::JOB_STATUS_ONECOPYDONE));
        QCOMPARE(Options()->CopiesSpinBox()->value(), shown);
        QCOMPARE(Options()->PrintButtonState(), printState);
        QCOMPARE(Options()->PrintButton()->isEnabled(), printState == 1);
        QCOMPARE(ReadyLamp(), lamp);
        // Showing what is left changes the copies field, but unlike an edit by the user it must
        // not reset the count of finished copies.
        QCOMPARE(info.GetCopiesCompleted(), completed);
    }

    void colorLayerWait_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("manual");
        QTest::newRow("seconds") << 30 << false;
        // -10 is the stored value for waiting by hand; other settings used here are seconds.
        QTest::newRow("manual") << -10 << true;
    }
    void colorLayerWait()
    {
        QFETCH(int, setting);
        QFETCH(bool, manual);
        // A reference into the settings, so each comparison below reads what the widget has just
        // written.
        int& wait = AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT;
        wait = setting;
        // Built after the setting is changed, because the check box and spin box take their first
        // state from it. Building must not write to the setting, which is checked before the first
        // click.
        OptionsWidget options(sink.get());
        QCOMPARE(options.ColorLayerWaitCheckBox()->isChecked(), manual);
        QCOMPARE(options.ColorLayerWaitSpinBox()->isEnabled(), !manual);
        QCOMPARE(wait, setting);
        // Flips the mode: from seconds to manual the setting becomes -10, from manual to seconds
        // it takes the spin box's value.
        options.ColorLayerWaitCheckBox()->setChecked(!manual);
        QCOMPARE(wait, manual ? options.ColorLayerWaitSpinBox()->value() : -10);
        // Brings both rows to the seconds mode, where an edit of the spin box goes straight into
        // the setting.
        options.ColorLayerWaitCheckBox()->setChecked(false);
        options.ColorLayerWaitSpinBox()->setValue(120);
        QCOMPARE(wait, 120);
    }

    void tableHeightDialogCountsAsAWindowOver()
    {
        // Starts at a value the counter would not give, so a dialog that never opened fails the
        // check for 1. The count is read while the dialog is open and must be back at 0 once it
        // has closed.
        int overlayed = -1;
        AnswerNext<AutoTableHeightDialog>([&overlayed](AutoTableHeightDialog* dialog) {
            overlayed = Jobs::GetJobInfo().Overlayed();
            dialog->CloseClicked(true);
        });
        Options()->TableButton()->click();
        QCOMPARE(overlayed, 1);
        QCOMPARE(Jobs::GetJobInfo().Overlayed(), 0);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        SelectJob();
        QString question;
        // The answer holds references to local variables; that works because the box is opened and
        // answered within the click below.
        AnswerNext<MessageBox>([&](MessageBox* box) {
            question = box->text() + "|" + box->informativeText();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        Options()->DeleteButton()->click();
        QCOMPARE(question, QString("Job Delete|Are you sure you want to delete this job?"));
        const QList<PostedEvent> posted = Posted();
        QCOMPARE(posted.size(), yes ? 1 : 0);
        // Confirming makes the print button inactive at once, without waiting for a report.
        // Declining leaves it active and posts nothing.
        QCOMPARE(Options()->PrintButtonState(), yes ? 0 : 1);
        if (yes) {
            QCOMPARE(posted[0].request, int(JOB_REQ_DELETE));
            QCOMPARE(posted[0].path, Jobs::GetJobInfo().GetJobPath());
        }
    }

    void languageChangeKeepsTheTabAndTheJob()
    {
        SelectJob();
        // The tab is built anew: the old widget goes (a new one may reuse its address).
        const QPointer<OptionsWidget> before = Options();
        // Sent directly to the area, so no translator is needed; the texts stay the same, but the
        // rebuild takes place.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(area, &change);
        // Widgets given to deleteLater() go only when their DeferredDelete events are handled, so
        // these are asked for by name. Without this the old tab would still exist at the next
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(before.isNull());
        QVERIFY(Options());
        QCOMPARE(area->Tabs().currentIndex(), int(MenuAreaWidget::OptionsTab));
        // The new tab has to fill itself from the record, since no new selection is sent.
        QCOMPARE(Options()->CopiesSpinBox()->value(), 2);
        QCOMPARE(Options()->PrintButtonState(), int(OptionsWidget::PRINT_ACTIVE));
        // Shows that the rebuilt buttons are connected, and connected once: one click, one
        // request.
        Options()->SaveButton()->click();
        QCOMPARE(Posted().size(), 1);
    }
};

// Provides main() with the QApplication that widgets need. The moc file below has to be included
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestMenuArea)
#include "tst_menuarea.moc"

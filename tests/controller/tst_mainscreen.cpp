/*
 * Runs the complete main window, with its own areas and controller, through one session. The tests
 * post events to the central widget, as the controller's side would, and wait until the area
 * concerned shows the effect. One window serves the whole run: initTestCase() builds it and waits
 * for the idle state, cleanupTestCase() closes it. The tests therefore run in a fixed order on
 * shared state, and each has to leave the screen fit for the next.
 */
#include "contexttranslator.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/printerstate.h"
#include "jobs/jobs.h"
#include "jobstream.h"
#include "menus/menudisplay.h"
#include "platform/clock.h"
#include "screens/botbanner.h"
#include "screens/inkstatus.h"
#include "screens/jobarea.h"
#include "screens/menuarea.h"
#include "tests/jobs/jobfilebuilder.h"
#include "testsupport.h"
#include "widgets/imagearea.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// A stored job with a preview of its own colour, `age` seconds old.
QString WriteJob(int index, int age)
{
    JobStream::Options options;
    // Two digits with a leading zero, so the names sort like the numbers: job02 comes before
    // job10.
    options.name = QString("job%1").arg(index, 2, 10, QChar('0'));
    // The hue moves on by 37 degrees per job, so neighbours differ clearly; index 10 gives 370 %
    // 360 = 10. No hue repeats within 360 jobs.
    options.preview =
        JobFileBuilder::PreviewPng(160, 120, QColor::fromHsv((index * 37) % 360, 200, 220));
    const QString path = Jobs::JobFolder() + "/" + options.name + ".tovarn";
    JobFileBuilder::WriteJobFile(path, JobStream::Build(options).jobFile, age);
    return path;
}

// The queue takes ownership and deletes the event after delivery, so it must come from new. The
// effect shows once the event loop has run, which is why the callers use the QTRY macros.
void Post(QWidget* central, QEvent* event)
{
    QCoreApplication::postEvent(central, event);
}

} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

    TestSupport::IdleGadget gadget; // the controller starts the job receivers
    // Built in initTestCase() and not with the test object, because the port, the clock scale and
    // the heads configuration have to be set before the controller starts.
    std::unique_ptr<MainWindow> window;

    // These casts are unchecked. They hold because the window is built without area makers of the
    // test's own, and so has its regular areas.
    JobAreaWidget* JobArea() const { return static_cast<JobAreaWidget*>(window->JobArea()); }
    InkStatusWidget* Ink() const { return static_cast<InkStatusWidget*>(window->InkStatus()); }
    BotBannerWidget* Banner() const { return static_cast<BotBannerWidget*>(window->BotBanner()); }
    MenuAreaWidget* MenuArea() const { return static_cast<MenuAreaWidget*>(window->MenuArea()); }

private slots:
    void initTestCase()
    {
        Jobs::SetNetworkPort(0);
        Clock::SetScale(0.01);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        window = std::make_unique<MainWindow>(MainWindow::SCREEN_SIZE_1280x800);
        window->show();
        QVERIFY(window->GetWork());
        // Past the power-up: its splash and busy indicator are gone.
        const auto idle = [this] {
            // Starts at a value that is no printer state, so a call that left it untouched
            // wouldn't look idle.
            int state = -1;
            window->GetWork()->GetPrinterState(state);
            return state == PRINTER_IDLE;
        };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    void cleanupTestCase()
    {
        // Closing ends the controller while the widgets it works on still exist; the reset then
        // frees them.
        window->close();
        window.reset();
    }

    // Events of each area's range, posted to the central widget, change what it shows.
    void eventsReachTheirArea()
    {
        QWidget* central = window->Central();
        // The event is given the address of this local, which stays alive beyond the wait below,
        // when the event has been delivered.
        InkLabelEventInfo labels;
        labels.add_ink(INK_LABEL_YELLOW, "INK LOW", false, "red");
        Post(central, new InkLabelEvent(&labels));
        QTRY_COMPARE(Ink()->StatusLabel(2)->text(), QString("INK LOW"));

        Post(central, new JobNewEvent(true));
        QTRY_COMPARE(JobArea()->NewJob()->text(), QString("New Job Available"));
        Post(central, new JobNewEvent(false));
        Post(central, new PrintingProgressEvent(40));
        QTRY_VERIFY(JobArea()->Progress()->isVisible());
        QCOMPARE(JobArea()->Progress()->value(), 40);
        // A negative value takes the progress bar away again; the last line of this test checks
        // that.
        Post(central, new PrintingProgressEvent(-1));

        Post(central, new AdvancedMenuEvent(true));
        QTRY_COMPARE(Banner()->Menu()->actions().at(1)->text(), QString("Advanced"));
        // Put back because languageSwitchRetextsEverything() expects "Maintenance" for this same
        // action.
        Post(central, new AdvancedMenuEvent(false));
        Post(central, new ButtonEnableEvent(false));
        QTRY_VERIFY(!Banner()->findChild<QPushButton*>("tableButton")->isEnabled());
        Post(central, new ButtonEnableEvent(true));
        QTRY_VERIFY(Banner()->findChild<QPushButton*>("tableButton")->isEnabled());

        // The menu area frees what it is handed (the leak checker watches).
        Post(central,
             new JobMenuUsbEvent(new JobMenuUsbEventInfo(USB_DEVICE_BACK, USB_EVENT_ADDED)));
        QCoreApplication::processEvents();
        QVERIFY(JobArea()->Progress()->isHidden());
    }

    // A finished swipe asks the job store for the next job, which the area then shows,
    // through a store of many jobs and back.
    void carouselPagesThroughTheStore()
    {
        const int count = 25;
        AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 100; // none is pruned
        QStringList paths;
        // The ages run from 1000 s for job00 down to 976 s for job24, so the order by name and the
        // order from oldest to newest agree.
        for (int i = 0; i < count; ++i)
            paths << WriteJob(i, 1000 - i);
        QWidget* central = window->Central();
        Post(central, new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_SELECT, paths[0], 0, 0)));
        QTRY_COMPARE(JobArea()->JobName()->text(), QString("job00"));
        ImageArea* preview = JobArea()->Preview();
        QVERIFY(!preview->HasPrev());
        QVERIFY(preview->HasNext());
        // One pixel is enough to recognise a job, as each preview has a colour of its own. It is
        // compared again after the way back.
        const QRgb firstColour = preview->CurrentImage().pixel(5, 5);

        for (int i = 1; i < count; ++i) {
            // Copied before the swipe, because afterwards this image is the current one and
            // NextImage() means the job after it.
            const QImage coming = preview->NextImage();
            preview->goNextImage(-2500);
            QTRY_COMPARE(JobArea()->JobName()->text(), QString("job%1").arg(i, 2, 10, QChar('0')));
            // The strip must be back at rest with the new image in the middle, not left shifted by
            // the swipe.
            QCOMPARE(preview->HorizontalOffset(), 0.0);
            QCOMPARE(preview->CurrentImage().pixel(5, 5), coming.pixel(5, 5));
            QVERIFY(preview->HasPrev());
        }
        QVERIFY(!preview->HasNext());
        QVERIFY(JobArea()->RightArrow()->isHidden());
        preview->goNextImage(-2500); // nothing beyond the last job
        // Checked without waiting, since a swipe past the end must not start a movement at all.
        QCOMPARE(preview->HorizontalOffset(), 0.0);

        for (int i = count - 2; i >= 0; --i) {
            preview->goPrevImage(2500);
            QTRY_COMPARE(JobArea()->JobName()->text(), QString("job%1").arg(i, 2, 10, QChar('0')));
        }
        QCOMPARE(preview->CurrentImage().pixel(5, 5), firstColour);
        QVERIFY(!preview->HasPrev());
    }

    // A new translation re-texts every area of the main screen in place.
    void languageSwitchRetextsEverything()
    {
        // The expected texts have the form "context|source", so they also show which class a text
        // was translated in.
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Qt passes the language change on to the windows through the event queue, so it has to be
        // worked off before the texts are compared.
        QCoreApplication::processEvents();
        QCOMPARE(Ink()->ColorButton(0)->text(), QString("InkStatusWidget|Cyan"));
        QCOMPARE(Banner()->Menu()->actions().at(1)->text(), QString("MenuDisplay|Maintenance"));
        QCOMPARE(MenuArea()->Tabs().tabText(0), QString("MenuAreaWidget|BROWSE"));
        QCOMPARE(MenuArea()->Tabs().tabText(1), QString("MenuAreaWidget|PRINT OPTIONS"));
        QCOMPARE(JobArea()->StatusLine()->text(), QString("JobAreaWidget|Swipe"));
        QCOMPARE(window->windowTitle(), QString("MainWindow1280x800|Tovarn Korv Printer"));

        window->Central()->setFocus();
        // With no job selected the area shows a translatable prompt in place of a job name. It is
        // set while the translator is active and must turn back into the source text when the
        // translator goes.
        Post(window->Central(),
             new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_UNSELECT_ALL, QString(), 0, 0)));
        QTRY_COMPARE(JobArea()->JobName()->text(),
                     QString("JobAreaWidget|Browse Job or Send to Printer"));
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(JobArea()->JobName()->text(), QString("Browse Job or Send to Printer"));
        QCOMPARE(Ink()->ColorButton(0)->text(), QString("Cyan"));
        QCOMPARE(Banner()->Menu()->actions().at(1)->text(), QString("Maintenance"));
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"

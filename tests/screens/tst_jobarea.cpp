/*
 * Tests the area that shows the current job: its name, its preview with the neighbouring jobs, the
 * arrows, the status line, the progress bar and the new-job notice. The facts about a job reach
 * the area by two routes, the shared record from Jobs::GetJobInfo and the event sent to it, so the
 * record has to be filled before the event is sent. Requests made by the area are collected in an
 * EventSink. Scrolling and blinking are stepped by calling the timer methods directly, which keeps
 * the results independent of real time.
 */
#include "contexttranslator.h"
#include "eventsink.h"
#include "jobs/jobs.h"
#include "screenparent.h"
#include "screens/jobarea.h"
#include "widgets/imagearea.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using TestSupport::EventSink;

namespace {

// The handler runs to its end inside this call, so tests can check the widget right after it.
// Value is deduced and may be a number, a flag, a string, a pointer or nullptr, as long as the
// event's constructor accepts it.
template <typename Event, typename Value> void Send(ScreenArea& area, Value value)
{
    Event event(value);
    area.ActionEvent(&event);
}

// A plain fill makes pictures of different colours unequal, which lets a test tell by comparison
// whether an image was replaced.
QImage Picture(const QColor& colour)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The job area of the 1280x800 layout.
struct Area
{
    // Declared before the area because the area is built with its address, and so also destroyed
    // after it.
    EventSink sink;
    JobAreaWidget area{&sink};
    Area()
    {
        area.setGeometry(640, 0, 640, 700);
        // The tests check exact geometry, so the size is pinned: 640 is half the screen width, and
        // 700 is the 800 of its height less a banner of 100.
        area.setFixedSize(640, 700);
        area.init();
        sink.show();
    }
    // Fills the shared record and then tells the area to show it. The neighbours' pictures are
    // stored whatever next and prev say, so a test with a flag off proves that the area goes by
    // the flag and not by the pictures. An empty path stands for no job.
    void Show(const QString& path, bool next, bool prev)
    {
        JobInfo& info = Jobs::GetJobInfo();
        // Clears what an earlier Show or another test left, as the record is shared by them all.
        info.ClearInfo();
        info.SetJobPath(path);
        info.SetPreviewImage(Picture(Qt::blue));
        info.SetNextJob("next", Picture(Qt::red), Picture(Qt::green));
        // The previous job gets no second picture, so the tests can see that a missing image is
        // passed on as null.
        info.SetPrevJob("prev", Picture(Qt::yellow), QImage());
        Send<JobViewEvent>(area, new JobViewEventInfo(path, next, prev));
    }
};

} // namespace

class TestJobArea : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failure, so no
    // job facts leak into the next one.
    void cleanup() { Jobs::GetJobInfo().ClearInfo(); }

    void showsTheJobWithItsNeighbours()
    {
        Area a;
        a.Show("/media/internal/shirt.v2.tovarn", true, true);
        // Only the last suffix is dropped from the file name, so shirt.v2.tovarn keeps its inner
        // dot and becomes shirt.v2.
        QCOMPARE(a.area.JobName()->text(), QString("shirt.v2"));
        ImageArea* preview = a.area.Preview();
        QCOMPARE(preview->size(), QSize(576, 490));
        QVERIFY(!preview->CurrentImage().isNull());
        QVERIFY(preview->HasNext());
        QVERIFY(preview->HasPrev());
        QVERIFY(!preview->NextNextImage().isNull());
        QVERIFY(preview->PrevPrevImage().isNull());
        QVERIFY(a.area.LeftArrow()->isVisible());
        QVERIFY(a.area.RightArrow()->isVisible());
        QVERIFY(a.area.Line()->isVisible());
        QCOMPARE(a.area.StatusLine()->text(), QString("Swipe"));

        // The last job: no right arrow, nothing to scroll to.
        a.Show("/media/internal/last.tovarn", false, true);
        QVERIFY(!a.area.RightArrow()->isVisible());
        QVERIFY(!preview->HasNext());

        // The record still holds pictures for both neighbours here, yet with an empty path the
        // preview must drop them all and the parts around it must hide.
        a.Show(QString(), false, false);
        QCOMPARE(a.area.JobName()->text(), QString("Browse Job or Send to Printer"));
        QVERIFY(preview->CurrentImage().isNull());
        QVERIFY(!preview->HasNext() && !preview->HasPrev());
        QVERIFY(preview->NextNextImage().isNull());
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 a.area.StatusLine(), a.area.LeftArrow(), a.area.RightArrow(), a.area.Line()})
            QVERIFY(hidden->isHidden());
    }

    void viewWithoutJobFactsIsIgnored()
    {
        Area a;
        a.Show("/media/internal/shirt.tovarn", true, false);
        // A null pointer must leave the job on show untouched, its name and right arrow included.
        Send<JobViewEvent>(a.area, nullptr);
        QCOMPARE(a.area.JobName()->text(), QString("shirt"));
        QVERIFY(a.area.RightArrow()->isVisible());
    }

    // Names come from outside: shown as they are, never as markup.
    // Under the main window's fonts and style sheets every part of the area has its own
    // place inside it, in each layout, with the new-job notice and both arrows shown.
    void partsFitEachLayout_data() { AddScreenRows(); }
    void partsFitEachLayout()
    {
        QFETCH(QSize, screen);
        QFETCH(int, fontStep);
        ScreenParent parent(screen, fontStep);
        // The area takes the right half of the screen above the banner. For 1280x800 that is
        // 640x700 placed at x = 640; a height of 768 leaves 672, and other heights lose 80.
        const int bannerHeight = screen.height() == 800 ? 100 : screen.height() == 768 ? 96 : 80;
        const QSize size(screen.width() / 2, screen.height() - bannerHeight);
        JobAreaWidget area{&parent};
        area.setGeometry(QRect(QPoint(size.width(), 0), size));
        area.setFixedSize(size);
        area.init();
        parent.show();
        Send<JobNewEvent>(area, true);
        JobInfo& info = Jobs::GetJobInfo();
        info.SetPreviewImage(Picture(Qt::blue));
        info.SetNextJob("next", Picture(Qt::red), QImage());
        info.SetPrevJob("prev", Picture(Qt::yellow), QImage());
        Send<JobViewEvent>(area, new JobViewEventInfo("/media/internal/Team.tovarn", true, true));
        QCoreApplication::processEvents();
        int shown = 0;
        // Only direct children count, and each visible one adds 1. Seven fits the name, preview,
        // line, status line, notice and two arrows, with the progress bar still hidden; a new part
        // in the area changes this number.
        for (QWidget* child : area.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            shown += child->isVisible();
        QCOMPARE(shown, 7);
        const QString misplaced = Misplaced(area);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    }

    // A QLabel left to detect the format itself could render such a name as rich text, so both the
    // format and the unchanged text are checked. The sample has no closing tag, because a slash
    // would split the path and shorten the name.
    void nameIsPlainText()
    {
        Area a;
        a.Show("/media/internal/<b>Bold<b> &amp; <img src=x>.tovarn", false, false);
        QCOMPARE(a.area.JobName()->textFormat(), Qt::PlainText);
        QCOMPARE(a.area.JobName()->text(), QString("<b>Bold<b> &amp; <img src=x>"));
    }

    // A long name is made smaller to fit; a short one afterwards is shown full size again.
    void nameFitsBothWays()
    {
        Area a;
        a.Show("/media/internal/Team.tovarn", false, false);
        // The short name sets the reference size, which the last step must reach again after the
        // long name has shrunk it.
        const int full = a.area.NamePointSize();
        QVERIFY(full >= 12);
        a.Show("/media/internal/A very long job name that a host sent for the back print of "
               "a festival shirt.tovarn",
               false, false);
        const int small = a.area.NamePointSize();
        QVERIFY(small < full);
        // The width is measured in bold at the size the area reports. Measuring in a lighter
        // weight could give a smaller width and let a name pass that does not fit.
        QFont font = a.area.JobName()->font();
        font.setBold(true);
        font.setPointSize(small);
        QVERIFY(QFontMetrics(font).horizontalAdvance(a.area.JobName()->text()) <=
                a.area.NameWidth());
        a.Show("/media/internal/Team.tovarn", false, false);
        QCOMPARE(a.area.NamePointSize(), full);
    }

    // A name too long even at the smallest size is cut in the middle, the cut marked, and
    // fits: both its start and its end stay readable.
    void unbrokenLongNameIsElided()
    {
        Area a;
        // Makes 95 characters without a space: 5, then 85 wide letters, then 5. The dot near the
        // end also checks that only the real file suffix is removed.
        const QString name = "Start" + QString("W").repeated(85) + "End.5";
        a.Show("/media/internal/" + name + ".tovarn", false, false);
        const QString shown = a.area.JobName()->text();
        // U+2026 is the ellipsis that marks the cut.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith("Start"));
        QVERIFY(shown.endsWith("End.5"));
        QFont font = a.area.JobName()->font();
        font.setBold(true);
        font.setPointSize(a.area.NamePointSize());
        QVERIFY(QFontMetrics(font).horizontalAdvance(shown) <= a.area.NameWidth());
        // The next job gets its whole name again.
        a.Show("/media/internal/Team.tovarn", false, false);
        QCOMPARE(a.area.JobName()->text(), QString("Team"));
    }

    void progress()
    {
        Area a;
        QProgressBar* bar = a.area.Progress();
        QVERIFY(bar->isHidden());
        // Values above 100 are held at 100, so 150 fills the bar.
        Send<PrintingProgressEvent>(a.area, 150);
        QVERIFY(bar->isVisible());
        // The bar is centred across the 640 wide area, 64 + 512 + 64, and its top is at half the
        // height of 700.
        QCOMPARE(bar->geometry(), QRect(64, 350, 512, 64));
        QCOMPARE(bar->value(), 100);
        Send<PrintingProgressEvent>(a.area, 40);
        QCOMPARE(bar->value(), 40);
        // A negative value hides the bar, whereas 0 is a real value that shows it empty, in the
        // same place as before.
        Send<PrintingProgressEvent>(a.area, -1);
        QVERIFY(bar->isHidden());
        Send<PrintingProgressEvent>(a.area, 0);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry(), QRect(64, 350, 512, 64));
        QCOMPARE(bar->value(), 0);
    }

    void statusLine_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The statuses are given as plain numbers, so a change in the numbering of the job
        // statuses shows up as a failed row.
        QTest::newRow("waiting") << 4 << "Waiting job";
        QTest::newRow("preparing") << 5 << "Preparing job";
        QTest::newRow("printing") << 6 << "Printing job";
        QTest::newRow("colour layer wait") << 7 << "Color Layer Wait";
        QTest::newRow("paused") << 8 << "Paused job";
        QTest::newRow("canceling") << 9 << "Canceling job";
    }
    // A status takes the status line and stops swiping; saving does not replace it; the
    // end of the print gives the line back.
    void statusLine()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        Area a;
        // Both neighbours are present, so the arrows can only be hidden because of the status, and
        // can come back when it ends.
        a.Show("/media/internal/job.tovarn", true, true);
        Send<JobViewStatusEvent>(a.area, status);
        QCOMPARE(a.area.StatusLine()->text(), text);
        QVERIFY(!a.area.Preview()->swipeEnabled);
        QVERIFY(a.area.LeftArrow()->isHidden());
        QVERIFY(a.area.RightArrow()->isHidden());
        Send<JobViewStatusEvent>(a.area, int(JobStatusEvent::JOB_STATUS_SAVEJOBDONE));
        QCOMPARE(a.area.StatusLine()->text(), text);
        Send<JobViewStatusEvent>(a.area, int(JobStatusEvent::JOB_STATUS_ONECOPYDONE));
        QCOMPARE(a.area.StatusLine()->text(), text);
        Send<JobViewStatusEvent>(a.area, int(JobStatusEvent::JOB_STATUS_COMPLETE));
        QCOMPARE(a.area.StatusLine()->text(), QString("Swipe"));
        QVERIFY(a.area.Preview()->swipeEnabled);
        QVERIFY(a.area.RightArrow()->isVisible());
    }

    void nextPreviewReady()
    {
        Area a;
        // With no job on show the event must change nothing.
        Send<JobViewPreviewReady>(a.area, QString("ignored"));
        QVERIFY(!a.area.Preview()->HasNext()); // no job shown

        // next is false, yet the record already holds the next job's picture. The ready event
        // makes the area fetch it from there, so HasNext turns true without a new view event.
        a.Show("/media/internal/job.tovarn", false, true);
        Send<JobViewStatusEvent>(a.area, int(JobStatusEvent::JOB_STATUS_PRINTING));
        Send<JobViewPreviewReady>(a.area, QString());
        QVERIFY(a.area.Preview()->HasNext());
        QVERIFY(a.area.RightArrow()->isHidden()); // a status is shown

        a.Show("/media/internal/job.tovarn", false, true);
        // Ends the printing status set above, so that the arrow is free to appear when the preview
        // arrives.
        Send<JobViewStatusEvent>(a.area, int(JobStatusEvent::JOB_STATUS_COMPLETE));
        Send<JobViewPreviewReady>(a.area, QString());
        QVERIFY(a.area.RightArrow()->isVisible());
        const QImage before = a.area.Preview()->NextImage();
        // The record now holds a black picture in place of the red one. A second ready event must
        // not swap it in, as the preview already has a next job.
        Jobs::GetJobInfo().SetNextJob("other", Picture(Qt::black), QImage());
        Send<JobViewPreviewReady>(a.area, QString());
        QCOMPARE(a.area.Preview()->NextImage(), before); // already known
    }

    void newJobNotice()
    {
        Area a;
        QLabel* notice = a.area.NewJob();
        Send<JobNewEvent>(a.area, true);
        QCOMPARE(notice->text(), QString("New Job Available"));
        const QString on = notice->styleSheet();
        QVERIFY(on.contains("background-color: red"));
        // Each expiry flips the background, red to white and back to red. The notice is then
        // withdrawn in its white phase, so the last check shows that a new notice starts from red
        // and not from where the blinking stopped.
        a.area.NewJobTimerExpired();
        QVERIFY(notice->styleSheet().contains("background-color: white"));
        a.area.NewJobTimerExpired();
        QCOMPARE(notice->styleSheet(), on);
        a.area.NewJobTimerExpired();
        Send<JobNewEvent>(a.area, false);
        QVERIFY(notice->text().isEmpty());
        QVERIFY(notice->styleSheet().contains("background-color: none"));
        Send<JobNewEvent>(a.area, true);
        QCOMPARE(notice->styleSheet(), on);
    }

    // A language change re-words the new-job notice, and the status line even while no
    // job shows it (as at start-up, before the language chosen is installed).
    void languageChangeRewordsTheNoticeAndTheStatusLine()
    {
        Area a;
        Send<JobNewEvent>(a.area, true);
        ContextTranslator marked;
        QCoreApplication::installTranslator(&marked);
        // Declared after the translator, so it is removed from the application before it is
        // destroyed, also when a check fails early.
        const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&marked); });
        // Widgets hear of the new translator through posted events, which have to be delivered
        // first. The job is shown only afterwards, so its status line proves that the text was
        // changed while hidden.
        QCoreApplication::processEvents();
        QCOMPARE(a.area.NewJob()->text(), QString("JobAreaWidget|New Job Available"));
        a.Show("/media/internal/job.tovarn", true, false);
        QCOMPARE(a.area.StatusLine()->text(), QString("JobAreaWidget|Swipe"));
    }

    // The arrows scroll the row like a slow swipe; at its end the area asks the job
    // store for the neighbouring job.
    void arrowsAskForTheNeighbour()
    {
        Area a;
        a.Show("/media/internal/job.tovarn", true, true);
        QTest::mouseClick(a.area.RightArrow(), Qt::LeftButton);
        QCOMPARE(a.area.Preview()->ScrollDelta(), 35);
        // Steps the scroll by hand until the request arrives. The limit of 50 ticks turns a scroll
        // that never ends into a failed check instead of an endless loop, and only events posted
        // to the sink are delivered in between.
        for (int tick = 0; tick < 50 && a.sink.events.isEmpty(); ++tick) {
            a.area.Preview()->ScrollTimer();
            QCoreApplication::sendPostedEvents(&a.sink);
        }
        QCOMPARE(a.sink.events.size(), 1);
        QCOMPARE(a.sink.events[0].type, int(EVENT_PRINTER_JOB));
        QCOMPARE(a.sink.events[0].request, int(JOB_REQ_NEXT));
        QVERIFY(a.sink.events[0].path.isEmpty());

        // Shows the job afresh before scrolling the other way. The sink still holds the first
        // request, so the loop waits for a second one.
        a.Show("/media/internal/job.tovarn", true, true);
        QTest::mouseClick(a.area.LeftArrow(), Qt::LeftButton);
        for (int tick = 0; tick < 50 && a.sink.events.size() < 2; ++tick) {
            a.area.Preview()->ScrollTimer();
            QCoreApplication::sendPostedEvents(&a.sink);
        }
        QCOMPARE(a.sink.events.size(), 2);
        QCOMPARE(a.sink.events[1].request, int(JOB_REQ_PREVIOUS));
    }
};

QTEST_MAIN(TestJobArea)
#include "tst_jobarea.moc"

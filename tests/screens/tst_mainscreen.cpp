/*
 * Builds the real main window without a controller and plays the controller's part by handing
 * events straight to its two halves. The edges of each half's parts are measured once with no job
 * shown, then again after every step of picking, printing, cancelling and finishing jobs with
 * extreme content. A step passes when left and right edges match the first measurement and the
 * parts still lie inside their half. The job's facts travel through the shared record of
 * Jobs::GetJobInfo(), so that record is filled before the events that announce the job.
 */
#include "controller/mainbbbwindow.h"
#include "core/styles.h"
#include "jobs/jobs.h"
#include "layoutrows.h"
#include "screens/jobarea.h"
#include "screens/menuarea.h"
#include "widgets/imagearea.h"

#include <QLabel>
#include <QTabBar>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The event lives on the stack and goes directly to ActionEvent(), bypassing the event queue, so
// the area has dealt with it when this returns.
template <typename Event, typename Value> void Send(ScreenArea* area, Value value)
{
    Event event(value);
    area->ActionEvent(&event);
}

QImage Picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// The content that pushes hardest on the two halves: names wider than the area with and
// without spaces, in other scripts, previews far from the area's shape, long job facts.
struct WorstJob
{
    const char* name;
    QSize preview;
};
const WorstJob WorstJobs[] = {
    {"Fruehjahrsfestival2027FreiwilligeRueckendruckEndgueltigeFassungB_Kopie_Kopie", {6000, 40}},
    {"Spring festival 2027 volunteers back print final version B with a far too long name",
     {40, 6000}},
    {"\u5b66\u5712\u796d"
     "2027"
     "\u30dc\u30e9\u30f3\u30c6\u30a3\u30a2\u80cc\u9762"
     "\u0420\u0443\u0431\u0430\u0448\u043a\u0430\u0639\u0631\u0628\u064a\u05e2\u05d1\u05e8\u05d9"
     "\u05ea\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac",
     {1, 1}},
};

void SetWorstFacts(const QString& path)
{
    // The offsets are negative for the extra sign. The size is 2047 * 1024 * 1024 = 2146435072,
    // just under the int limit of 2147483647; a factor of 2048 would overflow the multiplication.
    JobInfo& info = Jobs::GetJobInfo();
    info.SetJobPath(path);
    info.SetPrintCopies(999);
    info.SetCopiesCompleted(0);
    info.SetTopOffset(-10);
    info.SetLeftOffset(-10);
    info.SetJobSize(2047 * 1024 * 1024);
    const QString underbase = "<span style=\"background-color: black; color: white\">%1</span> ";
    info.SetDimensionsStr("99999.99x99999.99");
    info.SetQualityStr(underbase.arg("1200x1200-16") + "1200x1200-16");
    info.SetDotSizeStr(underbase.arg("VeryWideDotRangeNameWithoutSpaces") + "Wide");
    info.SetUnderbaseStr("Dark Color Garment Underbase With Highlight White And Choke");
    info.SetUnderbase(true);
}

// Where the parts of the two halves lie, in window coordinates.
struct Halves
{
    // tabs is the whole tab widget, tabsDrawn only the row of tab labels. They are kept apart
    // because labels that grow too wide leave the widget's own rectangle unchanged.
    QRect menuArea, tabs, tabsDrawn, page, jobArea, preview, jobName;

    // Same left and right edges; the job area's parts move up and down with its notice.
    bool SameWidths(const Halves& o) const
    {
        const auto same = [](const QRect& a, const QRect& b) {
            return a.left() == b.left() && a.right() == b.right();
        };
        return same(menuArea, o.menuArea) && same(tabs, o.tabs) && same(tabsDrawn, o.tabsDrawn) &&
               same(page, o.page) && same(jobArea, o.jobArea) && same(preview, o.preview) &&
               same(jobName, o.jobName);
    }
};

// Maps the widget's own origin to its top-level window, so that parts with different parents can
// be compared with each other.
QRect InWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

QString Describe(const Halves& h)
{
    QStringList parts;
    const auto add = [&](const char* name, const QRect& r) {
        parts << QString("%1 %2..%3").arg(name).arg(r.left()).arg(r.right());
    };
    add("menu area", h.menuArea);
    add("tabs", h.tabs);
    add("tabs drawn", h.tabsDrawn);
    add("page", h.page);
    add("job area", h.jobArea);
    add("preview", h.preview);
    add("job name", h.jobName);
    return parts.join(", ");
}

} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTranslator> language;

    MenuAreaWidget* Menu() const { return static_cast<MenuAreaWidget*>(window->MenuArea()); }
    JobAreaWidget* Job() const { return static_cast<JobAreaWidget*>(window->JobArea()); }

    Halves Measure() const
    {
        // Pending layout and resize events must run first, or the rectangles would still be those
        // from before the last step.
        QCoreApplication::processEvents();
        QTabWidget& tabs = Menu()->Tabs();
        // tabRect() answers in the bar's own coordinates. The union of the first and the last tab
        // spans the row, which is then shifted into the window's coordinates.
        const QTabBar* bar = tabs.tabBar();
        // The tabs as drawn: the bar clips them, never squeezes them.
        const QRect drawnTabs = bar->tabRect(0)
                                    .united(bar->tabRect(bar->count() - 1))
                                    .translated(bar->mapTo(bar->window(), QPoint()));
        return {InWindow(Menu()),
                InWindow(&tabs),
                drawnTabs,
                InWindow(tabs.currentWidget()),
                InWindow(Job()),
                InWindow(Job()->Preview()),
                InWindow(Job()->JobName())};
    }

    // The halves as measured with no job, and their parts inside them.
    static QString Faults(const Halves& now, const Halves& noJob)
    {
        QStringList faults;
        // Given the same measurement twice this cannot fail, which leaves just the containment and
        // overlap checks for the no-job state itself.
        if (!now.SameWidths(noJob))
            faults << "moved: " + Describe(now) + "; with no job: " + Describe(noJob);
        if (!now.menuArea.contains(now.tabs) || !now.tabs.contains(now.tabsDrawn) ||
            !now.tabs.contains(now.page))
            faults << "the tabs leave their frame: " + Describe(now);
        if (!now.jobArea.contains(now.preview) || !now.jobArea.contains(now.jobName))
            faults << "the job area's parts leave it: " + Describe(now);
        // QRect::right() is the last column inside the rectangle: halves that touch, one ending at
        // 639 and the next starting at 640, do not overlap.
        if (now.menuArea.right() >= now.jobArea.left())
            faults << "the halves overlap: " + Describe(now);
        return faults.join('\n');
    }

    void Pick(const WorstJob& job)
    {
        const QString path = QString("/media/internal/%1.tovarn").arg(QString::fromUtf8(job.name));
        // Clearing first keeps facts of the previous job out. The record must be complete before
        // the events below, since the menu area fills its fields from it on selection.
        JobInfo& info = Jobs::GetJobInfo();
        info.ClearInfo();
        SetWorstFacts(path);
        info.SetPreviewImage(Picture(job.preview));
        // Transposing turns 6000x40 into 40x6000, so a single job brings both extreme shapes at
        // once. The previous job gets an empty second picture.
        info.SetNextJob("/media/internal/next.tovarn", Picture(job.preview.transposed()),
                        Picture(job.preview));
        info.SetPrevJob("/media/internal/prev.tovarn", Picture(job.preview), QImage());
        Send<JobViewEvent>(Job(), new JobViewEventInfo(path, true, true));
        Send<JobNewEvent>(Job(), true);
        Send<JobSelectedEvent>(Menu(), path);
    }

    void Status(int status)
    {
        Send<JobMenuStatusEvent>(Menu(), status);
        Send<JobViewStatusEvent>(Job(), status);
    }

    void Printing(bool on)
    {
        Send<PrintingStatusEvent>(Menu(), on);
        Send<PrintingProgressEvent>(Job(), on ? 40 : -1);
    }

private slots:
    void cleanup()
    {
        // The window goes before the translator, as removing a translator sends a language change
        // to the windows that still exist. Styles and translator belong to the whole application
        // and would otherwise carry over into the next row.
        window.reset();
        if (language)
            QCoreApplication::removeTranslator(language.get());
        language.reset();
        freeStyleOverrides();
        qApp->setStyleSheet(QString());
    }

    // Picking, printing and cancelling jobs with the widest names, the oddest previews
    // and the longest facts moves neither half nor lets a part leave it, in each layout
    // and language, on the style the program starts with.
    void halvesKeepTheirWidths_data() { TestSupport::AddLayoutLanguageRows(); }
    void halvesKeepTheirWidths()
    {
        QFETCH(int, size);
        QFETCH(int, fontStep);
        QFETCH(QString, language);
        setFontSizes(fontStep);
        qApp->setStyleSheet(joinStyles({dialog_styles, pushbutton_styles}));
        if (language != "en") {
            // The fetched string hides the member of the same name, hence this->. The translator
            // is installed before the window is built, so its texts are translated from the start.
            this->language = std::make_unique<QTranslator>();
            QVERIFY(this->language->load(
                QString(TRANSLATIONS_BUILD_DIR "/tovarn_%1.qm").arg(language)));
            QCoreApplication::installTranslator(this->language.get());
        }
        window =
            std::make_unique<MainWindow>(MainWindow::ScreenSize(size), MainWindow::DefaultAreas(),
                                         nullptr, MainWindow::WithoutController);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Send<JobViewEvent>(Job(), new JobViewEventInfo(QString(), false, false));
        // The reference for all later steps, taken after the window is exposed and the job area
        // has been told there is no job.
        const Halves noJob = Measure();
        QCOMPARE(noJob.menuArea.width(), noJob.jobArea.width());
        QString faults = Faults(noJob, noJob);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        // The steps build on each other: each starts from the state the one before left. "picked"
        // does nothing because Pick() has just run, and "printed" is measured only at its end.
        const struct
        {
            const char* step;
            std::function<void()> act;
        } steps[] = {
            {"picked", [] {}},
            {"printing",
             [this] {
                 Printing(true);
                 Status(JobStatusEvent::JOB_STATUS_PRINTING);
             }},
            {"cancelling", [this] { Status(JobStatusEvent::JOB_STATUS_CANCELING); }},
            {"cancelled",
             [this] {
                 Printing(false);
                 Status(JobStatusEvent::JOB_STATUS_COMPLETE);
             }},
            {"printed",
             [this] {
                 Printing(true);
                 Status(JobStatusEvent::JOB_STATUS_PRINTING);
                 Printing(false);
                 Status(JobStatusEvent::JOB_STATUS_ONECOPYDONE);
                 Status(JobStatusEvent::JOB_STATUS_COMPLETE);
             }},
        };
        // One window serves all jobs, so the change from one extreme job to the next is covered
        // too.
        for (const WorstJob& job : WorstJobs) {
            Pick(job);
            for (const auto& step : steps) {
                step.act();
                faults = Faults(Measure(), noJob);
                QVERIFY2(faults.isEmpty(),
                         qPrintable(QString("%1, %2: %3").arg(job.name, step.step, faults)));
            }
        }
        // Going back to no job must restore the first measurement, which shows that no widened
        // part stays behind.
        Send<JobViewEvent>(Job(), new JobViewEventInfo(QString(), false, false));
        Status(JobStatusEvent::JOB_STATUS_NOJOBSELECTED);
        faults = Faults(Measure(), noJob);
        QVERIFY2(faults.isEmpty(), qPrintable("no job again: " + faults));
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"

/*
 * Presses the buttons of four service dialogs by object name and compares what comes back:
 * requests posted to the parent, emitted signals, the dialog's result or its text. An EventSink is
 * the parent in most cases, and Requests() turns what it recorded into integer lists that can be
 * compared whole. The job-file cases write bytes into a temporary folder, open the dialog on that
 * path and wait for its reader to end before judging the lines. Click() and Lines() deliver posted
 * events before they return, so an assertion may follow them directly.
 */
#include "eventsink.h"
#include "jobstream.h"
#include "modalanswer.h"
#include "screenparent.h"
#include "screens/autotableheightdialog.h"
#include "screens/jobfilecheckdialog.h"
#include "screens/nozzlecheckdialog.h"
#include "screens/optionswidget.h"
#include "screens/platformverifydialog.h"
#include "testsupport.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

using TestSupport::EventSink;

namespace {

using Request = QList<int>; // ctrl_req, ctrl_param1, ctrl_param2, ctrl_param3

// Keeps the order in which the sink holds the events, so one comparison checks the count, the
// order and the arguments together. The expected lists have -1 in the parameters a button leaves
// unset.
QList<Request> Requests(const EventSink& sink)
{
    QList<Request> requests;
    for (const TestSupport::PostedEvent& e : sink.events)
        requests << Request{e.request, e.param1, e.param2, e.param3};
    return requests;
}

// A missing button fails the running test, but QVERIFY2 returns from this helper alone and the
// caller carries on. The flush at the end brings a request posted by the press to the sink before
// the caller looks.
void Click(QWidget& dialog, const QString& name)
{
    auto* button = dialog.findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The nozzle check, table height, platform verify and job-file check dialogs.
class TestServiceDialogs : public QObject
{
    Q_OBJECT

private:
    // One folder serves all cases of the run and is removed with the test object. File names must
    // differ between cases, or a later case overwrites the earlier file.
    QTemporaryDir folder;

    // Aborts with qFatal because the QVERIFY macros cannot return from a function that has a
    // value. The QFile closes as this returns, so buffered bytes are on disk before a dialog opens
    // the path.
    QString WriteJob(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The two layers of three swaths are the numbers that jobFileCheck_data() builds its expected
    // lines from, so change both together.
    static QByteArray BuiltJob(JobStream::Fault fault)
    {
        JobStream::Options options;
        options.layers = 2;
        options.swathsPerLayer = 3;
        options.fault = fault;
        return JobStream::Build(options).jobFile;
    }

    // The lines the dialog lists once its reader has ended.
    static QStringList Lines(JobFileCheckDialog& dialog)
    {
        // The wait runs the event loop for up to ten seconds, which lets the dialog keep working
        // meanwhile.
        if (!QTest::qWaitFor([&] { return !dialog.Reading(); }, 10000))
            qFatal("the job file reader did not end");
        // Events still queued when Reading() turned false are delivered first, so the text is not
        // split before its last lines are in.
        QCoreApplication::sendPostedEvents();
        return dialog.Text().split('\n');
    }

private slots:
    void nozzleCheckButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Request>("request");
        QTest::newRow("print check")
            << "printCheckButton" << Request{CTRL_NOZZLE_CHECK, -1, -1, -1};
        QTest::newRow("CMYKWW clean") << "CMYKWWButton" << Request{CTRL_MENU_ACTION, 1058, -1, -1};
        QTest::newRow("CMYK clean") << "CMYKButton" << Request{CTRL_MENU_ACTION, 1059, -1, -1};
        QTest::newRow("WW clean") << "WWButton" << Request{CTRL_MENU_ACTION, 1060, -1, -1};
    }

    // Each press posts one request to the parent; the dialog stays open.
    void nozzleCheckButtons()
    {
        QFETCH(QString, button);
        QFETCH(Request, request);
        EventSink sink;
        NozzleCheckDialog dialog(&sink);
        dialog.show();
        // The second press shows that the first neither disabled the button nor closed the dialog.
        // Two presses must give exactly two equal requests.
        Click(dialog, button);
        Click(dialog, button);
        QCOMPARE(Requests(sink), QList<Request>({request, request}));
        QVERIFY(dialog.isVisible());
        Click(dialog, "closeButton");
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 1);
    }

    // Both groups lie wholly inside the dialog on every screen size.
    void nozzleCheckFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1024x600") << QSize(1024, 600);
    }
    void nozzleCheckFitsTheScreen()
    {
        QFETCH(QSize, screen);
        QWidget window;
        window.resize(screen);
        NozzleCheckDialog dialog(&window);
        dialog.show();
        // Applies the layout at once, so the groups have their final places before they are
        // measured. The qualified call reaches QWidget's layout() even if the dialog declares that
        // name itself.
        dialog.QWidget::layout()->activate();
        const QRect inside = dialog.rect();
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            // A group's own position is relative to its direct parent, so its origin is mapped
            // into dialog coordinates before the two rectangles are compared.
            const QRect area(group->mapTo(&dialog, QPoint()), group->size());
            QVERIFY2(inside.contains(area), qPrintable(group->title()));
        }
    }

    // The four buttons share request 1101 and differ in the second parameter, so the kind column
    // runs from 0 to 3.
    void tableHeightButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::newRow("upper") << "autoTableUpperButton" << 0;
        QTest::newRow("middle") << "autoTableMiddleButton" << 1;
        QTest::newRow("lower") << "autoTableLowerButton" << 2;
        QTest::newRow("full") << "autoTableFullButton" << 3;
    }

    void tableHeightButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        EventSink sink;
        AutoTableHeightDialog dialog(&sink);
        dialog.show();
        Click(dialog, button);
        // The outer braces are the list and the inner ones its single request. The parentheses
        // around them keep the commas inside one macro argument.
        QCOMPARE(Requests(sink), QList<Request>({{CTRL_MENU_ACTION, 1101, kind, -1}}));
        QVERIFY(dialog.isVisible());
        Click(dialog, "closeButton");
        QCOMPARE(dialog.result(), 1);
    }

    // The print options tab's table button opens the dialog over the main window.
    void optionsTableButtonOpensTheDialog()
    {
        EventSink sink;
        OptionsWidget options(&sink);
        bool opened = false;
        // Set up before the click, because a modal dialog would hold click() until something
        // closed it. If no such dialog appears, opened stays false and the test fails.
        TestSupport::AnswerNext<AutoTableHeightDialog>([&](AutoTableHeightDialog* dialog) {
            opened = dialog->parentWidget() == &sink;
            Click(*dialog, "closeButton");
        });
        options.TableButton()->click();
        QVERIFY(opened);
    }

    void platformVerifyWithNothingConnectedShowsAnEmptyText()
    {
        EventSink sink;
        PlatformVerifyDialog dialog(&sink);
        // Read before the event loop has run, so this sees the single space the label starts with.
        // The retrying comparison below then runs the loop until the text has been asked for and,
        // with no receiver to fill it, comes back empty.
        QCOMPARE(dialog.LimitStatesText(), QStringLiteral(" "));
        QTRY_COMPARE(dialog.LimitStatesText(), QString());
    }

    // The receiver fills the text in on the screen's thread, where the label shows it.
    void platformVerifyAsksOnTheScreenThread()
    {
        const QString text = QStringLiteral("Limit0: 1\tLimit1: 0\nUpSensor: nc\tDownSensor: nc");
        std::atomic<bool> offScreenThread{false};
        EventSink sink;
        PlatformVerifyDialog dialog(&sink);
        QThread* screen = QThread::currentThread();
        // A direct connection runs the lambda in the thread that emits, which is what the test
        // wants to know. A queued one would run on the dialog's thread whoever emitted, and could
        // not fill in the caller's string.
        connect(
            &dialog, &PlatformVerifyDialog::platformLimitStates, &dialog,
            [&](QString& states) {
                // Once set, the flag stays set, so a single call from another thread fails the
                // test even if later calls come from the right one.
                offScreenThread = offScreenThread || QThread::currentThread() != screen;
                states = text;
            },
            Qt::DirectConnection);
        QTRY_COMPARE(dialog.LimitStatesText(), text);
        QVERIFY(!offScreenThread);
    }

    void platformVerifyButtons()
    {
        EventSink sink;
        PlatformVerifyDialog dialog(&sink);
        // Unequal press counts, two up and one down, would reveal the two signals being swapped.
        QSignalSpy up(&dialog, &PlatformVerifyDialog::platformEngage);
        QSignalSpy down(&dialog, &PlatformVerifyDialog::platformHome);
        dialog.show();
        Click(dialog, "upButton");
        Click(dialog, "upButton");
        Click(dialog, "downButton");
        QCOMPARE(up.count(), 2);
        QCOMPARE(down.count(), 1);
        Click(dialog, "exitButton");
        QCOMPARE(dialog.result(), 1);
    }

    // Four tenths of the screen's width and six of its height, all of it shown, on every
    // screen and with the sensor lines in.
    void platformVerifyKeepsItsSize_data() { AddScreenRows(); }
    void platformVerifyKeepsItsSize()
    {
        QFETCH(QSize, screen);
        QFETCH(int, fontStep);
        ScreenParent parent(screen, fontStep);
        PlatformVerifyDialog dialog(&parent);
        const QString text = QStringLiteral("Limit0: 1\tLimit1: 0\nUpSensor: nc\tDownSensor: nc");
        connect(
            &dialog, &PlatformVerifyDialog::platformLimitStates, &dialog,
            [&](QString& states) { states = text; }, Qt::DirectConnection);
        // The sizes are taken only after the sensor lines have arrived, since a longer label can
        // change the layout.
        QTRY_COMPARE(dialog.LimitStatesText(), text);
        QVERIFY(ShowsAllInside(dialog));
        // Integer division rounds down: a screen of 1024 by 600 asks for 409 by 360.
        QCOMPARE(dialog.size(), QSize(screen.width() * 40 / 100, screen.height() * 60 / 100));
        // Where there is room the gaps between the label and the buttons are 40, 20 and 40.
        if (screen.height() < 768)
            return;
        // Both positions are relative to the parent, so the widgets compared must share one.
        // QRect's bottom() is top plus height minus one, so the result is one pixel more than the
        // blank space.
        const auto gapAbove = [&](const char* name, const char* above) {
            return dialog.findChild<QWidget*>(name)->y() -
                   dialog.findChild<QWidget*>(above)->geometry().bottom();
        };
        // Whatever the middle gap has beyond its 20 is the layout's own spacing plus that extra
        // pixel. If the middle measures 27, spacing is 7 and the outer gaps must measure 47.
        const int spacing = gapAbove("downButton", "upButton") - 20;
        QVERIFY(spacing >= 0);
        QCOMPARE(gapAbove("upButton", "limitStates"), 40 + spacing);
        QCOMPARE(gapAbove("exitButton", "downButton"), 40 + spacing);
    }

    void jobFileCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines"); // after the "Reading" line
        QStringList all;
        // Gives four lines for each layer, its heading and three swaths, so eight in all. With the
        // two closing lines and "Reading", the intact file must show eleven.
        for (int layer = 1; layer <= 2; ++layer) {
            all << QString("Read Layer %1").arg(layer);
            for (int swath = 1; swath <= 3; ++swath)
                all << QString("Layer %1 Read Swath %2").arg(layer).arg(swath);
        }
        QTest::newRow("two layers of three swaths")
            << BuiltJob(JobStream::Fault::None)
            << all + QStringList{"Completed all layers.", "Job Read Done."};
        // The first swath is whole and still listed. The error then takes the place of "Completed
        // all layers.", while "Job Read Done." comes last as usual.
        QTest::newRow("cut short in the second swath")
            << BuiltJob(JobStream::Fault::Truncated)
            << QStringList{"Read Layer 1", "Layer 1 Read Swath 1", "ERROR: Incomplete job file",
                           "Job Read Done."};
        // Five escaped bytes and seven letters make the length of 12. The last escape ends at the
        // g, which is no hex digit. A trailing star in an expected line stands for message text
        // that is not fixed here.
        QTest::newRow("not a job file") << QByteArray("\x05\xff\xff\xff\x7fgarbage", 12)
                                        << QStringList{"ERROR: *", "Job Read Done."};
        QTest::newRow("empty") << QByteArray() << QStringList{"ERROR: *", "Job Read Done."};
    }

    // Every line of what was read, then how it ended; a damaged file ends in a message.
    void jobFileCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = WriteJob(QTest::currentDataTag(), bytes);
        EventSink sink;
        JobFileCheckDialog dialog(&sink, path);
        const QStringList shown = Lines(dialog);
        QCOMPARE(shown.first(), "Reading " + path + "...");
        // Must come before the loop: a mismatch returns here, so shown[i + 1] stays in range.
        QCOMPARE(shown.size(), lines.size() + 1);
        for (int i = 0; i < lines.size(); ++i) {
            const QString& want = lines[i];
            // For "ERROR: *" the line must start with the seven characters before the star and be
            // longer than eight, so a bare "ERROR: " does not pass.
            if (want.endsWith('*'))
                QVERIFY2(shown[i + 1].startsWith(want.chopped(1)) &&
                             shown[i + 1].size() > want.size(),
                         qPrintable(shown[i + 1]));
            else
                QCOMPARE(shown[i + 1], want);
        }
    }

    // A list longer than the dialog scrolls with a bar a finger can drag.
    void jobFileCheckScrollBarIsFingerWide()
    {
        JobStream::Options options;
        // Four layers of five swaths give 24 lines, and 27 with the opening and the two closing
        // ones.
        options.layers = 4;
        options.swathsPerLayer = 5;
        const QString path = WriteJob("long", JobStream::Build(options).jobFile);
        EventSink sink;
        JobFileCheckDialog dialog(&sink, path);
        dialog.show();
        Lines(dialog);
        const QScrollBar* bar = dialog.findChild<QPlainTextEdit*>()->verticalScrollBar();
        // Retried because the bar appears only once the events that lay out the text have been
        // handled.
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->width() >= TestSupport::FINGER_PX, qPrintable(QString::number(bar->width())));
    }

    void jobFileCheckOfAMissingFile()
    {
        EventSink sink;
        const QString path = folder.filePath("missing.tovarn");
        JobFileCheckDialog dialog(&sink, path);
        const QStringList shown = Lines(dialog);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown[1].startsWith("ERROR: "), qPrintable(shown[1]));
        QCOMPARE(shown[2], QStringLiteral("Job Read Done."));
    }

    // Cancel keeps the dialog open and ends the list short of the file's swaths; Close
    // stops the reading and the dialog can go at once.
    void jobFileCheckCancelAndClose()
    {
        JobStream::Options options;
        options.layers = 100;
        options.swathsPerLayer = 50;
        const QString path = WriteJob("big", JobStream::Build(options).jobFile);
        EventSink sink;
        {
            JobFileCheckDialog dialog(&sink, path);
            // Pressed straight after construction, before Lines() runs the event loop, to stop the
            // reader early in the 5000 swaths of this file.
            Click(dialog, "cancelButton");
            dialog.show();
            QVERIFY(dialog.isVisible());
            const QStringList shown = Lines(dialog);
            // A cancelled read closes with the same two lines as a full one, so only the swath
            // count below tells them apart.
            QCOMPARE(shown.mid(shown.size() - 2),
                     QStringList({"Completed all layers.", "Job Read Done."}));
            QVERIFY(shown.filter(" Read Swath ").size() < options.layers * options.swathsPerLayer);
        }
        // On the heap so that it can be deleted right after Close, without the wait for the reader
        // that Lines() gives the dialog above. Here Close gives 0, where the other dialogs in
        // these tests give 1.
        auto* closing = new JobFileCheckDialog(&sink, path);
        closing->show();
        Click(*closing, "closeButton");
        QCOMPARE(closing->result(), 0);
        delete closing;
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestServiceDialogs)
#include "tst_servicedialogs.moc"

/*
 * Drives the job store through the calls that receptions, swipes and prints make, and checks what
 * it shows, queues, renames and deletes. A test writes job files with chosen ages, builds a store
 * with MakeStore, and then looks at the folder, at the job info from Jobs::GetJobInfo and at the
 * events sent to the screen. Those events go to EventLog, the widget the store is given, which
 * copies their values and frees their payloads. The job info and the settings are shared by the
 * whole process, so init puts them back before each test. The printer is just the member `state`,
 * which the store reads through a callback.
 */
#include "core/appsettings.h"
#include "core/printerstate.h"
#include "fakecommandrunner.h"
#include "jobfilebuilder.h"
#include "jobs/jobfiles.h"
#include "jobs/jobs.h"
#include "jobs/jobsettings.h"
#include "jobs/printfileprocessor.h"
#include "jobstream.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "testsupport.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QtTest>
#include <unistd.h>

namespace {

// Receives the store's events (and parents its boxes); keeps what they carried.
class EventLog : public QWidget
{
public:
    struct Entry
    {
        int type;
        QVariant value;
        // Set from view events; for other types both flags stay false and mean nothing.
        bool next = false;
        bool prev = false;
    };

    // Delivers the posted events at once, without an event loop, then hands them over and clears
    // the list. A look therefore covers what happened since the previous look, and tests call this
    // with the result unused to drop events from their setup.
    QList<Entry> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        QList<Entry> taken = entries;
        entries.clear();
        return taken;
    }

    // The last view event since the last look; a null path when there was none.
    Entry LastView()
    {
        Entry last{EVENT_JOB_VIEW, QVariant()};
        for (const Entry& entry : Take())
            if (entry.type == EVENT_JOB_VIEW)
                last = entry;
        return last;
    }

    // Goes through Take, so entries of other types are dropped as well. Asking for one type and
    // then for another finds nothing the second time unless the store has sent more events in
    // between.
    QList<QVariant> Values(int type)
    {
        QList<QVariant> values;
        for (const Entry& entry : Take())
            if (entry.type == type)
                values << entry.value;
        return values;
    }

protected:
    bool event(QEvent* e) override
    {
        // Ordinary widget events must still reach QWidget; just the application's own events are
        // recorded and consumed.
        if (!EventSender::isUserEvent(e->type()))
            return QWidget::event(e);
        Entry entry{e->type(), QVariant()};
        // The value is copied out before DeletePayload frees what the event carries. An event that
        // matches none of these casts is still recorded by type, with an invalid value.
        if (auto* view = dynamic_cast<JobViewEvent*>(e)) {
            entry.value = view->value->job_path;
            entry.next = view->value->next_job;
            entry.prev = view->value->prev_job;
        } else if (auto* text = dynamic_cast<ActionEvent<QString>*>(e)) {
            entry.value = text->value;
        } else if (auto* flag = dynamic_cast<ActionEvent<bool>*>(e)) {
            entry.value = flag->value;
        } else if (auto* number = dynamic_cast<ActionEvent<int>*>(e)) {
            entry.value = number->value;
        }
        entries << entry;
        EventSender::DeletePayload(e);
        return true;
    }

private:
    QList<Entry> entries;
};

QString JobPath(const QString& name)
{
    return Jobs::JobFolder() + "/" + name;
}

// Writes a job made by the job tool, modified `age` seconds before a fixed moment.
QString WriteJob(const QString& name, int age = 0, const JobStream::Options& base = {})
{
    JobStream::Options options = base;
    // The name argument replaces any name in `base`. A negative age dates the file after the fixed
    // moment: -10 is newer than every job that FiveJobs writes.
    options.name = name;
    const QString path = JobPath(name);
    JobFileBuilder::WriteJobFile(path, JobStream::Build(options).jobFile, age);
    return path;
}

// Writes a file at `path` that no job reader opens.
void WriteBrokenJob(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        QFAIL(qPrintable("cannot write " + path));
    // The first block is framed like a proper one and just its XML is unclosed, so opening fails
    // on parsing the settings and not on an incomplete file. openFailure depends on that
    // difference.
    file.write(JobFileBuilder::Block(1, "<UserSettings><unclosed") +
               JobFileBuilder::Block(2, JobFileBuilder::PrintSettingsXml()));
}

// Two layers of three swaths: blocks 3 and 7 are the layers, 10 the last swath.
QByteArray TwoLayerJob()
{
    // After the layer in block 3 come its swaths in 4 to 6, then the layer in 7 with swaths 8 to
    // 10. Tests that cut the file inside block 9 or before block 10 rely on this layout.
    JobStream::Options options;
    options.layers = 2;
    options.swathsPerLayer = 3;
    return JobStream::Build(options).jobFile;
}

// A, B, C, D, E from oldest to newest.
QStringList FiveJobs()
{
    QStringList paths;
    for (const char* name : {"A", "B", "C", "D", "E"})
        paths << WriteJob(QStringLiteral("%1.tovarn").arg(name), 100 - 10 * paths.size());
    return paths;
}

} // namespace

class TestJobs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listOrder();
    void neighbours_data();
    void neighbours();
    void nextAndPrevWalk();
    void deleteShowsNeighbour_data();
    void deleteShowsNeighbour();
    void arrivalWhileAnotherJobIsShown();
    void previewOfArrivingJob_data();
    void previewOfArrivingJob();
    void receivedJobKeepsItsName_data();
    void receivedJobKeepsItsName();
    void sameNameJobsAllKept_data();
    void sameNameJobsAllKept();
    void pruningAtLimit();
    void pruningKeepsNeighboursOnShow();
    void removeRefusedForShownOrQueued();
    void openFailure_data();
    void openFailure();
    void refusedSwipeStaysOnShownJob_data();
    void refusedSwipeStaysOnShownJob();
    void failedReceptionOfPrintedJob();
    void overlappingReceptions();
    void readerOutlivesSelectionDuringPrint();
    void sameNameArrivalKeepsPrintedJob();
    void copiesAndAutoAdvance();
    void qualityText_data();
    void qualityText();
    void otherTexts();
    // Last: it waits for boxes that must not come.
    void removedForRoomIsNeverOffered_data();
    void removedForRoomIsNeverOffered();
    void removedShownJobIsClosedWhenTheNextDoesNotOpen();
    void shownJobRemovedForAnArrivalNotYetStarted_data();
    void shownJobRemovedForAnArrivalNotYetStarted();

private:
    Jobs& MakeStore();

    // Members are destroyed in reverse order, so the store goes before the log it sends its events
    // to; cleanup keeps the same order.
    std::unique_ptr<EventLog> log;
    std::unique_ptr<Jobs> jobs;
    std::unique_ptr<FakeCommandRunner> runner;
    int state = PRINTER_IDLE;
};

// Runs before each data row as well as each test. Auto advance is on and the limit is 20 files,
// well above the five or so that tests write, so pruning takes part just where a test lowers the
// limit.
void TestJobs::init()
{
    QDir(Jobs::JobFolder()).removeRecursively();
    QDir().mkpath(Jobs::JobFolder());
    AppSettings::Config().AUTO_ADVANCE_TO_NEW_JOB = true;
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 20;
    Jobs::GetJobInfo().ClearInfo();
    state = PRINTER_IDLE;
    // The old runner is destroyed first; reset with a new object alone would build the second
    // while the first still existed.
    runner.reset();
    runner.reset(new FakeCommandRunner);
    log.reset(new EventLog);
    log->resize(800, 600);
}

void TestJobs::cleanup()
{
    // The store holds a pointer to the log, so it has to go first. Events it posted until then are
    // still waiting and are collected by the Take that follows.
    jobs.reset();
    log->Take(); // frees the payloads of events not looked at
    log.reset();
    runner.reset();
}

// The reference stays good until cleanup or the next call. Most tests write their stored jobs
// before calling this, as a store would find them in the folder at its start.
Jobs& TestJobs::MakeStore()
{
    jobs.reset(new Jobs(log.get(), false));
    // The lambda reads the member each time it is called, so a test can change `state` after the
    // store is built and the store sees the new value.
    jobs->SetPrinterStateSource([this] { return state; });
    return *jobs;
}

// Oldest first, with the extension matched in either case. The two files aged 10 seconds are
// expected as b before a. Left out are the file with another extension, the folder named like a
// job, and the empty file.
void TestJobs::listOrder()
{
    WriteJob("old.tovarn", 50);
    WriteJob("b.tovarn", 10);
    WriteJob("a.tovarn", 10);
    WriteJob("Upper.TOVARN", 5);
    WriteJob("new.tovarn", 0);
    WriteJob("other.txt", 30);
    QDir().mkpath(JobPath("folder.tovarn"));
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes, the
    // same thing JobFiles::FreeJobFileName leaves when it takes a name.
    QFile(JobPath("empty.tovarn")).open(QIODevice::WriteOnly); // a name with no job yet

    QStringList names;
    for (const QString& path : Jobs::JobList(Jobs::JobFolder()))
        names << QFileInfo(path).fileName();
    QCOMPARE(names,
             QStringList({"old.tovarn", "b.tovarn", "a.tovarn", "Upper.TOVARN", "new.tovarn"}));
}

void TestJobs::neighbours_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("newer"); // next, next-but-one
    QTest::addColumn<QStringList>("older"); // previous, previous-but-one
    QTest::addColumn<bool>("nextFlag");
    QTest::addColumn<bool>("prevFlag");

    // Index 2 is C: D and E are newer, B and A older. The lists start with the nearest job, and
    // their length tells whether the second neighbour exists.
    QTest::newRow("middle") << 2 << QStringList{"D", "E"} << QStringList{"B", "A"} << true << true;
    QTest::newRow("second") << 1 << QStringList{"C", "D"} << QStringList{"A"} << true << true;
    QTest::newRow("oldest") << 0 << QStringList{"B", "C"} << QStringList{} << true << false;
    QTest::newRow("newest") << 4 << QStringList{} << QStringList{"D", "C"} << false << true;
}

void TestJobs::neighbours()
{
    QFETCH(int, shown);
    QFETCH(QStringList, newer);
    QFETCH(QStringList, older);
    QFETCH(bool, nextFlag);
    QFETCH(bool, prevFlag);
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();

    store.JobSelect(paths[shown]);

    const JobInfo& info = Jobs::GetJobInfo();
    QCOMPARE(info.GetJobPath(), paths[shown]);
    const auto name = [](const QString& path) { return QFileInfo(path).baseName(); };
    // value(0) gives an empty string for an empty list, which matches the empty path expected
    // where there is no neighbour; indexing with [0] would be out of range there.
    QCOMPARE(name(info.GetNextJob()), newer.value(0));
    QCOMPARE(name(info.GetPrevJob()), older.value(0));
    QCOMPARE(info.NextNextJobPresent(), newer.size() == 2);
    QCOMPARE(info.PrevPrevJobPresent(), older.size() == 2);
    QCOMPARE(info.GetNextPreviewImage().isNull(), newer.isEmpty());
    QVERIFY(!info.GetPreviewImage().isNull());

    bool viewSeen = false;
    for (const EventLog::Entry& entry : log->Take()) {
        if (entry.type != EVENT_JOB_VIEW)
            continue;
        viewSeen = true;
        QCOMPARE(entry.value.toString(), paths[shown]);
        QCOMPARE(entry.next, nextFlag);
        QCOMPARE(entry.prev, prevFlag);
    }
    // Without this the loop above would pass even if no view event had come.
    QVERIFY(viewSeen);
}

void TestJobs::nextAndPrevWalk()
{
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    store.JobSelect(paths[3]);

    store.JobNext();
    QCOMPARE(store.GetSelected(), paths[4]);
    // Drops the events of the step that worked, so that LastView can report just the one from the
    // step that had nowhere to go.
    log->Take();
    // Nothing newer, nothing queued: the screen that swiped shows the same job again.
    store.JobNext();
    QCOMPARE(store.GetSelected(), paths[4]);
    const EventLog::Entry newest = log->LastView();
    QCOMPARE(newest.value.toString(), paths[4]);
    QVERIFY(!newest.next && newest.prev);
    for (int i = 3; i >= 0; --i) {
        store.JobPrev();
        QCOMPARE(store.GetSelected(), paths[i]);
    }
    log->Take();
    store.JobPrev();
    QCOMPARE(store.GetSelected(), paths[0]);
    const EventLog::Entry oldest = log->LastView();
    QCOMPARE(oldest.value.toString(), paths[0]);
    QVERIFY(oldest.next && !oldest.prev);

    // The last shown job is gone: the walk starts again from the oldest.
    store.JobUnselectAll();
    QVERIFY(!Jobs::GetJobInfo().JobPresent());
    QFile::remove(paths[0]);
    store.JobNext();
    QCOMPARE(store.GetSelected(), paths[1]);
}

void TestJobs::deleteShowsNeighbour_data()
{
    QTest::addColumn<int>("jobCount");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("shownAfter"); // -1: none
    QTest::addColumn<bool>("nextFlag");
    QTest::addColumn<bool>("prevFlag");

    // Deleting C shows B, which has A behind it and D ahead. Deleting A leaves nothing older, so B
    // is shown with no previous job. With a single job nothing is left to show, yet a view event
    // with both flags false is still expected.
    QTest::newRow("middle shows older") << 5 << 2 << 1 << true << true;
    QTest::newRow("oldest shows newer") << 5 << 0 << 1 << true << false;
    QTest::newRow("only job") << 1 << 0 << -1 << false << false;
}

void TestJobs::deleteShowsNeighbour()
{
    QFETCH(int, jobCount);
    QFETCH(int, deleted);
    QFETCH(int, shownAfter);
    QFETCH(bool, nextFlag);
    QFETCH(bool, prevFlag);
    const QStringList paths = FiveJobs().mid(0, jobCount);
    // FiveJobs runs a second time here and writes the same files again with the same ages, then
    // those past jobCount are removed. With one job wanted, A stays and B to E go.
    for (const QString& extra : FiveJobs().mid(jobCount))
        QFile::remove(extra);
    Jobs& store = MakeStore();
    store.JobSelect(paths[deleted]);
    log->Take();

    store.JobDelete(paths[deleted], false);

    QVERIFY(!QFile::exists(paths[deleted]));
    QCOMPARE(store.GetSelected(), shownAfter < 0 ? QString() : paths[shownAfter]);
    // The reader must follow the selection: present for the neighbour now shown, gone when no job
    // is left.
    QCOMPARE(bool(store.GetFileProcessor()), shownAfter >= 0);
    const QList<EventLog::Entry> events = log->Take();
    auto view = std::find_if(events.begin(), events.end(),
                             [](const EventLog::Entry& e) { return e.type == EVENT_JOB_VIEW; });
    QVERIFY(view != events.end());
    QCOMPARE(view->next, nextFlag);
    QCOMPARE(view->prev, prevFlag);
}

void TestJobs::arrivalWhileAnotherJobIsShown()
{
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    store.JobSelect(paths[4]);
    state = PRINTER_PRINTING;
    QStringList arriving;
    for (const char* name : {"new1.tovarn", "new2.tovarn", "new3.tovarn"}) {
        // The ages are -10, -11 and -12, so each arrival is newer than the one before it and than
        // the job shown.
        arriving << WriteJob(name, -10 - arriving.size());
        store.JobStart(arriving.last());
        store.JobPreviewImageReady();
        store.JobSaved(arriving.last());
    }
    QCOMPARE(Jobs::GetJobInfo().GetJobPath(), paths[4]);
    QCOMPARE(Jobs::GetJobInfo().GetJobSize(), int(QFileInfo(paths[4]).size()));
    // Three previews were announced but one event is expected, for the first arrival: it is the
    // next job, and the later ones wait behind it. The shown job's path and size must not change
    // meanwhile.
    QCOMPARE(log->Values(EVENT_JOB_VIEW_PREVIEW_READY), QList<QVariant>{arriving[0]});

    state = PRINTER_IDLE;
    store.JobNext();
    QCOMPARE(store.GetSelected(), arriving[0]);
    store.JobNext();
    // Two of the three arrivals have been shown by now. The event that there is nothing new left
    // may come just with the third, and must then carry false.
    QVERIFY(log->Values(EVENT_JOB_NEW).isEmpty()); // one job still queued
    store.JobNext();
    QCOMPARE(store.GetSelected(), arriving[2]);
    const QList<QVariant> signal = log->Values(EVENT_JOB_NEW);
    QVERIFY(!signal.isEmpty() && !signal.contains(true));
    QVERIFY(store.NewJobs().isEmpty());
}

void TestJobs::previewOfArrivingJob_data()
{
    QTest::addColumn<int>("copiesDone");
    QTest::addColumn<bool>("shownAtOnce");
    // Two copies are asked for in both rows. With 2 done the shown job is finished and gives way
    // to the arrival; with 1 done it stays, and the arrival becomes its next job.
    QTest::newRow("all copies printed") << 2 << true;
    QTest::newRow("copies left") << 1 << false;
}

// The printer is idle and auto advance is on, both from init, so the number of finished copies
// alone decides which branch is expected.
void TestJobs::previewOfArrivingJob()
{
    QFETCH(int, copiesDone);
    QFETCH(bool, shownAtOnce);
    const QString old = WriteJob("old.tovarn", 10);
    Jobs& store = MakeStore();
    store.JobSelect(old);
    Jobs::GetJobInfo().SetPrintCopies(2);
    Jobs::GetJobInfo().SetCopiesCompleted(copiesDone);

    // Only the head and the preview have arrived so far.
    const QByteArray whole = JobStream::Build({}).jobFile;
    const QString arriving = JobPath("arriving.tovarn");
    TestSupport::WriteRootFile("/media/internal/arriving.tovarn", whole);
    store.JobStart(arriving);
    log->Take();
    store.JobPreviewImageReady();

    const JobInfo& info = Jobs::GetJobInfo();
    if (shownAtOnce) {
        QCOMPARE(info.GetJobPath(), arriving);
        // The size stays 0 until JobSaved, although the job is already shown; the two status
        // events mark the start and the end of that wait.
        QCOMPARE(info.GetJobSize(), 0);
        QCOMPARE(log->Values(EVENT_JOB_VIEW_STATUS),
                 QList<QVariant>{JobStatusEvent::JOB_STATUS_SAVEJOBSTART});
        store.JobSaved(arriving);
        QCOMPARE(info.GetJobSize(), whole.size());
        QCOMPARE(log->Values(EVENT_JOB_VIEW_STATUS),
                 QList<QVariant>{JobStatusEvent::JOB_STATUS_SAVEJOBDONE});
    } else {
        QCOMPARE(info.GetJobPath(), old);
        QCOMPARE(info.GetNextJob(), arriving);
        QVERIFY(!info.GetNextPreviewImage().isNull());
        QCOMPARE(log->Values(EVENT_JOB_VIEW_PREVIEW_READY), QList<QVariant>{arriving});
    }
}

void TestJobs::receivedJobKeepsItsName_data()
{
    QTest::addColumn<bool>("shown");   // shown while it arrives
    QTest::addColumn<bool>("printed"); // and printed while it arrives
    QTest::newRow("queued") << false << false;
    QTest::newRow("shown") << true << false;
    QTest::newRow("printed") << true << true;
}

// A job sent under the name of a stored one is listed beside it once it has arrived whole,
// under a name of its own; while it arrives it is listed nowhere.
void TestJobs::receivedJobKeepsItsName()
{
    QFETCH(bool, shown);
    QFETCH(bool, printed);
    // With auto advance off the arrival is shown just in the rows that select it themselves; in
    // the first row it stays in the queue.
    AppSettings::Config().AUTO_ADVANCE_TO_NEW_JOB = false;
    const QString older = WriteJob("X.tovarn", 30);
    Jobs& store = MakeStore();
    // The receiver marks the file before the store hears of its start; a sweep leaves it.
    const QString arriving = JobPath("X.tovarn.temp");
    ::close(JobFiles::OpenJobFile(arriving));
    // Fills the file that was opened and marked just above. The name is in use and the bytes are
    // complete, but the mark keeps the job off the list until CommitJobFile.
    WriteJob("X.tovarn.temp", 10);
    const QByteArray sent = TestSupport::ReadRootFile("/media/internal/X.tovarn.temp");
    store.JobSelect(older);
    store.JobStart(arriving);
    if (shown) {
        store.JobSelect(arriving);
        // An offset set while the job is still arriving has to survive the change of name; it is
        // read back from the reader at the end.
        Jobs::GetJobInfo().SetLeftOffset(1.5);
        store.UpdateUserSettings();
    }
    if (printed) {
        // From here a print depends on the file, so the new name has to wait past JobSaved until
        // StoppedPrinting.
        store.PreparingPrinting();
        state = PRINTER_PRINTING;
    }
    QCOMPARE(Jobs::JobList(Jobs::JobFolder()), QStringList{older});
    QVERIFY(JobFiles::CommitJobFile(arriving));
    store.JobSaved(arriving);
    if (printed) {
        QVERIFY(QFile::exists(arriving)); // the print reads it to its end under that name
        state = PRINTER_IDLE;
        store.StoppedPrinting();
    }

    // X.tovarn is taken by the older job, so X.tovarn.temp does not go back to the plain name but
    // gets a number before the extension.
    const QString kept = JobPath("X (2).tovarn");
    // The parentheses around the list keep its comma from splitting the arguments of the macro.
    QCOMPARE(Jobs::JobList(Jobs::JobFolder()), (QStringList{older, kept}));
    QCOMPARE(TestSupport::ReadRootFile("/media/internal/X (2).tovarn"), sent);
    QVERIFY(!QFile::exists(arriving));
    if (!shown) {
        QCOMPARE(store.NewJobs(), QStringList{kept});
        return;
    }
    QCOMPARE(store.GetSelected(), kept);
    QCOMPARE(log->LastView().value.toString(), kept);
    const std::shared_ptr<PrintfileProcessor> reader = store.GetFileProcessor();
    // The reader already in use must report the new name too, not just the store's selection.
    QCOMPARE(reader->GetFileName(), kept);
    QCOMPARE(reader->GetUserSettings()->xPrintOffset, 1.5);
    reader->RewindToPrint();
}

void TestJobs::sameNameJobsAllKept_data()
{
    QTest::addColumn<QList<int>>("completion"); // receptions in the order they end
    QTest::addColumn<bool>("autoAdvance");
    QTest::newRow("in order") << QList<int>{0, 1, 2} << true;
    // The numbers are indexes of receptions: 2 is X.tovarn.temp.temp, which here ends first while
    // the other two still hold their names. The length of the list also sets how many receptions
    // there are.
    QTest::newRow("newest first") << QList<int>{2, 1, 0} << true;
    QTest::newRow("temp.temp before temp") << QList<int>{0, 2, 1} << true;
    QTest::newRow("middle first, no auto advance") << QList<int>{1, 2, 0} << false;
    QTest::newRow("two, the later first") << QList<int>{1, 0} << true;
}

// Jobs of one name sent back to back arrive as X, X.temp and X.temp.temp at the same time.
void TestJobs::sameNameJobsAllKept()
{
    QFETCH(QList<int>, completion);
    QFETCH(bool, autoAdvance);
    AppSettings::Config().AUTO_ADVANCE_TO_NEW_JOB = autoAdvance;
    Jobs& store = MakeStore();
    QStringList paths;
    QList<QByteArray> sent;
    for (int i = 0; i < completion.size(); ++i) {
        JobStream::Options options;
        // Jobs of 1, 2 and 3 layers differ in their bytes, so the final comparison can tell which
        // job is stored where, whatever name it was given.
        options.layers = i + 1; // tells the jobs apart
        paths << WriteJob("X.tovarn" + QString(".temp").repeated(i), 10 - i, options);
        sent << TestSupport::ReadRootFile("/media/internal/" + QFileInfo(paths[i]).fileName());
        store.JobStart(paths[i]);
    }
    for (int i : completion) {
        store.JobSaved(paths[i]);
        const QString shown = store.GetSelected();
        // Selects a job after every completion, the newest listed one if none is shown. Receptions
        // that end later then have to settle their names while a job of the same name is open.
        store.JobSelect(shown.isEmpty() ? Jobs::JobList(Jobs::JobFolder()).last() : shown);
    }

    QList<QByteArray> stored;
    for (const QString& path : Jobs::JobList(Jobs::JobFolder()))
        stored << TestSupport::ReadRootFile("/media/internal/" + QFileInfo(path).fileName());
    QCOMPARE(stored, sent); // oldest first: the order they were received in
}

void TestJobs::pruningAtLimit()
{
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 3;
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    store.JobStart(paths[0]); // queued jobs stay
    store.JobSaved(paths[0]);
    state = PRINTER_PRINTING;

    // Selecting E prunes five files down to three. A is the oldest but is passed over, so B and C
    // go, and A, D and E remain.
    store.JobSelect(paths[4]);

    QVERIFY(QFile::exists(paths[0]));
    QVERIFY(!QFile::exists(paths[1]));
    QVERIFY(!QFile::exists(paths[2]));
    QCOMPARE(Jobs::JobList(Jobs::JobFolder()).size(), 3);
    const QByteArray logText = TestSupport::PrinterLog();
    QVERIFY(logText.contains("Job removed: " + paths[1].toUtf8()));
    // Two files were removed but one command was run: the sync covers them together.
    QCOMPARE(runner->Calls().size(), 1);

    store.JobSelect(paths[3]); // at the limit: nothing removed, no sync
    QCOMPARE(Jobs::JobList(Jobs::JobFolder()).size(), 3);
    QCOMPARE(runner->Calls().size(), 1);
}

void TestJobs::pruningKeepsNeighboursOnShow()
{
    AppSettings::Config().JOB_TRANSFER_STORAGELIMIT = 3;
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    state = PRINTER_PRINTING; // the queued job is not shown at once
    store.JobStart(paths[0]);
    store.JobSaved(paths[0]);

    // With C shown and A queued, the limit of three costs B and then D. The neighbours must be
    // those left after pruning: A before C and E after it. Taking them earlier would offer deleted
    // files.
    store.JobSelect(paths[2]);

    QVERIFY(!QFile::exists(paths[1]));
    QVERIFY(!QFile::exists(paths[3]));
    const JobInfo& info = Jobs::GetJobInfo();
    QCOMPARE(info.GetPrevJob(), paths[0]);
    QCOMPARE(info.GetNextJob(), paths[4]);
    QVERIFY(!info.NextNextJobPresent());
    QVERIFY(!info.PrevPrevJobPresent());
}

void TestJobs::removeRefusedForShownOrQueued()
{
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    store.JobSelect(paths[1]);
    store.JobStart(paths[2]);

    // B is shown and C is being received, so both requests are refused; A is neither and is
    // deleted.
    store.JobRemove(paths[1]);
    store.JobRemove(paths[2]);
    store.JobRemove(paths[0]);

    QVERIFY(QFile::exists(paths[1]));
    QVERIFY(QFile::exists(paths[2]));
    QVERIFY(!QFile::exists(paths[0]));
    const QByteArray logText = TestSupport::PrinterLog();
    QVERIFY(logText.contains("Job not removed due to new or displayed: " + paths[1].toUtf8()));

    // A receiver removed the shown job itself: the next job is shown.
    QFile::remove(paths[1]);
    // JobRemove asks the store to delete a file, while JobRemoved reports one already deleted. The
    // second cannot be refused, so the store has to move on to C.
    store.JobRemoved(paths[1]);
    QCOMPARE(store.GetSelected(), paths[2]);
}

void TestJobs::openFailure_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("length"); // of a whole job cut short; 0: settings that do not parse
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("removed");
    const QString stick = SysRoot::Path("/media/usb0");
    const QString unparsed = "Failed to parse xml settings";
    const QString cut = "Incomplete job file";
    const QByteArray whole = TwoLayerJob();
    // The first cut falls 20 bytes into the middle swath of the second layer. The other falls
    // exactly between blocks, so what is left consists of whole blocks and the loss shows just
    // because a swath is lacking.
    const int inSwath = JobFileBuilder::BlockStart(whole, 9) + 20;
    const int lastSwath = JobFileBuilder::BlockStart(whole, 10);
    QTest::newRow("settings do not parse") << Jobs::JobFolder() << 0 << unparsed << true;
    // The same damage on the stick must leave the file alone: a broken job is deleted just when it
    // lies in the job folder.
    QTest::newRow("settings do not parse, stick") << stick << 0 << unparsed << false;
    QTest::newRow("cut in a swath") << Jobs::JobFolder() << inSwath << cut << true;
    QTest::newRow("cut in a swath, stick") << stick << inSwath << cut << false;
    QTest::newRow("one byte short") << Jobs::JobFolder() << whole.size() - 1 << cut << true;
    QTest::newRow("last swath missing") << Jobs::JobFolder() << lastSwath << cut << true;
}

void TestJobs::openFailure()
{
    QFETCH(QString, folder);
    QFETCH(int, length);
    QFETCH(QString, reason);
    QFETCH(bool, removed);
    const QString shown = WriteJob("shown.tovarn");
    QDir().mkpath(folder);
    // The markup in the name shows that the box escapes the path; unescaped, the tag would be
    // taken as formatting and the operator would see another name.
    const QString broken = folder + "/<b>broken.tovarn";
    if (length == 0)
        WriteBrokenJob(broken);
    else
        JobFileBuilder::WriteJobFile(broken, TwoLayerJob().left(length));
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    // Holding the old reader keeps its address in use, so a newly opened one could not pass the
    // comparison at the end by chance.
    const auto before = store.GetFileProcessor();
    log->Take();

    QString boxText;
    // Arranged before JobSelect because the box comes up inside that call, and its text is checked
    // as soon as the call returns.
    TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
        boxText = box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    store.JobSelect(broken);

    QVERIFY(boxText.startsWith(folder.toHtmlEscaped() + "/&lt;b&gt;broken"));
    QVERIFY2(boxText.contains(reason), qPrintable(boxText));
    QCOMPARE(boxText.contains("File will be removed."), removed);
    QCOMPARE(QFile::exists(broken), !removed);
    // The job shown before stays shown, and printable.
    QCOMPARE(Jobs::GetJobInfo().GetJobPath(), shown);
    // The refused selection still sends a view event, for the job that stays, so the screen can
    // return to it.
    QCOMPARE(log->LastView().value.toString(), shown);
    QCOMPARE(store.GetFileProcessor(), before);
}

void TestJobs::refusedSwipeStaysOnShownJob_data()
{
    QTest::addColumn<bool>("newer");
    QTest::newRow("to the newer job") << true;
    QTest::newRow("to the older job") << false;
}

// A swipe to a job cut short: the shown job stays, the area scrolls back to it, and the
// removed file is no longer its neighbour.
void TestJobs::refusedSwipeStaysOnShownJob()
{
    QFETCH(bool, newer);
    const QString shown = WriteJob("shown.tovarn", 10);
    const QString cut = JobPath("cut.tovarn");
    const QByteArray whole = TwoLayerJob();
    JobFileBuilder::WriteJobFile(cut, whole.left(JobFileBuilder::BlockStart(whole, 9) + 20),
                                 newer ? 0 : 20);
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    const JobInfo& info = Jobs::GetJobInfo();
    QCOMPARE(newer ? info.GetNextJob() : info.GetPrevJob(), cut);
    log->Take();

    TestSupport::AnswerNext<MessageBox>(
        [](MessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    if (newer)
        store.JobNext();
    else
        store.JobPrev();

    QVERIFY(!QFile::exists(cut));
    QCOMPARE(info.GetJobPath(), shown);
    QVERIFY(!info.NextJobPresent() && !info.PrevJobPresent());
    const auto view = log->LastView();
    QCOMPARE(view.value.toString(), shown);
    QVERIFY(!view.next && !view.prev);
}

void TestJobs::failedReceptionOfPrintedJob()
{
    const QStringList paths = FiveJobs();
    // Age -10 makes this the newest file, so JobNext from E leads to it.
    const QString arriving = WriteJob("arriving.tovarn", -10);
    Jobs& store = MakeStore();
    store.JobSelect(paths[4]);
    store.JobStart(arriving);
    store.JobPreviewImageReady();
    store.JobNext();
    QCOMPARE(store.GetSelected(), arriving);
    store.PreparingPrinting();
    state = PRINTER_PRINTING;
    QSignalSpy cancel(&store, &Jobs::CancelPrint);
    // Plays the part of the printer: the slot runs inside the emit, so the print has stopped by
    // the time JobCanceled carries on. The file can then be deleted and E shown again.
    connect(&store, &Jobs::CancelPrint, &store, &Jobs::StoppedPrinting);

    bool countdownShown = false;
    TestSupport::AnswerNext<TimerBox>([&](TimerBox* box) {
        countdownShown = box->informativeText().contains("Job transmission failure. (10 seconds)");
        box->button(QMessageBox::Ok)->click();
    });
    store.JobCanceled(arriving);

    QCOMPARE(cancel.count(), 1);
    QVERIFY(countdownShown);
    QVERIFY(!QFile::exists(arriving));
    QCOMPARE(store.GetSelected(), paths[4]);
    QVERIFY(!store.JobSaveSuccess());
}

void TestJobs::overlappingReceptions()
{
    const QString shown = WriteJob("shown.tovarn", 20);
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    state = PRINTER_PRINTING;
    const QString overUsb = WriteJob("usb.tovarn", 5);
    const QString overTcp = WriteJob("tcp.tovarn", 4);

    store.JobStart(overUsb);
    store.JobStart(overTcp);
    store.JobSaved(overUsb);
    // Receptions are tracked by path: the end of the USB job must neither end nor rename the one
    // still running over TCP.
    QVERIFY(store.JobSaveInProgress());
    QVERIFY(store.IsBeingReceived(overTcp));
    QVERIFY(!store.IsBeingReceived(overUsb));
    QCOMPARE(store.GetJobSaveName(), overTcp);

    // The preview announced without a path belongs to the reception still running.
    store.JobPreviewImageReady();
    QCOMPARE(Jobs::GetJobInfo().GetNextJob(), overTcp);
    QCOMPARE(log->Values(EVENT_JOB_VIEW_PREVIEW_READY), QList<QVariant>{overTcp});

    // A job shown while it arrives waits for its bytes until its own reception ends.
    store.JobSelect(overTcp);
    QCOMPARE(log->Values(EVENT_JOB_VIEW_STATUS),
             QList<QVariant>{JobStatusEvent::JOB_STATUS_SAVEJOBSTART});
    // A cancel for a path that is not being received must change nothing; the TCP job still ends
    // as a success below.
    store.JobCanceled(QStringLiteral("/elsewhere/other.tovarn"));
    QVERIFY(store.IsBeingReceived(overTcp));
    store.JobSaved(overTcp);
    QVERIFY(!store.JobSaveInProgress());
    QVERIFY(store.JobSaveSuccess());
}

void TestJobs::readerOutlivesSelectionDuringPrint()
{
    JobStream::Options options;
    options.layers = 3;
    options.swathsPerLayer = 20;
    const QString printed = WriteJob("printed.tovarn", 10, options);
    const QString other = WriteJob("other.tovarn", 5);
    Jobs& store = MakeStore();
    store.JobSelect(printed);

    // A stand-in print reads every swath of the job on its own thread.
    std::shared_ptr<PrintfileProcessor> reader = store.GetFileProcessor();
    store.StartedPrinting();
    std::atomic<int> swaths{0};
    // The lambda holds its own shared pointer to the reader. Once the local one is reset below,
    // that copy keeps the reader alive after the store lets go of it.
    std::unique_ptr<QThread> print(QThread::create([reader, &swaths] {
        // A null swath ends the layer and a null layer ends the job, which stops the two loops.
        // The unique pointers free each layer and swath as they go.
        while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader->ReadLayer()})
            while (std::unique_ptr<char[]> swath{reader->ReadSwath()})
                ++swaths;
    }));
    reader.reset();
    print->start();
    store.JobSelect(other);
    store.JobDelete(printed, true);
    store.JobUnselectAll();
    // The thread counts in a local variable, so it must have finished before the count is read and
    // before the function returns. All swaths must be there: 3 layers of 20 make 60.
    QVERIFY(print->wait(10000));
    store.StoppedPrinting();

    QCOMPARE(swaths.load(), 60);
}

void TestJobs::sameNameArrivalKeepsPrintedJob()
{
    const QString printed = WriteJob("X.tovarn", 10);
    const QByteArray printedBytes = TestSupport::ReadRootFile("/media/internal/X.tovarn");
    Jobs& store = MakeStore();
    store.JobSelect(printed);
    std::shared_ptr<PrintfileProcessor> reader = store.GetFileProcessor();
    store.PreparingPrinting();
    state = PRINTER_PRINTING;
    JobStream::Options newer;
    // Two layers make the new job's bytes differ from the printed one's, so an overwrite of
    // X.tovarn would show in the comparison below.
    newer.layers = 2;
    const QString arriving = WriteJob("X.tovarn.temp", 5, newer);
    store.JobStart(arriving);
    store.JobSaved(arriving);

    store.JobNext(); // the operator looks at the new job while the old one prints

    QCOMPARE(store.GetSelected(), JobPath("X (2).tovarn"));
    QVERIFY(!QFile::exists(arriving));
    QCOMPARE(TestSupport::ReadRootFile("/media/internal/X.tovarn"), printedBytes);
    // The print's reader must still be able to start over on its own file, under its old name,
    // while the other job is selected.
    reader->RewindToPrint();
    QCOMPARE(reader->GetFileName(), printed);
}

void TestJobs::copiesAndAutoAdvance()
{
    const QString shown = WriteJob("shown.tovarn", 10);
    const QString queued = WriteJob("queued.tovarn", 5);
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    Jobs::GetJobInfo().SetPrintCopies(2);
    state = PRINTER_PRINTING;
    store.JobStart(queued);
    store.JobSaved(queued);

    // A call with true leaves the count at 0. Of the two calls with false, the first makes it 1 of
    // 2 and keeps the job; the second completes the copies and brings up the queued job.
    store.OneCopyPrinted(true);
    QCOMPARE(Jobs::GetJobInfo().GetCopiesCompleted(), 0);
    store.OneCopyPrinted(false);
    QCOMPARE(store.GetSelected(), shown);
    QVERIFY(!Jobs::CompletedCopies());
    log->Take();
    store.OneCopyPrinted(false);
    QCOMPARE(store.GetSelected(), queued);
    QVERIFY(log->Values(EVENT_JOB_MENU_STATUS).contains(JobStatusEvent::JOB_STATUS_ONECOPYDONE));

    Jobs::GetJobInfo().SetLeftOffset(1.5);
    Jobs::GetJobInfo().SetTopOffset(-0.25);
    // The offsets are set in the job info first; this call passes them to the reader, left as x
    // and top as y.
    store.UpdateUserSettings();
    QCOMPARE(store.GetFileProcessor()->GetUserSettings()->xPrintOffset, 1.5);
    QCOMPARE(store.GetFileProcessor()->GetUserSettings()->yPrintOffset, -0.25);
}

void TestJobs::qualityText_data()
{
    QTest::addColumn<int>("heads");
    QTest::addColumn<bool>("underbase");
    QTest::addColumn<QList<int>>("underbaseMode"); // hdpi, vdpi, passes
    QTest::addColumn<QList<int>>("colorMode");
    QTest::addColumn<QString>("expected");

    const QString label = "<span style=\"background-color: black; color: white\">";
    // The same modes read differently by number of heads: 1200x600 in 4 passes is Draft with 4
    // heads but has no name with 8, and 600x600 in 8 passes is Fine with 4 and Super Fine with 8.
    // A mode without a name is written as numbers, as in 600x300-2.
    QTest::newRow("4 heads") << 4 << true << QList<int>{1200, 600, 4} << QList<int>{600, 600, 8}
                             << label + "Draft</span> Fine";
    QTest::newRow("8 heads") << 8 << true << QList<int>{1200, 600, 4} << QList<int>{600, 600, 8}
                             << label + "1200x600-4</span> Super Fine";
    QTest::newRow("draft") << 8 << false << QList<int>{} << QList<int>{600, 300, 1} << "Draft";
    QTest::newRow("other passes") << 8 << false << QList<int>{} << QList<int>{600, 300, 2}
                                  << "600x300-2";
    QTest::newRow("other resolution")
        << 8 << false << QList<int>{} << QList<int>{720, 720, 4} << "720x720-4";
}

void TestJobs::qualityText()
{
    QFETCH(int, heads);
    QFETCH(bool, underbase);
    QFETCH(QList<int>, underbaseMode);
    QFETCH(QList<int>, colorMode);
    QFETCH(QString, expected);
    PRINT_SETTINGS_t ps;
    ps.underbase = underbase;
    // Rows without an underbase have an empty mode list, so indexing it outside this condition
    // would be out of range.
    if (underbase) {
        ps.underbaseHdpi = underbaseMode[0];
        ps.underbaseVdpi = underbaseMode[1];
        ps.underbasePasses = underbaseMode[2];
    }
    ps.hdpi = colorMode[0];
    ps.vdpi = colorMode[1];
    ps.passes = colorMode[2];
    Jobs& store = MakeStore();
    store.SetHeadsCount(heads);
    QCOMPARE(store.FormatQualityStr(&ps), expected);
}

void TestJobs::otherTexts()
{
    PRINT_SETTINGS_t ps;
    ps.underbase = true;
    ps.underbaseDotSize = 3;
    ps.dotSize = 5;
    // Dot sizes 3 and 5 have names, while 2 below has none and is shown as its number. With an
    // underbase, its size comes first on a black ground.
    QCOMPARE(Jobs::FormatDotSizeStr(&ps),
             "<span style=\"background-color: black; color: white\">Narrow</span> Wide");
    QCOMPARE(Jobs::FormatUnderbaseStr(&ps), QStringLiteral("Dark Color Garment"));
    ps.underbase = false;
    ps.dotSize = 2;
    QCOMPARE(Jobs::FormatDotSizeStr(&ps), QStringLiteral("2"));
    QCOMPARE(Jobs::FormatUnderbaseStr(&ps), QStringLiteral("Light Color Garment"));
    USER_SETTINGS_t us;
    us.width = 12.5;
    us.height = 14;
    // Both sides get two decimals, so 14 is written as 14.00.
    QCOMPARE(Jobs::FormatDimensionStr(&us), QStringLiteral("12.50x14.00"));
}

// True while this process still has the deleted file `path` open.
bool HeldOpen(const QString& path)
{
    // Linux adds this suffix to a descriptor's link once the file's name is gone. The link shows
    // the resolved path, so the comparison works just for a path without symbolic links.
    const QByteArray deleted = QFileInfo(path).absoluteFilePath().toLocal8Bit() + " (deleted)";
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        // readlink adds no closing zero, so the length has to bound the text. For a number that is
        // not an open descriptor it returns -1, which is skipped.
        if (length > 0 && QByteArray(target, int(length)) == deleted)
            return true;
    }
    return false;
}

void TestJobs::removedForRoomIsNeverOffered_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("queued"); // -1: none
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<int>("swipe"); // 1: to the newer job, -1: to the older one
    QTest::addColumn<int>("expected");
    // C is reported first, then the shown E; of the A, B and D that remain, A is expected. In the
    // next row A and B go and C follows. In the last two rows the swipe passes over the deleted
    // neighbour, from C to E or to A.
    QTest::newRow("queued job, then the shown one") << 4 << 2 << QList<int>{2, 4} << 0 << 0;
    QTest::newRow("shown job, then a queued one") << 0 << 1 << QList<int>{0, 1} << 0 << 2;
    QTest::newRow("newer neighbour") << 2 << -1 << QList<int>{3} << 1 << 4;
    QTest::newRow("older neighbour") << 2 << -1 << QList<int>{1} << -1 << 0;
}
void TestJobs::removedForRoomIsNeverOffered()
{
    QFETCH(int, shown);
    QFETCH(int, queued);
    QFETCH(QList<int>, removed);
    QFETCH(int, swipe);
    QFETCH(int, expected);
    AppSettings::Config().AUTO_ADVANCE_TO_NEW_JOB = false;
    const QStringList paths = FiveJobs();
    Jobs& store = MakeStore();
    store.JobSelect(paths[shown]);
    if (queued >= 0) {
        store.JobStart(paths[queued]);
        store.JobSaved(paths[queued]);
    }
    // Static, so the callback below captures nothing and stays valid even if it is still waiting
    // when this function returns. As the count carries over between rows, it is compared with its
    // value before.
    static int boxes = 0;
    const int boxesBefore = boxes;
    TestSupport::AnswerNext<MessageBox>([](MessageBox* box) {
        ++boxes;
        box->button(QMessageBox::Ok)->click();
    });

    // The receiver's free-space rule deletes the files, then the store hears of each.
    for (int index : removed)
        QFile::remove(paths[index]);
    // All the files are gone before the first report. While the store handles C in the first row,
    // the shown E is already deleted too, and the store must not trip over it.
    for (int index : removed)
        store.JobRemoved(paths[index]);
    if (swipe > 0)
        store.JobNext();
    else if (swipe < 0)
        store.JobPrev();

    for (int index : removed) {
        // The space of a deleted file returns to the disk when its last descriptor closes, so a
        // reader kept open would defeat the removal.
        QVERIFY2(!HeldOpen(paths[index]), qPrintable(paths[index]));
        QVERIFY(!store.NewJobs().contains(paths[index]));
    }
    QCOMPARE(boxes, boxesBefore);
    QCOMPARE(store.GetSelected(), paths[expected]);
}

// The job after the removed one fails to open: the removed job's room still returns.
void TestJobs::removedShownJobIsClosedWhenTheNextDoesNotOpen()
{
    const QString shown = WriteJob("shown.tovarn", 10);
    WriteBrokenJob(JobPath("broken.tovarn"));
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    TestSupport::AnswerNext<MessageBox>(
        [](MessageBox* box) { box->button(QMessageBox::Ok)->click(); });

    QFile::remove(shown);
    // Drops the view of the job while it was still there, so the views checked below come from the
    // removal.
    log->Take();
    store.JobRemoved(shown);
    QVERIFY(!QFile::exists(JobPath("broken.tovarn"))); // the next job was tried
    QVERIFY(!HeldOpen(shown));
    // The screen shows no job, not the removed one.
    const QList<QVariant> views = log->Values(EVENT_JOB_VIEW);
    QVERIFY(!views.isEmpty());
    QVERIFY(views.last().toString().isEmpty());
    QVERIFY(!Jobs::GetJobInfo().JobPresent());
}

void TestJobs::shownJobRemovedForAnArrivalNotYetStarted_data()
{
    QTest::addColumn<bool>("whole");
    QTest::newRow("half written") << false;
    QTest::newRow("written whole") << true;
}

// The receiver removed the shown job to make room, then wrote the arriving job's file before
// the store heard of its start: a half file is left to its reception, a whole one may be
// shown at once; either way the job ends shown, not queued as new, not its own neighbour.
void TestJobs::shownJobRemovedForAnArrivalNotYetStarted()
{
    QFETCH(bool, whole);
    const QString shown = WriteJob("shown.tovarn", 10);
    Jobs& store = MakeStore();
    store.JobSelect(shown);
    const QByteArray job = JobStream::Build({}).jobFile;
    const QString arriving = JobPath("arriving.tovarn");
    const int handle = JobFiles::OpenJobFile(arriving);
    QVERIFY(handle >= 0);
    // The half row writes the first part now and the rest after JobStart. The whole row writes
    // everything and commits at once, before the store knows of the reception.
    const qint64 first = whole ? job.size() : job.size() / 2;
    QCOMPARE(::write(handle, job.constData(), size_t(first)), ssize_t(first));
    if (whole)
        QVERIFY(JobFiles::CommitJobFile(arriving));
    TestSupport::AnswerNext<MessageBox>(
        [](MessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    // Log text from before this point is skipped below, so an error logged by earlier work does
    // not count.
    const int logSize = TestSupport::PrinterLog().size();

    QFile::remove(shown);
    store.JobRemoved(shown);
    QVERIFY(QFile::exists(arriving));
    // With the shown job gone the store looks for another. It may open the committed file but has
    // to leave the half one alone, neither showing nor deleting it.
    QCOMPARE(Jobs::GetJobInfo().JobPresent(), whole);

    store.JobStart(arriving);
    store.JobPreviewImageReady();
    const qint64 rest = job.size() - first;
    // In the whole row nothing is left, so this writes zero bytes and expects 0. The commit below
    // is then the second for the same file and has to succeed as well.
    QCOMPARE(::write(handle, job.constData() + first, size_t(rest)), ssize_t(rest));
    ::close(handle);
    QVERIFY(JobFiles::CommitJobFile(arriving));
    store.JobSaved(arriving);

    QVERIFY(!TestSupport::PrinterLog().mid(logSize).contains("Job error"));
    QCOMPARE(store.GetSelected(), arriving);
    QVERIFY(store.NewJobs().isEmpty());
    // The shown job's own file was also the arriving one; listed as a neighbour, it would let a
    // swipe lead from the job to itself.
    QVERIFY(!Jobs::GetJobInfo().NextJobPresent());
    QVERIFY(!Jobs::GetJobInfo().PrevJobPresent());
    const QList<QVariant> newJob = log->Values(EVENT_JOB_NEW);
    QVERIFY(newJob.isEmpty() || !newJob.last().toBool()); // no "New Job Available" left
}

// The log is a QWidget and the store opens boxes, so this test needs the full application object
// and not the one without a GUI.
QTEST_MAIN(TestJobs)
#include "tst_jobs.moc"

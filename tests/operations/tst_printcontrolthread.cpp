/*
 * Prints small generated jobs through a PrintControlThread on the simulated printer and checks the
 * moves, triggers, ink, reports and final state that result. The builders turn LayerSpec values
 * into job bytes. Start() writes these to a file, opens it with a reader and starts the thread,
 * whose events reach the Receiver while Finished() runs the event loop. The rig lives across the
 * tests, so init() clears the Receiver and the simulated faults before each one, and cleanup()
 * ends a thread that still runs. PrintStoppedByUser() is the outcome to test: it is also true for
 * refused and failed prints, while Print() returning true says only that the thread ended.
 */
#include "framewatch.h"
#include "jobs/printfileprocessor.h"
#include "jobstream.h"
#include "platform/clock.h"
#include "printrig.h"
#include "syslogcapture.h"
#include "tests/jobs/jobfilebuilder.h"

#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

using Moves = QList<QPair<int, int>>;
// The alias is needed: the macro takes one argument, and the comma inside QPair<int, int> would
// split it in two. The declaration itself lets QFETCH and addColumn carry the type.
Q_DECLARE_METATYPE(Moves)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

using JobFileBuilder::Block;
// Path below the test root. The stall test expects its base name, "print", in quotes in the
// report.
const char* const JOB_PATH = "/media/internal/print.tovarn";
// 0.53 in x 1200 encoder counts an inch. Tests tell a spit from a swath by this value alone, so a
// swath of a test that counts spits must not trigger here; those swaths trigger at 3600 or above.
constexpr int SPIT_TRIGGER_COUNTS = 636; // 0.53 in
constexpr int HEADS = 3;

// One layer of a test job. Every swath has 400 fire positions, 100 empty at its start
// and 50 at its end: at 100 dpi and x 2 in its printed part runs from 3.0 to 5.5 in.
struct LayerSpec
{
    // Its length also becomes the swath count in the layer XML, so the count and the blocks that
    // follow cannot disagree.
    QString directions = "FF"; // F left to right, B right to left, one letter a swath
    // Goes into the XML as it stands; an empty string gives a layer that names no waveform and is
    // refused.
    QString waveforms = "<waveform head=\"Cyan\" value=\"3\"/>";
    // Turns fires into inches: at 100, the 100 empty fires at the start are 1 in. Raising it
    // shrinks the image and raises the dots fired per inch of travel.
    double hdpi = 100;
    QString inkusage = "<cyan one=\"100000000\" two=\"0\" three=\"0\"/>"; // 0.1 ml
    // At the fixed vdpi of 100, 50 lines move the table by 0.5 in.
    int advance = 50; // table advance after each swath, lines
    // Counts the empty fires at both ends too. A test that changes emptyBegin changes this with
    // it, so that 250 printed fires remain: 400 - 100 - 50, or 300 - 0 - 50.
    int totalFires = 400;
    int emptyBegin = 100;
};

// The arguments fill %1 to %4 in turn, so an inserted waveform text must not hold a marker such as
// %3 itself: a later arg() would fill it. A double is written with six significant digits, enough
// for 600 as well as for 1e-300.
QByteArray LayerXml(const LayerSpec& layer)
{
    return QStringLiteral("<?xml version=\"1.0\"?><LayerSettings><PrintModeName>Color"
                          "</PrintModeName><hdpi>%1</hdpi><vdpi>100</vdpi>%2"
                          "<swathcount>%3</swathcount><inkusage>%4</inkusage></LayerSettings>")
        .arg(layer.hdpi)
        .arg(layer.waveforms)
        .arg(layer.directions.size())
        .arg(layer.inkusage)
        .toUtf8();
}

// Turns one letter of a layer's directions into a swath block. The direction is only a flag: the
// data and the margins are laid out the same way for both directions.
QByteArray SwathBlock(bool reverse, const LayerSpec& layer, quint32 seed)
{
    JobFileBuilder::Swath swath;
    int uncompressed = 0;
    // 250 is the default 400 fires less 100 empty at the start and 50 at the end. The call also
    // sets `uncompressed`, so it has to come before the length is copied into the swath.
    swath.data = JobStream::SwathPayload(250, HEADS, seed, &uncompressed);
    swath.uncompressedDataLength = uncompressed;
    swath.reverseFlag = reverse ? 1 : 0;
    swath.postPrintMediaAdvance = layer.advance;
    swath.totalFires = layer.totalFires;
    swath.emptyFiresToBegin = layer.emptyBegin;
    swath.emptyFiresToEnd = 50;
    return JobFileBuilder::SwathBlock(swath);
}

// Offsets are in inches: a positive x offset moves the image right, and a positive y offset lowers
// the table position, so 10 takes the table from its usual start of 10.0 to 0.
QByteArray UserXml(double xOffset, double yOffset)
{
    return QStringLiteral("<?xml version=\"1.0\"?><UserSettings><XOffset>%1</XOffset><YOffset>"
                          "%2</YOffset><PrintCopies>1</PrintCopies></UserSettings>")
        .arg(xOffset)
        .arg(yOffset)
        .toUtf8();
}

// The job-wide settings most tests use; hostJobShapes() replaces them with empty ones and with
// ones at their defaults.
const char* const PRINT_XML = "<?xml version=\"1.0\"?><PrintSettings><hdpi>100</hdpi><vdpi>100"
                              "</vdpi></PrintSettings>";

// Lays the blocks out in the order the job is read: user settings, print settings, an empty block
// 3, then for each layer its settings followed by its swaths. The seed runs on across layers, so
// no two swaths of a job share one. An empty layer list gives a job that ends after the header
// blocks.
QByteArray JobWith(const QByteArray& userXml, const QByteArray& printXml,
                   const QList<LayerSpec>& layers)
{
    QByteArray job = Block(1, userXml) + Block(2, printXml) + Block(3, QByteArray());
    quint32 seed = 1;
    for (const LayerSpec& layer : layers) {
        job += Block(4, LayerXml(layer));
        for (const QChar direction : layer.directions)
            job += SwathBlock(direction == 'B', layer, seed++);
    }
    return job;
}

// Shorthand for jobs with the usual print settings. With both offsets at 0 the image starts at x
// 2.0 and the table at 10.0.
QByteArray Job(const QList<LayerSpec>& layers, double xOffset = 0, double yOffset = 0)
{
    return JobWith(UserXml(xOffset, yOffset), PRINT_XML, layers);
}

// Takes the controller's events in place of the central widget.
class Receiver : public QObject
{
public:
    // Collects the three kinds of event the tests look at and hands the rest to QObject, which
    // needs its own events. Runs in the thread the object lives in, so during a print it is called
    // from the event loop that Finished() spins, and a hook may touch the test's locals.
    bool event(QEvent* e) override
    {
        switch (int(e->type())) {
        case EVENT_PRINTER_CONTROL: {
            // A copy, because the payload is released at the end of this function while the list
            // keeps the entry.
            const ControlEventInfo info = *static_cast<PrinterControlEvent*>(e)->value;
            controls.append(info);
            if (onControl)
                onControl(info);
            break;
        }
        case EVENT_INFO:
            infos.append(static_cast<InfoEvent*>(e)->value);
            // Keeps only the latest event's flag, unlike `infos`, which gathers the texts of all
            // of them.
            infoIsJobError = static_cast<InfoEvent*>(e)->jobError;
            // A refusal arrives as a special kind of info event with the same type number, so only
            // the cast tells them apart. Plain info events leave an earlier refusal in place.
            if (auto* refused = dynamic_cast<JobRefusedEvent*>(e))
                refusal = refused->refusal;
            break;
        case EVENT_PRINTER_JOB:
            jobRequests.append(static_cast<PrinterJobEvent*>(e)->value->job_req);
            break;
        default:
            return QObject::event(e);
        }
        // Comes after the switch because the cases still read the payload. Unknown events have
        // returned by then, so only the events handled above get here.
        EventSender::DeletePayload(e);
        return true;
    }

    // Returns the matching requests in order of arrival, so a test can check both how often one
    // came and what it carried.
    QList<ControlEventInfo> Controls(int request) const
    {
        QList<ControlEventInfo> found;
        for (const ControlEventInfo& info : controls)
            if (info.ctrl_req == request)
                found.append(info);
        return found;
    }
    // The percentages in order of arrival, over all layers of the print; each layer starts again
    // at 5.
    QList<int> Progress() const
    {
        QList<int> values;
        for (const ControlEventInfo& info : Controls(CTRL_PRINT_PROGRESS))
            values.append(info.ctrl_param1);
        return values;
    }

    QList<ControlEventInfo> controls;
    QStringList infos;
    bool infoIsJobError = false;
    // Stays empty unless a job value was refused, so a test has to check that it is set before
    // reading kind and field.
    std::optional<JobValues::Refusal> refusal;
    QList<int> jobRequests;
    // Called for each control event once it is in the list; this is how a test answers the
    // controller in mid-print. It may hold references to a test's locals, so init() clears it
    // before the next test.
    std::function<void(const ControlEventInfo&)> onControl;
};

} // namespace

// Has to stand outside the unnamed namespace, since the macro specialises a template of Qt's, and
// before the columns that use the type.
Q_DECLARE_METATYPE(LayerSpec)

class TestPrintControlThread : public QObject
{
    Q_OBJECT

    PrintRig rig;
    // Member order matters: members are destroyed from the last to the first, so the thread goes
    // before the reader, the receiver and the rig that it was given.
    Receiver receiver;
    std::shared_ptr<PrintfileProcessor> reader;
    std::unique_ptr<PrintControlThread> thread;

    // Starts a print of `job`; the test waits for its end with Finished().
    void Start(const QByteArray& job)
    {
        // The file has to exist before the reader is made on it. A job written earlier under this
        // path is replaced.
        TestSupport::WriteRootFile(JOB_PATH, job);
        reader = std::make_shared<PrintfileProcessor>(TestSupport::Root() + JOB_PATH, false);
        StartCopy();
    }
    // Another copy of the job the reader holds.
    void StartCopy()
    {
        // Replaces the previous thread object, which must have finished: destroying a QThread that
        // still runs is fatal. Call this only after Finished() has returned true. The reader is
        // shared and not reopened, so a second copy depends on the first print having rewound it.
        thread.reset(new PrintControlThread(rig.Machine(), reader, &receiver, false));
        // Clearing just before the start leaves only this print's frames in the log, so moves that
        // a test made while setting up do not count.
        rig.printer.bus.ClearLog();
        thread->start();
    }
    bool Finished()
    {
        // Waits with the event loop running. A plain thread->wait() would deliver no events, and a
        // print that waits for an answer from a hook would never get it. The limit is 60 s of real
        // time; past it the result is false and cleanup() ends the thread.
        return QTest::qWaitFor([this] { return thread->isFinished(); }, 60000);
    }
    // True when the thread ended in time, whether the job was printed, refused or failed; check
    // PrintStoppedByUser() for that.
    bool Print(const QByteArray& job)
    {
        Start(job);
        return Finished();
    }
    // In encoder counts, spits included, in the order fired. The list does not hold a whole job:
    // it is emptied on an image reset, so after two layers only the last one's triggers are left.
    std::vector<int> Triggers() { return rig.printer.fpga.Executor().Triggers(); }
    // Every move and trigger the print sent lies on the rig's travel.
    void CheckMovesOnTheTravel()
    {
        // Moves are in hundredths of an inch: 4000 is the carriage's 40 in and 2000 the table's 20
        // in. A failed QVERIFY returns from this helper only, not from the test, so callers use it
        // as their last step.
        for (const QPair<int, int>& move : rig.ForwardedMoves()) {
            const int end = move.first == SimPrinter::CARRIAGE_DEVICE ? 4000 : 2000;
            QVERIFY2(move.second >= 0 && move.second <= end,
                     qPrintable(QString::number(move.second)));
        }
        for (const int trigger : Triggers())
            QVERIFY(trigger >= 0 && trigger <= 40 * PrintRig::ENCODER_PER_INCH);
    }
    // Millilitres the layer books per head of `colour` for a whole print.
    static double Usage(const QByteArray& layerXml, const QString& colour);

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.2); // reply time-outs of 200 ms stay clear of a loaded machine
    }
    void init()
    {
        // Comes first so that a test can change single settings afterwards. The settings are
        // global to the program, and a change made by one test would otherwise reach the next.
        PrintRig::SetPrintSettings();
        receiver.controls.clear();
        receiver.infos.clear();
        receiver.infoIsJobError = false;
        receiver.refusal.reset();
        receiver.jobRequests.clear();
        receiver.onControl = nullptr;
        // From here on the simulated faults are taken back one by one. A test that fails half way
        // returns at once and cannot do it itself, so any new fault used in a test needs its reset
        // here.
        rig.printer.fpga.SetSwathMs(200);
        rig.printer.fpga.SetImageRefused(false);
        rig.printer.fpga.SetLinkDead(false);
        rig.printer.fpga.SetReservedBlocks(0);
        rig.printer.fpga.SetCompletedAhead(0);
        rig.printer.fpga.Executor().SetPaused(false);
        rig.printer.machine.SetObstructed(false);
        rig.printer.station1.SetStuck(false);
    }
    void cleanup()
    {
        // The pointer is null when a test failed before it started a print or, like
        // wipeDecision(), needs none.
        if (thread) {
            thread->CancelPrint();
            // The thread has to be over before it and the reader are destroyed below. Cancelling
            // first keeps this short when a test gave up in mid-print; on a thread that has ended
            // the cancel does no harm.
            thread->wait();
        }
        thread.reset();
        reader.reset();
        // Checked after each test, whatever its subject, so a protocol breach in any print fails
        // the test that caused it.
        QVERIFY2(rig.printer.fpga.Violations().isEmpty(),
                 qPrintable(rig.printer.fpga.Violations().join("; ")));
    }

    void wipeDecision_data();
    void wipeDecision();
    void movesFollowTheSwathDirections_data();
    void movesFollowTheSwathDirections();
    void spitsFollowThePassCount_data();
    void spitsFollowThePassCount();
    void printSpeedIsCapped_data();
    void printSpeedIsCapped();
    void printsLayersAndBooksTheirInk();
    void cancelDuringTheDrain();
    void cancelWhileParkingLeavesTheNextCopyWhole();
    void printThatSendsNothingIsNotDone_data();
    void printThatSendsNothingIsNotDone();
    void cancelEndsTheWaitForImageMemory();
    void drainEndsWhenTheCounterRunsAhead();
    void swathsThatStopCompletingEndThePrint();
    void shippedWipeAndSpitBeforePrint();
    void lostLinkEndsThePrint_data();
    void lostLinkEndsThePrint();
    void colourLayerWait_data();
    void colourLayerWait();
    void obstructionStopsTheFirstLayer();
    void failedTransferEndsThePrint();
    void jobFileDeletedWhilePrinting();
    void platformFailureAtStart_data();
    void platformFailureAtStart();
    void refusedLayers_data();
    void refusedLayers();
    void hostJobShapes_data();
    void hostJobShapes();
    void runUpAtTheTravelsStartIsAMove();
    void valuesOutsideTheMachine_data();
    void valuesOutsideTheMachine();
    void unframedMoveFailsThePrint_data();
    void unframedMoveFailsThePrint();
};

// Lets the real reader turn the layer XML into an amount, so the tests compare bookings with what
// the printer would use and not with a second calculation. Returns -1 when the layer cannot be
// read, and 0 for a colour it does not name.
double TestPrintControlThread::Usage(const QByteArray& layerXml, const QString& colour)
{
    const QByteArray job = Block(1, "<UserSettings/>") + Block(2, "<PrintSettings/>") +
                           Block(3, QByteArray()) + Block(4, layerXml);
    TestSupport::WriteRootFile("/tmp/usage.tovarn", job);
    PrintfileProcessor usage(TestSupport::Root() + "/tmp/usage.tovarn", false);
    std::unique_ptr<LAYER_SETTINGS_t> layer(usage.ReadLayer());
    return layer ? layer->inkusage.value(colour) : -1;
}

void TestPrintControlThread::wipeDecision_data()
{
    QTest::addColumn<int>("wipeAfter");
    QTest::addColumn<bool>("engaged");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<QString>("wipes"); // W: that print wipes
    QTest::addColumn<int>("countAfter");
    // The count is compared first and raised after: 1 and 2 are below 3, so two prints go without;
    // the third finds 3, wipes and sets the count to 1, from which the pattern repeats.
    QTest::newRow("every third after a wipe") << 3 << false << 1 << "--W--W" << 1;
    // Starting at 0 gives one more print without a wipe: 0, 1 and 2 pass, and 3 wipes.
    QTest::newRow("from program start") << 3 << false << 0 << "---W" << 1;
    QTest::newRow("capped heads always wipe") << 3 << true << 0 << "WWW" << 1;
    // An interval of 0 switches wiping off even for capped heads. The count still rises by one a
    // print, here from 2 to 6.
    QTest::newRow("never") << 0 << true << 2 << "----" << 6;
}

void TestPrintControlThread::wipeDecision()
{
    QFETCH(int, wipeAfter);
    QFETCH(bool, engaged);
    QFETCH(int, countBefore);
    QFETCH(QString, wipes);
    QFETCH(int, countAfter);
    int count = countBefore;
    QString decided;
    // `count` goes in by reference and is updated by each call, so the loop stands for a row of
    // prints in one program run.
    for (int print = 0; print < wipes.size(); ++print)
        decided += PrintControlThread::DecideWipe(wipeAfter, engaged, count) ? 'W' : '-';
    QCOMPARE(decided, wipes);
    QCOMPARE(count, countAfter);
}

void TestPrintControlThread::movesFollowTheSwathDirections_data()
{
    QTest::addColumn<QString>("directions");
    QTest::addColumn<Moves>("moves"); // (1 carriage | 2 table, inches x 100) as the FPGA sent them
    QTest::addColumn<std::vector<int>>("triggers");
    // Start at x 2.0 (6.0 for a reverse swath: its 400 fires end there), table 10.0, the
    // table 0.5 further after the first swath; the right-left adjustment is 0.25 in;
    // parked at home - 4 in with the table at the load position.
    const Moves park = {{1, 1600}, {2, 100}};
    // The image ends at 5.5 in and the carriage runs out 1 in beyond, to 6.50, then goes back to
    // 2.00 for the next forward swath. The last table move repeats 950, as nothing is advanced
    // after the last swath. Triggers are at the image's left edge: 3.0 in x 1200 = 3600.
    QTest::newRow("forward, forward")
        << "FF"
        << Moves{{1, 200}, {2, 1000}, {1, 650}, {2, 950}, {1, 200}, {1, 650}, {2, 950}} + park
        << std::vector<int>{3600, 3600};
    // With alternating directions the carriage needs no move back between the swaths. The
    // adjustment lengthens the first run-out to 6.75, and the reverse swath triggers at the right
    // edge plus 0.25 in: 5.75 x 1200 = 6900.
    QTest::newRow("forward, reverse")
        << "FB" << Moves{{1, 200}, {2, 1000}, {1, 675}, {2, 950}, {1, 225}, {2, 950}} + park
        << std::vector<int>{3600, 6900};
    QTest::newRow("reverse, forward")
        << "BF" << Moves{{1, 600}, {2, 1000}, {1, 200}, {2, 950}, {1, 650}, {2, 950}} + park
        << std::vector<int>{6900, 3600};
    // Two reverse swaths need a move back to the right, to 6.50, between them. The first is
    // expected at the bare edge, 5.5 x 1200 = 6600, and only the second with the adjustment, 6900.
    QTest::newRow("reverse, reverse")
        << "BB"
        << Moves{{1, 600}, {2, 1000}, {1, 200}, {2, 950}, {1, 650}, {1, 225}, {2, 950}} + park
        << std::vector<int>{6600, 6900};
}

void TestPrintControlThread::movesFollowTheSwathDirections()
{
    QFETCH(QString, directions);
    QFETCH(Moves, moves);
    QFETCH(std::vector<int>, triggers);
    AppSettings::Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT = 0.25;
    LayerSpec layer;
    layer.directions = directions;
    QVERIFY(Print(Job({layer})));
    QVERIFY(!thread->PrintStoppedByUser());
    // Compares the whole list, so an additional, missing or reordered move fails as well as a
    // wrong place.
    QCOMPARE(rig.ForwardedMoves(), moves);
    QCOMPARE(Triggers(), triggers);
}

void TestPrintControlThread::spitsFollowThePassCount_data()
{
    QTest::addColumn<QString>("directions");
    QTest::addColumn<std::vector<int>>("spitsAt"); // places in the order printed
    // Spits count in the places. Two swaths take 0 and 1, the spit is 2, swaths take 3 and 4, the
    // next spit is 5, and the last two swaths follow. No spit comes after the final swath,
    // although the sixth completes a pair.
    QTest::newRow("one direction: every second swath") << "FFFFFF" << std::vector<int>{2, 5};
    // The same pass count of 2 means four swaths here: they take places 0 to 3, the spit is 4, and
    // the two swaths left are too few for another.
    QTest::newRow("both directions: every fourth") << "FFBFBF" << std::vector<int>{4};
}

void TestPrintControlThread::spitsFollowThePassCount()
{
    QFETCH(QString, directions);
    QFETCH(std::vector<int>, spitsAt);
    AppSettings::Config().SPIT_OPTION.passCount = 2;
    LayerSpec layer;
    layer.directions = directions;
    QVERIFY(Print(Job({layer})));
    const std::vector<int> triggers = Triggers();
    std::vector<int> spits;
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i] == SPIT_TRIGGER_COUNTS)
            spits.push_back(int(i));
    QCOMPARE(spits, spitsAt);
    // The sum shows that each spit came on top of the swaths and that none took a swath's place.
    QCOMPARE(int(triggers.size()), directions.size() + int(spitsAt.size()));
    QCOMPARE(receiver.Progress().last(), 100);
}

void TestPrintControlThread::printSpeedIsCapped_data()
{
    QTest::addColumn<double>("cap");
    QTest::addColumn<double>("speed");
    // Three pulses fire at up to 16000 Hz: 26.67 in/s at 600 dpi.
    QTest::newRow("capped") << 20.0 << 20.0;
    // With the cap out of reach, the firing rate sets the speed.
    QTest::newRow("below the cap") << 40.0 << 16000 / 600.0;
}

void TestPrintControlThread::printSpeedIsCapped()
{
    QFETCH(double, cap);
    QFETCH(double, speed);
    AppSettings::Config().CARRIAGE_PRINT_SPEED = cap;
    LayerSpec layer;
    layer.hdpi = 600;
    QVERIFY(Print(Job({layer})));
    QList<double> velocities;
    // Only frames the program sent count, not the board's replies. The velocity is a signed 16.16
    // fixed-point number in the first four bytes, low byte first: 20 in/s is sent as 1310720.
    for (const SimFrame& frame : rig.printer.bus.Log()) {
        if (frame.source == SimFrame::Source::Client &&
            CanId::Device(frame.Id()) == SimPrinter::CARRIAGE_DEVICE &&
            CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
            CanId::Message(frame.Id()) == Motion::MSG_SET_VEL_ACC)
            velocities.append(qFromLittleEndian<int32_t>(frame.frame.data) / 65536.0);
    }
    // The print speed has to be among the velocities; others may appear for moves that do not
    // print. The check after it holds all of them to the cap.
    QVERIFY2(std::any_of(velocities.begin(), velocities.end(),
                         [speed](double v) { return std::abs(v - speed) < 0.001; }),
             qPrintable(QString("velocities sent: %1").arg(velocities.size())));
    QVERIFY(std::none_of(velocities.begin(), velocities.end(),
                         [cap](double v) { return v > cap + 0.001; }));
}

void TestPrintControlThread::printsLayersAndBooksTheirInk()
{
    // White and colour use different chips on different ink boards, so ink booked to the wrong
    // layer or head shows up. The white layer also names a second drop size, which Usage() takes
    // into account.
    LayerSpec white;
    white.directions = "FFB";
    white.waveforms = "<waveform head=\"White1\" value=\"5\"/>";
    white.inkusage = "<white one=\"100000000\" two=\"50000000\" three=\"0\"/>";
    LayerSpec colour;
    colour.directions = "FBF";
    colour.inkusage = "<cyan one=\"200000000\" two=\"0\" three=\"0\"/>"
                      "<black one=\"100000000\" two=\"0\" three=\"0\"/>";
    // Chips in slot order: cyan, magenta, yellow, then black, white 1, white 2.
    rig.cartridges->CheckCartridges(false);
    // Readings are compared as differences, since earlier tests on the same rig have booked ink
    // too. The check above brings the chips up to date first.
    const uint32_t before[2][3] = {{rig.InkUsed(0, 0), rig.InkUsed(0, 1), rig.InkUsed(0, 2)},
                                   {rig.InkUsed(1, 0), rig.InkUsed(1, 1), rig.InkUsed(1, 2)}};
    QVERIFY(Print(Job({white, colour})));
    QVERIFY(!thread->PrintStoppedByUser());
    QVERIFY(receiver.infos.isEmpty());

    // Progress runs from 5 to 100 in each layer, only ever rising within it.
    const QList<int> progress = receiver.Progress();
    QCOMPARE(progress.count(5), 2);
    QCOMPARE(progress.count(100), 2);
    // A step down is allowed only to 5, where the second layer begins.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY2(progress[i] > progress[i - 1] || progress[i] == 5,
                 qPrintable(QString("progress %1 after %2").arg(progress[i]).arg(progress[i - 1])));

    // Each head books its colour's amount x the default drop size of 7 (in thousandths
    // of a millilitre on the chips once the cartridges are checked again).
    rig.cartridges->CheckCartridges(false);
    auto booked = [&](int board, int channel) {
        return int(rig.InkUsed(board, channel) - before[board][channel]);
    };
    QCOMPARE(booked(1, 1), qRound(Usage(LayerXml(white), "white") * 7 * 1000));
    QCOMPARE(booked(0, 0), qRound(Usage(LayerXml(colour), "cyan") * 7 * 1000));
    QCOMPARE(booked(1, 0), qRound(Usage(LayerXml(colour), "black") * 7 * 1000));
    // Guards the comparisons above: if amounts were read as 0, expected and booked would agree
    // without anything having been booked.
    QVERIFY(booked(1, 1) > 0 && booked(0, 0) > 0 && booked(1, 0) > 0);
    QCOMPARE(booked(0, 1), 0);
    QCOMPARE(booked(1, 2), 0); // no White2 head

    // Rewound for another copy, carriage parked at home, platform lowered.
    std::unique_ptr<LAYER_SETTINGS_t> again(reader->ReadLayer());
    // A layer can be read only if the print left the reader at the start of the job; at the end of
    // the file there would be none.
    QVERIFY(again);
    QTRY_VERIFY(std::abs(rig.printer.machine.Position(SimMachine::CARRIAGE) - PrintRig::HOME) <
                0.01);
    QCOMPARE(rig.printer.station1.Snapshot().platform, SimMaintenanceStation::Platform::Down);
}

void TestPrintControlThread::cancelDuringTheDrain()
{
    TestSupport::SysLogCapture log;
    // Swaths this slow leave time to cancel after the first has completed and before the fourth
    // has.
    rig.printer.fpga.SetSwathMs(2000);
    LayerSpec layer;
    layer.directions = "FFFF";
    rig.cartridges->CheckCartridges(false);
    const uint32_t before = rig.InkUsed(0, 0);
    Start(Job({layer}));
    // Both conditions are needed: the log line shows that all swaths are sent and the thread only
    // waits, and a completed swath makes sure there is ink to book.
    QTRY_VERIFY_WITH_TIMEOUT(log.Lines().filter("Starting progress check loop").size() == 1 &&
                                 rig.printer.fpga.SwathsCompleted() >= 1,
                             20000);
    thread->CancelPrint();
    QVERIFY(Finished());
    QVERIFY(thread->PrintStoppedByUser());
    rig.cartridges->CheckCartridges(false);
    // Booked for the swaths completed when it stopped: 1 to 3 quarters of the layer.
    const double quarter = Usage(LayerXml(layer), "cyan") * 7 / 4;
    // The chips count thousandths, so the difference is divided by 1000 before it is set against a
    // quarter. With two of the four swaths done the result is 2.0; 4.0 would mean that the whole
    // layer was booked in spite of the cancel.
    const double quarters = (rig.InkUsed(0, 0) - before) / 1000.0 / quarter;
    QVERIFY2(quarters > 0.99 && quarters < 3.01, qPrintable(QString::number(quarters)));
    // Only whole swaths may be booked, so the result has to lie close to an integer.
    QCOMPARE(std::abs(quarters - qRound(quarters)) < 0.01, true);
    // The image data of swaths not printed must not stay in the carriage's memory, where it would
    // take space from the next print.
    QCOMPARE(rig.printer.fpga.DramFullBlocks(), 0);
    QTRY_VERIFY(std::abs(rig.printer.machine.Position(SimMachine::CARRIAGE) - PrintRig::HOME) <
                0.01);
}

void TestPrintControlThread::cancelWhileParkingLeavesTheNextCopyWhole()
{
    LayerSpec layer;
    layer.directions = "FFF";
    std::atomic<bool> cancelled{false};
    {
        // The last move of a print brings the carriage home from its park position.
        FrameWatch watch(rig.printer.bus, [&](const SimFrame& frame) {
            // exchange() returns the old value, so only the first matching move cancels.
            if (FrameWatch::ProgramMoves(frame, SimPrinter::CARRIAGE_DEVICE, PrintRig::HOME) &&
                !cancelled.exchange(true))
                thread->CancelPrint();
        });
        // The inner block ends the watch before the next copy starts; otherwise its callback would
        // stay on the bus during that print.
        QVERIFY(Print(Job({layer})));
    }
    QVERIFY(cancelled);
    // The cancel comes after all swaths are printed, yet it still counts as a stop. What matters
    // below is that it does not spoil the job for the next copy.
    QVERIFY(thread->PrintStoppedByUser());

    rig.carriage->ImageReset(); // the triggers counted are the next copy's
    StartCopy();
    QVERIFY(Finished());
    QVERIFY(!thread->PrintStoppedByUser());
    QCOMPARE(int(Triggers().size()), layer.directions.size());
}

void TestPrintControlThread::printThatSendsNothingIsNotDone_data()
{
    QTest::addColumn<bool>("readerCancelled");
    QTest::newRow("job without a layer") << false;
    QTest::newRow("reader cancelled before the print") << true;
}

void TestPrintControlThread::printThatSendsNothingIsNotDone()
{
    QFETCH(bool, readerCancelled);
    // The two cases need different files: one has no layer at all, the other a good layer behind a
    // cancelled reader.
    TestSupport::WriteRootFile(
        JOB_PATH, Job(readerCancelled ? QList<LayerSpec>{LayerSpec()} : QList<LayerSpec>{}));
    // Does by hand what Start() does, because the cancel has to reach the reader before the thread
    // starts.
    reader = std::make_shared<PrintfileProcessor>(TestSupport::Root() + JOB_PATH, false);
    if (readerCancelled)
        reader->ReadCancel();
    StartCopy();
    QVERIFY(Finished());
    // A print that had nothing to send must not pass as done, or the job would count as printed.
    QVERIFY(thread->PrintStoppedByUser());
    QVERIFY(Triggers().empty());
}

void TestPrintControlThread::cancelEndsTheWaitForImageMemory()
{
    TestSupport::SysLogCapture log;
    // With all blocks reserved no swath fits, so the thread stays in its wait for memory until it
    // is cancelled.
    rig.printer.fpga.SetReservedBlocks(Carriage::DRAM_BLOCKS);
    Start(Job({LayerSpec()}));
    QTRY_VERIFY_WITH_TIMEOUT(log.HasLineStarting("dram empty size 0"), 20000);
    thread->CancelPrint();
    QVERIFY(Finished());
    QVERIFY(thread->PrintStoppedByUser());
    // Shows that the wait itself ended on the cancel. The print would otherwise end only once
    // memory came free, which does not happen here.
    QVERIFY(log.HasLineStarting("wait for image memory cancelled"));
    QVERIFY(receiver.infos.isEmpty());
}

void TestPrintControlThread::drainEndsWhenTheCounterRunsAhead()
{
    // The count then stands at 10 + 2 = 12 against 2 sent. A drain that waited for equality would
    // never end, and Print() would return false after its time limit.
    rig.printer.fpga.SetCompletedAhead(10); // never equal to the two swaths sent
    QVERIFY(Print(Job({LayerSpec()})));
    QVERIFY(!thread->PrintStoppedByUser());
}

// Image data the carriage cannot read: no swath completes. The print stops as a job error
// naming the job once it has waited long enough, books no ink and parks; the next print
// runs.
void TestPrintControlThread::swathsThatStopCompletingEndThePrint()
{
    TestSupport::SysLogCapture log;
    LayerSpec layer;
    rig.cartridges->CheckCartridges(false);
    const uint32_t before = rig.InkUsed(0, 0);
    QVERIFY(Print(JobFileBuilder::DamagedImageData(Job({layer}))));
    QVERIFY(thread->PrintStoppedByUser());
    // Progress stays at its starting value of 5 with both swaths of the layer sent, so the data
    // was accepted and only its completion is lacking.
    QVERIFY(log.HasLineStarting("Print progress stopped at 5 swathCompleted=0 swathSent=2"));
    QCOMPARE(receiver.infos, QStringList{PrintControlThread::SwathsStalledText(JOB_PATH)});
    // The user sees the job's name, not its path or its extension.
    QVERIFY(receiver.infos[0].contains("\"print\""));
    QVERIFY(receiver.infoIsJobError);
    QVERIFY(Triggers().empty());
    rig.cartridges->CheckCartridges(false);
    QCOMPARE(rig.InkUsed(0, 0), before);
    QTRY_VERIFY(std::abs(rig.printer.machine.Position(SimMachine::CARRIAGE) - PrintRig::HOME) <
                0.01);
    QCOMPARE(rig.printer.station1.Snapshot().platform, SimMaintenanceStation::Platform::Down);

    // The second print has to run on the same rig without any reset in between, which shows that
    // the stalled swaths left nothing behind in the carriage.
    receiver.infos.clear();
    QVERIFY(Print(Job({layer})));
    QVERIFY(!thread->PrintStoppedByUser());
    QCOMPARE(int(Triggers().size()), layer.directions.size());
    QVERIFY(receiver.infos.isEmpty());
}

void TestPrintControlThread::shippedWipeAndSpitBeforePrint()
{
    PrintRig::UseShippedPrintRoutines();
    const int wipeAfter = AppSettings::Config().WIPE_AFTER_N_PRINT;
    const int spits = AppSettings::Config().TIME_FIRE_COUNT_BEFORE_PRINT;
    QVERIFY(wipeAfter > 0 && spits > 0);
    QVERIFY(rig.station->PlatformHome()); // uncapped heads: the count of prints decides
    if (!rig.carriage->IsAmpStarted())
        rig.carriage->StartAmp(); // its start fires too
    // One short of the limit: the first print goes without a wipe and raises the count to the
    // limit, the second finds it there and wipes, which leaves 1. Both outcomes are covered in two
    // prints, whatever interval is shipped.
    PrintControlThread::SetPrintCountWithoutWipe(wipeAfter - 1);
    // Where the carriage goes for the wipe. The watch below counts moves to this place, so it must
    // differ from the print's other destinations.
    const double pass = PrintRig::HOME - PrintRig::CARRIAGE_LENGTH - 3.0;
    for (const bool wipes : {false, true}) {
        std::atomic<int> passes{0};
        // The simulator counts since its start, so the spits of one print are the difference.
        const int fired = rig.printer.fpga.TimeFireStarts();
        {
            FrameWatch watch(rig.printer.bus, [&](const SimFrame& frame) {
                if (FrameWatch::ProgramMoves(frame, SimPrinter::CARRIAGE_DEVICE, pass))
                    ++passes;
            });
            QVERIFY(Print(Job({LayerSpec()})));
        }
        QVERIFY(!thread->PrintStoppedByUser());
        QCOMPARE(passes.load(), wipes ? 1 : 0);
        QCOMPARE(rig.printer.fpga.TimeFireStarts() - fired, spits);
        // The first move goes to 0.50 in, before the one to the print start at 2.00, so the spit
        // comes before the print and not during it.
        QVERIFY(rig.ForwardedMoves().startsWith({SimPrinter::CARRIAGE_DEVICE, 50})); // spit tray
    }
    QCOMPARE(PrintControlThread::PrintCountWithoutWipe(), 1);
}

namespace {

// The two ways the simulated link is lost: Unplug() cuts it, SetLinkDead() makes the simulated
// FPGA refuse it.
enum class LinkLoss
{
    Unplugged,
    Refused,
};

} // namespace

Q_DECLARE_METATYPE(LinkLoss)

void TestPrintControlThread::lostLinkEndsThePrint_data()
{
    QTest::addColumn<LinkLoss>("loss");
    // The expected text depends on where the thread is when the link goes: while sending, the
    // swath fails; in the drain nothing is being sent, and the loss itself is reported.
    QTest::addColumn<bool>("inTheDrain"); // else while a swath waits for image memory
    QTest::addColumn<QString>("failure");
    QTest::newRow("unplugged while sending")
        << LinkLoss::Unplugged << false << "Failed to send layer swath";
    QTest::newRow("unplugged in the drain")
        << LinkLoss::Unplugged << true << "Lost the link to the carriage";
    QTest::newRow("refused in the drain")
        << LinkLoss::Refused << true << "Lost the link to the carriage";
}

void TestPrintControlThread::lostLinkEndsThePrint()
{
    QFETCH(LinkLoss, loss);
    QFETCH(bool, inTheDrain);
    QFETCH(QString, failure);
    TestSupport::SysLogCapture log;
    // Either fault holds the print at a known point, so the link is lost there each time and not
    // wherever the print happens to be.
    if (inTheDrain)
        rig.printer.fpga.Executor().SetPaused(true); // the drain waits until the loss
    else
        rig.printer.fpga.SetReservedBlocks(Carriage::DRAM_BLOCKS);
    Start(Job({LayerSpec()}));
    // The log line is the sign that the thread has reached its wait; cutting the link earlier
    // would test another path.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.HasLineStarting(inTheDrain ? "Starting progress check loop" : "dram empty size 0"),
        20000);
    if (loss == LinkLoss::Unplugged)
        rig.printer.fpga.Unplug();
    else
        rig.printer.fpga.SetLinkDead(true);
    QVERIFY(Finished());
    QVERIFY(thread->PrintStoppedByUser());
    QVERIFY(log.HasLineStarting("printcontrolthread run exception - " + failure));
    QCOMPARE(receiver.infos, QStringList()); // the carriage's own report is the one box

    // The FPGA is reached and configured again once it is back.
    rig.printer.fpga.SetLinkDead(false);
    // Both holds are released before the next print, which would otherwise stop at the same point.
    rig.printer.fpga.SetReservedBlocks(0);
    rig.printer.fpga.Executor().SetPaused(false);
    LayerSpec layer;
    QVERIFY(Print(Job({layer})));
    QVERIFY(!thread->PrintStoppedByUser());
    QVERIFY(rig.printer.fpga.Configured());
    QCOMPARE(int(Triggers().size()), layer.directions.size());
}

void TestPrintControlThread::colourLayerWait_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("released") << false;
    QTest::newRow("cancelled") << true;
}

void TestPrintControlThread::colourLayerWait()
{
    QFETCH(bool, cancel);
    AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = 1;
    SimMaintenanceStation::Platform platformInWait = SimMaintenanceStation::Platform::Down;
    // Runs while the print thread waits between the layers, and lets it go on or stops it. A
    // failed QVERIFY in here leaves only the lambda, so the print would then get no answer.
    receiver.onControl = [&](const ControlEventInfo& info) {
        if (info.ctrl_req != CTRL_COLOR_LAYER_WAIT)
            return;
        // Read before the answer is given, since the platform comes down again as soon as the
        // print goes on.
        platformInWait = rig.printer.station1.Snapshot().platform;
        QVERIFY(thread->GetLayerWaitInProgress());
        if (cancel)
            thread->CancelPrint();
        else
            thread->SetLayerWaitInProgress(false);
    };
    LayerSpec first;
    LayerSpec second;
    second.directions = "BBB";
    QVERIFY(Print(Job({first, second})));
    QCOMPARE(receiver.Controls(CTRL_COLOR_LAYER_WAIT).size(), 1);
    QCOMPARE(platformInWait, SimMaintenanceStation::Platform::Up); // heads capped meanwhile
    QCOMPARE(thread->PrintStoppedByUser(), cancel);
    // 3 and not 5, because the first layer's two triggers are gone from the list by then. After a
    // cancel none of the second layer's have come, hence 0.
    QCOMPARE(int(Triggers().size()), cancel ? 0 : 3);
    QCOMPARE(rig.printer.station1.Snapshot().platform, SimMaintenanceStation::Platform::Down);

    // A cancel after the end leaves the job readable for the next copy.
    thread->CancelPrint();
    std::unique_ptr<LAYER_SETTINGS_t> again(reader->ReadLayer());
    QVERIFY(again);
}

void TestPrintControlThread::obstructionStopsTheFirstLayer()
{
    AppSettings::Config().OBSTRUCTION_DETECT = true;
    rig.printer.machine.SetObstructed(true);
    QVERIFY(Print(Job({LayerSpec()})));
    QVERIFY(thread->PrintStoppedByUser());
    const QList<ControlEventInfo> stops = receiver.Controls(CTRL_TABLE_MOTOR_OFF);
    // Exactly one stop: the obstruction must not be reported again for later swaths.
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops[0].ctrl_param1, int(SimMotionBoard::REASON_OBSTRUCTED));
    QVERIFY(Triggers().empty());
    // The detection must not leave the laser burning after a print that it stopped.
    QVERIFY(!rig.printer.machine.LaserOn());
}

void TestPrintControlThread::failedTransferEndsThePrint()
{
    rig.printer.fpga.SetImageRefused(true);
    QVERIFY(Print(Job({LayerSpec()})));
    QVERIFY(thread->PrintStoppedByUser());
    // Looks for the text among others, since the failed transfer may be reported by the carriage
    // as well.
    QVERIFY2(receiver.infos.contains("Failed to send layer swath"),
             qPrintable(receiver.infos.join("; ")));
    // The end of the print still brings the carriage home.
    QTRY_VERIFY(std::abs(rig.printer.machine.Position(SimMachine::CARRIAGE) - PrintRig::HOME) <
                0.01);
}

void TestPrintControlThread::jobFileDeletedWhilePrinting()
{
    receiver.onControl = [](const ControlEventInfo& info) {
        // 5 is the first progress value of the layer, so the reader has the file open by now.
        // Removing an open file takes away only its name; the data stays readable until it is
        // closed.
        if (info.ctrl_req == CTRL_PRINT_PROGRESS && info.ctrl_param1 == 5)
            QFile::remove(TestSupport::Root() + JOB_PATH);
    };
    QVERIFY(Print(Job({LayerSpec()})));
    QVERIFY(!thread->PrintStoppedByUser()); // the open file still prints
    // The job's entry now has no file behind it, so the selection is dropped.
    QCOMPARE(receiver.jobRequests, QList<int>{JOB_REQ_UNSELECT_ALL});
}

void TestPrintControlThread::platformFailureAtStart_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::newRow("quit") << false;
    QTest::newRow("ignore") << true;
}

void TestPrintControlThread::platformFailureAtStart()
{
    QFETCH(bool, ignore);
    // The platform is raised while it still moves and only then gets stuck, so the failure comes
    // when the print tries to lower it.
    QVERIFY(rig.station->PlatformEngage(false));
    rig.printer.station1.SetStuck(true);
    receiver.onControl = [&](const ControlEventInfo& info) {
        if (info.ctrl_req != CTRL_PLATFORM_FAIL)
            return;
        // The print waits for one of these two answers. Either releases it; only the quit makes it
        // end.
        if (ignore)
            rig.station->RetryPlatformIgnore();
        else
            rig.station->RetryPlatformQuit();
    };
    QVERIFY(Print(Job({LayerSpec()})));
    const QList<ControlEventInfo> failures = receiver.Controls(CTRL_PLATFORM_FAIL);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].ctrl_param1, 1);
    QCOMPARE(failures[0].ctrl_param2, 0);
    QCOMPARE(failures[0].ctrl_param3, -1);
    QCOMPARE(thread->PrintStoppedByUser(), !ignore);
    // After a quit not a single move may go out, since the heads are still capped. After an ignore
    // the print moves as usual.
    QCOMPARE(rig.ForwardedMoves().isEmpty(), !ignore);
    rig.printer.station1.SetStuck(false);
    // Lowers the platform once it is free, so later tests do not start with capped heads.
    QVERIFY(rig.station->PlatformHome());
}

void TestPrintControlThread::refusedLayers_data()
{
    QTest::addColumn<QString>("waveforms");
    QTest::addColumn<QString>("info");
    QTest::newRow("no waveform") << ""
                                 << "Layer names no waveform";
    // The value goes into a folder path, so one that leads out of the waveform folder has to be
    // refused.
    QTest::newRow("no such folder") << "<waveform head=\"Cyan\" value=\"../1\"/>"
                                    << "Invalid layer settings: waveform";
}

void TestPrintControlThread::refusedLayers()
{
    QFETCH(QString, waveforms);
    QFETCH(QString, info);
    LayerSpec layer;
    layer.waveforms = waveforms;
    QVERIFY(Print(Job({layer})));
    QVERIFY(thread->PrintStoppedByUser());
    QCOMPARE(receiver.infos, QStringList{info});
    QVERIFY(!receiver.infoIsJobError);
    // Not even the starting 5 is sent, so the layer was refused before any of its swaths.
    QVERIFY(receiver.Progress().isEmpty());
}

void TestPrintControlThread::hostJobShapes_data()
{
    QTest::addColumn<QByteArray>("userXml");
    QTest::addColumn<QByteArray>("printXml");
    QTest::addColumn<double>("xStart");
    QTest::addColumn<LayerSpec>("layer");
    QTest::addColumn<QString>("refusal"); // empty: the job prints
    const QByteArray noOffsets = UserXml(0, 0);
    const double xStart = PrintRig::X_START;
    LayerSpec fine;
    // Reverse then forward from the image's first fire: the run-out of the reverse swath
    // reaches 1 in past the image's left edge.
    LayerSpec fromFirstFire;
    fromFirstFire.directions = "BFB";
    fromFirstFire.emptyBegin = 0;
    // 300 fires with 50 empty at the end keep the 250 printed ones that the payload holds.
    fromFirstFire.totalFires = 300;
    QTest::newRow("print settings absent")
        << noOffsets << QByteArray("<PrintSettings/>") << xStart << fine << "";
    QTest::newRow("print settings at their defaults")
        << noOffsets
        << QByteArray("<PrintSettings><mediatype></mediatype><mediawidth>0</mediawidth>"
                      "<mediaheight>0</mediaheight><mediathickness>0</mediathickness><hdpi>1"
                      "</hdpi><vdpi>1</vdpi><passes>0</passes><dotsize>0</dotsize>"
                      "<imagebackground>False</imagebackground><underbase>False</underbase>"
                      "<underbase_hdpi>1</underbase_hdpi><underbase_vdpi>1</underbase_vdpi>"
                      "<underbase_dotsize>0</underbase_dotsize><underbase_passes>0"
                      "</underbase_passes></PrintSettings>")
        << xStart << fine << "";
    QTest::newRow("user offsets absent")
        << QByteArray("<UserSettings><PrintCopies>1</PrintCopies></UserSettings>")
        << QByteArray(PRINT_XML) << xStart << fine << "";
    QTest::newRow("start position less than the run-out")
        << noOffsets << QByteArray(PRINT_XML) << 0.5 << fromFirstFire << "";
    // An offset of minus the start position puts the image's first fire at exactly 0, the last
    // place that is still allowed.
    QTest::newRow("left offset to the travel's start")
        << UserXml(-xStart, 0) << QByteArray(PRINT_XML) << xStart << fromFirstFire << "";
    QTest::newRow("left offset 10")
        << UserXml(10, 0) << QByteArray(PRINT_XML) << xStart << fromFirstFire << "";
    // The table starts at 10 + 10 = 20 in, the very end of its travel, which counts as inside.
    QTest::newRow("top offset -10")
        << UserXml(0, -10) << QByteArray(PRINT_XML) << xStart << fine << "";
    const QString outside = "Job value outside the machine: ";
    // The image edge is the start at 2.0 plus 1.0 of empty fires less 10, so -7. The refusal names
    // the edge of the ink, not the end of the run-up.
    QTest::newRow("left offset -10") << UserXml(-10, 0) << QByteArray(PRINT_XML) << xStart << fine
                                     << outside + "image edge -7 in (travel 0 to 40 in)";
    // The first swath lies at 10 - 10 = 0, which is allowed; the advance of 0.5 in after it leads
    // outside. The whole layer is checked, not only its start.
    QTest::newRow("top offset 10") << UserXml(0, 10) << QByteArray(PRINT_XML) << xStart << fine
                                   << outside + "table position -0.5 in (travel 0 to 20 in)";
}

// A job prints whatever the host leaves out or sends at its range ends, as long as its ink
// lands on the travel; the run-up and run-out beside the ink are shortened to the travel.
void TestPrintControlThread::hostJobShapes()
{
    QFETCH(QByteArray, userXml);
    QFETCH(QByteArray, printXml);
    QFETCH(double, xStart);
    QFETCH(LayerSpec, layer);
    QFETCH(QString, refusal);
    AppSettings::Config().CALIBRATION_X_START_POS = xStart;
    QVERIFY(Print(JobWith(userXml, printXml, {layer})));
    // A refusal is the only reason for which these jobs may stop.
    QCOMPARE(thread->PrintStoppedByUser(), !refusal.isEmpty());
    QCOMPARE(receiver.infos, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    if (refusal.isEmpty())
        QCOMPARE(int(Triggers().size()), layer.directions.size());
    CheckMovesOnTheTravel();
}

// Forward swaths from the travel's first inch: the carriage still goes back before each
// one, as near the travel's start as a move goes, not to 0 (no move).
void TestPrintControlThread::runUpAtTheTravelsStartIsAMove()
{
    LayerSpec layer;
    layer.directions = "FFF";
    layer.emptyBegin = 0;
    layer.totalFires = 300; // printed from 0.5 to 3.0 in
    // The offset of -1.5 takes the start from 2.0 to 0.5 in. A run-up of 1 in before the image
    // would then begin at -0.5.
    QVERIFY(Print(Job({layer}, 0.5 - PrintRig::X_START)));
    QVERIFY(!thread->PrintStoppedByUser());
    // (1 carriage | 2 table, inches x 100): each swath runs out to 4.0 in, the carriage
    // comes back to 0.01 in.
    const Moves park = {{1, 1600}, {2, 100}};
    // The first move goes straight to the first fire at 0.50; the shortened run-up of 0.01 shows
    // only before the second and third swaths. The table goes down by 0.5 twice and repeats 900
    // after the last swath.
    QCOMPARE(rig.ForwardedMoves(), Moves({{1, 50},
                                          {2, 1000},
                                          {1, 400},
                                          {2, 950},
                                          {1, 1},
                                          {1, 400},
                                          {2, 900},
                                          {1, 1},
                                          {1, 400},
                                          {2, 900}}) +
                                       park);
}

void TestPrintControlThread::valuesOutsideTheMachine_data()
{
    QTest::addColumn<double>("xOffset");
    QTest::addColumn<double>("yOffset");
    QTest::addColumn<LayerSpec>("layer");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("kind");  // of the refusal
    QTest::addColumn<int>("field"); // the field that moves the value
    // Each layer below changes one value from the defaults, so the refusal can come only from that
    // one.
    LayerSpec fine;
    LayerSpec tinyDpi;
    tinyDpi.hdpi = 1e-300;
    LayerSpec wide;
    wide.totalFires = 2000000000;
    LayerSpec longAdvance;
    longAdvance.advance = 2000000000;
    const QString outside = "Job value outside the machine: ";
    const int travel = int(JobValues::Refusal::Kind::Travel);
    const int left = int(JobValues::Field::LeftOffset);
    const int top = int(JobValues::Field::TopOffset);
    QTest::newRow("left offset") << 1e300 << 0.0 << fine
                                 << outside + "image edge 1e+300 in (travel 0 to 40 in)" << travel
                                 << left;
    QTest::newRow("top offset") << 0.0 << 1e300 << fine
                                << outside + "table position -1e+300 in (travel 0 to 20 in)"
                                << travel << top;
    // No offset could cure a bad resolution, so the refusal names no field, unlike the travel
    // refusals around it.
    QTest::newRow("tiny hdpi") << 0.0 << 0.0 << tinyDpi << outside + "hdpi 1e-300"
                               << int(JobValues::Refusal::Kind::Resolution)
                               << int(JobValues::Field::None);
    // 2000000000 fires at 100 an inch are 2e7 in. The result is far outside the travel but still
    // fits a double, and it must not overflow on its way to encoder counts.
    QTest::newRow("huge width") << 0.0 << 0.0 << wide
                                << outside + "image edge 2e+07 in (travel 0 to 40 in)" << travel
                                << left;
    // 2000000000 lines at 100 an inch take the table 2e7 in down after the first swath, so the
    // start at 10.0 hardly shows in the value.
    QTest::newRow("huge advance") << 0.0 << 0.0 << longAdvance
                                  << outside + "table position -2e+07 in (travel 0 to 20 in)"
                                  << travel << top;
}

// Refused with the value named; nothing moves outside the travel and the print fails.
void TestPrintControlThread::valuesOutsideTheMachine()
{
    QFETCH(double, xOffset);
    QFETCH(double, yOffset);
    QFETCH(LayerSpec, layer);
    QFETCH(QString, info);
    QFETCH(int, kind);
    QFETCH(int, field);
    QVERIFY(Print(Job({layer}, xOffset, yOffset)));
    QVERIFY(thread->PrintStoppedByUser());
    QCOMPARE(receiver.infos, QStringList{info});
    // Checked before the optional is read; a plain info event with the same text would leave it
    // empty.
    QVERIFY(receiver.refusal);
    QCOMPARE(int(receiver.refusal->kind), kind);
    QCOMPARE(int(receiver.refusal->field), field);
    CheckMovesOnTheTravel();
}

void TestPrintControlThread::unframedMoveFailsThePrint_data()
{
    QTest::addColumn<double>("framedDownTo"); // table moves below it get no frame
    QTest::addColumn<QString>("info");
    // The limit lies above any table position, so the first table move, to 10.0, already fails.
    QTest::newRow("move to the print start") << 1e9 << "Failed to move to the print start";
    // The move to 10.0 is framed; the one after the first swath goes to 9.5, below 9.75, and
    // fails.
    QTest::newRow("move of a swath") << 9.75 << "Failed to send layer swath";
}

// A move the motion layer cannot frame ends the print as failed, never as done.
void TestPrintControlThread::unframedMoveFailsThePrint()
{
    QFETCH(double, framedDownTo);
    QFETCH(QString, info);
    rig.carriage->SetDestinationFrameBuilder(
        [framedDownTo](bool carriageAxis, float inches, bool check) {
            // An empty array stands for a move that could not be framed. Carriage moves pass
            // through, so the failure comes from the table alone.
            if (!carriageAxis && inches < framedDownTo)
                return QByteArray();
            return PrintRig::DestinationFrame(carriageAxis, inches, check);
        });
    // The result is kept and checked only after the builder is back in place: a failed QVERIFY
    // returns at once and would leave the broken builder to the tests that follow.
    const bool printed = Print(Job({LayerSpec()}));
    rig.carriage->SetDestinationFrameBuilder(PrintRig::DestinationFrame);
    QVERIFY(printed);
    QVERIFY(thread->PrintStoppedByUser());
    QCOMPARE(receiver.infos, QStringList{info});
}

QTEST_MAIN(TestPrintControlThread)
#include "tst_printcontrolthread.moc"

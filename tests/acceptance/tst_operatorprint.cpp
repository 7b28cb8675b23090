#include "liveprinter.h"
#include "testsupport.h"
#include "vncclient.h"

#include <QtTest>

namespace {

// Bus addresses of the simulated machine, as its boards answer them.
constexpr int GROUP_MOTION = 2;
constexpr int GROUP_INK = 3;
constexpr int GROUP_POWER = 4;
constexpr int POWER_BOARD = 1;
constexpr int CARRIAGE = 1;
constexpr int TABLE = 2;
constexpr int STATION = 13;
constexpr int MSG_SET_DESTINATION = 2; // motion boards
constexpr int MSG_HOME = 14;
constexpr int MSG_PLATFORM_ENGAGE = 4; // the station: heads capped
constexpr int MSG_PLATFORM_HOME = 5;   // the station: caps lowered
constexpr int MSG_LID_STATE = 11;      // the power board
// Who put a frame on the bus: the printer program, or the carriage's electronics
// carrying the moves of an image stream.
const char* const PRINTER = "client ";
const char* const CARRIAGE_ELECTRONICS = "fpga";

constexpr int POWER_UP_MS = 90000;
constexpr int STEP_MS = 60000;
// The start of the log's line for each state the printer enters.
const QString STATE_LINE = LivePrinter::StateLine(QString());

// Where the operator touches the 1280x800 screen, and what a screenshot is checked on.
namespace Screen {
const QPoint BROWSE_TAB(160, 34);
const QPoint INTERNAL_STORAGE(240, 113);
// The job picker lists the newest job first, one row every 64 pixels.
QPoint PickerRow(int row)
{
    return QPoint(310, 174 + 64 * row);
}
QRect PickerRowText(int row)
{
    return QRect(237, 160 + 64 * row, 260, 30);
}
const QPoint PICKER_SELECT(866, 668);
const QPoint MANUAL_LAYER_WAIT(340, 385);
// Inside the "Manual" check box: its tick is blue, never dark.
const QRect MANUAL_CHECK_MARK(326, 372, 28, 26);
const QRect PRINT_BUTTON(505, 565, 90, 90);
const QPoint CYAN_LABEL(512, 716);
const QRect JOB_NAME(640, 45, 640, 35);
// A point on the preview's border, its colour from the job's seed.
const QPoint PREVIEW(700, 140);
// The label of the OK button of a box naming a job file, over the preview.
const QRect JOB_ERROR_OK(620, 500, 42, 25);
// The middle of the screen, where boxes open.
const QRect MIDDLE(440, 260, 400, 160);
} // namespace Screen

// The running number of the first frame `from` (a prefix) sent to `group`/`device`, with
// `message` unless -1; -1 when there is none.
qint64 FirstSent(const std::vector<LivePrinter::Frame>& frames, const char* from, int group,
                 int device, int message = -1)
{
    for (const LivePrinter::Frame& frame : frames) {
        if (frame.from.startsWith(from) && frame.group == group && frame.device == device &&
            (message < 0 || frame.message == message))
            return frame.index;
    }
    return -1;
}

// Pixels of `area` darker than mid-grey: text, icons, active buttons.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    }
    return dark;
}

// Pixels of `area` that differ between two screenshots.
int ChangedPixels(const QImage& before, const QImage& after, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    }
    return changed;
}

// A number from a "key=value" or "key value" status text of devsim.
double Field(const QString& text, const QString& key)
{
    const QRegularExpression pattern(QRegularExpression::escape(key) + "[= ]([-0-9.]+)");
    return pattern.match(text).captured(1).toDouble();
}

// The ink level of the cartridge `color` in a status reply; -1 when it is not there.
double InkLevel(const QString& status, const QString& color)
{
    const QRegularExpression pattern("color=\"" + color +
                                     "\" state=\"[A-Z]+\" level=\"([0-9.]+)\"");
    const QRegularExpressionMatch match = pattern.match(status);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The print road as an operator walks it, on the whole printer: the program, the simulated
// machine and the test management box, each its own process, driven from outside only.
// The steps run in order on one printer.
class TestOperatorPrint : public QObject
{
    Q_OBJECT

    LivePrinter printer;
    VncClient screen;
    QString jobs; // folder of the streams and expected job files the job tool makes

    QString Internal(const QString& name) const
    {
        return printer.Root() + "/media/internal/" + name + ".tovarn";
    }

    // Makes a job, with the job file the printer must store for it.
    bool MakeJob(const QString& name, const QStringList& options)
    {
        const QString made =
            printer.MakeJob(jobs + "/" + name + ".stream", QStringList{"--name", name} + options,
                            jobs + "/" + name + ".expected");
        if (made.startsWith("error"))
            qWarning("%s", qPrintable(made));
        return made.startsWith("stream ");
    }

    bool StoredAsSent(const QString& name) const
    {
        return printer.WaitForLog("JOB, SAVED, " + Internal(name), STEP_MS) &&
               ReadFile(Internal(name)) == ReadFile(jobs + "/" + name + ".expected");
    }

    // A screenshot, kept under the test's shot folder.
    QImage Shot(const QString& name)
    {
        const QImage image = screen.Grab();
        if (!image.isNull())
            image.save(LivePrinter::ShotFolder() + "/operatorprint-" + name + ".png");
        return image;
    }

    // A finger on the screen: the touch panel sees it (it wakes the printer) and the
    // program gets the tap.
    bool Touch(QPoint point)
    {
        return printer.Devsim("touch") == "ok" && printer.WaitForState("PRINTER_IDLE", STEP_MS) &&
               screen.Tap(point);
    }

    // Waits until the screen shows what `shows` looks for; the last screenshot in `shot`.
    template <typename Check> bool WaitForScreen(Check shows, QImage* shot)
    {
        return WaitUntil([&] {
            *shot = screen.Grab();
            return !shot->isNull() && shows(*shot);
        });
    }

    // Waits until a box covers the middle of the screen as it was in `before`.
    bool WaitForBox(const QImage& before, QImage* box)
    {
        return WaitForScreen(
            [&](const QImage& shot) {
                return ChangedPixels(before, shot, Screen::MIDDLE) > Screen::MIDDLE.width() * 20;
            },
            box);
    }

    // Waits until the print options tab offers the PRINT button.
    bool WaitForPrintButton(QImage* shot)
    {
        return WaitForScreen(
            [](const QImage& image) { return DarkPixels(image, Screen::PRINT_BUTTON) > 500; },
            shot);
    }

    // Opens the job picker on the internal storage; its screenshot in `picker`.
    bool OpenPicker(QImage* picker)
    {
        return Touch(Screen::BROWSE_TAB) && Touch(Screen::INTERNAL_STORAGE) &&
               WaitForScreen(
                   [](const QImage& shot) {
                       return DarkPixels(shot, Screen::PickerRowText(0)) > 0;
                   },
                   picker);
    }

    // Picks the newest job of the internal storage in the job picker.
    bool SelectNewestJob(const QString& name)
    {
        QImage picker;
        return OpenPicker(&picker) && Touch(Screen::PickerRow(0)) && Touch(Screen::PICKER_SELECT) &&
               printer.WaitForLog("JOB, SELECT, " + Internal(name), STEP_MS);
    }

    // A job made by the job tool and sent over the network, stored as sent.
    bool Deliver(const QString& name, const QStringList& options)
    {
        if (!MakeJob(name, options))
            return false;
        const QString sent = printer.SendJob(jobs + "/" + name + ".stream");
        if (!sent.startsWith("sent "))
            qWarning("%s", qPrintable(sent));
        return sent.startsWith("sent ") && StoredAsSent(name);
    }

    // A touch wakes a printer in standby, where the PRINT key would only wake it.
    bool Wake()
    {
        if (printer.State() == "PRINTER_STANDBY" && printer.Devsim("touch") != "ok")
            return false;
        return printer.WaitForState("PRINTER_IDLE", STEP_MS);
    }

    // The printer's state as the last state line of `log` tells it.
    static QString LoggedState(const QString& log)
    {
        const int at = log.lastIndexOf(STATE_LINE);
        return at < 0 ? QString() : log.mid(at + STATE_LINE.size()).section('\n', 0, 0).trimmed();
    }

    // A short press of the PRINT key, taken once `taken` is in the log after its first
    // `skip` characters. Standby can come between the look at the state and the release;
    // the press then only wakes the printer, and it is pressed again. The state is read
    // from the log, so that a standby after the look shows in the log after it.
    bool PressPrint(int skip, const QString& taken)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const QString looked = printer.Log();
            if (LoggedState(looked) == "PRINTER_STANDBY") {
                if (printer.Devsim("touch") != "ok" ||
                    !WaitUntil([&] { return LoggedState(printer.Log()) != "PRINTER_STANDBY"; }))
                    return false;
                continue;
            }
            if (printer.Devsim("key press") != "ok" || printer.Devsim("key release") != "ok")
                return false;
            bool woken = false;
            const bool settled = WaitUntil([&] {
                const QString log = printer.Log();
                if (log.mid(skip).contains(taken))
                    return true;
                woken = log.mid(looked.size()).contains(LivePrinter::StateLine("PRINTER_STANDBY"));
                return woken;
            });
            if (!settled || !woken)
                return settled;
        }
        return false;
    }

    // Waits until `done` holds, looking every 50 ms, at most STEP_MS.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > STEP_MS)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    // Waits until `text` is in the printer's log after its first `skip` characters.
    bool WaitForNewLog(int skip, const QString& text)
    {
        return printer.WaitForLog(text, STEP_MS, skip);
    }

    // Waits until the print's progress, as logged after the first `skip` characters of
    // the log, reached `percent` (the print thread skips values when it falls behind).
    bool WaitForProgress(int skip, int percent)
    {
        static const QRegularExpression progress("PRINT PROGRESS, (\\d+)%");
        return WaitUntil([&] {
            QRegularExpressionMatchIterator lines = progress.globalMatch(printer.Log().mid(skip));
            while (lines.hasNext()) {
                if (lines.next().captured(1).toInt() >= percent)
                    return true;
            }
            return false;
        });
    }

    // The swaths the carriage's electronics printed since their last image reset.
    int SwathsCompleted() { return int(Field(printer.Devsim("fpga state"), "swaths-completed")); }

    // Writes the first half of the job file `name` at `path`, as a stick copy pulled early
    // or a disk fault leaves it.
    bool WriteFirstHalf(const QString& name, const QString& path) const
    {
        const QByteArray whole = ReadFile(jobs + "/" + name + ".expected");
        QFile file(path);
        return !whole.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(whole.left(whole.size() / 2)) == whole.size() / 2;
    }

    // The "Job error" box names the job file cut short; its OK closes it.
    bool RefusedByName(const QString& name, int boxes)
    {
        QImage box;
        return printer.WaitForSystemLog("Box shown: Job error: " + Internal(name) +
                                            "\\nRead file exception : Incomplete job file",
                                        STEP_MS, boxes) &&
               WaitForScreen(
                   [](const QImage& shot) { return DarkPixels(shot, Screen::JOB_ERROR_OK) > 20; },
                   &box) &&
               screen.Tap(Screen::JOB_ERROR_OK.center()) &&
               printer.WaitForSystemLog("Box closed: Job error", STEP_MS, boxes);
    }

private slots:
    void initTestCase()
    {
        jobs = TestSupport::Root() + "/jobs";
        QDir().mkpath(jobs);
        QCOMPARE(printer.Start(), QString());
    }

    void cleanupTestCase() { QCOMPARE(printer.Stop(), QString()); }

    // Power-up: the station lowers the caps, both axes home, the heads are capped again,
    // the printer reports idle and shows its main screen.
    void powersUpToIdle()
    {
        QVERIFY2(printer.WaitForState("PRINTER_IDLE", POWER_UP_MS), qPrintable(printer.Log()));
        const std::vector<LivePrinter::Frame> frames = printer.Frames();
        const qint64 lowered = FirstSent(frames, PRINTER, GROUP_INK, STATION, MSG_PLATFORM_HOME);
        QVERIFY(lowered >= 0);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_MOTION, CARRIAGE, MSG_HOME) > lowered);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_MOTION, TABLE, MSG_HOME) > lowered);
        QVERIFY(printer.Devsim("carriage state").contains("homed yes"));
        QVERIFY(printer.Devsim("table state").contains("homed yes"));
        QVERIFY(printer.Devsim("station 1 state").startsWith("platform up"));

        QVERIFY2(screen.Connect(printer.VncPort()), qPrintable(screen.Error()));
        const QImage idle = Shot("idle");
        QCOMPARE(idle.size(), QSize(1280, 800));
        QCOMPARE(QColor(idle.pixel(Screen::CYAN_LABEL)), QColor(Qt::cyan));
        QVERIFY(DarkPixels(idle, QRect(Screen::BROWSE_TAB, QSize(4, 4))) > 0); // in front
    }

    // A job over the network and one over USB: each stored as sent, both in the picker.
    void jobsArriveOverTcpAndUsb()
    {
        QVERIFY(Deliver("tcpjob", {"--seed", "1"}));
        QVERIFY(MakeJob("usbjob", {"--seed", "2"}));
        QCOMPARE(printer.Devsim("usb " + jobs + "/usbjob.stream"), QString("ok"));
        QVERIFY(StoredAsSent("usbjob"));
        QVERIFY(printer.State() == "PRINTER_IDLE" || printer.State() == "PRINTER_STANDBY");

        QImage picker;
        QVERIFY(OpenPicker(&picker));
        QVERIFY(WaitForScreen(
            [](const QImage& shot) { return DarkPixels(shot, Screen::PickerRowText(1)) > 0; },
            &picker));
        picker = Shot("picker");
        QCOMPARE(DarkPixels(picker, Screen::PickerRowText(2)), 0);
    }

    // The older job (the one sent over TCP), chosen by touch and printed with the PRINT
    // key: its swaths reach the carriage's electronics and its ink is booked.
    void jobSelectedByTouchIsPrintedWithPrintKey()
    {
        QVERIFY(Touch(Screen::PickerRow(1)));
        QVERIFY(Touch(Screen::PICKER_SELECT));
        QVERIFY(printer.WaitForLog("JOB, SELECT, " + Internal("tcpjob"), STEP_MS));
        QImage selected;
        QVERIFY(WaitForPrintButton(&selected));
        Shot("selected");

        const QString before = printer.Query("get status");
        const qint64 firstFrame = printer.NextFrame();
        const int logSize = printer.Log().size();
        QVERIFY(PressPrint(logSize, "Start Print " + Internal("tcpjob")));
        QVERIFY(WaitForNewLog(logSize, "Print Done"));
        QVERIFY(printer.WaitForState("PRINTER_IDLE", STEP_MS));
        QCOMPARE(SwathsCompleted(), 2); // since the print's image reset

        const QString after = printer.Query("get status");
        QVERIFY2(InkLevel(after, "Cyan") < InkLevel(before, "Cyan"), qPrintable(after));
        QCOMPARE(InkLevel(after, "White1"), InkLevel(before, "White1")); // no underbase
        const std::vector<LivePrinter::Frame> frames = printer.Frames(firstFrame);
        // The swaths' moves went out with the image stream; the booked ink on the chips.
        QVERIFY(FirstSent(frames, CARRIAGE_ELECTRONICS, GROUP_MOTION, CARRIAGE) >= 0);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_INK, 0) >= 0);

        // The job area moves on to the next job, the one sent over USB.
        QImage printed;
        QVERIFY(WaitForScreen(
            [&](const QImage& shot) {
                return shot.pixel(Screen::PREVIEW) != selected.pixel(Screen::PREVIEW) &&
                       ChangedPixels(selected, shot, Screen::JOB_NAME) > 100;
            },
            &printed));
        Shot("printed");
    }

    // A job with a white underbase and a colour layer, the wait between them set to
    // manual on the print options tab: after the underbase the heads are capped and the
    // printer waits for the operator's PRINT key, however long, then prints the colours.
    void colourLayerWaitsForThePrintKey()
    {
        QVERIFY(Deliver("layered", {"--layers", "2", "--seed", "3"}));
        QVERIFY(SelectNewestJob("layered"));
        QVERIFY(Touch(Screen::MANUAL_LAYER_WAIT));
        QImage manual;
        QVERIFY(WaitForScreen(
            [](const QImage& shot) { return DarkPixels(shot, Screen::MANUAL_CHECK_MARK) == 0; },
            &manual));
        Shot("manual");

        const QString before = printer.Query("get status");
        const int logSize = printer.Log().size();
        const int boxes = printer.SystemLog().size();
        QVERIFY(PressPrint(logSize, "Start Print " + Internal("layered")));
        QVERIFY(WaitForNewLog(logSize, "COLOR LAYER WAIT START"));
        const qint64 waitFrame = printer.NextFrame();
        QCOMPARE(SwathsCompleted(), 2); // the underbase
        QVERIFY(printer.Devsim("station 1 state").startsWith("platform up"));
        QVERIFY(printer.Devsim("carriage state").contains("motor off"));
        QVERIFY(printer.WaitForSystemLog(
            "Box shown: Color Layer Wait: Press Print to print color layer.", STEP_MS, boxes));
        QImage waiting;
        QVERIFY(WaitForBox(manual, &waiting));
        Shot("colourlayerwait");
        // While printing, the print button is a cancel button.
        QVERIFY(ChangedPixels(manual, waiting, Screen::PRINT_BUTTON) > 500);
        QCOMPARE(printer.State(), QString("PRINTER_PRINTING"));

        // Past the ten seconds of a timed wait it still waits.
        QTest::qWait(2000);
        QVERIFY(!printer.Log().mid(logSize).contains("Print Done"));
        QCOMPARE(printer.State(), QString("PRINTER_PRINTING"));

        QVERIFY(PressPrint(logSize, "Print Done"));
        QVERIFY(printer.WaitForState("PRINTER_IDLE", STEP_MS));
        QCOMPARE(SwathsCompleted(), 2); // the colour layer
        QVERIFY(FirstSent(printer.Frames(waitFrame), PRINTER, GROUP_INK, STATION,
                          MSG_PLATFORM_HOME) >= 0); // uncapped
        const QString after = printer.Query("get status");
        for (const char* color : {"White1", "Cyan"})
            QVERIFY2(InkLevel(after, color) < InkLevel(before, color), qPrintable(after));
        QVERIFY(printer.SystemLog().mid(boxes).contains("Box closed: Color Layer Wait"));
        Shot("layersprinted");
    }

    // The lid opened while swaths are printed cancels the print: the carriage parks at
    // home, the job stays shown with its copy still to print.
    void lidOpenedMidPrintCancelsThePrint()
    {
        // A print of some 20 s: the lid opens mid-print however slowly the steps before
        // it run on a crowded machine.
        constexpr int SWATHS = 1000;
        QVERIFY(Deliver("long", {"--swaths", QString::number(SWATHS), "--seed", "4"}));
        QVERIFY(SelectNewestJob("long"));
        QImage selected;
        QVERIFY(WaitForPrintButton(&selected));
        const QString before = printer.Query("get status");
        const int logSize = printer.Log().size();
        QVERIFY(PressPrint(logSize, "Start Print " + Internal("long")));
        QVERIFY(WaitForProgress(logSize, 10));
        QVERIFY(SwathsCompleted() > 0);
        const qint64 lidFrame = printer.NextFrame();
        const int boxes = printer.SystemLog().size();
        QCOMPARE(printer.Devsim("lid open"), QString("ok"));
        QVERIFY(WaitForNewLog(logSize, "Cover Opened"));
        QVERIFY(WaitForNewLog(logSize, "JOB, CANCEL PRINT, " + Internal("long")));
        QVERIFY(printer.WaitForState("PRINTER_IDLE", STEP_MS));
        QVERIFY(!printer.Log().mid(logSize).contains("PRINT PROGRESS, 100%"));
        QVERIFY(!printer.Log().mid(logSize).contains("Print Done"));
        const QString after = printer.Query("get status"); // the printed part is booked
        QVERIFY2(InkLevel(after, "Cyan") < InkLevel(before, "Cyan"), qPrintable(after));
        QTRY_COMPARE_WITH_TIMEOUT(Field(printer.Devsim("carriage state"), "position"), 23.9995,
                                  STEP_MS);
        // Once the printer is idle the operator is told to close the cover; closing it
        // closes the box.
        QVERIFY2(
            printer.WaitForSystemLog("Box shown: Cover Open: Please close cover", STEP_MS, boxes),
            qPrintable(printer.SystemLog().mid(boxes)));
        Shot("coveropen");
        QCOMPARE(printer.Devsim("lid close"), QString("ok"));
        QVERIFY(printer.WaitForSystemLog("Box closed: Cover Open", STEP_MS, boxes));
        const std::vector<LivePrinter::Frame> frames = printer.Frames(lidFrame);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_POWER, POWER_BOARD, MSG_LID_STATE) >= 0);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_MOTION, CARRIAGE, MSG_SET_DESTINATION) >= 0);

        // The print button is back; the job stays shown.
        QImage cancelled;
        QVERIFY(WaitForScreen(
            [&](const QImage& shot) {
                return ChangedPixels(selected, shot, Screen::PRINT_BUTTON) == 0;
            },
            &cancelled));
        Shot("cancelled");
        QCOMPARE(ChangedPixels(selected, cancelled, Screen::JOB_NAME), 0);
    }

    // Job files cut short on the storage: one cut before the operator picks it, the one
    // shown cut before PRINT. Each is refused by name and removed, and the carriage gets
    // no swath of it.
    void cutJobsAreRefusedByName()
    {
        QVERIFY(Wake());
        const int swaths = SwathsCompleted();
        const qint64 firstFrame = printer.NextFrame();
        int boxes = printer.SystemLog().size();
        QVERIFY(WriteFirstHalf("long", Internal("cut")));
        QVERIFY(SelectNewestJob("cut"));
        QVERIFY(RefusedByName("cut", boxes));
        Shot("cutpicked");
        QVERIFY(!QFile::exists(Internal("cut")));

        QVERIFY(SelectNewestJob("long"));
        QImage selected;
        QVERIFY(WaitForPrintButton(&selected));
        QVERIFY(WriteFirstHalf("long", Internal("long")));
        const int logSize = printer.Log().size();
        boxes = printer.SystemLog().size();
        QVERIFY(PressPrint(logSize, "Start Print " + Internal("long")));
        QVERIFY(RefusedByName("long", boxes));
        QVERIFY(printer.WaitForState("PRINTER_IDLE", STEP_MS));
        QVERIFY(!QFile::exists(Internal("long")));
        // The job beside it is shown instead.
        QImage refused;
        QVERIFY(WaitForScreen(
            [&](const QImage& shot) {
                return ChangedPixels(selected, shot, Screen::JOB_NAME) > 100;
            },
            &refused));
        QCOMPARE(SwathsCompleted(), swaths);
        QCOMPARE(
            FirstSent(printer.Frames(firstFrame), CARRIAGE_ELECTRONICS, GROUP_MOTION, CARRIAGE),
            qint64(-1));
        Shot("cutrefused");
    }

    // The PRINT key held: the confirmation runs out, the machine is parked and capped,
    // the program ends with status 1.
    void heldPrintKeyPowersDown()
    {
        QVERIFY(Wake());
        const qint64 keyFrame = printer.NextFrame();
        const int boxes = printer.SystemLog().size();
        QCOMPARE(printer.Devsim("key press"), QString("ok")); // held, never released
        // The box lives for its countdown only: the log tells it was shown, the picture
        // shows it when the grab comes before the end.
        QVERIFY(printer.WaitForSystemLog("Box shown: Shutdown Confirmation: ", STEP_MS, boxes));
        Shot("powerdown");
        QCOMPARE(printer.WaitForPrinterEnd(STEP_MS), 1);
        QVERIFY(printer.Log().contains("Printer Application Quit"));
        QVERIFY(qAbs(Field(printer.Devsim("table state"), "position") - 23.5) < 0.001);
        QVERIFY(printer.Devsim("station 1 state").startsWith("platform up"));
        QVERIFY(ReadFile(printer.Root() + "/var/log/commands.log").contains("/bin/sync"));
        const std::vector<LivePrinter::Frame> frames = printer.Frames(keyFrame);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_MOTION, TABLE, MSG_SET_DESTINATION) >= 0);
        QVERIFY(FirstSent(frames, PRINTER, GROUP_INK, STATION, MSG_PLATFORM_ENGAGE) >= 0);
    }
};

QTEST_MAIN(TestOperatorPrint)
#include "tst_operatorprint.moc"

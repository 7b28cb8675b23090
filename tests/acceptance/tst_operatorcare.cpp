#include "liveprinter.h"
#include "sim/firmwarefile.h"
#include "testsupport.h"
#include "vncclient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <functional>

namespace {

// Where the operator touches the 1280x800 screen, and the areas the checks look at.
namespace Screen {
const QPoint menuButton(72, 750);
const QPoint nozzleCheckButton(221, 750);
const QPoint cyanButton(512, 730);
const QRect cyanLabel(470, 768, 85, 20);
const QRect stickEntry(20, 160, 440, 70);
const QRect mainMenu(20, 290, 330, 400);
const QPoint maintenanceEntry(170, 322);

// The Maintenance menu.
const QRect menuPage(150, 170, 980, 450);
const QPoint fillInkTab(407, 129);
const QPoint firmwareTab(515, 129);
const QPoint closeMenu(640, 672);
const QPoint shortFill(994, 229);
const QPoint cmykFill(868, 369);
const QPoint printCheck(394, 239);
const QPoint updateFirmware(639, 360);

// The nozzle check dialog.
const QRect nozzleDialog(175, 140, 930, 460);
const QPoint cmykClean(769, 382);
const QPoint closeNozzleCheck(640, 652);

// Boxes over the screen.
const QRect countdownBox(330, 210, 620, 380);
const QRect inkDetailsTitle(340, 272, 650, 26);
const QPoint inkDetailsOk(612, 496);
const QRect messageBox(330, 220, 620, 360);
const QRect criticalIcon(395, 239, 26, 26);
const QPoint cartridgeRetry(473, 529);
const QRect filePicker(145, 150, 990, 490);
const QPoint firstFile(320, 180);
const QPoint selectFile(866, 667);
const QPoint confirmUpdate(557, 480);
const QRect firmwareDialog(150, 100, 980, 600);
const QPoint closeFirmwareDialog(390, 672);
} // namespace Screen

// Bus addresses and messages of the simulated machine.
constexpr int GROUP_MOTION = 2;
constexpr int GROUP_INK = 3;
constexpr int CARRIAGE_MOTION = 1;
constexpr int BOOT_LOADER = 15;
constexpr int INK_SLOT_0 = 0;
constexpr int ENTER_BOOT_LOADER = 255;
constexpr int CMYK_PUMP_ON = 2;
constexpr int CMYK_PUMP_OFF = 3;
constexpr int WHITE_PUMP_ON = 13;

constexpr int SCREEN_MS = 20000;
constexpr int ROUTINE_MS = 60000;
constexpr int STANDBY_MS = 60000;
constexpr int POLL_MS = 50;
constexpr int MENU_ATTEMPTS = 3;
// The share of an area that changes when a menu shows another page.
constexpr double pageSwitch = 0.05;

template <typename Condition> bool Eventually(Condition done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(POLL_MS);
    }
    return true;
}

// The share of pixels in `area` that differ between two screens.
double Changed(const QImage& before, const QImage& after, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return double(changed) / double(area.width() * area.height());
}

// The share of pixels in `area` close to `colour`.
double Share(const QImage& screen, const QRect& area, QColor colour)
{
    int close = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            close += qAbs(pixel.red() - colour.red()) < 40 &&
                     qAbs(pixel.green() - colour.green()) < 40 &&
                     qAbs(pixel.blue() - colour.blue()) < 40;
        }
    return double(close) / double(area.width() * area.height());
}

bool StationFrame(const LivePrinter::Frame& frame, int message)
{
    return frame.from.startsWith("client ") && frame.group == GROUP_INK &&
           (frame.device == 12 || frame.device == 13) && frame.message == message;
}

// Whether the printer switched the station's colour pump on and then off, and never the
// white pump, in `frames`.
bool ColourPumpRan(const std::vector<LivePrinter::Frame>& frames)
{
    qint64 on = -1;
    qint64 off = -1;
    for (const LivePrinter::Frame& frame : frames) {
        if (StationFrame(frame, WHITE_PUMP_ON))
            return false;
        if (on < 0 && StationFrame(frame, CMYK_PUMP_ON))
            on = frame.index;
        if (on >= 0 && StationFrame(frame, CMYK_PUMP_OFF))
            off = frame.index;
    }
    return on >= 0 && off > on;
}

int CountSent(const std::vector<LivePrinter::Frame>& frames, int group, int device,
              int message = -1)
{
    return int(std::count_if(frames.begin(), frames.end(), [&](const LivePrinter::Frame& f) {
        return f.from.startsWith("client ") && f.group == group && f.device == device &&
               (message < 0 || f.message == message);
    }));
}

// The state and level of the cartridge of `colour` in a status reply.
QString CartridgeState(const QString& status, const QString& colour)
{
    const QRegularExpression line(
        QString("color=\"%1\" (state=\"[^\"]*\" level=\"[^\"]*\")").arg(colour));
    return line.match(status).captured(1);
}

} // namespace

// The care of the machine as an operator gives it, on the whole printer: the program, the
// simulated machine and the test management box as processes of their own, driven from
// outside only (touches on the screen over VNC, the simulated machine's controls, status
// queries over UDP).
class TestOperatorCare : public QObject
{
    Q_OBJECT

    LivePrinter printer;
    VncClient screen;
    QImage idleScreen;

    // Grabs until `shows` holds for the screen; the last screen is saved as `name`.png.
    QImage WaitForScreen(const QString& name, const std::function<bool(const QImage&)>& shows)
    {
        QImage last;
        Eventually(
            [&] {
                last = screen.Grab();
                return !last.isNull() && shows(last);
            },
            SCREEN_MS);
        last.save(LivePrinter::ShotFolder() + "/" + name + ".png");
        return !last.isNull() && shows(last) ? last : QImage();
    }

    // A touch at `point`, then the screen once `area` has changed from `before`.
    QImage TapUntilChanged(QPoint point, const QString& name, const QImage& before,
                           const QRect& area, double share = 0.3)
    {
        if (!screen.Tap(point))
            return QImage();
        return WaitForScreen(name,
                             [&](const QImage& now) { return Changed(before, now, area) > share; });
    }

    QString Cyan() const { return CartridgeState(printer.Query("get status"), "Cyan"); }

    // `shown` once the screen stops changing: a page drawn in part takes no touch yet.
    QImage Settled(const QImage& shown)
    {
        if (shown.isNull())
            return shown;
        QImage last = shown;
        bool settled = false;
        Eventually(
            [&] {
                const QImage now = screen.Grab();
                settled = !now.isNull() && now == last;
                last = now;
                return settled;
            },
            SCREEN_MS);
        return settled ? last : QImage();
    }

    // From the main screen to a page of the Maintenance menu: the page as shown, a null
    // image when a screen did not come. The main menu hides itself 15 s after it opens,
    // 1.5 s on the tests' clock, sooner than a loaded machine sends a whole screen: its
    // entry is touched at once, as a quick finger does, and the menu opened again once it
    // hid itself first.
    QImage OpenMaintenancePage(QPoint tab, const QString& name)
    {
        for (int attempt = 0; attempt < MENU_ATTEMPTS; ++attempt) {
            if (!screen.Tap(Screen::menuButton) || !screen.Tap(Screen::maintenanceEntry))
                return QImage();
            const QImage maintenance = WaitForScreen(name + "-maintenance", [&](const QImage& now) {
                return Changed(idleScreen, now, Screen::menuPage) > 0.3;
            });
            if (!maintenance.isNull())
                return Settled(
                    TapUntilChanged(tab, name, maintenance, Screen::menuPage, pageSwitch));
            if (WaitForScreen(name + "-menu-gone", [&](const QImage& now) {
                    return Changed(idleScreen, now, Screen::mainMenu) < 0.02;
                }).isNull())
                return QImage(); // not the main screen: something else came
        }
        return QImage();
    }

    void CloseMenuToIdleScreen(QPoint close, const QString& name)
    {
        QVERIFY(screen.Tap(close));
        QVERIFY(!WaitForScreen(name, [&](const QImage& now) {
                     return Changed(idleScreen, now, Screen::menuPage) < 0.02;
                 }).isNull());
    }

    // A routine started by a touch: its state while the countdown box shows, the
    // station's frames, then idle with the box gone. The states are read from the log,
    // where a routine shorter than a status query still leaves its line.
    void RunRoutine(QPoint start, const QString& state, const QString& name, const QImage& page)
    {
        const qint64 from = printer.NextFrame();
        const int logSize = printer.Log().size();
        QVERIFY(screen.Tap(start));
        const QString running = LivePrinter::StateLine(state);
        QVERIFY2(printer.WaitForLog(running, SCREEN_MS, logSize), qPrintable(printer.Log()));
        QVERIFY(!WaitForScreen(name + "-running", [&](const QImage& now) {
                     return Changed(page, now, Screen::countdownBox) > 0.5;
                 }).isNull());
        QVERIFY2(printer.WaitForLog(LivePrinter::StateLine("PRINTER_IDLE"), ROUTINE_MS,
                                    printer.Log().indexOf(running, logSize)),
                 qPrintable(printer.Log()));
        QVERIFY(!WaitForScreen(name + "-done", [&](const QImage& now) {
                     return Changed(page, now, Screen::countdownBox) < 0.05;
                 }).isNull());
        QVERIFY(ColourPumpRan(printer.Frames(from)));
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(printer.Start(), QString());
        QVERIFY2(printer.WaitForState("PRINTER_IDLE", 90000), qPrintable(printer.Log()));
        QVERIFY2(screen.Connect(printer.VncPort()), qPrintable(screen.Error()));
        QCOMPARE(screen.Size(), QSize(1280, 800));
        idleScreen = screen.Grab();
        QVERIFY(!idleScreen.isNull());
        idleScreen.save(LivePrinter::ShotFolder() + "/idle.png");
    }

    void cleanupTestCase() { QCOMPARE(printer.Stop(), QString()); }

    // Maintenance, Fill Ink, Short, the CMYK fill: the short colour fill runs.
    void fillFromTheMaintenanceMenu()
    {
        const QImage page = OpenMaintenancePage(Screen::fillInkTab, "fill-ink");
        QVERIFY2(!page.isNull(), qPrintable(screen.Error()));
        QVERIFY(!TapUntilChanged(Screen::shortFill, "fill-short", page,
                                 QRect(Screen::shortFill - QPoint(15, 15), QSize(30, 30)))
                     .isNull());
        QVERIFY(printer.WaitForLog("STARTUP_FILL_PRINTLINES_SHORT", SCREEN_MS));
        const QImage shortPage = screen.Grab();
        RunRoutine(Screen::cmykFill, "PRINTER_START_FILL", "fill", shortPage);
        QVERIFY(printer.Log().contains("STARTUP_FILL_PRINTLINES_CMYK_START"));
    }

    // Print Check opens the nozzle check; its CMYK button cleans the colour heads.
    void cleanFromTheNozzleCheck()
    {
        const QImage page = screen.Grab();
        const QImage dialog =
            TapUntilChanged(Screen::printCheck, "nozzle-check", page, Screen::nozzleDialog);
        QVERIFY(!dialog.isNull());
        RunRoutine(Screen::cmykClean, "PRINTER_CLEANING", "clean", dialog);
        QVERIFY(screen.Tap(Screen::closeNozzleCheck));
        CloseMenuToIdleScreen(Screen::closeMenu, "clean-closed");
    }

    // A cartridge put in low shows so when its button is touched; an empty one stops a
    // clean with the cartridge warning; a full one put in its place lets Retry go on.
    void cartridgeLowThenEmptyThenSwapped()
    {
        QCOMPARE(printer.Devsim("inkslot 0 0 cartridge Cyan 220 180 2030-12-31"), QString("ok"));
        const qint64 from = printer.NextFrame();
        int boxes = printer.SystemLog().size();
        const QImage details =
            TapUntilChanged(Screen::cyanButton, "cartridge-low", idleScreen, Screen::messageBox);
        QVERIFY(!details.isNull());
        QVERIFY(Share(details, Screen::inkDetailsTitle, Qt::cyan) > 0.5);
        QVERIFY2(printer.WaitForSystemLog("Cyan Ink Status</div>: <p align='center'>Status: INK "
                                          "LOW<br>Level: 18.2<br>Expires: Tue Dec 31 2030",
                                          SCREEN_MS, boxes),
                 qPrintable(printer.SystemLog().mid(boxes)));
        // The label turns red once the read's states reach the main screen, then blinks.
        QVERIFY(!WaitForScreen("cartridge-low-label", [](const QImage& now) {
                     return Share(now, Screen::cyanLabel, Qt::red) > 0.05;
                 }).isNull());
        QCOMPARE(Cyan(), QString("state=\"INK LOW\" level=\"18.18\""));
        QVERIFY(CountSent(printer.Frames(from), GROUP_INK, INK_SLOT_0) >= 16); // a full read
        QVERIFY(printer.Log().contains("InkStatus: Cyan-INK LOW-18.2%"));
        CloseMenuToIdleScreen(Screen::inkDetailsOk, "cartridge-low-closed");

        QCOMPARE(printer.Devsim("inkslot 0 0 cartridge Cyan 220 220 2030-12-31"), QString("ok"));
        const QImage nozzleCheck = TapUntilChanged(Screen::nozzleCheckButton, "nozzle-check-2",
                                                   idleScreen, Screen::nozzleDialog);
        QVERIFY(!nozzleCheck.isNull());
        const qint64 blocked = printer.NextFrame();
        boxes = printer.SystemLog().size();
        QVERIFY(screen.Tap(Screen::cmykClean));
        QVERIFY2(printer.WaitForSystemLog(
                     "Box shown: Please Check Ink Cartridge(s): One or more ink carts are not in "
                     "a ready state. Please address issue(s) and then press Retry or choose "
                     "another option.",
                     SCREEN_MS, boxes),
                 qPrintable(printer.SystemLog().mid(boxes)));
        QVERIFY(!WaitForScreen("cartridge-empty", [](const QImage& now) {
                     return Share(now, Screen::criticalIcon, Qt::red) > 0.3;
                 }).isNull());
        QCOMPARE(Cyan(), QString("state=\"INK EMPTY\" level=\"0.00\""));
        QVERIFY(printer.State() != "PRINTER_CLEANING");
        QVERIFY(printer.Log().contains("Not all ink cartridges in ready state!"));
        QVERIFY(!ColourPumpRan(printer.Frames(blocked)));

        QCOMPARE(printer.Devsim("inkslot 0 0 cartridge Cyan 220 0 2030-12-31"), QString("ok"));
        RunRoutine(Screen::cartridgeRetry, "PRINTER_CLEANING", "cartridge-swapped", nozzleCheck);
        QVERIFY2(Cyan().startsWith("state=\"GOOD\""), qPrintable(Cyan()));
        // The label shows green again ("GOOD"), no longer red.
        QVERIFY(!WaitForScreen("cartridge-good-label", [](const QImage& now) {
                     return Share(now, Screen::cyanLabel, Qt::red) == 0.0 &&
                            Share(now, Screen::cyanLabel, QColor(0, 128, 0)) > 0.02;
                 }).isNull());
        QVERIFY(screen.Tap(Screen::closeNozzleCheck));
    }

    // The carriage motion board's firmware from a stick: the file picker shows the stick,
    // the boot loader takes the image, and the board runs it.
    void firmwareUpdateFromAStick()
    {
        FirmwareFile::Image image;
        image.mcuCode = 6;
        image.pageSizeCode = 2;
        image.start = 0x2000;
        image.end = 0x3FFFF;
        image.device = CARRIAGE_MOTION;
        const QString stick = TestSupport::Root() + "/stick";
        QVERIFY(QDir().mkpath(stick));
        QFile hex(stick + "/carriage.hex");
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(FirmwareFile::Hex(image));
        hex.close();
        QCOMPARE(printer.Devsim("stick plug front " + stick), QString("ok: sda1"));
        // The browse tab lists the stick: the idle screen from now on.
        idleScreen = WaitForScreen("stick-listed", [&](const QImage& now) {
            return Changed(idleScreen, now, Screen::stickEntry) > 0.3;
        });
        QVERIFY(!idleScreen.isNull());
        QVERIFY(printer.Devsim("bootloader2 state").contains("1:application:1.0"));

        const QImage page = OpenMaintenancePage(Screen::firmwareTab, "firmware");
        QVERIFY2(!page.isNull(), qPrintable(screen.Error()));
        // A touch on the screen wakes the printer from standby and does what it touches.
        QVERIFY(printer.WaitForState("PRINTER_STANDBY", STANDBY_MS));
        const QImage picker =
            TapUntilChanged(Screen::updateFirmware, "firmware-picker", page, Screen::filePicker);
        QVERIFY(!picker.isNull());
        const qint64 from = printer.NextFrame();
        QVERIFY(screen.Tap(Screen::firstFile));
        const QImage question =
            TapUntilChanged(Screen::selectFile, "firmware-question", picker, Screen::filePicker);
        QVERIFY(!question.isNull());
        const int logSize = printer.Log().size();
        QVERIFY(screen.Tap(Screen::confirmUpdate));
        QVERIFY(printer.WaitForLog(LivePrinter::StateLine("PRINTER_UPDATEFIRMWARE"), SCREEN_MS,
                                   logSize));
        const QImage updating = WaitForScreen("firmware-updating", [&](const QImage& now) {
            return Changed(question, now, Screen::firmwareDialog) > 0.3;
        });
        QVERIFY(!updating.isNull());
        QVERIFY(Eventually(
            [&] { return printer.Devsim("bootloader2 state").contains("1:application:2.7"); },
            ROUTINE_MS));
        const std::vector<LivePrinter::Frame> frames = printer.Frames(from);
        QVERIFY(CountSent(frames, GROUP_MOTION, CARRIAGE_MOTION, ENTER_BOOT_LOADER) >= 1);
        QVERIFY(CountSent(frames, GROUP_MOTION, BOOT_LOADER) > 100);
        // The progress ends with "Firmware successfully updated!".
        QVERIFY2(printer.WaitForSystemLog(
                     "Shown in Update board firmware: Firmware successfully updated!", SCREEN_MS),
                 qPrintable(printer.SystemLog()));
        screen.Grab().save(LivePrinter::ShotFolder() + "/firmware-updated.png");
        QVERIFY(screen.Tap(Screen::closeFirmwareDialog));
        QVERIFY(printer.WaitForState("PRINTER_IDLE", SCREEN_MS));
        CloseMenuToIdleScreen(Screen::closeMenu, "firmware-closed");
        QCOMPARE(printer.Devsim("stick pull front"), QString("ok"));
    }
};

QTEST_MAIN(TestOperatorCare)
#include "tst_operatorcare.moc"

#pragma once

#include "app/startup.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "devices/carriage.h"
#include "jobs/jobs.h"
#include "jobstream.h"
#include "menus/advancedmenu.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/settingsmenu.h"
#include "modalanswer.h"
#include "operations/printcontrolthread.h"
#include "scaledclock.h"
#include "screens/aboutdialog.h"
#include "screens/autotableheightdialog.h"
#include "screens/dialogdisplay.h"
#include "screens/jobfilecheckdialog.h"
#include "screens/menuarea.h"
#include "screens/nozzlecheckdialog.h"
#include "screens/platformverifydialog.h"
#include "sim/simprinter.h"
#include "sim/simsticks.h"
#include "simworkrig.h"
#include "widgets/filebrowse.h"
#include "widgets/inprogress.h"
#include "widgets/ipkeypad.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/numkeypad.h"
#include "widgets/selectmediadialog.h"
#include "widgets/timerbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

// Every box, dialog and menu page the printer shows over its main screen, each with the
// longest content it meets: built over the main window's central widget, shown, handed
// to a caller (a test that measures it, a tool that renders it) and closed again.
namespace BoxCatalog {

using Shown = std::function<void(const QString& name, QWidget& box)>;

namespace Detail {

// A text of the controller in the language installed.
inline QString Work(const char* text)
{
    return QCoreApplication::translate("Work", text);
}

inline void Show(QWidget& box, const QString& name, const Shown& shown)
{
    box.show();
    QCoreApplication::processEvents();
    shown(name, box);
    box.hide();
}

// A message box lays out its texts when it is shown through its own show().
inline void Show(MessageBox& box, const QString& name, const Shown& shown)
{
    box.prepareText();
    Show(static_cast<QWidget&>(box), name, shown);
}

inline void ShowMessage(QWidget* parent, const QString& name, const QString& title,
                        const QString& text, QMessageBox::Icon icon,
                        QMessageBox::StandardButtons buttons, const Shown& shown)
{
    MessageBox box(parent);
    box.setWindowTitle(title);
    box.setInformativeText(text);
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    Show(box, name, shown);
}

// Runs the event loop until `done` holds or `limitMs` have passed.
inline void ProcessUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A stick's files for the file picker: jobs with long names in folders.
inline void FillStick(const QString& stick)
{
    for (const char* path : {"Team shirt front.tovarn",
                             "Spring festival 2027 volunteers back print final version B.tovarn",
                             "Customers/Bakery apron.tovarn", "Customers/Cafe/Logo small.tovarn"}) {
        const QString file = stick + "/" + path;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(1024, '\0'));
    }
}

// How the test ends a box it measured: as the operator would, or not at all where the
// code that shows it closes it (a box over a routine that ends by itself).
using Close = std::function<void(QDialog&)>;

inline void Unanswered(QDialog& box)
{
    box.done(QDialog::Rejected);
}

inline void LeftToItsCode(QDialog&) {}

// Presses the button whose text is `source` of `context`, in the language installed when
// the box shows (a power-up selects its language after the steps are listed); unanswered
// when the box has none.
inline Close Press(const char* context, const char* source)
{
    return [context, source](QDialog& box) {
        const QString text = QCoreApplication::translate(context, source);
        if (QPushButton* button = TestSupport::Button(box, text))
            return button->click();
        qWarning("BoxCatalog: %s has no button %s", qPrintable(box.windowTitle()),
                 qPrintable(text));
        Unanswered(box);
    };
}

inline Close Press(QMessageBox::StandardButton which)
{
    return [which](QDialog& box) {
        auto* message = qobject_cast<QMessageBox*>(&box);
        QAbstractButton* button = message ? message->button(which) : nullptr;
        if (button)
            return button->click();
        qWarning("BoxCatalog: %s has no standard button %d", qPrintable(box.windowTitle()),
                 int(which));
        Unanswered(box);
    };
}

// A box the test expects, by the name it is measured as, and how it is ended.
struct Step
{
    QString name;
    Close close = Unanswered;
};

namespace Turns {

struct State
{
    QList<Step> steps;
    int next = 0;
    QList<QPointer<QWidget>> seen;
    QStringList unexpected;
    bool over = false;
};

inline bool Seen(const State& state, QWidget* modal)
{
    return std::any_of(state.seen.begin(), state.seen.end(),
                       [modal](const QPointer<QWidget>& box) { return box == modal; });
}

// Waits for the next box: a busy indicator, or a box handled already that shows again
// once the one over it has gone, is passed over.
inline void AnswerNext(const std::shared_ptr<State>& state, const Shown& shown)
{
    TestSupport::AnswerNextModal([state, shown](QWidget* modal) {
        if (state->over)
            return;
        if (qobject_cast<InProgress*>(modal) || Seen(*state, modal))
            return AnswerNext(state, shown);
        state->seen << modal;
        auto* box = qobject_cast<QDialog*>(modal);
        if (state->next >= state->steps.size()) { // one more than the code should show
            state->unexpected << modal->windowTitle();
            if (box)
                Unanswered(*box);
            return AnswerNext(state, shown);
        }
        const Step step = state->steps.at(state->next++);
        QCoreApplication::processEvents();
        shown(step.name, *modal);
        AnswerNext(state, shown);
        if (box)
            step.close(*box);
    });
}

} // namespace Turns

// Hands the boxes that `open` shows (at once or through the event loop), one after the
// other, to `shown` as the names of `steps`, and ends each as its step says; waits until
// the last has gone, at most `limitMs`. The names of the steps whose box did not show, and
// of any box beyond them.
inline QStringList ShowInTurn(const std::function<void()>& open, const QList<Step>& steps,
                              const Shown& shown, int limitMs = 5000)
{
    auto state = std::make_shared<Turns::State>();
    state->steps = steps;
    Turns::AnswerNext(state, shown);
    open();
    ProcessUntil(
        [&] {
            return state->next == steps.size() &&
                   std::none_of(
                       state->seen.begin(), state->seen.end(),
                       [](const QPointer<QWidget>& box) { return box && box->isVisible(); });
        },
        limitMs);
    state->over = true;
    QStringList missing;
    for (int step = state->next; step < steps.size(); ++step)
        missing << steps.at(step).name;
    for (const QString& title : state->unexpected)
        missing << "a box beyond the expected: " + title;
    return missing;
}

} // namespace Detail

// The boxes the controller shows, with the texts it gives them.
inline void MessageBoxes(QWidget* parent, const Shown& shown)
{
    using namespace Detail;
    QString voltages;
    const char* const boards[] = {"0-white",   "1-white",  "2-cyan",
                                  "3-magenta", "4-yellow", "5-black"};
    for (const char* board : boards)
        voltages += QString::asprintf("%s---ODD=%g, EVEN=%g\n", board, 31.25, 30.875);
    ShowMessage(parent, "headvoltages", Work("Head Drive Voltages"), voltages.toHtmlEscaped(),
                QMessageBox::Information, QMessageBox::Ok, shown);
    ShowMessage(parent, "powervoltages", Work("Voltages from Power Controller"),
                "12V: 12.02\n-12V: -11.98\n5V: 5.01\n" + Work("Head Drive Voltage") +
                    ": 35.40\n36V: 36.12\n",
                QMessageBox::Information, QMessageBox::Ok, shown);
    const QString line = QStringLiteral(": %1\n");
    ShowMessage(parent, "printerinfo", Work("Printer Info"),
                Work("Print Count") + line.arg(1234) + Work("Last Print Time") +
                    line.arg("2026-12-18 09:41:07") + Work("Lifetime Print Count") +
                    line.arg(Q_UINT64_C(4294967296)) + Work("Last Powerup") +
                    line.arg("2026-12-18 07:02:55"),
                QMessageBox::Information, QMessageBox::Ok, shown);
    const QString noCartridge = Work("no cartridge");
    ShowMessage(parent, "inkdetails",
                "<div style='color:black;background-color:magenta'>" +
                    QCoreApplication::translate("CartridgeManager", "Magenta") + " " +
                    Work("Ink Status") + "</div>",
                "<p align='center'>" + Work("Status") + ": " +
                    QCoreApplication::translate("CartridgeManager", "NOT FOUND") + "<br>" +
                    Work("Level") + ": " + noCartridge + "<br>" + Work("Expires") + ": " +
                    noCartridge + "<br></p>",
                QMessageBox::Information, QMessageBox::Ok, shown);
    ShowMessage(parent, "lidstate", Work("Lid State"), Work("CLOSED"), QMessageBox::NoIcon,
                QMessageBox::Cancel, shown);
    ShowMessage(parent, "safemode", Work("Cartridge Safe Mode"),
                Work("It is safe to remove and replace cartridges.  Hit OK after "
                     "cartridges are in place."),
                QMessageBox::Information, QMessageBox::Ok, shown);
    // The controller's information box: a text a board or a worker reported, those of a
    // start from a damaged settings file or storage, and that of a storage not written.
    const auto information = [&](const QString& body, const char* name) {
        MessageBox box(parent);
        box.setText(Work("Information Message"));
        box.setInformativeText(body.toHtmlEscaped());
        Show(box, name, shown);
    };
    information("Error talking to carriage", "informationbox");
    information(
        QCoreApplication::translate("InitThread", "The carriage FPGA file %1 failed to load.")
            .arg(QStringLiteral("/usr/local/bin") + Carriage::BITSTREAM_FILE),
        "fpgafile");
    information(::Work::SettingsRecoveryText({FileRecovery::Defaults, true}), "settingsrecovery");
    information(::Work::StorageRecoveryText({FileRecovery::Defaults, true}), "storagerecovery");
    information(::Work::StorageNotSavedText(), "storagenotsaved");
    // The job store's box for a job it cannot open or print to its end: a long job name and
    // the longest reason.
    const auto jobs = [](const char* text) { return QCoreApplication::translate("Jobs", text); };
    ShowMessage(parent, "joberror", jobs("Job error"),
                "/media/internal/T-shirt front print with a long name.tovarn\n" +
                    jobs("Read file exception") +
                    " : Failed to parse xml settings: error triggered by consumer\n" +
                    jobs("File will be removed."),
                QMessageBox::Critical, QMessageBox::Ok, shown);
    // The controller's box for a job refused for a value, at its longest wording.
    ShowMessage(parent, "jobrefused", Work("Job error"),
                Work("The job cannot be printed: %1")
                    .arg(::Work::JobRefusalText({JobValues::Refusal::Kind::Travel,
                                                 JobValues::Field::LeftOffset,
                                                 40.05,
                                                 {0, 40},
                                                 QString()})
                             .toHtmlEscaped()),
                QMessageBox::Critical, QMessageBox::Ok, shown);
    // The controller's job error of a print whose swaths stopped completing.
    ShowMessage(parent, "swathsstalled", Work("Job error"),
                Work("The job cannot be printed: %1")
                    .arg(PrintControlThread::SwathsStalledText(
                             "/media/internal/T-shirt front print with a long name.tovarn")
                             .toHtmlEscaped()),
                QMessageBox::Critical, QMessageBox::Ok, shown);

    TimerBox timer(parent, Work("Shutdown Confirmation"),
                   Work("The printer will begin to shut down in %1 seconds"), 10, false, true);
    Show(timer, "timerbox", shown);
    // A scheduled clean the lid stopped, the longest of the routines' end boxes.
    TimerBox cleanStopped(parent, Work("Cleaning CMYKWW"),
                          Work("Cleaning stopped: the cover was opened. (%1 seconds)"), 10, false,
                          true);
    Show(cleanStopped, "cleanstopped", shown);
}

// The countdown boxes of the routines and the colour layer wait, at three digits.
inline void CountdownBoxes(QWidget* parent, const Shown& shown)
{
    using namespace Detail;
    LargeCountTimerBox clean(parent, Work("Cleaning CMYKWW"),
                             Work("The printer is doing cleaning procedure.") + "\n\n" +
                                 Work("Please wait for it to complete."),
                             -1, true, false);
    clean.UpdateCountdown(188);
    Show(clean, "clean", shown);
    LargeCountTimerBox fill(parent, Work("Fill Ink Lines") + " CMYKWW",
                            Work("Fill Print Lines in progress."), -1, true, false);
    fill.UpdateCountdown(540);
    Show(fill, "fill", shown);
    LargeCountTimerBox layer(parent, Work("Color Layer Wait"),
                             Work("Click OK to start now or Cancel to cancel print."), 120, false,
                             true);
    Show(layer, "colorlayerwait", shown);
}

// The text dialogs: firmware progress, the licences, a collected text.
inline void TextDialogs(QWidget* parent, const Shown& shown)
{
    using namespace Detail;
    AboutMenu about(parent);
    Show(about, "about", shown);

    DialogDisplay progress(parent, true);
    progress.setWindowTitle("Update board firmware");
    progress.SetUpdateStatus("Entering boot loader ...");
    for (int page = 0; page < 40; ++page)
        progress.SetUpdateStatus(
            QString("Page 0x%1 written, CRC checked").arg(0x1000 + page * 512, 0, 16));
    progress.SetUpdateDone(0, true);
    Show(progress, "dialogdisplay", shown);

    DialogDisplay licences(parent, false);
    licences.setWindowTitle("Licenses");
    QString text = "Printer controller software\n\nOpen-source components:\n";
    for (int component = 1; component <= 30; ++component)
        text += QString("\nComponent %1\n    Licence %1, https://example.org/%1\n").arg(component);
    licences.ShowText(text);
    Show(licences, "licences", shown);

    DialogDisplay heads(parent, false);
    heads.setWindowTitle(Work("Print head information"));
    QString info;
    const char* const boards[] = {"0-white",   "1-white",  "2-cyan",
                                  "3-magenta", "4-yellow", "5-black"};
    for (const char* board : boards)
        info += QString::asprintf("%s---P/N:HD-4471-02, S/N: 2026A%s, ODD VPP1=%g, EVEN VPP1=%g\n",
                                  board, "0042137", 21.5, 21.75);
    heads.ShowText(info);
    Show(heads, "printheadinfo", shown);
}

// The dialogs of the service routines, of the file picker and of the keypads.
inline void ServiceDialogs(QWidget* parent, const Shown& shown)
{
    using namespace Detail;
    NozzleCheckDialog nozzleCheck(parent);
    Show(nozzleCheck, "nozzlecheck", shown);
    AutoTableHeightDialog tableHeight(parent);
    Show(tableHeight, "tableheight", shown);

    PlatformVerifyDialog platform(parent);
    QObject::connect(
        &platform, &PlatformVerifyDialog::platformLimitStates, &platform,
        [](QString& text) { text = "Limit0: 1\tLimit1: 0\nUpSensor: nc\tDownSensor: nc"; },
        Qt::DirectConnection);
    ProcessUntil([&] { return platform.LimitStatesText().startsWith("Limit0"); });
    Show(platform, "platformverify", shown);

    QTemporaryDir files;
    JobStream::Options options;
    options.layers = 2;
    options.swathsPerLayer = 3;
    QFile job(files.filePath("Team shirt front.tovarn"));
    if (job.open(QIODevice::WriteOnly))
        job.write(JobStream::Build(options).jobFile);
    job.close();
    JobFileCheckDialog check(parent, job.fileName());
    ProcessUntil([&] { return !check.Reading() && check.Text().endsWith("Job Read Done."); });
    Show(check, "jobfilecheck", shown);

    const QString stick = files.filePath("stick");
    FillStick(stick);
    FileBrowse picker(stick, parent, "*.tovarn", parent, true);
    Show(picker, "filepicker", shown);
    FileBrowse noDevice(stick + "/gone", parent, "*.tovarn", parent, true);
    Show(noDevice, "filepicker-nodevice", shown);
    SelectMediaDialog media(
        {QFileInfo("/media/usbfront"), QFileInfo("/media/usbback"), QFileInfo("/media/internal")},
        parent);
    Show(media, "mediapicker", shown);

    NumKeyPad wholePad(parent, 7, 99, 0, 2);
    Show(wholePad, "numkeypad", shown);
    NumKeyPad decimalPad(parent, -2.5, 10.0, -10.0, 2);
    Show(decimalPad, "numkeypad-decimal", shown);
    IpKeyPad ipPad(parent, "192.168.100.250");
    Show(ipPad, "ipkeypad", shown);
}

// Every page of the four menu dialogs, as "<menu>-<page>".
inline void MenuPages(QWidget* parent, const Shown& shown)
{
    const auto pages = [&](CommonMenu& menu, const QString& name) {
        menu.show();
        auto* tabs = menu.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            shown(name + "-" + tabs->tabText(i).toLower().replace(' ', '-'), menu);
        }
        menu.hide();
    };
    SettingsMenu settings(parent, false);
    pages(settings, "settings");
    DiagnosticsMenu diagnostics(parent);
    pages(diagnostics, "diagnostics");
    const auto ignore = [](QWidget*) { return 0; };
    MaintMenu maintenance(parent, {ignore, ignore});
    pages(maintenance, "maintenance");
    AdvancedMenu advanced(parent);
    pages(advanced, "advanced");
    // The Power page's Power Off asks first.
    const QString powerOff = QCoreApplication::translate("PowerAdvWidget", "Power Off");
    QPushButton* button = TestSupport::Button(advanced, powerOff);
    const QStringList missing =
        button ? Detail::ShowInTurn([button] { button->click(); },
                                    {{"poweroff", Detail::Press(QMessageBox::No)}}, shown)
               : QStringList{"poweroff"};
    if (!missing.isEmpty())
        qWarning("BoxCatalog: not shown: %s", qPrintable(missing.join(", ")));
}

// The simulated printer the controller of MachineBoxes runs on, with what those boxes need
// of the platform root. The program builds one controller in its life, and so does a
// process with this rig: on one screen, PRINTER_SCREEN's ("1024x600" when unset).
class MachineRig : public SimWorkRig
{
public:
    ~MachineRig() { Stop(); }

    // Lays the translation files of `languages` into the application folder, as the
    // printer holds them. Before the program's translator is first used: it offers the
    // languages it finds then.
    static void InstallLanguages(const QString& languages)
    {
        const QDir folder(languages);
        for (const QString& name : folder.entryList({"*.qm"}, QDir::Files))
            QFile::copy(folder.filePath(name), SysRoot::AppDir() + "/" + name);
    }

    // Serves the printer at the first call, with no idle work that would open boxes of its
    // own; false, with a warning, when it cannot be served.
    bool Serve(double timeScale = 0.01)
    {
        if (printer)
            return true;
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 0;
        config.CMYK_AUTO_HEAD_CLEAN = config.WHITE_AUTO_HEAD_CLEAN = 0;
        TestSupport::InstallShippedScript("mount-stub", SimSticks::MOUNT_SCRIPT);
        return ServePrinter(timeScale);
    }
    SimPrinter& Printer() { return *printer; }

    // The screen named by PRINTER_SCREEN, as the program chooses its layout for it.
    static ScreenChoice Screen()
    {
        const QStringList size = qEnvironmentVariable("PRINTER_SCREEN", "1024x600").split('x');
        return ChooseScreenLayout(size.size() == 2, size.value(0).toInt(), size.value(1).toInt());
    }

    // The controller of `window` has powered up to idle and no box is open; false when it
    // has not within 20 seconds.
    static bool Idle(MainWindow& window)
    {
        return QTest::qWaitFor(
            [&] {
                return window.GetWork()->GetPrinterState() == PRINTER_IDLE &&
                       !QApplication::activeModalWidget();
            },
            20000);
    }
};

namespace Detail {

// Opens boxes through the controller of `window` as the printer does, hands them to
// `shown` and gathers the names of those that did not show.
struct MachineRun
{
    MainWindow& window;
    ::Work& work;
    const Shown& shown;
    QStringList missing;

    void Boxes(const std::function<void()>& open, const QList<Step>& steps)
    {
        missing << ShowInTurn(open, steps, shown);
    }
    void Box(const QString& name, const std::function<void()>& open,
             const Close& close = Unanswered)
    {
        Boxes(open, {{name, close}});
    }
    // A menu page's request, as the main screen hands it to the controller.
    std::function<void()> Action(int code)
    {
        return [this, code] { work.MenuActionEvent(code, -1, -1, 0); };
    }
    // A request of a worker, a board or the network, posted to the main screen.
    std::function<void()> Control(int request, int param = -1)
    {
        return [this, request, param] {
            QCoreApplication::postEvent(
                window.Central(),
                new PrinterControlEvent(new ControlEventInfo(request, param, -1, -1)));
        };
    }
};

// A stored job, shown on the PRINT OPTIONS tab as a job the operator picked; its path.
inline QString ShowStoredJob(MainWindow& window)
{
    JobStream::Options options;
    options.name = "Team shirt front";
    options.heads = 6; // the printer's
    QDir().mkpath(Jobs::JobFolder());
    const QString job = Jobs::JobFolder() + "/" + options.name + ".tovarn";
    QFile file(job);
    if (file.open(QIODevice::WriteOnly))
        file.write(JobStream::Build(options).jobFile);
    file.close();
    QCoreApplication::postEvent(
        window.Central(), new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_SELECT, job, 0, 0)));
    auto& menuArea = *static_cast<MenuAreaWidget*>(window.MenuArea());
    QPushButton* remove = menuArea.Options()->DeleteButton();
    ProcessUntil([&] { return remove->isEnabled(); });
    menuArea.Tabs().setCurrentIndex(MenuAreaWidget::OptionsTab);
    return job;
}

// The boxes of the lid, the cartridges, the waste tank and the platform.
inline void ConditionBoxes(MachineRun& run, SimPrinter& printer)
{
    // The lid opened while idle; closing it closes the box.
    run.Box(
        "coveropen", [&] { printer.machine.SetLidOpen(true); },
        [&](QDialog&) { printer.machine.SetLidOpen(false); });
    run.Box("lidstate", run.Action(POWER_LID_STATE));
    run.Box("laserreading", run.Action(READ_LASER_SENSOR));

    // A cartridge without its chip, at a print start and at a routine's (timed Ignore).
    printer.inkSlots0.SetChip(1, SimInkSlotBoard::Chip::Absent);
    run.work.UpdateCartridgeStates();
    run.Box("cartridgecheck", [&] { run.work.CartridgesCheckDialog(false); });
    run.Box("cartridgecheck-timed", [&] { run.work.CartridgesCheckDialog(true); });
    printer.inkSlots0.SetChip(1, SimInkSlotBoard::Chip::Present);
    run.work.UpdateCartridgeStates();

    printer.station1.SetWasteTank(0);
    run.Box("wastetankfull", [&] { run.work.WasteTankFullMsg(); });
    printer.station1.SetWasteTank(1);
    bool ignored = false;
    run.Box("platformerror", [&] { run.work.PlatformErrorDialog(1, ignored, 30); });

    // Sensors that do not follow a platform that moves: the operator is asked, says it
    // moved, and is told the sensor is broken. Sensor readings come within their time-out, under
    // load too.
    const TestSupport::ScaledClock replies(0.5);
    TestSupport::WireStationSensors(printer, true);
    printer.station1.SetSensorDead(true, true);
    run.Boxes([&] { run.work.DiagnosePlatformSensors(); },
              {{"platformdiagnose", Press(QMessageBox::Ok)},
               {"platformdiagnose-question", Press(QMessageBox::Yes)},
               {"platformsensorbroken", Press(QMessageBox::Ok)}});
    printer.station1.SetSensorDead(true, false);
    TestSupport::WireStationSensors(printer, false);
}

// The readings, routines and reports of the menus and of the printer's own workers.
inline void ServiceBoxes(MachineRun& run, SimPrinter& printer)
{
    run.Box("carriageposition", run.Action(READ_CARR_ENCODER));
    run.Box("wastetankstate", run.Action(MS_CHECK_WASTE_TANK));
    run.Box("headtemps", run.Action(READ_HEAD_TEMP));
    run.Box("systemclock", run.Action(READ_SYSTEM_CLOCK));
    run.Box("firmwaretimestamp", run.Action(READ_FIRMWARE_TIMESTAMP));
    run.Box("printerstate", run.Action(READ_PRINTER_STATE));
    run.Box("inkcontrollerstate", run.Action(INK_CONTROLLER_STATE));
    run.Box("motion", run.Action(EXERCISE_BOTH), Press(QMessageBox::Cancel));
    run.Box("waveformerror", run.Action(GENERATE_WAVEFORM), Press(QMessageBox::Ok));
    // A head whose voltages do not follow the calibration: the calibration's box, its
    // failure, then Retry or Close, and the waveforms it could not make.
    printer.bus.Call([&] { printer.heads[0]->SetVoltages(5.0, 5.0); });
    run.Boxes(run.Action(CALIBRATE_HEAD_VOLTAGE),
              {{"calibration", LeftToItsCode},
               {"calibrationfailed", Press(QMessageBox::Ok)},
               {"headvoltagestolerance", Press(QMessageBox::Close)},
               {"waveformerror-aftercalibration", Press(QMessageBox::Ok)}});
    printer.bus.Call([&] { printer.heads[0]->SetVoltages(30.0, 30.0); });

    run.Box("obstruction", run.Control(CTRL_TABLE_MOTOR_OFF));
    // Retry re-homes the carriage behind a box, at a pace that leaves it up to be measured.
    {
        const TestSupport::ScaledClock homing(0.1);
        run.Boxes(run.Control(CTRL_ENCODER_FAIL),
                  {{"encoderfailure", Press(QMessageBox::Retry)}, {"rehoming", LeftToItsCode}});
    }
    run.Box("update", run.Control(CTRL_UPDATE), Press(QMessageBox::Cancel));
    run.Box("ejectusb", run.Control(CTRL_EJECT_USB, USB_DEVICE_FRONT));
    // No nozzle check pattern in the application folder.
    run.Box("nozzlecheckerror", run.Control(CTRL_NOZZLE_CHECK));
}

// The boxes of a print start and of a print waiting between its layers, for `job` shown.
inline void PrintBoxes(MachineRun& run, SimPrinter& printer, const QString& job)
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.PREPRINT_VOLTAGE_CHECK = true;
    printer.bus.Call([&] { printer.power.SetRailVolts(SimPowerBoard::RAIL_5V, 3.0); });
    run.Box(
        "voltageerror", [&] { run.work.StartPrintThread(false); }, Press(QMessageBox::Cancel));
    printer.bus.Call([&] { printer.power.SetRailVolts(SimPowerBoard::RAIL_5V, 5.0); });
    config.PREPRINT_VOLTAGE_CHECK = false;

    // The job still arriving when PRINT is pressed, with "wait for the entire job" set.
    config.JOB_TRANSFER_WAITFORSAVE = true;
    run.Box(
        "printjobdelayed",
        [&] {
            run.work.GetJobs().JobStart(job);
            run.work.StartPrintThread(false);
        },
        Press(QMessageBox::Cancel));
    run.work.GetJobs().JobSaved(job);
    config.JOB_TRANSFER_WAITFORSAVE = false;

    // A manual colour layer wait.
    const int delay = config.DELAY_TIME_BETWEEN_LAYER_PRINT;
    config.DELAY_TIME_BETWEEN_LAYER_PRINT = -1;
    run.Box("colorlayerwait-manual", run.Control(CTRL_COLOR_LAYER_WAIT), Press("Work", "Print"));
    config.DELAY_TIME_BETWEEN_LAYER_PRINT = delay;
}

// The BROWSE tab with a stick in each socket, over the whole screen, its Clear, and the
// copies to a stick; then the copy without one.
inline void StickBoxes(MachineRun& run)
{
    auto& menuArea = *static_cast<MenuAreaWidget*>(run.window.MenuArea());
    QTemporaryDir sticks;
    SimSticks sockets;
    for (const SimSticks::Socket socket : {SimSticks::FRONT, SimSticks::BACK}) {
        const QString folder = sticks.filePath(QString::number(socket));
        FillStick(folder);
        sockets.Plug(socket, folder);
    }
    menuArea.Tabs().setCurrentIndex(MenuAreaWidget::BrowseTab);
    auto* browse = menuArea.Browse();
    ProcessUntil([&] {
        return browse->findChild<QPushButton*>("ejectFrontUsb")->isVisible() &&
               browse->findChild<QPushButton*>("ejectBackUsb")->isVisible();
    });
    run.shown("mainscreen-sticks", run.window);
    run.Box("clearstorage", [&] { browse->findChild<QPushButton*>("clearInternal")->click(); });
    const Close select = Press("SelectMediaDialog", "Select");
    run.Boxes(run.Action(SAVE_FILE_TO_USB),
              {{"savejob-media", select}, {"savejob", Press(QMessageBox::Cancel)}});
    run.Boxes(run.Action(COPY_PRINTER_LOG_TO_USB),
              {{"copylogs-media", select}, {"copylogscomplete", Press(QMessageBox::Ok)}});
    for (const SimSticks::Socket socket : {SimSticks::FRONT, SimSticks::BACK})
        sockets.Pull(socket);
    run.Box("medianotfound", run.Action(SAVE_FILE_TO_USB));
}

} // namespace Detail

// The boxes of a power-up with a platform that does not move, which `build` starts by
// building the main window on `printer` (served with sensor readings within their
// time-out): the splash, the platform error with Diagnose, the diagnosis the operator
// answers with "it did not move", and the power-up's end. The names of the boxes that did
// not show.
inline QStringList PowerUpBoxes(SimPrinter& printer, const std::function<QWidget&()>& build,
                                const Shown& shown)
{
    using namespace Detail;
    TestSupport::WireStationSensors(printer, true);
    printer.station1.SetStuck(true);
    QStringList missing;
    // The splash opens with the window, without blocking, and goes by itself at a timer:
    // measured before any timer runs.
    const auto splash = [&] {
        QWidget& window = build();
        QCoreApplication::sendPostedEvents();
        const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
        const auto shownBox = std::find_if(boxes.begin(), boxes.end(),
                                           [](QMessageBox* box) { return box->isVisible(); });
        if (shownBox == boxes.end())
            missing << "splash";
        else
            shown("splash", **shownBox);
    };
    // The platform's time-outs pass before its error shows.
    const int powerUpMs = 60000;
    return missing + ShowInTurn(splash,
                                {{"platformerror-powerup", Press("Work", "Diagnose")},
                                 {"platformdiagnose-powerup", Press(QMessageBox::Ok)},
                                 {"platformdiagnose-question-powerup", Press(QMessageBox::No)},
                                 {"platformnotworking", Press(QMessageBox::Ok)},
                                 {"initthreaderror", Press(QMessageBox::Ok)}},
                                shown, powerUpMs);
}

// The boxes and the screen that show only under a condition of the machine, each opened
// by the code that opens it on the printer, with the condition made on the simulated
// printer: `window` runs the controller on `printer`, idle. The names of the boxes that
// did not show, empty when all did.
inline QStringList MachineBoxes(MainWindow& window, SimPrinter& printer, const Shown& shown)
{
    using namespace Detail;
    MachineRun run{window, *window.GetWork(), shown, {}};
    ConditionBoxes(run, printer);
    ServiceBoxes(run, printer);
    const QString job = ShowStoredJob(window);
    StickBoxes(run);
    PrintBoxes(run, printer, job);
    // The PRINT OPTIONS tab's Delete with the stored job selected.
    auto& menuArea = *static_cast<MenuAreaWidget*>(window.MenuArea());
    menuArea.Tabs().setCurrentIndex(MenuAreaWidget::OptionsTab);
    run.Box("deletejob", [&] { menuArea.Options()->DeleteButton()->click(); });
    return run.missing;
}

} // namespace BoxCatalog

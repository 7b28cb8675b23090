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
#include <QTabWidget>
#include <QTemporaryDir>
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

// Runs the event loop until `done` holds or five seconds have passed.
inline void ProcessUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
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

// Hands the box that `open` shows (at once or through the event loop) to `shown` as
// `name`, then lets `close` end it (by default unanswered) and waits until it has gone.
// False when no box showed within five seconds.
inline bool ShowModal(
    const QString& name, const std::function<void()>& open, const Shown& shown,
    const std::function<void(QDialog&)>& close = [](QDialog& box) { box.done(QDialog::Rejected); })
{
    struct Seen
    {
        bool shown = false;
        QPointer<QWidget> box;
    };
    const auto seen = std::make_shared<Seen>();
    TestSupport::AnswerNextModal([=](QWidget* modal) {
        seen->shown = true;
        seen->box = modal;
        QCoreApplication::processEvents();
        shown(name, *modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            close(*dialog);
    });
    open();
    ProcessUntil([&] { return seen->shown && (!seen->box || !seen->box->isVisible()); });
    return seen->shown;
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
    bool Serve()
    {
        if (printer)
            return true;
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 0;
        config.CMYK_AUTO_HEAD_CLEAN = config.WHITE_AUTO_HEAD_CLEAN = 0;
        TestSupport::InstallShippedScript("mount-stub", SimSticks::MOUNT_SCRIPT);
        return ServePrinter();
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

// The boxes and the screen that show only under a condition of the machine, each opened
// by the code that opens it on the printer, with the condition made on the simulated
// printer: `window` runs the controller on `printer`, idle. The names of the boxes that
// did not show, empty when all did.
inline QStringList MachineBoxes(MainWindow& window, SimPrinter& printer, const Shown& shown)
{
    using namespace Detail;
    ::Work& work = *window.GetWork();
    auto& menuArea = *static_cast<MenuAreaWidget*>(window.MenuArea());
    QStringList missing;
    const auto modal = [&](const QString& name, const std::function<void()>& open) {
        if (!ShowModal(name, open, shown))
            missing << name;
    };
    const auto action = [&](int code) {
        return [&work, code] { work.MenuActionEvent(code, -1, -1, 0); };
    };

    // The lid opened while idle; closing it closes the box.
    if (!ShowModal(
            "coveropen", [&] { printer.machine.SetLidOpen(true); }, shown,
            [&](QDialog&) { printer.machine.SetLidOpen(false); }))
        missing << "coveropen";
    modal("lidstate", action(POWER_LID_STATE));
    modal("laserreading", action(READ_LASER_SENSOR));

    // A cartridge without its chip, at a print start and at a routine's (timed Ignore).
    printer.inkSlots0.SetChip(1, SimInkSlotBoard::Chip::Absent);
    work.UpdateCartridgeStates();
    modal("cartridgecheck", [&] { work.CartridgesCheckDialog(false); });
    modal("cartridgecheck-timed", [&] { work.CartridgesCheckDialog(true); });
    printer.inkSlots0.SetChip(1, SimInkSlotBoard::Chip::Present);
    work.UpdateCartridgeStates();

    printer.station1.SetWasteTank(0);
    modal("wastetankfull", [&] { work.WasteTankFullMsg(); });
    printer.station1.SetWasteTank(1);
    bool ignored = false;
    modal("platformerror", [&] { work.PlatformErrorDialog(1, ignored, 30); });

    // The BROWSE tab with a stick in each socket, over the whole screen, and its Clear.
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
    shown("mainscreen-sticks", window);
    modal("clearstorage", [&] { browse->findChild<QPushButton*>("clearInternal")->click(); });
    for (const SimSticks::Socket socket : {SimSticks::FRONT, SimSticks::BACK})
        sockets.Pull(socket);

    // The PRINT OPTIONS tab's Delete with a stored job selected.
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
    QPushButton* remove = menuArea.Options()->DeleteButton();
    ProcessUntil([&] { return remove->isEnabled(); });
    menuArea.Tabs().setCurrentIndex(MenuAreaWidget::OptionsTab);
    modal("deletejob", [&] { remove->click(); });
    return missing;
}

} // namespace BoxCatalog

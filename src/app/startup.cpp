/*
 * Starts the printer program and ends it again. Before main, WhyNotRunHere decides whether the
 * process may run and BuildProcessObjects makes the process-wide objects; main then calls
 * InstallSignalHandlers and RunPrinter. RunPrinter sets up Qt, picks the layout, runs the main
 * window inside RunGuarded and passes its status to Leave, which does not return. A handled signal
 * takes another way out: its handler logs what it can under an alarm deadline and calls _exit,
 * skipping the steps of Leave.
 */
#include "app/startup.h"

#include "app/menumakers.h"

#include "controller/work.h"
#include "core/backtrace.h"
#include "core/buildtime.h"
#include "core/logger.h"
#include "core/qelexception.h"
#include "core/styles.h"
#include "core/translator.h"
#include "devices/bootloader.h"
#include "devices/canid.h"
#include "devices/esdcan.h"
#include "devices/lcd.h"
#include "devices/led.h"
#include "devices/mstation.h"
#include "jobs/jobs.h"
#include "operations/cartridgemanager.h"
#include "platform/instancelock.h"
#include "platform/signalsafe.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "remote/sarvente.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QProxyStyle>
#include <QThreadPool>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const ProductName = "Pelum Printer";
const char* const ProductVersion = "1.2.6.P";

// The system's texts of the handled signals, taken at installation: strsignal itself
// may lock or allocate, which a handler must not.
char signalTexts[NSIG][64];

// "<prefix><number> (<system's text>)" to the log; the caller holds the handler lock.
void LogFromHandler(const char* prefix, int signal)
{
    SignalSafeText line;
    line << prefix;
    line.Number(static_cast<unsigned long>(signal))
        << " (" << (signal > 0 && signal < NSIG ? signalTexts[signal] : "") << ')';
    logger().WriteLineFromHandler(line.Text());
}

// A handler that cannot finish (a lock the interrupted thread holds) still ends the
// process, with its own status, once this many seconds have passed.
const unsigned HandlerDeadlineSeconds = 5;
volatile sig_atomic_t statusAtDeadline = EXIT_CRASH;

// Uses _exit because exit handlers and static destructors might wait for the very lock that blocks
// the interrupted handler.
void handler_deadline(int)
{
    _exit(statusAtDeadline);
}

void ArmDeadline(int status)
{
    // Set before the alarm starts, so the deadline handler finds the status of this signal.
    statusAtDeadline = status;
    alarm(HandlerDeadlineSeconds);
}

void exception_signal_handler(int signal, siginfo_t*, void*)
{
    // Armed first, since taking the log lock below is a step that may block for good.
    ArmDeadline(EXIT_CRASH);
    Logger::HandlerLock logLock(logger());
    LogFromHandler("=== received signal ", signal);
    dump_backtrace_in_handler(true);
    _exit(EXIT_CRASH);
}

void exit_application(int signal, siginfo_t*, void*)
{
    ArmDeadline(EXIT_SIGNAL);
    SignalSafeText line;
    line << "Caught Exit Signal ";
    line.Number(static_cast<unsigned long>(signal)) << '!';
    // Goes to syslog before the log lock is taken, so this line gets out even if the lock never
    // comes.
    SysLogFromHandler(LOG_ERR, line.Text());
    Logger::HandlerLock logLock(logger());
    LogFromHandler("=== signal ", signal);
    _exit(EXIT_SIGNAL);
}

struct HandledSignal
{
    int number;
    const char* failure;
};

// Fills the mask and the signal texts for the whole group before the first sigaction, since a
// handler may run as soon as it is installed. The mask holds back the group's other signals while
// a handler runs; SIGALRM is not in it, so the deadline can still interrupt.
void Install(const std::initializer_list<HandledSignal>& handled,
             void (*handler)(int, siginfo_t*, void*), int flags)
{
    struct sigaction action
    {
    };
    action.sa_sigaction = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const HandledSignal& s : handled) {
        sigaddset(&action.sa_mask, s.number);
        std::snprintf(signalTexts[s.number], sizeof signalTexts[s.number], "%s",
                      strsignal(s.number));
    }
    for (const HandledSignal& s : handled) {
        if (sigaction(s.number, &action, nullptr) != 0)
            SysLog(LOG_DEBUG, "%s", s.failure);
    }
}

// Everything `main` undoes on its way out, in its order; ends the process. Workers of
// the global pool stop first, or the pool's destruction at exit would wait for them.
[[noreturn]] void Leave(int status)
{
    // Asks first, so that leaving does not call for a CAN device that was never created.
    if (ESDCAN::IsInstanceCreated())
        ESDCAN::GetCANDevice()->StopReceiverThread();
    sarvente().StopNow();
    freeStyleOverrides();
    logger().setEnableSarvente(false);
    // Runs exit handlers and static destructors but does not unwind the stack, so the QApplication
    // in RunPrinter is not destroyed.
    std::exit(status);
}

void ShowApplicationError(const QELException& error)
{
    logger() << Logger::info(QStringLiteral("Application Error: %1").arg(error.what()));
    MessageBox box(nullptr);
    box.setMaximumSize(300, 300);
    box.setText(QStringLiteral("Application Error"));
    // Escaped so that angle brackets in the error text are not read as HTML.
    box.setInformativeText(QString::fromUtf8(error.what()).toHtmlEscaped());
    box.exec(0);
}

// Off the printer, runs side by side (tests, a second dev run) each take a job port of
// their own from PRINTER_JOB_PORT.
void TakeJobPortFromEnvironment()
{
    if (SysRoot::IsDevice())
        return;
    bool ok = false;
    const uint port = qEnvironmentVariable("PRINTER_JOB_PORT").toUInt(&ok);
    // Text that is no number, 0 or 65536 leaves the port unchanged.
    if (ok && port > 0 && port <= 65535)
        Jobs::SetNetworkPort(quint16(port));
}

int RunMainWindow(MainWindow::ScreenSize layout)
{
    logger() << Logger::info(QStringLiteral("Printer Application Start") +
                             QStringLiteral(" - %1 version %2 built %3")
                                 .arg(ProductName, ProductVersion, BUILD_TIMESTAMP));
    MenuDisplay::SetDialogMakers(MenuMakers());
    // Owned by this scope, so the window is gone before Leave runs, also when an exception passes
    // through.
    std::unique_ptr<MainWindow> window(new MainWindow(layout, nullptr));
    window->show();
    const int status = QApplication::exec();
    window->close();
    logger() << Logger::info(QStringLiteral("Printer Application Quit"));
    return status;
}

} // namespace

// Only an exact match of both sides selects a layout; 800 x 600 falls back to 1280x800 and is
// logged as unsupported. An unknown size takes the same layout with no log line, and width and
// height are then ignored.
ScreenChoice ChooseScreenLayout(bool sizeKnown, int width, int height)
{
    if (!sizeKnown)
        return {MainWindow::SCREEN_SIZE_1280x800, 0, QString()};
    if (width == 1280 && height == 800)
        return {MainWindow::SCREEN_SIZE_1280x800, 0, QStringLiteral("Screen size: 1280x800")};
    if (width == 1024 && height == 768)
        return {MainWindow::SCREEN_SIZE_1024x768, -2, QStringLiteral("Screen size: 1024x768")};
    if (width == 1024 && height == 600)
        return {MainWindow::SCREEN_SIZE_1024x600, 0, QStringLiteral("Screen size: 1024x600")};
    return {MainWindow::SCREEN_SIZE_1280x800, 0,
            QStringLiteral("Unsupported screen size: %1 x %2").arg(width).arg(height)};
}

namespace {

// The touch screen has no keyboard: no button underlines a keyboard shortcut (Qt's standard
// buttons carry one in every language).
class TouchStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

void ApplyScreenStyle(int fontStep)
{
    if (!dynamic_cast<TouchStyle*>(QApplication::style()))
        QApplication::setStyle(new TouchStyle);
    setFontSizes(fontStep);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    qApp->setStyleSheet(joinStyles({dialog_styles, pushbutton_styles}));
}

std::string WhyNotRunHere()
{
    if (SysRoot::IsDevice()) {
        if (access("/usr/local/bin/appsettings.xml", F_OK) == 0)
            return {};
        return "printer: this is not the printer (no /usr/local/bin/appsettings.xml); "
               "set PRINTER_ROOT to a platform root (see README)";
    }
    // The result is ignored, since mkdir also fails when the folder is already there.
    mkdir(SysRoot::Path(std::string("/run")).c_str(), 0755);
    const std::string lock = SysRoot::Path(std::string("/run/printer.lock"));
    // Only HeldElsewhere refuses; with any other result the program runs.
    if (InstanceLock::Take(lock) != InstanceLock::Result::HeldElsewhere)
        return {};
    return "printer: another printer program runs on " + SysRoot::Root();
}

// Runs during static initialisation, when RunPrinter has not yet made the QApplication. The plain
// calls discard their results and are made for the objects they create on first use, so moving a
// line changes the order of construction.
void BuildProcessObjects()
{
    logger();
    sarvente();
    translator();
    Work::PrinterStateText(PRINTER_POWERUP);
    Jobs::GetJobInfo();
    (void)BUILD_TIMESTAMP;
    CartridgeManager::Self()->SetOutputs(
        {[](bool on) { on ? LED::ink_error().On() : LED::ink_error().Off(); },
         [](int canDevice) { FirmwareInfo(CanId::GROUP_INK, canDevice).ResetFirmware(); }});
    StandbyThread::Instance();
    MStation::Instance(); // first use of the settings record and of the CAN device
}

void InstallSignalHandlers()
{
    PrepareBacktraceInHandler();
    PrepareSysLogFromHandler();
    struct sigaction deadline
    {
    };
    deadline.sa_handler = handler_deadline;
    sigemptyset(&deadline.sa_mask);
    // Installed before the other handlers, which start the alarm: by default SIGALRM would end the
    // process without the chosen status.
    sigaction(SIGALRM, &deadline, nullptr);
    Install({{SIGSEGV, "CANNOT set SIGSEGV handler"},
             {SIGFPE, "CANNOT set SIGFPE handler"},
             {SIGBUS, "CANNOT set SIGBUS handler"},
             {SIGILL, "CANNOT set SIGILL handler"},
             {SIGABRT, "CANNOT set SIGABRT handler"}},
            exception_signal_handler, SA_SIGINFO);
    Install({{SIGINT, "CANNOT set SIGINT handler"},
             {SIGTERM, "CANNOT set SIGTERM handler"},
             {SIGHUP, "CANNOT set SIGHUP handler"}},
            exit_application, SA_SIGINFO | SA_RESTART);
}

void RunPrinter(int argc, char** argv)
{
    // Made first, because the platform name, font and style calls below need it.
    QApplication app(argc, argv);
    TakeJobPortFromEnvironment();
    QThreadPool::globalInstance()->setMaxThreadCount(32);
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    if (QApplication::platformName() == QLatin1String("vnc"))
        LCD::LcdInstance().ReportPointerReleases();

    int width = 0;
    int height = 0;
    const bool sizeKnown = LCD::screensize(width, height);
    const ScreenChoice screen = ChooseScreenLayout(sizeKnown, width, height);
    if (!screen.logLine.isEmpty())
        logger() << Logger::info(screen.logLine);

    checkStyleOverrides(SysRoot::AppDir());
    ApplyScreenStyle(screen.fontStep);

    Leave(RunGuarded([&] { return RunMainWindow(screen.layout); }));
}

int RunGuarded(const std::function<int()>& run)
{
    // Both catch blocks fall through to the return below. An exception let past here would end in
    // std::terminate and so in the SIGABRT handler.
    try {
        return run();
    } catch (const QELException& error) {
        ShowApplicationError(error);
    } catch (...) {
        logger() << Logger::info(QStringLiteral("Unknown exception occured!"));
    }
    return EXIT_CRASH;
}

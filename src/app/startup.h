#pragma once

#include "controller/mainbbbwindow.h"
#include "core/exitstatus.h"

#include <QString>
#include <functional>
#include <string>

// The screen layout and font step for a frame-buffer size, and the line to log for it
// (empty when none is logged).
struct ScreenChoice
{
    MainWindow::ScreenSize layout;
    int fontStep;
    QString logLine;
};
ScreenChoice ChooseScreenLayout(bool sizeKnown, int width, int height);

// The font sizes, font and application style sheet the program starts with on a screen
// whose layout shifts the fonts by `fontStep` points (also for the screenshot tools and
// the tests that look at the screens).
void ApplyScreenStyle(int fontStep);

// Whether this process may run the printer: on the printer itself (no root) only where the
// application folder holds its settings file, and under a root only while no other
// printer program runs there (the root's lock is then held until the process ends).
// Empty when it may; else the one line that says why not. Touches nothing else.
std::string WhyNotRunHere();

// Builds the process-wide objects in the order the rest of the program relies on.
void BuildProcessObjects();

// Installs the crash handler (SIGSEGV, SIGFPE, SIGBUS, SIGILL, SIGABRT) and the
// termination handler (SIGINT, SIGTERM, SIGHUP); a failed install goes to syslog.
void InstallSignalHandlers();

// Runs the program from the application object on and ends the process.
[[noreturn]] void RunPrinter(int argc, char** argv);

// Runs `run` (the main window's life); an exception ends it with status 4 after the
// "Application Error" box or the log line for an unknown exception.
int RunGuarded(const std::function<int()>& run);

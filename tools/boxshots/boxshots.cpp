// Renders each kind of box over a 1280x800 main window to PNG files, to look at them
// as the touch screen shows them. Usage: boxshots OUTPUT_FOLDER (any Qt platform,
// offscreen included).
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "widgets/inprogress.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/timedmessagebox.h"
#include "widgets/timerbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

namespace {

void Save(QWidget& window, QWidget& box, const QString& folder, const QString& name)
{
    box.show();
    QCoreApplication::processEvents();
    QPixmap screen = window.grab();
    QPainter painter(&screen);
    painter.drawPixmap(box.pos(), box.grab());
    painter.end();
    const QString path = folder + "/" + name + ".png";
    if (!screen.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    box.hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: boxshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Without the controller: nothing starts that could open a box of its own.
    MainWindow window(MainWindow::SCREEN_SIZE_1280x800, MainWindow::DefaultAreas(), nullptr,
                      MainWindow::WithoutController);
    window.setStyleSheet("QMainWindow { background: #d8dde3; }");
    window.show();
    QWidget* parent = window.Central();

    MessageBox message(parent);
    message.setWindowTitle("Job error");
    message.setIcon(QMessageBox::Critical);
    message.setInformativeText("Failed to open file: /media/internal/T-shirt front print "
                               "with a long name.tovarn\nThe job was removed.");
    message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    message.prepareText();
    Save(window, message, folder, "messagebox");

    TimerBox timer(parent, "Shutdown Confirmation",
                   "The printer will begin to shut down in %1 seconds", 10, false, true);
    timer.prepareText();
    Save(window, timer, folder, "timerbox");

    TimedMessageBox timed(parent);
    timed.setWindowTitle("Platform Error");
    timed.setIcon(QMessageBox::Warning);
    timed.setInformativeText("The maintenance platform did not lower.");
    timed.addButton("Retry", QMessageBox::AcceptRole, 0);
    timed.addButton("Ignore", QMessageBox::RejectRole, 10);
    timed.prepareText();
    Save(window, timed, folder, "timedmessagebox");

    PopupDialog popup(parent, "Select Media", 40, 60);
    auto* content = new QVBoxLayout;
    content->addWidget(new QLabel("Internal storage"));
    content->addWidget(new QLabel("USB front"));
    popup.setLayout(content);
    Save(window, popup, folder, "popupdialog");

    LargeCountTimerBox countdown(parent, "Ink Fill", "Filling the ink lines. Please wait.", 95,
                                 false, false);
    Save(window, countdown, folder, "largecounttimerbox");

    InProgress spinner(parent, 0);
    Save(window, spinner, folder, "inprogress");
    return 0;
}

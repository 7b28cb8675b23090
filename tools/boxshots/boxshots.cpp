// Renders each kind of box and text dialog over a main window of each screen layout to
// PNG files (name-WIDTHxHEIGHT.png), to look at them as the touch screen shows them.
// Usage: boxshots OUTPUT_FOLDER [TRANSLATION.qm] (any Qt platform, offscreen included);
// the boxes with the program's own texts show the translation's language.
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "screens/aboutdialog.h"
#include "screens/dialogdisplay.h"
#include "widgets/inprogress.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/timedmessagebox.h"
#include "widgets/timerbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTranslator>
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

void ShootLayout(MainWindow::ScreenSize layout, const QString& folder)
{
    // Without the controller: nothing starts that could open a box of its own.
    MainWindow window(layout, MainWindow::DefaultAreas(), nullptr, MainWindow::WithoutController);
    window.setStyleSheet("QMainWindow { background: #d8dde3; }");
    window.show();
    QWidget* parent = window.Central();
    const QString size = QString("-%1x%2").arg(window.width()).arg(window.height());
    const auto save = [&](QWidget& box, const char* name) {
        Save(window, box, folder, name + size);
    };
    MessageBox message(parent);
    message.setWindowTitle("Job error");
    message.setIcon(QMessageBox::Critical);
    message.setInformativeText("Failed to open file: /media/internal/T-shirt front print "
                               "with a long name.tovarn\nThe job was removed.");
    message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    message.prepareText();
    save(message, "messagebox");

    // The controller's information box: a text a board or a worker reported, and that of a
    // start from a damaged settings file.
    const auto information = [&](const QString& body, const char* name) {
        MessageBox box(parent);
        box.setText(QCoreApplication::translate("Work", "Information Message"));
        box.setInformativeText(body.toHtmlEscaped());
        box.prepareText();
        save(box, name);
    };
    information("Error talking to carriage", "informationbox");
    information(Work::SettingsRecoveryText({SettingsRecovery::Defaults, true}), "settingsrecovery");

    TimerBox timer(parent, "Shutdown Confirmation",
                   "The printer will begin to shut down in %1 seconds", 10, false, true);
    timer.prepareText();
    save(timer, "timerbox");

    TimedMessageBox timed(parent);
    timed.setWindowTitle("Platform Error");
    timed.setIcon(QMessageBox::Warning);
    timed.setInformativeText("The maintenance platform did not lower.");
    timed.addButton("Retry", QMessageBox::AcceptRole, 0);
    timed.addButton("Ignore", QMessageBox::RejectRole, 10);
    timed.prepareText();
    save(timed, "timedmessagebox");

    PopupDialog popup(parent, "Select Media", 40, 60);
    auto* content = new QVBoxLayout;
    content->addWidget(new QLabel("Internal storage"));
    content->addWidget(new QLabel("USB front"));
    popup.setLayout(content);
    save(popup, "popupdialog");

    LargeCountTimerBox countdown(parent, "Ink Fill", "Filling the ink lines. Please wait.", 95,
                                 false, false);
    save(countdown, "largecounttimerbox");

    InProgress spinner(parent, 0);
    save(spinner, "inprogress");

    AboutMenu about(parent);
    save(about, "about");

    DialogDisplay progress(parent, true);
    progress.setWindowTitle("Update board firmware");
    progress.SetUpdateStatus("Entering boot loader ...");
    for (int page = 0; page < 40; ++page)
        progress.SetUpdateStatus(
            QString("Page 0x%1 written, CRC checked").arg(0x1000 + page * 512, 0, 16));
    progress.SetUpdateDone(0, true);
    save(progress, "dialogdisplay");

    // A licence text longer than the dialog, shown from its start.
    DialogDisplay licences(parent, false);
    licences.setWindowTitle("Licenses");
    QString text = "Printer controller software\n\nOpen-source components:\n";
    for (int component = 1; component <= 30; ++component)
        text += QString("\nComponent %1\n    Licence %1, https://example.org/%1\n").arg(component);
    licences.SetUpdateStatus(text);
    licences.ShowFromStart();
    save(licences, "licences");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTranslator language;
    if (argc < 2 || argc > 3 || (argc == 3 && !language.load(QString::fromLocal8Bit(argv[2])))) {
        std::fprintf(stderr, "usage: boxshots OUTPUT_FOLDER [TRANSLATION.qm]\n");
        return 2;
    }
    QApplication::installTranslator(&language);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (MainWindow::ScreenSize layout :
         {MainWindow::SCREEN_SIZE_1280x800, MainWindow::SCREEN_SIZE_1024x768,
          MainWindow::SCREEN_SIZE_1024x600})
        ShootLayout(layout, folder);
    return 0;
}

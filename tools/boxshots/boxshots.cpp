// Renders every box, dialog and menu page over a main window of each screen layout to PNG
// files (name-WIDTHxHEIGHT.png), to look at them as the touch screen shows them, on the
// style the program starts with. Usage: boxshots OUTPUT_FOLDER [FOLDER/tovarn_<code>.qm] (any
// Qt platform, offscreen included); with a translation file they show its language, Qt's
// standard buttons too (qt_<code>.qm beside it). The boxes of a condition of the machine
// open on the simulated printer, on the screen PRINTER_SCREEN names (1024x600 when unset).
#include "app/startup.h"
#include "boxcatalog.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "core/styles.h"
#include "languagefile.h"
#include "widgets/inprogress.h"
#include "widgets/popupdialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

namespace {

void Save(QWidget& window, QWidget& box, const QString& path)
{
    QPixmap screen = window.grab();
    QPainter painter(&screen);
    painter.drawPixmap(window.mapFromGlobal(box.pos()), box.grab());
    painter.end();
    if (!screen.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Saves what the catalogue shows over `window` as <name>-<width>x<height>.png.
BoxCatalog::Shown SaveOver(QWidget& window, const QString& folder)
{
    const QString size = QString("-%1x%2").arg(window.width()).arg(window.height());
    return [&window, folder, size](const QString& name, QWidget& box) {
        Save(window, box, folder + "/" + name + size + ".png");
    };
}

// With the controller on the simulated printer, on PRINTER_SCREEN's screen (the program
// builds one controller in its life) in `language`: the boxes of a condition of the machine.
void ShootMachineBoxes(const QString& language, const QString& folder)
{
    BoxCatalog::MachineRig machine;
    if (!machine.Serve())
        return;
    const ScreenChoice screen = BoxCatalog::MachineRig::Screen();
    ApplyScreenStyle(screen.fontStep);
    AppSettings::Config().LANGUAGE_CODE = language; // the controller selects it at its start
    {
        MainWindow window(screen.layout);
        window.show();
        if (!BoxCatalog::MachineRig::Idle(window)) {
            std::fprintf(stderr, "the controller did not power up to idle\n");
            return;
        }
        const QStringList missing =
            BoxCatalog::MachineBoxes(window, machine.Printer(), SaveOver(window, folder));
        for (const QString& name : missing)
            std::fprintf(stderr, "%s did not show\n", qPrintable(name));
    }
    freeStyleOverrides();
}

void ShootLayout(MainWindow::ScreenSize layout, int fontStep, const QString& folder)
{
    ApplyScreenStyle(fontStep);
    {
        // Without the controller: nothing starts that could open a box of its own.
        MainWindow window(layout, MainWindow::DefaultAreas(), nullptr,
                          MainWindow::WithoutController);
        window.setStyleSheet("QMainWindow { background: #d8dde3; }");
        window.show();
        QWidget* parent = window.Central();
        const BoxCatalog::Shown save = SaveOver(window, folder);
        BoxCatalog::MessageBoxes(parent, save);
        BoxCatalog::CountdownBoxes(parent, save);
        BoxCatalog::TextDialogs(parent, save);
        BoxCatalog::ServiceDialogs(parent, save);
        BoxCatalog::MenuPages(parent, save);

        PopupDialog popup(parent, "Select Media", 40, 60);
        auto* content = new QVBoxLayout;
        content->addWidget(new QLabel("Internal storage"));
        content->addWidget(new QLabel("USB front"));
        popup.setLayout(content);
        popup.show();
        save("popupdialog", popup);
        InProgress spinner(parent, 0);
        spinner.show();
        save("inprogress", spinner);
    }
    freeStyleOverrides();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<Translator> language;
    if (argc == 3)
        language = TestSupport::InstallLanguageFile(QString::fromLocal8Bit(argv[2]));
    if (argc < 2 || argc > 3 || (argc == 3 && !language)) {
        std::fprintf(stderr, "usage: boxshots OUTPUT_FOLDER [FOLDER/tovarn_<code>.qm]\n");
        return 2;
    }
    if (language)
        BoxCatalog::MachineRig::InstallLanguages(QFileInfo(QString::fromLocal8Bit(argv[2])).path());
    if (language && !TestSupport::QtTextsTranslated())
        std::fprintf(stderr, "no qt_<code>.qm beside the translation: Qt's buttons stay English\n");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1280x800, 0, folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1024x768, -2, folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1024x600, 0, folder);
    ShootMachineBoxes(language ? language->getCurrentCode() : QStringLiteral("en"), folder);
    return 0;
}

// Renders every box, dialog and menu page over a main window of each screen layout to PNG
// files (name-WIDTHxHEIGHT.png), to look at them as the touch screen shows them, on the
// style the program starts with. Usage: boxshots OUTPUT_FOLDER [TRANSLATION.qm] (any Qt
// platform, offscreen included); with a translation file they show its language.
#include "app/startup.h"
#include "boxcatalog.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "core/styles.h"
#include "widgets/inprogress.h"
#include "widgets/popupdialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTranslator>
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
        const QString size = QString("-%1x%2").arg(window.width()).arg(window.height());
        const BoxCatalog::Shown save = [&](const QString& name, QWidget& box) {
            Save(window, box, folder + "/" + name + size + ".png");
        };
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
    QTranslator language;
    if (argc < 2 || argc > 3 || (argc == 3 && !language.load(QString::fromLocal8Bit(argv[2])))) {
        std::fprintf(stderr, "usage: boxshots OUTPUT_FOLDER [TRANSLATION.qm]\n");
        return 2;
    }
    QApplication::installTranslator(&language);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1280x800, 0, folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1024x768, -2, folder);
    ShootLayout(MainWindow::SCREEN_SIZE_1024x600, 0, folder);
    return 0;
}

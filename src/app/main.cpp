#include "core/buildtime.h"
#include "core/logger.h"
#include "remote/sarvente.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    logger() << Logger::info(QStringLiteral("Printer Application Start") +
                             QStringLiteral(" - %1 version %2 built %3")
                                 .arg("Pelum Printer", "1.2.6.P", BUILD_TIMESTAMP));
    QWidget window;
    window.showFullScreen();
    const int status = app.exec();
    logger() << Logger::info(QStringLiteral("Printer Application Quit"));
    sarvente().StopNow();
    logger().setEnableSarvente(false);
    return status;
}

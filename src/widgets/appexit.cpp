/*
 * The constructor does all the work: it blocks until the box closes, and an exit only asks the
 * event loop to end.
 */
#include "widgets/appexit.h"

#include "widgets/timerbox.h"

#include <QCoreApplication>

AppExit::AppExit(QWidget* parent, const QString& titleStr, const QString& fmtStr, int exitReason,
                 int timeoutSecs)
{
    TimerBox box(parent, titleStr, fmtStr, timeoutSecs, false, true);
    const int result = box.exec(0);
    if (result == 1 || box.clickedButton() == box.button(QMessageBox::Ok))
        QCoreApplication::exit(exitReason);
}

#include "controller/central.h"

#include "controller/mainbbbwindow.h"
#include "core/msgevent.h"
#include "core/styles.h"

CentralWidget::CentralWidget(MainWindow* parent) : QWidget(parent), mainwindow(parent)
{
    setFont(QFont("DejaVu Sans"));
    setStyleSheet(joinStyles({font_styles, pushbutton_styles}));
    setAttribute(Qt::WA_AcceptTouchEvents);
}

// An own event that no receiver takes is dropped, not handed to the base class.
bool CentralWidget::event(QEvent* e)
{
    if (EventSender::isUserEvent(int(e->type())))
        return mainwindow->HandleUserEvent(e);
    return QWidget::event(e);
}

#pragma once

#include "core/msgevent.h"

#include <QList>
#include <QWidget>

namespace TestSupport {

// One of the system's own events as a screen posted it.
struct PostedEvent
{
    int type = 0;
    int request = 0; // ctrl_req or job_req
    int param1 = 0;
    int param2 = 0;
    int param3 = 0;
    double number = 0;
    QString path;
    bool flag = false; // the value of a bool event
};

// Stands in for the central widget: records the system's own events posted to it and
// frees their payloads.
class EventSink : public QWidget
{
public:
    explicit EventSink(QSize size = QSize(1280, 800)) { resize(size); }
    // Events still queued are taken, so that their payloads are freed.
    ~EventSink() override { QCoreApplication::sendPostedEvents(this); }

    bool event(QEvent* e) override
    {
        if (!EventSender::isUserEvent(int(e->type())))
            return QWidget::event(e);
        PostedEvent posted;
        posted.type = int(e->type());
        if (auto* control = dynamic_cast<PrinterControlEvent*>(e)) {
            const ControlEventInfo& info = *control->value;
            posted.request = info.ctrl_req;
            posted.param1 = info.ctrl_param1;
            posted.param2 = info.ctrl_param2;
            posted.param3 = info.ctrl_param3;
            posted.number = info.ctrl_number;
        } else if (auto* job = dynamic_cast<PrinterJobEvent*>(e)) {
            posted.request = job->value->job_req;
            posted.path = job->value->job_path;
            posted.param1 = job->value->param1;
            posted.param2 = job->value->param2;
        } else if (auto* flag = dynamic_cast<ActionEvent<bool>*>(e)) {
            posted.flag = flag->value;
        }
        EventSender::DeletePayload(e);
        events << posted;
        return true;
    }

    QList<PostedEvent> events;
};

} // namespace TestSupport

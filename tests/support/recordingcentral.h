#pragma once

#include "core/msgevent.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

// Stands in for the main window's central widget: records the controller's own events
// and frees their payloads as their receivers would. With `route` set, the controller's
// own events go on to it after they are recorded, as the main window routes them.
class RecordingCentral : public QWidget
{
public:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (!EventSender::isUserEvent(type))
            return QWidget::event(e);
        Record(e);
        if (route && EventSender::IsWorkEvent(type))
            route(e);
        else
            EventSender::DeletePayload(e);
        return true;
    }
    void Clear()
    {
        types.clear();
        controlRequests.clear();
        controlActions.clear();
        jobRequests.clear();
        infoTexts.clear();
        values.clear();
        usbReports.clear();
    }
    bool Received(int type, const QVariant& value) const { return values.contains({type, value}); }

    std::function<void(QEvent*)> route;
    QList<int> types;
    QList<int> controlRequests;
    QList<QPair<int, int>> controlActions; // request and first parameter
    QList<int> jobRequests;
    QStringList infoTexts;
    QList<QPair<int, QVariant>> values; // type and value of the plain-valued events
    QList<QPair<int, int>> usbReports;  // device and event of the stick reports

private:
    void Record(QEvent* e)
    {
        types << int(e->type());
        if (auto* control = dynamic_cast<PrinterControlEvent*>(e)) {
            controlRequests << control->value->ctrl_req;
            controlActions << qMakePair(control->value->ctrl_req, control->value->ctrl_param1);
        }
        if (auto* job = dynamic_cast<PrinterJobEvent*>(e))
            jobRequests << job->value->job_req;
        if (auto* info = dynamic_cast<InfoEvent*>(e))
            infoTexts << info->value;
        if (auto* flag = dynamic_cast<ActionEvent<bool>*>(e))
            values.append({int(e->type()), flag->value});
        else if (auto* number = dynamic_cast<ActionEvent<int>*>(e))
            values.append({int(e->type()), number->value});
        if (auto* usb = dynamic_cast<JobMenuUsbEvent*>(e))
            usbReports.append({usb->value->device, usb->value->event});
    }
};

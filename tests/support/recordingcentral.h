#pragma once

#include "core/msgevent.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

// Stands in for the main window's central widget: records the controller's own events
// and frees their payloads as their receivers would.
class RecordingCentral : public QWidget
{
public:
    bool event(QEvent* e) override
    {
        if (!EventSender::isUserEvent(int(e->type())))
            return QWidget::event(e);
        types << int(e->type());
        if (auto* control = dynamic_cast<PrinterControlEvent*>(e)) {
            controlRequests << control->value->ctrl_req;
            controlActions << qMakePair(control->value->ctrl_req, control->value->ctrl_param1);
        }
        if (auto* job = dynamic_cast<PrinterJobEvent*>(e))
            jobRequests << job->value->job_req;
        if (auto* info = dynamic_cast<InfoEvent*>(e))
            infoTexts << info->value;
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
    }

    QList<int> types;
    QList<int> controlRequests;
    QList<QPair<int, int>> controlActions; // request and first parameter
    QList<int> jobRequests;
    QStringList infoTexts;
};

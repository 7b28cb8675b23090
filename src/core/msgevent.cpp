/*
 * Passes an event to Qt's queue, which owns it from then on, or disposes of it on the spot when
 * there is no receiver.
 */
#include "core/msgevent.h"

#include <QDebug>

void EventSender::PostEvent(QEvent* event) const { PostEventTo(eventReceiver, event); }

void EventSender::PostEventTo(QObject* receiver, QEvent* event)
{
    if (!receiver) {
        qDebug("WARNING: PostEvent eventReceiver is NULL!");
        // The payload goes first, because the pointer to it is read out of the event.
        DeletePayload(event);
        delete event;
        return;
    }
    QCoreApplication::postEvent(receiver, event, Qt::NormalEventPriority);
}

void EventSender::DeletePayload(QEvent* event)
{
    // The type number alone decides the cast, so each number must belong to exactly one payload
    // class.
    switch (int(event->type())) {
    case EVENT_PRINTER_CONTROL:
        delete static_cast<PrinterControlEvent*>(event)->value;
        break;
    case EVENT_PRINTER_JOB:
        delete static_cast<PrinterJobEvent*>(event)->value;
        break;
    case EVENT_JOB_MENU_USB:
        delete static_cast<JobMenuUsbEvent*>(event)->value;
        break;
    case EVENT_JOB_VIEW:
        delete static_cast<JobViewEvent*>(event)->value;
        break;
    case EVENT_INK_LEVEL:
        delete static_cast<InkLevelEvent*>(event)->value;
        break;
    default: // value payloads, and the ink label record the cartridge manager owns
        break;
    }
}

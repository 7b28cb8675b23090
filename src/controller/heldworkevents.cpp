/*
 * Keeps work alive past an event's delivery by building a new event of the same kind around the
 * old payload pointer. Hold queues the copy, PostAll hands the queue on, and the destructor frees
 * what was never posted.
 */
#include "controller/heldworkevents.h"

#include "core/logger.h"
#include "core/msgevent.h"
#include "operations/printcontrolthread.h"

namespace {

template <typename Rebuilt, typename Payload> QEvent* RebuildAround(QEvent* e)
{
    // An event whose class does not match its type number gives null, which makes Hold drop it.
    auto* original = dynamic_cast<ActionEvent<Payload>*>(e);
    return original ? new Rebuilt(original->value) : nullptr;
}

QEvent* Rebuild(QEvent* e)
{
    switch (int(e->type())) {
    case EVENT_INFO: {
        // Two classes share this type number; the refusal is tried first so that it keeps its own
        // data.
        if (auto* refused = dynamic_cast<JobRefusedEvent*>(e))
            return new JobRefusedEvent(refused->refusal);
        auto* info = dynamic_cast<InfoEvent*>(e);
        return info ? new InfoEvent(info->value, info->jobError) : nullptr;
    }
    case EVENT_PRINTER_CONTROL:
        return RebuildAround<PrinterControlEvent, ControlEventInfo*>(e);
    case EVENT_PRINTER_JOB:
        return RebuildAround<PrinterJobEvent, PrinterJobEventInfo*>(e);
    default:
        return nullptr;
    }
}

} // namespace

HeldWorkEvents::~HeldWorkEvents()
{
    for (QEvent* e : qAsConst(events)) {
        EventSender::DeletePayload(e);
        delete e;
    }
}

void HeldWorkEvents::Hold(QEvent* e)
{
    if (QEvent* rebuilt = Rebuild(e))
        events.append(rebuilt);
    else
        Drop(e, "controller not ready");
}

void HeldWorkEvents::PostAll(QObject* receiver)
{
    // The list is emptied before posting, so the destructor cannot free events that now belong to
    // the event queue.
    const QList<QEvent*> held = std::exchange(events, {});
    for (QEvent* e : held)
        EventSender::PostEventTo(receiver, e);
}

void HeldWorkEvents::Drop(QEvent* e, const char* reason)
{
    logger() << Logger::info(
        QStringLiteral("Event %1 dropped: %2").arg(int(e->type())).arg(QLatin1String(reason)));
    EventSender::DeletePayload(e);
}

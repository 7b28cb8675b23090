#pragma once

#include <QList>

class QEvent;
class QObject;

// Events for the controller that arrive while it is being built. Qt frees a delivered
// event on return, so each is rebuilt around the same payload and posted again once the
// controller exists. Kinds that cannot be rebuilt are dropped with a log line.
class HeldWorkEvents
{
public:
    HeldWorkEvents() = default;
    HeldWorkEvents(const HeldWorkEvents&) = delete;
    HeldWorkEvents& operator=(const HeldWorkEvents&) = delete;
    ~HeldWorkEvents();

    // Takes over the payload of `e`; the caller still owns `e` itself.
    void Hold(QEvent* e);
    // Posts every held event to `receiver` in arrival order.
    void PostAll(QObject* receiver);
    int Count() const { return events.size(); }

    // Frees the payload of an event no one will handle, with a log line.
    static void Drop(QEvent* e, const char* reason);

private:
    QList<QEvent*> events;
};

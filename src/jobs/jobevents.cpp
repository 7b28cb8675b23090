/*
 * Turns a receiver's job event number into a newly allocated event object for the controller; an
 * unknown number gives nullptr, which the caller must test for before posting.
 */
#include "jobs/jobevents.h"

#include "core/msgevent.h"

QEvent* NewJobEvent(int event, const QString& str)
{
    switch (event) {
    case JOB_EVENT_START:
        return new JobStartEvent(str);
    case JOB_EVENT_COMPLETE:
        return new JobSavedEvent(str);
    case JOB_EVENT_CANCEL:
        return new JobCancelEvent(str);
    case JOB_EVENT_REMOVE:
        return new JobRemoveEvent(str);
    case JOB_EVENT_REMOVED:
        return new JobRemovedEvent(str);
    case JOB_EVENT_INFO:
        return new InfoEvent(str);
    default:
        return nullptr;
    }
}

#pragma once

#include <QEvent>
#include <QString>

// The steps a job receiver reports, each with a file path (or a text for JOB_EVENT_INFO).
enum JobEventType
{
    JOB_EVENT_START = 0,
    JOB_EVENT_COMPLETE = 1,
    JOB_EVENT_CANCEL = 2,
    JOB_EVENT_REMOVE = 3,
    JOB_EVENT_REMOVED = 4,
    JOB_EVENT_INFO = 5,
};

// The controller's event for a receiver's job event: a job event with `str` as its path
// (information text for JOB_EVENT_INFO); nullptr for any other value. The caller posts it.
QEvent* NewJobEvent(int event, const QString& str);

#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <QWaitCondition>

// A queue shared by threads; every access holds its mutex. `_max` -1: no limit.
template <typename T> class QAsyncQueue
{
public:
    bool enqueue(const T& item)
    {
        QMutexLocker lock(&_mutex);
        if (_max >= 0 && _queue.size() >= _max)
            return false;
        _queue.enqueue(item);
        _added.wakeAll();
        return true;
    }

    // Takes the first item; waits up to `waitMs` for one when the queue is empty.
    bool dequeue(T* item, int waitMs = 0)
    {
        QMutexLocker lock(&_mutex);
        if (_queue.isEmpty() && waitMs > 0)
            _added.wait(&_mutex, waitMs);
        if (_queue.isEmpty())
            return false;
        *item = _queue.dequeue();
        return true;
    }

    bool isEmpty() const
    {
        QMutexLocker lock(&_mutex);
        return _queue.isEmpty();
    }

    // Empties the queue and returns what it held.
    QQueue<T> takeAll()
    {
        QMutexLocker lock(&_mutex);
        QQueue<T> items;
        items.swap(_queue);
        return items;
    }

    // Wakes a waiting dequeue, for instance to let it see a flag.
    void wakeAll()
    {
        QMutexLocker lock(&_mutex);
        _added.wakeAll();
    }

private:
    QQueue<T> _queue;
    mutable QMutex _mutex;
    QWaitCondition _added;
    int _max = -1;
};

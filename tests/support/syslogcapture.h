/*
 * Gathers system log lines for tests to query: the constructor installs a sink that appends each
 * line, and the destructor removes it. One mutex guards the list, since lines may arrive on other
 * threads while a test reads.
 */
#pragma once

#include "platform/syslog.h"

#include <QStringList>
#include <algorithm>
#include <mutex>

namespace TestSupport {

// Collects system log lines from every thread while it lives.
class SysLogCapture
{
public:
    SysLogCapture()
    {
        SetSysLogSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.append(QString::fromStdString(line));
        });
    }
    // The sink holds a pointer to this object, so it is taken off before the list goes; no earlier
    // sink is put back.
    ~SysLogCapture() { SetSysLogSink(nullptr); }

    // Returns a copy, so the searches below run without the lock.
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    bool Has(const QString& line) const { return Lines().contains(line); }
    bool HasLineStarting(const QString& start) const
    {
        const QStringList all = Lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const QString& line) { return line.startsWith(start); });
    }
    bool HasLineContaining(const QString& text) const
    {
        const QStringList all = Lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const QString& line) { return line.contains(text); });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

private:
    mutable std::mutex mutex;
    QStringList lines;
};

} // namespace TestSupport

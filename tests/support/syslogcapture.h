#pragma once

#include "platform/syslog.h"

#include <QStringList>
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
    ~SysLogCapture() { SetSysLogSink(nullptr); }

    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    bool Has(const QString& line) const { return Lines().contains(line); }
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

#include "platform/syslog.h"

#include "platform/sysroot.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

SysLogSink& Sink()
{
    static SysLogSink sink;
    return sink;
}

void AppendToMessagesFile(const std::string& line)
{
    const std::string path = SysRoot::Path(std::string("/var/log/messages"));
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    char host[64] = "printer";
    gethostname(host, sizeof host - 1);
    std::fprintf(file, "%s %s printer[%d]: %s\n", stamp, host, int(getpid()), line.c_str());
    std::fclose(file);
}

// With the sink mutex held.
void Dispatch(int priority, const char* text)
{
    if (Sink())
        Sink()(priority, text);
    else if (SysRoot::IsDevice())
        syslog(priority, "%s", text);
    else
        AppendToMessagesFile(text);
}

} // namespace

void SetSysLogSink(SysLogSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

void SysLog(int priority, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(SinkMutex());
    Dispatch(priority, buffer);
}

void SysLogFromHandler(int priority, const char* text)
{
    std::unique_lock<std::mutex> lock(SinkMutex(), std::try_to_lock);
    if (lock.owns_lock())
        Dispatch(priority, text);
}

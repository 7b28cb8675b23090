#include "platform/syslog.h"

#include "platform/signalsafe.h"
#include "platform/sysroot.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

const char* const SysLogIdentity = "printer";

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

// What a signal handler needs to write a system-log line, found beforehand.
struct HandlerTarget
{
    char messagesFile[PATH_MAX] = {};
    char host[64] = "printer";
};
HandlerTarget handlerTarget;

void FindHost(char* host, size_t size)
{
    if (gethostname(host, size - 1) != 0)
        std::strncpy(host, "printer", size - 1);
}

// One line as syslogd writes it into the messages file, with one write(2).
void AppendToMessagesFile(const char* path, const char* host, const char* text)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    SignalSafeText line;
    line.SysLogStamp(std::time(nullptr)) << ' ' << host << ' ' << SysLogIdentity << '[';
    line.Number(static_cast<unsigned long>(getpid())) << "]: ";
    line.OneLine(text) << '\n';
    line.WriteTo(fd);
    if (fd >= 0)
        close(fd);
}

// As syslog(3) sends it, without its lock and allocation: one datagram to /dev/log.
void SendToSysLogDaemon(int priority, const char* text)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    SignalSafeText line;
    line << '<';
    line.Number(static_cast<unsigned long>(LOG_USER | priority)) << '>';
    line.SysLogStamp(std::time(nullptr)) << ' ' << SysLogIdentity << '[';
    line.Number(static_cast<unsigned long>(getpid())) << "]: ";
    line.OneLine(text);
    sendto(fd, line.Text(), line.Size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
    close(fd);
}

void AppendToMessagesFile(const std::string& line)
{
    char host[64] = {};
    FindHost(host, sizeof host);
    AppendToMessagesFile(SysRoot::Path(std::string("/var/log/messages")).c_str(), host,
                         line.c_str());
}

// With the sink mutex held. The identity is set once, whatever the program file's name.
void SysLogDaemon(int priority, const char* text)
{
    static bool opened = false;
    if (!opened) {
        openlog(SysLogIdentity, LOG_PID, LOG_USER);
        opened = true;
    }
    syslog(priority, "%s", text);
}

// With the sink mutex held.
void Dispatch(int priority, const char* text)
{
    if (Sink())
        Sink()(priority, text);
    else if (SysRoot::IsDevice())
        SysLogDaemon(priority, text);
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

void PrepareSysLogFromHandler()
{
    PrepareSignalSafeTime();
    const std::string path = SysRoot::Path(std::string("/var/log/messages"));
    std::strncpy(handlerTarget.messagesFile, path.c_str(), sizeof handlerTarget.messagesFile - 1);
    FindHost(handlerTarget.host, sizeof handlerTarget.host);
}

// No lock: the line leaves in one datagram or one appending write(2), which no other
// writer can split, and the thread holding the sink lock may be the one interrupted.
void SysLogFromHandler(int priority, const char* text)
{
    if (SysRoot::IsDevice())
        SendToSysLogDaemon(priority, text);
    else if (handlerTarget.messagesFile[0])
        AppendToMessagesFile(handlerTarget.messagesFile, handlerTarget.host, text);
}

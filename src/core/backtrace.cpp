#include "core/backtrace.h"

#include "core/logger.h"
#include "platform/sysroot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace {

// The backtrace file and its older copy, resolved once so a signal handler need not.
struct FilePaths
{
    std::string file;
    std::string older;
};

const FilePaths& Paths()
{
    static const FilePaths paths = [] {
        const std::string file = SysRoot::AppDir().toStdString() + "/stacktrace.log";
        return FilePaths{file, file + ".1"};
    }();
    return paths;
}

// Demangling in a signal handler reuses one buffer made beforehand.
char* handlerDemangleBuffer = nullptr;
size_t handlerDemangleSize = 0;

const char* const BacktraceBegin = "**********BACKTRACE BEGIN***********";
const char* const BacktraceEnd = "**********BACKTRACE END***********";
const int HandlerLogWaitMs = 200;

// One output line of the backtrace: to the file, to the log and, if asked, to the screen.
// The log line has the same text as the file line.
class BacktraceWriter
{
public:
    BacktraceWriter(bool screenOutput, bool inHandler) : screen(screenOutput), handler(inHandler)
    {
        const FilePaths& paths = Paths();
        struct stat info
        {
        };
        if (stat(paths.file.c_str(), &info) == 0 && info.st_size > MaxBacktraceFileSize)
            rename(paths.file.c_str(), paths.older.c_str());
        fd = open(paths.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }

    ~BacktraceWriter()
    {
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }

    void StartFile()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[64];
        char text[128];
        std::snprintf(text, sizeof text, "%s\n=== %s", BacktraceBegin, asctime_r(&local, stamp));
        ToFile(text);
    }

    void Line(const char* text)
    {
        char line[512];
        std::snprintf(line, sizeof line, "%s\n", text);
        ToFile(line);
        ToLogAndScreen(text);
    }

    void Marker(const char* text) { ToLogAndScreen(text); }
    void EndFile()
    {
        char line[64];
        std::snprintf(line, sizeof line, "%s\n", BacktraceEnd);
        ToFile(line);
    }

private:
    void ToFile(const char* text)
    {
        if (fd >= 0 && write(fd, text, strlen(text)) < 0)
            return;
    }

    void ToLogAndScreen(const char* text)
    {
        if (handler)
            logger().WriteLineFromHandler(text, HandlerLogWaitMs);
        else
            logger() << QString::fromLocal8Bit(text);
        if (screen &&
            (write(STDOUT_FILENO, text, strlen(text)) < 0 || write(STDOUT_FILENO, "\n", 1) < 0))
            screen = false;
    }

    int fd = -1;
    bool screen;
    bool handler;
};

void WriteFrame(BacktraceWriter& out, int n, unw_cursor_t* cursor, bool inHandler)
{
    unw_word_t ip = 0;
    unw_word_t offset = 0;
    unw_get_reg(cursor, UNW_REG_IP, &ip);
    char name[128];
    char line[512];
    if (unw_get_proc_name(cursor, name, sizeof name, &offset) != 0) {
        std::snprintf(line, sizeof line, "(%d)[0x%08lx]", n, static_cast<unsigned long>(ip));
        out.Line(line);
        return;
    }
    int status = -1;
    char* demangled =
        inHandler ? abi::__cxa_demangle(name, handlerDemangleBuffer, &handlerDemangleSize, &status)
                  : abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (inHandler && demangled)
        handlerDemangleBuffer = demangled; // grown by the demangler when it had to
    const char* shown = (status == 0 && demangled) ? demangled : name;
    std::snprintf(line, sizeof line, "(%d)[0x%08lx] : (%s+0x%lx)", n,
                  static_cast<unsigned long>(ip), shown, static_cast<unsigned long>(offset));
    out.Line(line);
    if (!inHandler)
        std::free(demangled);
}

// Not inlined: the walk skips exactly this frame and the public entry point above it.
__attribute__((noinline)) void WriteBacktrace(bool screenOutput, bool inHandler)
{
    BacktraceWriter out(screenOutput, inHandler);
    out.StartFile();
    out.Marker(BacktraceBegin);

    unw_context_t context;
    unw_cursor_t cursor;
    unw_getcontext(&context);
    unw_init_local(&cursor, &context);
    unw_step(&cursor); // into dump_backtrace's own frame
    for (int n = 0; unw_step(&cursor) > 0; ++n)
        WriteFrame(out, n, &cursor, inHandler);

    out.EndFile();
    out.Marker(BacktraceEnd);
}

} // namespace

__attribute__((noinline)) void dump_backtrace(bool screenOutput)
{
    WriteBacktrace(screenOutput, false);
}

__attribute__((noinline)) void dump_backtrace_in_handler(bool screenOutput)
{
    WriteBacktrace(screenOutput, true);
}

void PrepareBacktraceInHandler()
{
    Paths();
    if (!handlerDemangleBuffer) {
        handlerDemangleSize = 4096;
        handlerDemangleBuffer = static_cast<char*>(std::malloc(handlerDemangleSize));
    }
}

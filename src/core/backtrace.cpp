#include "core/backtrace.h"

#include "core/logger.h"
#include "platform/signalsafe.h"
#include "platform/sysroot.h"

#include <cstdlib>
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

const char* const BacktraceBegin = "**********BACKTRACE BEGIN***********";
const char* const BacktraceEnd = "**********BACKTRACE END***********";

// One output line of the backtrace: to the file, to the log and, if asked, to the screen.
// The log line has the same text as the file line. Nothing here allocates or locks on
// the handler's path.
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
        SignalSafeText text;
        text << BacktraceBegin << "\n=== ";
        text.AscTime(std::time(nullptr)) << '\n';
        text.WriteTo(fd);
    }

    void Line(const SignalSafeText& text)
    {
        ToFile(text.Text());
        ToLogAndScreen(text.Text());
    }

    void Marker(const char* text) { ToLogAndScreen(text); }
    void EndFile() { ToFile(BacktraceEnd); }

private:
    void ToFile(const char* text)
    {
        SignalSafeText line;
        line << text << '\n';
        line.WriteTo(fd);
    }

    void ToLogAndScreen(const char* text)
    {
        if (handler)
            logger().WriteLineFromHandler(text);
        else
            logger() << QString::fromLocal8Bit(text);
        SignalSafeText line;
        line << text << '\n';
        if (screen && !line.WriteTo(STDOUT_FILENO))
            screen = false;
    }

    int fd = -1;
    bool screen;
    bool handler;
};

// "(n)[0x<ip>] : (<name>+0x<offset>)"; names are demangled only outside a handler,
// where the demangler may allocate.
void WriteFrame(BacktraceWriter& out, int n, unw_cursor_t* cursor, bool inHandler)
{
    unw_word_t ip = 0;
    unw_word_t offset = 0;
    unw_get_reg(cursor, UNW_REG_IP, &ip);
    SignalSafeText line;
    line << '(';
    line.Number(static_cast<unsigned long>(n)) << ")[0x";
    line.Hex(ip, 8) << ']';
    char name[256];
    if (unw_get_proc_name(cursor, name, sizeof name, &offset) == 0) {
        int status = -1;
        char* demangled =
            inHandler ? nullptr : abi::__cxa_demangle(name, nullptr, nullptr, &status);
        line << " : (" << (status == 0 && demangled ? demangled : name) << "+0x";
        line.Hex(offset, 1) << ')';
        std::free(demangled);
    }
    out.Line(line);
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

// The empty statement after the call keeps it from becoming a jump that reuses this
// frame, so the walk skips the same frames in every build.
__attribute__((noinline)) void dump_backtrace(bool screenOutput)
{
    WriteBacktrace(screenOutput, false);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void dump_backtrace_in_handler(bool screenOutput)
{
    WriteBacktrace(screenOutput, true);
    asm volatile("" ::: "memory");
}

void PrepareBacktraceInHandler()
{
    Paths();
    PrepareSignalSafeTime();
}

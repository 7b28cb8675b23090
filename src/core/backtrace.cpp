#include "core/backtrace.h"

#include "core/logger.h"
#include "platform/signalsafe.h"
#include "platform/sysroot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

// Not declared by every compiler, but called by libraries built with others.
void operator delete(void*, std::size_t) noexcept;
void operator delete[](void*, std::size_t) noexcept;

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

// How frames are named: demangled outside a handler; raw inside one, where the demangler
// may allocate; not at all in a handler that interrupted the allocator, as libunwind's
// name lookup allocates too and would wait for the lock the interrupted frame holds.
enum class Naming
{
    Demangled,
    Raw,
    None
};

template <typename Function> unw_word_t EntryOf(Function* function)
{
    return reinterpret_cast<unw_word_t>(function);
}

// The entry points of the C and C++ allocators, or of the sanitizer's in front of them
// (whose strdup allocates without passing through malloc).
const unw_word_t AllocatorEntries[] = {
    EntryOf(&std::malloc),
    EntryOf(&std::calloc),
    EntryOf(&std::realloc),
    EntryOf(&std::free),
    EntryOf(&posix_memalign),
    EntryOf(&std::aligned_alloc),
    EntryOf(&strdup),
    EntryOf<void*(std::size_t)>(&::operator new),
    EntryOf<void*(std::size_t)>(&::operator new[]),
    EntryOf<void(void*) noexcept>(&::operator delete),
    EntryOf<void(void*) noexcept>(&::operator delete[]),
    EntryOf<void(void*, std::size_t) noexcept>(&::operator delete),
    EntryOf<void(void*, std::size_t) noexcept>(&::operator delete[]),
};

bool IsAllocatorEntry(unw_word_t address)
{
    return std::find(std::begin(AllocatorEntries), std::end(AllocatorEntries), address) !=
           std::end(AllocatorEntries);
}

// Whether one of the callers from `context` on, the interrupted ones included, is inside
// the allocator. Walking and reading procedure bounds allocate nothing.
bool InsideAllocator(unw_context_t* context)
{
    unw_cursor_t cursor;
    unw_init_local(&cursor, context);
    unw_proc_info_t info;
    while (unw_step(&cursor) > 0) {
        if (unw_get_proc_info(&cursor, &info) == 0 && IsAllocatorEntry(info.start_ip))
            return true;
    }
    return false;
}

// "(n)[0x<ip>] : (<name>+0x<offset>)", or "(n)[0x<ip>]" without a name.
void WriteFrame(BacktraceWriter& out, int n, unw_cursor_t* cursor, Naming naming)
{
    unw_word_t ip = 0;
    unw_word_t offset = 0;
    unw_get_reg(cursor, UNW_REG_IP, &ip);
    SignalSafeText line;
    line << '(';
    line.Number(static_cast<unsigned long>(n)) << ")[0x";
    line.Hex(ip, 8) << ']';
    char name[256];
    if (naming != Naming::None && unw_get_proc_name(cursor, name, sizeof name, &offset) == 0) {
        int status = -1;
        char* demangled = naming == Naming::Demangled
                              ? abi::__cxa_demangle(name, nullptr, nullptr, &status)
                              : nullptr;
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
    const Naming naming = !inHandler                  ? Naming::Demangled
                          : InsideAllocator(&context) ? Naming::None
                                                      : Naming::Raw;
    unw_init_local(&cursor, &context);
    unw_step(&cursor); // into dump_backtrace's own frame
    for (int n = 0; unw_step(&cursor) > 0; ++n)
        WriteFrame(out, n, &cursor, naming);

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

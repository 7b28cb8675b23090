#include "core/backtrace.h"

#include "core/logger.h"
#include "platform/sysroot.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace {

const char* const BacktraceBegin = "**********BACKTRACE BEGIN***********";
const char* const BacktraceEnd = "**********BACKTRACE END***********";

// One output line of the backtrace: to the file, to the log and, if asked, to the screen.
class BacktraceWriter
{
public:
    explicit BacktraceWriter(bool screenOutput) : screen(screenOutput)
    {
        const QByteArray path = (SysRoot::AppDir() + "/stacktrace.log").toLocal8Bit();
        file = std::fopen(path.constData(), "a");
    }

    ~BacktraceWriter()
    {
        if (file) {
            std::fflush(file);
            fsync(fileno(file));
            std::fclose(file);
        }
    }

    void StartFile()
    {
        if (!file)
            return;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[64];
        std::fprintf(file, "%s\n=== %s", BacktraceBegin, asctime_r(&local, stamp));
    }

    // `fileLine` has no line feed; `logLine` is the log's own form.
    void Line(const QByteArray& fileLine, const QString& logLine)
    {
        if (file)
            std::fprintf(file, "%s\n", fileLine.constData());
        logger() << logLine;
        if (screen)
            std::printf("%s\n", fileLine.constData());
    }

    void Marker(const char* text)
    {
        logger() << QString::fromLatin1(text);
        if (screen)
            std::printf("%s\n", text);
    }

    FILE* file = nullptr;

private:
    bool screen;
};

void WriteFrame(BacktraceWriter& out, int n, unw_cursor_t* cursor)
{
    unw_word_t ip = 0;
    unw_word_t offset = 0;
    unw_get_reg(cursor, UNW_REG_IP, &ip);
    char name[128];
    const QString address = QStringLiteral("%1").arg(qulonglong(ip), 8, 16, QLatin1Char('0'));
    if (unw_get_proc_name(cursor, name, sizeof name, &offset) != 0) {
        out.Line(QString::asprintf("(%d)[0x%08lx]", n, static_cast<unsigned long>(ip)).toLocal8Bit(),
                 QStringLiteral("(%1)[0x%2]").arg(n).arg(address));
        return;
    }
    int status = -1;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const char* shown = (status == 0 && demangled) ? demangled : name;
    out.Line(QString::asprintf("(%d)[0x%08lx] : (%s+0x%lx)", n, static_cast<unsigned long>(ip),
                                  shown, static_cast<unsigned long>(offset)).toLocal8Bit(),
             QStringLiteral("(%1)[0x%2] : (%3+0x%4)")
                 .arg(n)
                 .arg(address, QString::fromLatin1(shown))
                 .arg(qulonglong(offset), 0, 16));
    std::free(demangled);
}

} // namespace

void dump_backtrace(bool screenOutput)
{
    BacktraceWriter out(screenOutput);
    out.StartFile();
    out.Marker(BacktraceBegin);

    unw_context_t context;
    unw_cursor_t cursor;
    unw_getcontext(&context);
    unw_init_local(&cursor, &context);
    for (int n = 0; unw_step(&cursor) > 0; ++n)
        WriteFrame(out, n, &cursor);

    if (out.file)
        std::fprintf(out.file, "%s\n", BacktraceEnd);
    out.Marker(BacktraceEnd);
}

/*
 * Keeps the exception's text and dumps a backtrace from the constructor body.
 */
#include "core/qelexception.h"

#include "core/backtrace.h"

#include <atomic>

namespace {

// Atomic because any thread may throw while another switches backtraces.
std::atomic<bool> backtraces{true};

void DumpBacktrace()
{
    if (backtraces.load())
        dump_backtrace(false);
}

} // namespace

// std::string must not be built from null, so null becomes an empty text.
QELException::QELException(const char* exception) : ex(exception ? exception : "")
{
    DumpBacktrace();
}

QELException::QELException(const QString& exception) : ex(exception.toUtf8().toStdString())
{
    DumpBacktrace();
}

void QELException::SetBacktraces(bool on)
{
    backtraces.store(on);
}

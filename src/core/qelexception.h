#pragma once

#include <QString>
#include <exception>
#include <string>

// The system's one exception type. Every construction appends a backtrace of the
// constructing thread to the backtrace file and to the log while backtraces are on.
class QELException : public std::exception
{
public:
    explicit QELException(const char* exception);
    explicit QELException(const QString& exception);

    // On unless switched off: fuzz runs, which throw many expected exceptions and keep no
    // log, switch them off, since a backtrace takes longer than most inputs.
    static void SetBacktraces(bool on);

    const char* what() const noexcept override { return ex.c_str(); }

private:
    std::string ex;
};

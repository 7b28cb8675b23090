#pragma once

#include <QString>
#include <exception>
#include <string>

// The system's one exception type. Every construction appends a backtrace of the
// constructing thread to the backtrace file and to the log.
class QELException : public std::exception
{
public:
    explicit QELException(const char* exception);
    explicit QELException(const QString& exception);

    const char* what() const noexcept override { return ex.c_str(); }

private:
    std::string ex;
};

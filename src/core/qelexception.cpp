#include "core/qelexception.h"

#include "core/backtrace.h"

QELException::QELException(const char* exception) : ex(exception ? exception : "")
{
    dump_backtrace(false);
}

QELException::QELException(const QString& exception) : ex(exception.toUtf8().toStdString())
{
    dump_backtrace(false);
}

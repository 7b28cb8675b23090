#pragma once

#include <csignal>
#include <sys/resource.h>

namespace TestSupport {

// While it lives, no file this process writes grows past `bytes`, as on a full disk: a
// write beyond fails (or comes out short) instead of raising SIGXFSZ. Keep it to the call
// under test: the test's own output to a file is cut as well.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler(signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    const sighandler_t oldHandler;
    rlimit before{};
};

} // namespace TestSupport

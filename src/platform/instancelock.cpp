#include "platform/instancelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace InstanceLock {

Result Take(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Result::Taken; // the descriptor stays open: the lock lives with the process
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? Result::HeldElsewhere : Result::Unavailable;
}

} // namespace InstanceLock

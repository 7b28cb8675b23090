/*
 * Opens the byte stream to the printer gadget and builds the pseudo-terminal that stands in for
 * it. Open() uses an installed factory or else the device path, and sets raw mode only on a
 * terminal under a platform root. Failure paths save errno across close(), which could overwrite
 * the cause.
 */
#include "platform/printergadget.h"

#include "platform/openseam.h"
#include "platform/sysroot.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace PrinterGadget {
namespace {

OpenSeam<>& Seam()
{
    static OpenSeam<> seam;
    return seam;
}

int OpenDevice()
{
    const std::string path = SysRoot::Path(std::string(DEVICE_PATH));
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || SysRoot::IsDevice() || !isatty(fd))
        return fd;
    // The stand-in must carry every byte value unchanged, whoever opened it first.
    if (!MakeRaw(fd)) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void CloseKeepingErrno(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
}

} // namespace

int Open()
{
    return Seam().Open(OpenDevice);
}

void SetFactory(Factory factory)
{
    Seam().Set(std::move(factory));
}

bool MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    // A blocking read returns as soon as one byte is there, with no timer.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// On success the caller owns both descriptors; on failure holdSlave is left unwritten and both are
// closed.
int CreateStandIn(const std::string& linkPath, int* holdSlave)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    char slaveName[128];
    // The slave cannot be opened until it has been granted and unlocked.
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        CloseKeepingErrno(master);
        return -1;
    }
    const int slave = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        CloseKeepingErrno(master);
        return -1;
    }
    unlink(linkPath.c_str());
    // Raw mode is set before the link appears, so whoever opens the link finds the terminal
    // already raw.
    if (!MakeRaw(slave) || symlink(slaveName, linkPath.c_str()) != 0) {
        CloseKeepingErrno(slave);
        CloseKeepingErrno(master);
        return -1;
    }
    *holdSlave = slave;
    return master;
}

} // namespace PrinterGadget

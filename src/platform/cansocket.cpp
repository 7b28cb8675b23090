/*
 * Opens the socket that carries CAN frames. Open() goes through the seam: an installed factory
 * wins, otherwise the device gets a raw socket on the interface and a platform root gets a
 * connection to the simulated bus.
 */
#include "platform/cansocket.h"

#include "platform/openseam.h"
#include "platform/seqpacket.h"
#include "platform/sysroot.h"

#include <cstring>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CanSocket {
namespace {

OpenSeam<>& Seam()
{
    static OpenSeam<> seam;
    return seam;
}

int OpenRawInterface()
{
    const int fd = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0)
        return -1;
    const int loopback = 0;
    ifreq request{};
    // The request is zeroed and one byte is held back, so the name stays terminated.
    std::strncpy(request.ifr_name, INTERFACE, IFNAMSIZ - 1);
    sockaddr_can address{};
    address.can_family = AF_CAN;
    if (setsockopt(fd, SOL_CAN_RAW, CAN_RAW_LOOPBACK, &loopback, sizeof loopback) != 0 ||
        ioctl(fd, SIOCGIFINDEX, &request) != 0) {
        close(fd);
        return -1;
    }
    // Binding needs the interface's index, hence the lookup first; index 0 would bind to every CAN
    // interface.
    address.can_ifindex = request.ifr_ifindex;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectSimulatedBus()
{
    return ConnectSeqPacket(SysRoot::Path(std::string(SIMULATED_BUS_PATH)));
}

} // namespace

int Open()
{
    return Seam().Open(
        [] { return SysRoot::IsDevice() ? OpenRawInterface() : ConnectSimulatedBus(); });
}

void SetFactory(Factory factory)
{
    // The seam calls the factory with its mutex held, so a factory must not call Open or
    // SetFactory itself.
    Seam().Set(std::move(factory));
}

bool InterfacePresent()
{
    // The struct keyword is needed because the function stat hides the type's name.
    struct stat info
    {
    };
    return stat(SysRoot::Path(std::string(INTERFACE_PROBE_PATH)).c_str(), &info) == 0;
}

} // namespace CanSocket

/*
 * Carries out five USB requests on a descriptor, as usbdevfs ioctls or as datagrams on a socket.
 * Each request function looks at the descriptor itself, not at the root, so a socket from a
 * factory takes the socket way on a device as well. There Exchange drains old replies, sends one
 * request, waits for one reply and turns it into the ioctl convention. Replies carry no number
 * that ties them to a request, so a descriptor can have one request under way at a time.
 */
#include "platform/usbport.h"

#include "platform/openseam.h"
#include "platform/seqpacket.h"
#include "platform/sysroot.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace UsbPort {
namespace {

// Time-out of the set-up requests, which carry none of their own.
constexpr unsigned SETUP_TIMEOUT_MS = 1000;

OpenSeam<const std::string&>& Seam()
{
    static OpenSeam<const std::string&> seam;
    return seam;
}

bool IsSocket(int fd)
{
    struct stat info
    {
    };
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// A link whose far end has gone fails as a usbdevfs node of an unplugged device does.
int Gone()
{
    errno = ENODEV;
    return -1;
}

bool Closed(int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

// Drops replies left over from a request that timed out, so they are not taken as the
// answer to the next one. False when the far end has gone.
bool DrainStaleReplies(int fd)
{
    char scrap[64];
    for (;;) {
        // One recv() removes a whole packet, even one longer than `scrap`. MSG_DONTWAIT ends the
        // loop with EAGAIN once the queue is empty.
        const ssize_t got = recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC);
        if (got == 0) // every reply holds a result: an empty read is the end of the link
            return false;
        // EAGAIN is not among the errors of Closed, so an empty queue gives true.
        if (got < 0 && errno != EINTR)
            return !Closed(errno);
    }
}

int Exchange(int fd, const UsbWireRequest& request, void* data, unsigned timeoutMs)
{
    // Refused before anything is sent, for IN and OUT alike.
    if (request.length > MAX_DATA) {
        errno = EINVAL;
        return -1;
    }
    const bool in = UsbWireIsIn(request);
    if (!DrainStaleReplies(fd))
        return Gone();
    // iovec has no const form; sendmsg() just reads the request.
    iovec out[2] = {{const_cast<UsbWireRequest*>(&request), sizeof request},
                    {data, in ? 0 : size_t(request.length)}};
    msghdr message{};
    message.msg_iov = out;
    message.msg_iovlen = data && !in ? 2 : 1;
    // MSG_NOSIGNAL turns a closed far end into EPIPE; without it SIGPIPE would by default end the
    // process.
    if (sendmsg(fd, &message, MSG_NOSIGNAL) < 0)
        return Closed(errno) ? Gone() : -1;

    pollfd waiting{fd, POLLIN, 0};
    // After a time-out the far end may still answer; the next Exchange drains that late reply
    // first.
    const int ready = poll(&waiting, 1, int(timeoutMs));
    if (ready <= 0) {
        errno = ready == 0 ? ETIMEDOUT : errno;
        return -1;
    }
    UsbWireReply reply{};
    // The packet is split on arrival: its first bytes fill the header and the rest goes straight
    // into the caller's buffer.
    iovec back[2] = {{&reply, sizeof reply}, {data, in ? size_t(request.length) : 0}};
    msghdr answer{};
    answer.msg_iov = back;
    answer.msg_iovlen = data && in ? 2 : 1;
    const ssize_t got = recvmsg(fd, &answer, 0);
    if (got == 0 || (got < 0 && Closed(errno)))
        return Gone();
    if (got < ssize_t(sizeof reply)) {
        errno = got < 0 ? errno : EPROTO;
        return -1;
    }
    if (reply.result < 0) {
        errno = reply.error;
        return -1;
    }
    // An IN result may not claim more bytes than came. With the 8-byte header, a packet of 20
    // bytes carries 12 of data: a result of 12 passes, 13 is EPROTO. An OUT result counts bytes
    // sent and has no data to compare with.
    if (in && reply.result > int(got - ssize_t(sizeof reply))) {
        errno = EPROTO;
        return -1;
    }
    return reply.result;
}

UsbWireRequest Make(Op op, uint32_t endpoint, uint32_t request, uint32_t value, uint32_t index,
                    uint32_t length, unsigned timeoutMs)
{
    return UsbWireRequest{op, endpoint, request, value, index, length, timeoutMs};
}

int OpenDevice(const std::string& path)
{
    const std::string resolved = SysRoot::Path(path);
    return SysRoot::IsDevice() ? open(resolved.c_str(), O_RDWR | O_CLOEXEC)
                               : ConnectSeqPacket(resolved);
}

} // namespace

int Open(const std::string& path)
{
    return Seam().Open(OpenDevice, path);
}

void Close(int fd)
{
    if (fd >= 0)
        close(fd);
}

void SetFactory(Factory factory)
{
    Seam().Set(std::move(factory));
}

int SetConfiguration(int fd, unsigned configuration)
{
    // The time-out is passed twice: inside the request for the far end, and as the limit of the
    // wait on this side.
    if (IsSocket(fd))
        return Exchange(fd, Make(SET_CONFIGURATION, 0, 0, configuration, 0, 0, SETUP_TIMEOUT_MS),
                        nullptr, SETUP_TIMEOUT_MS);
    return ioctl(fd, USBDEVFS_SETCONFIGURATION, &configuration);
}

int ClaimInterface(int fd, unsigned interface)
{
    if (IsSocket(fd))
        return Exchange(fd, Make(CLAIM_INTERFACE, 0, 0, interface, 0, 0, SETUP_TIMEOUT_MS), nullptr,
                        SETUP_TIMEOUT_MS);
    return ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface);
}

int SetInterface(int fd, unsigned interface, unsigned alternate)
{
    if (IsSocket(fd))
        return Exchange(fd, Make(SET_INTERFACE, 0, 0, interface, alternate, 0, SETUP_TIMEOUT_MS),
                        nullptr, SETUP_TIMEOUT_MS);
    usbdevfs_setinterface setting{interface, alternate};
    return ioctl(fd, USBDEVFS_SETINTERFACE, &setting);
}

int Control(int fd, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
            uint16_t length, void* data, unsigned timeoutMs)
{
    // The request type travels in the endpoint field because bit 7 means IN in both, which lets
    // UsbWireIsIn test one field for CONTROL and BULK.
    if (IsSocket(fd))
        return Exchange(fd, Make(CONTROL, requestType, request, value, index, length, timeoutMs),
                        data, timeoutMs);
    usbdevfs_ctrltransfer transfer{requestType, request, value, index, length, timeoutMs, data};
    return ioctl(fd, USBDEVFS_CONTROL, &transfer);
}

int Bulk(int fd, unsigned endpoint, unsigned length, void* data, unsigned timeoutMs)
{
    if (IsSocket(fd))
        return Exchange(fd, Make(BULK, endpoint, 0, 0, 0, length, timeoutMs), data, timeoutMs);
    usbdevfs_bulktransfer transfer{endpoint, length, timeoutMs, data};
    return ioctl(fd, USBDEVFS_BULK, &transfer);
}

} // namespace UsbPort

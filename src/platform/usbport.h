#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The one seam between the carriage USB layer and the operating system: the five
// usbdevfs requests the program makes on a device node. On the device the node is a
// usbdevfs file and each request is an ioctl. Under a platform root the node is an
// AF_UNIX SOCK_SEQPACKET socket at the resolved path, and each request travels as one
// request datagram (UsbWireRequest + OUT data) answered by one reply datagram
// (UsbWireReply + IN data). Unit tests hand in one end of a socket pair.
namespace UsbPort {

enum Op : uint32_t
{
    SET_CONFIGURATION = 1, // value: configuration
    CLAIM_INTERFACE = 2,   // value: interface
    SET_INTERFACE = 3,     // value: interface, index: alternate setting
    CONTROL = 4,           // endpoint: request type, request, value, index, length
    BULK = 5,              // endpoint: address (bit 7 set: IN), length
};

// Largest data stage a request may carry on the socket.
constexpr uint32_t MAX_DATA = 65536;

// Opens the device node at the platform path `path` (resolved under the root);
// -1 with errno set when it cannot.
int Open(const std::string& path);
void Close(int fd);

// Replaces how Open makes the descriptor (tests); an empty factory restores the normal way.
using Factory = std::function<int(const std::string& path)>;
void SetFactory(Factory factory);

// Each returns the ioctl's result: >= 0 on success (bytes moved for CONTROL and BULK),
// -1 with errno set on failure: ENODEV once the device, or the socket's far end, has gone.
int SetConfiguration(int fd, unsigned configuration);
int ClaimInterface(int fd, unsigned interface);
int SetInterface(int fd, unsigned interface, unsigned alternate);
int Control(int fd, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
            uint16_t length, void* data, unsigned timeoutMs);
int Bulk(int fd, unsigned endpoint, unsigned length, void* data, unsigned timeoutMs);

} // namespace UsbPort

// The datagrams on the socket form. Native byte order: both ends run on one machine.
struct UsbWireRequest
{
    uint32_t op;
    uint32_t endpoint; // CONTROL: request type; BULK: endpoint address
    uint32_t request;
    uint32_t value;
    uint32_t index;
    uint32_t length;
    uint32_t timeoutMs;
};

struct UsbWireReply
{
    int32_t result;
    int32_t error; // errno when result < 0
};

// True when the request moves data from the device to the host.
inline bool UsbWireIsIn(const UsbWireRequest& request)
{
    return (request.op == UsbPort::CONTROL || request.op == UsbPort::BULK) &&
           (request.endpoint & 0x80) != 0;
}

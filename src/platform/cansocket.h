#pragma once

#include <functional>

// The one seam between the CAN frame layer and the operating system. Every datagram on
// the socket is one `struct can_frame` (<linux/can.h>), whatever is behind it:
// on the device a raw SocketCAN socket bound to "can0"; under a platform root a
// SOCK_SEQPACKET socket connected to the simulated bus; in unit tests a socket pair.
namespace CanSocket {

constexpr const char* INTERFACE = "can0";
// Platform paths, resolved under the root.
constexpr const char* INTERFACE_PROBE_PATH = "/sys/class/net/can0";
constexpr const char* SIMULATED_BUS_PATH = "/run/can0.sock";

// Opens the bus socket with local loopback of sent frames off. -1 when it cannot.
int Open();

// Replaces how Open makes the socket (tests); an empty factory restores the normal way.
using Factory = std::function<int()>;
void SetFactory(Factory factory);

// True when the CAN interface is there: "/sys/class/net/can0" under the root.
bool InterfacePresent();

} // namespace CanSocket

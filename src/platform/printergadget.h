#pragma once

#include <functional>
#include <string>

// The one seam between the USB job receiver and the printer gadget: a byte stream both
// ways. On the device the gadget driver's character device; under a platform root a
// pseudo-terminal in raw mode whose slave is linked at the resolved device path (the
// host side drives the master); in unit tests one end of a socket pair.
namespace PrinterGadget {

// Platform path, resolved under the root.
constexpr const char* DEVICE_PATH = "/dev/g_printer0";

// Opens the gadget for reading and writing. -1 with errno set when it cannot.
int Open();

// Replaces how Open gets the descriptor (tests); an empty factory restores the normal way.
using Factory = std::function<int()>;
void SetFactory(Factory factory);

// Puts a terminal into raw mode, so every byte value passes both ways unchanged.
bool MakeRaw(int fd);

// The host side of the stand-in: makes a raw pseudo-terminal, links its slave at
// `linkPath` (replacing what is there) and returns the master, or -1. `holdSlave`
// receives a descriptor of the slave that keeps the pair alive while the printer side
// closes and reopens it; the caller closes both.
int CreateStandIn(const std::string& linkPath, int* holdSlave);

} // namespace PrinterGadget

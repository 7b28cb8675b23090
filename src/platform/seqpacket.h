#pragma once

#include <string>

// A sequenced-packet connection to the local socket at the host path `path`, as the
// simulated boards offer them; -1 with errno set when it cannot be made.
int ConnectSeqPacket(const std::string& path);

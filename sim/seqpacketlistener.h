#pragma once

#include <string>

// A non-blocking AF_UNIX SOCK_SEQPACKET socket listening at `path` (replacing what is
// there), or -1 when it cannot be made.
int ListenSeqPacket(const std::string& path, int backlog);

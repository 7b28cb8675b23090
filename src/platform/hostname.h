#pragma once

#include <QString>

namespace HostName {

// The computer's host name. Under a platform root it is the root's "/etc/hostname" (the
// name the program set there), first line without surrounding blanks; empty when missing.
QString Current();

} // namespace HostName

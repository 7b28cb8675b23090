#pragma once

#include <QString>

namespace HostName {

// The computer's host name. Under a platform root it is the root's "/etc/hostname" (the
// name the program set there), first line without surrounding blanks; empty when missing.
QString Current();

// Names the computer: writes "/etc/hostname" (the name without a newline, replaced
// atomically) and runs "/bin/hostname" with the name; the command's result is not used.
void Set(const QString& name);

} // namespace HostName

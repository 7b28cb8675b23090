#pragma once

#include <QString>

namespace HostName {

// The computer's host name. Under a platform root it is the root's "/etc/hostname" (the
// name the program set there), first line without surrounding blanks; empty when missing.
QString Current();

// `name` made a host name: letters, digits, "-", "_" and "." kept, any other character
// turned into "-", no leading "-" or ".", at most 63 characters. Empty when nothing is left.
QString Sanitized(const QString& name);

// Names the computer with Sanitized(name): writes "/etc/hostname" (the name without a
// newline, replaced atomically) and runs "/bin/hostname" with the name as its argument;
// the command's result is not used. Nothing happens when no name is left.
void Set(const QString& name);

} // namespace HostName

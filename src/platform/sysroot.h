#pragma once

#include <QString>
#include <string>

// Maps the fixed absolute paths of the printer onto the folder named by PRINTER_ROOT.
// Unset (or "/") means the device itself. Usable before main: no Qt statics inside.
namespace SysRoot {

// The root folder without a trailing slash; empty on the device.
const std::string& Root();
bool IsDevice();

// Replaces the root (tests and the simulated machine). Call before other threads start.
void SetRoot(const std::string& root);

// Resolves an absolute platform path under the root. ".." never leaves the root.
std::string Path(const std::string& absolute);
QString Path(const QString& absolute);
inline QString Path(const char* absolute) { return Path(QString::fromUtf8(absolute)); }

// Lexical clean-up: collapses "//", "." and ".." without going above "/".
std::string Normalize(const std::string& absolute);

// True when `path` is `folder` or lies below it, after following links.
bool IsInside(const QString& path, const QString& folder);

// The application folder: "/usr/local/bin" under the root.
QString AppDir();

} // namespace SysRoot

#pragma once

#include <functional>
#include <string>
#include <syslog.h>

// The one way low-level code writes to the system log. Formats are constants; outside
// data only ever goes in as arguments. On the device: syslog(3). Under a root: lines
// appended to <root>/var/log/messages in syslog's own line form.
void SysLog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The name the program's lines carry in the system log: "<identity>[<pid>]: <text>".
extern const char* const SysLogIdentity;

// For signal handlers: allocates nothing and takes no lock, so the line is written even
// while another writer (maybe the interrupted thread) is in the middle of one. It goes
// straight to the system log, never to a test's sink.
void SysLogFromHandler(int priority, const char* text);
// Finds beforehand what SysLogFromHandler needs. Call when the handlers are installed.
void PrepareSysLogFromHandler();

// Tests capture lines here instead; an empty sink restores the normal destination.
using SysLogSink = std::function<void(int priority, const std::string& line)>;
void SetSysLogSink(SysLogSink sink);

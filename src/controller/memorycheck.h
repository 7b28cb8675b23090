#pragma once

#include <QByteArray>
#include <QString>

// The memory figures of the restart rule: the program's own virtual size against the
// computer's total memory, both in kB; -1 when unknown.
namespace MemoryCheck {

constexpr double RESTART_PERCENT = 97.0;

// "MemTotal:" of a meminfo text.
qint64 TotalKb(const QByteArray& meminfo);
// "VmSize:" of a process status text.
qint64 VirtualSizeKb(const QByteArray& status);

// The total of "/proc/meminfo" under the platform root; the program's own size from its
// own status, which is never under the root.
qint64 ReadTotalKb();
qint64 ReadOwnVirtualSizeKb();

// The share of the total the program uses, in percent; -1 when either figure is unknown.
double Percent(qint64 currentKb, qint64 totalKb);
// True only for a known share at or above RESTART_PERCENT.
bool NeedsRestart(double percent);

} // namespace MemoryCheck

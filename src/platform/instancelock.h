#pragma once

#include <string>

// One program instance per platform root: an exclusive lock on a file, held until the
// process ends.
namespace InstanceLock {

enum class Result
{
    Taken,
    HeldElsewhere, // another process holds it
    Unavailable    // the file cannot be made or locked: nothing to tell
};

// Locks `path` (made when missing) for the rest of the process.
Result Take(const std::string& path);

} // namespace InstanceLock

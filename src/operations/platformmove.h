#pragma once

#include <functional>

class EventSender;
class MStation;

// A move of the maintenance-station platform that a worker thread repeats while the
// operator asks for it.
enum class PlatformMove
{
    LOWER = 1,  // PlatformHome; reported as platform fail kind 1
    ENGAGE = 2, // PlatformEngage with the carriage position checked; kind 2
};

enum class PlatformOutcome
{
    MOVED,
    IGNORED, // the operator chose to go on as if it had moved
    QUIT,
};

// Makes the move; when it fails, posts a platform-fail event through `sender` and polls
// the operator's answer every PLATFORM_ANSWER_POLL_MS until retry (move again), ignore or
// quit is chosen. Once `stopped` holds, a failure ends as QUIT without asking.
PlatformOutcome MovePlatformWithRetry(MStation& station, PlatformMove move,
                                      const EventSender& sender,
                                      const std::function<bool()>& stopped = nullptr);

constexpr int PLATFORM_ANSWER_POLL_MS = 100;

#pragma once

#include <functional>

class Carriage;
class Motion;

enum class WipePass
{
    PASSED,   // the carriage moved its own length over the wiper
    CANCELED, // `canceled` held first
    TIMED_OUT // the encoder did not count the travel in time
};

// Sends the carriage towards its out position at the speed it has and polls the encoder,
// yielding between polls, until it has moved the carriage's length, `canceled` holds or
// the time the travel may take at wiping speed (and a margin) has passed. Does not wait
// for the move itself.
WipePass PassCarriageOverWiper(Carriage& carriage, Motion& carriageMotion,
                               const std::function<bool()>& canceled);

// The carriage's position over the wiper end of its travel, in inches.
constexpr double CARRIAGE_OUT_POS = 0.5;

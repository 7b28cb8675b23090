#pragma once

// Every fixed delay of the program (settle times, polls, time-outs, countdowns) runs
// through here, so that tests and the simulated machine can run time faster.
// The factor comes from PRINTER_TIME_SCALE (default 1); 0.01 runs delays 100 times faster.
namespace Clock {

double Scale();
void SetScale(double factor);

// A delay of `ms` milliseconds as it is to be waited now (at least 1 ms when ms > 0).
int Scaled(int ms);

// A time-out for a board's answer, which comes within milliseconds: Scaled(ms), yet
// never shorter than ms or the reply floor (REPLY_FLOOR_MS unless set), whichever is
// less, so that on a loaded machine the scheduling of the threads that carry the answer
// cannot pass for a silent board.
constexpr int REPLY_FLOOR_MS = 250;
int ReplyTimeout(int ms);
// A floor for runs that answer every request at once or never (fuzzing); at least 1 ms.
void SetReplyFloor(int ms);

// Sleeps the calling thread for `ms` milliseconds scaled, at least the sleep floor.
void SleepMs(int ms);
// The shortest sleep, in microseconds (1000 unless set): runs whose every wait is for
// something that comes at once or never (fuzzing) set it lower, so that a poll loop that
// waits out its time-out does not hold each input for a millisecond a poll.
void SetSleepFloorUs(int us);

} // namespace Clock

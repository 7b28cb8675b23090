#pragma once

// Every fixed delay of the program (settle times, polls, time-outs, countdowns) runs
// through here, so that tests and the simulated machine can run time faster.
// The factor comes from PRINTER_TIME_SCALE (default 1); 0.01 runs delays 100 times faster.
namespace Clock {

double Scale();
void SetScale(double factor);

// A delay of `ms` milliseconds as it is to be waited now (at least 1 ms when ms > 0).
int Scaled(int ms);

// Sleeps the calling thread for Scaled(ms).
void SleepMs(int ms);

} // namespace Clock

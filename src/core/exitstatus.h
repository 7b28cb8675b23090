#pragma once

// Exit statuses of the process.
enum ExitStatus
{
    EXIT_POWER_DOWN = 1,
    EXIT_UPDATE = 2,
    EXIT_SIGNAL = 3,
    EXIT_CRASH = 4,
    EXIT_NOT_HERE = 5, // not started: not the printer, or another program runs on the root
};

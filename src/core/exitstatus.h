#pragma once

// Exit statuses of the process.
enum ExitStatus
{
    EXIT_POWER_DOWN = 1,
    EXIT_UPDATE = 2,
    EXIT_SIGNAL = 3,
    EXIT_CRASH = 4,
};

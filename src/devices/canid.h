#pragma once

// The 29-bit identifier of every frame on the printer's CAN bus:
// group << 25 | device << 21 | message << 13 | parameter (4, 4, 8 and 13 bits).
// Header only: the simulated machine packs and unpacks identifiers with it too.
namespace CanId {

enum Group
{
    GROUP_HEAD_DRIVE = 1,
    GROUP_MOTION = 2,
    GROUP_INK = 3, // ink-slot controllers and the maintenance station
    GROUP_POWER = 4,
    GROUP_SYSTEM = 15, // system broadcasts
};

// Device 15 of every group is that group's boot loader.
constexpr int BOOT_LOADER_DEVICE = 15;

constexpr int MAX_GROUP = 15;
constexpr int MAX_DEVICE = 15;
constexpr int MAX_MESSAGE = 255;
constexpr int MAX_PARAMETER = 8191;

// What Make returns for a field out of range; every bus operation refuses it.
constexpr int INVALID = -1;

constexpr bool InRange(int value, int max)
{
    return value >= 0 && value <= max;
}

// The identifier, or INVALID when a field does not fit its width (a parameter of 8192
// would otherwise carry into the message number and address another command).
constexpr int Make(int group, int device, int message, int parameter = 0)
{
    return InRange(group, MAX_GROUP) && InRange(device, MAX_DEVICE) &&
                   InRange(message, MAX_MESSAGE) && InRange(parameter, MAX_PARAMETER)
               ? group << 25 | device << 21 | message << 13 | parameter
               : INVALID;
}

constexpr bool IsValid(int id)
{
    return id >= 0 && id < (1 << 29);
}

constexpr int Group(int id)
{
    return (id >> 25) & MAX_GROUP;
}
constexpr int Device(int id)
{
    return (id >> 21) & MAX_DEVICE;
}
constexpr int Message(int id)
{
    return (id >> 13) & MAX_MESSAGE;
}
constexpr int Parameter(int id)
{
    return id & MAX_PARAMETER;
}

// The identifier with its parameter cleared: group, device and message only.
constexpr int WithoutParameter(int id)
{
    return id & ~MAX_PARAMETER;
}

} // namespace CanId

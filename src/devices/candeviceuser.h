#pragma once

#include "devices/candevice.h"
#include "devices/canid.h"

// Base of the board clients: the board's group and device number and the bus.
class CANDeviceUser
{
public:
    CANDeviceUser(int group, int device, CANDevice* can) : group(group), device(device), can(can) {}

    int GetGroup() const { return group; }
    int GetDevice() const { return device; }
    CANDevice* GetCan() const { return can; }

protected:
    // The identifier of `message` with `parameter` on this board; CanId::INVALID (which
    // every bus operation refuses) when a field is out of range.
    int Id(int message, int parameter = 0) const
    {
        return CanId::Make(group, device, message, parameter);
    }

    int group;
    int device;
    CANDevice* can;
};

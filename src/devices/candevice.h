#pragma once

#include <cstdint>

// The request/response interface every board client talks to its board through.
// Identifiers are 29-bit values (devices/canid.h), lengths 0 to 8 data bytes, time-outs
// in milliseconds at real speed (the bus scales them with the clock helper). Each
// operation is true when the frame went out and, for the reading ones, the wanted reply
// came in time. A reply buffer may be null: the reply is then awaited but not copied.
class CANDevice
{
public:
    // Remote frame without data on `id`.
    virtual bool SendRequest(int id) = 0;
    // Data frame of `dataLen` bytes (none allowed; `data` may then be null).
    virtual bool SendData(int id, const uint8_t* data, uint8_t dataLen) = 0;
    // Waits for a frame on `id` with at least `dataLen` bytes; copies the first dataLen.
    virtual bool ReadData(int id, uint8_t* data, uint8_t dataLen, int timeoutMS) = 0;
    // Remote frame on `id`, then its reply on `id`.
    virtual bool SendRequestReadData(int id, uint8_t* rdata, uint8_t rdataLen, int timeoutMS) = 0;
    // Data frame on `id`, then its reply on `id`.
    virtual bool SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, uint8_t* rdata,
                                  uint8_t rdataLen, int timeoutMS) = 0;
    // Data frame on `id`, then its reply on `rid`.
    virtual bool SendDataReadData(int id, const uint8_t* sdata, uint8_t sdataLen, int rid,
                                  uint8_t* rdata, uint8_t rdataLen, int timeoutMS) = 0;
    // The bus itself is gone (the boards' far end went away), not just a board silent.
    virtual bool BusGone() { return false; }

protected:
    ~CANDevice() = default; // never deleted through this interface
};

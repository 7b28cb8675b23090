#pragma once

#include <cstdint>

// The boot loaders' page CRC: CRC-16 with the polynomial 0x1021 processed bit-reflected
// (0x8408 shifting right), initial value 0, no final XOR (CRC-16/KERMIT, check value
// 0x2189 over "123456789"). Header only: the simulated boot loaders use it too.

inline uint16_t Update_CRC(uint16_t crc, uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    return crc;
}

inline uint16_t Get_Buf_CRC(const uint8_t* bytes, uint32_t count)
{
    uint16_t crc = 0;
    for (uint32_t i = 0; i < count; ++i)
        crc = Update_CRC(crc, bytes[i]);
    return crc;
}

#pragma once

#include <cstdint>

// Byte layout of the 128-byte chip on every ink cartridge, as the ink-slot boards read and
// write it 8 bytes at a time. Numbers are little-endian. Header only: the simulated
// ink-slot boards build chip images with it too.
//
//   offset size field
//        0    2 version      2 current, 1 old; anything else is invalid
//        2    2 sizeInML     volume in millilitres
//        4    6 serial       48-bit serial number, byte 4 lowest
//       10   18 color        colour name, ASCII, ended by a zero byte
//       28   16 lot          lot text
//       44    8 part         part number text
//       52    2 mfgday
//       54    2 mfgmonth
//       56    2 mfgyear
//       58    6 padding
//       64    2 formula      not interpreted; covered by the checksum
//       66    2 expday
//       68    2 expmonth
//       70    2 expyear      below 100 means 2000 plus the value
//       72    1 checksum     see Checksum()
//       73    7 reserved
//       80   16 ink-used block, the only bytes the printer writes (two 8-byte writes):
//                 80 copy of the checksum, 81-84 ink used in thousandths of a
//                 millilitre (32-bit), 85-95 zero
//       96   32 unused
namespace CartridgeChip {

constexpr int SIZE = 128;
constexpr int HEAD_SIZE = 64;

constexpr int VERSION = 0;
constexpr int SIZE_IN_ML = 2;
constexpr int SERIAL = 4;
constexpr int SERIAL_SIZE = 6;
constexpr int COLOR = 10;
constexpr int COLOR_SIZE = 18;
constexpr int LOT = 28;
constexpr int LOT_SIZE = 16;
constexpr int PART = 44;
constexpr int PART_SIZE = 8;
constexpr int MFG_DAY = 52;
constexpr int MFG_MONTH = 54;
constexpr int MFG_YEAR = 56;
constexpr int FORMULA = 64;
constexpr int EXP_DAY = 66;
constexpr int EXP_MONTH = 68;
constexpr int EXP_YEAR = 70;
constexpr int CHECKSUM = 72;
constexpr int INK_USED_BLOCK = 80;
constexpr int INK_USED_BLOCK_SIZE = 16;
constexpr int INK_USED_CHECKSUM = INK_USED_BLOCK;
constexpr int INK_USED = INK_USED_BLOCK + 1;

inline uint16_t Get16(const uint8_t* image, int offset)
{
    return uint16_t(image[offset] | image[offset + 1] << 8);
}

inline void Put16(uint8_t* image, int offset, uint16_t value)
{
    image[offset] = uint8_t(value);
    image[offset + 1] = uint8_t(value >> 8);
}

inline uint32_t Get32(const uint8_t* image, int offset)
{
    return uint32_t(Get16(image, offset)) | uint32_t(Get16(image, offset + 2)) << 16;
}

inline void Put32(uint8_t* image, int offset, uint32_t value)
{
    Put16(image, offset, uint16_t(value));
    Put16(image, offset + 2, uint16_t(value >> 16));
}

// The damage check: the byte that makes the sum of the 64-byte head, formula and the
// three expiry fields (offsets 0 to 71) and itself 0 modulo 256.
inline uint8_t Checksum(const uint8_t* image)
{
    unsigned sum = 0;
    for (int i = 0; i < CHECKSUM; ++i)
        sum += image[i];
    return uint8_t(-sum);
}

} // namespace CartridgeChip

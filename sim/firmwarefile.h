#pragma once

#include <QByteArray>
#include <QMap>
#include <algorithm>
#include <cstdint>

// Builds Intel HEX firmware files for the simulated boards, the tests and benchmarks.
namespace FirmwareFile {

// One record with its checksum.
inline QByteArray Record(int type, uint16_t address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address));
    bytes.append(char(type));
    bytes.append(data);
    uint8_t sum = 0;
    for (char byte : bytes)
        sum = uint8_t(sum + uint8_t(byte));
    bytes.append(char(uint8_t(-sum)));
    return ":" + bytes.toHex().toUpper() + "\r\n";
}

inline QByteArray EndRecord()
{
    return Record(1, 0, QByteArray());
}

// Data records of 16 bytes for `bytes` at `address`, with extended linear address
// records where the upper 16 bits change; no end record.
inline QByteArray DataRecords(uint32_t address, const QByteArray& bytes)
{
    QByteArray text;
    int64_t upper = -1;
    for (int done = 0; done < bytes.size();) {
        const uint32_t at = address + uint32_t(done);
        if (int64_t(at >> 16) != upper) {
            upper = at >> 16;
            const char base[] = {char(upper >> 8), char(upper)};
            text += Record(4, 0, QByteArray(base, sizeof base));
        }
        const int count = std::min({16, bytes.size() - done, int(0x10000 - (at & 0xFFFF))});
        text += Record(0, uint16_t(at), bytes.mid(done, count));
        done += count;
    }
    return text;
}

struct Image
{
    uint8_t mcuCode = 2;
    uint8_t pageSizeCode = 1;
    uint32_t start = 0x1000;
    uint32_t end = 0x20FFF; // the application's last address: the signature's
    uint8_t versionHigh = 2;
    uint8_t versionLow = 7;
    uint8_t device = 0;
    int length = 0x1000; // bytes of code from `start`, at most up to the information block
};

// The application bytes of `image` from its start to its information block: code
// bytes, 0xFF filler up to the block, and the block (the signature left out).
inline QMap<uint32_t, QByteArray> Contents(const Image& image)
{
    QByteArray code(image.length, '\0');
    for (int i = 0; i < code.size(); ++i)
        code[i] = char((i * 7 + 3) & 0xFF);
    const uint32_t highest = image.end - 4;
    const char block[] = {char(image.device),
                          char(image.versionHigh),
                          char(image.versionLow),
                          char(image.pageSizeCode),
                          2 /* CAN */,
                          char(image.mcuCode),
                          11};
    return {{image.start, code}, {highest - 6, QByteArray(block, sizeof block)}};
}

inline QByteArray Hex(const Image& image)
{
    QByteArray text;
    const auto contents = Contents(image);
    for (auto part = contents.begin(); part != contents.end(); ++part)
        text += DataRecords(part.key(), part.value());
    return text + EndRecord();
}

} // namespace FirmwareFile

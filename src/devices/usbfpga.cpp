/*
 * Loads the FPGA's bitstream over USB and then exchanges register and image data with it. LoadFpga
 * records the file name and the reconnection count; Ready compares that count before a transfer
 * and reloads the bitstream when the device has gone or come back. Register access builds a
 * fixed-size packet of small items and sends it through SendRegisterPacket, while image data goes
 * out as it is. The control register is kept in controlReg so that it can be restored after a
 * reload.
 */
#include "devices/usbfpga.h"

#include "platform/clock.h"
#include "platform/syslog.h"

#include <QFile>
#include <cstring>

namespace {

constexpr int PACKET_HEADER = 4;
constexpr uint8_t ITEM_WRITE = 0x01;
constexpr uint8_t ITEM_READ = 0x02;
constexpr uint8_t ITEM_END = 0x03;

constexpr unsigned long BITSTREAM_DELAY_US = 1000;
constexpr unsigned long REGISTER_DELAY_US = 10000;
constexpr unsigned long IMAGE_DELAY_US = 100000;

} // namespace

UsbFpga::UsbFpga(const char* deviceName) : EzUSB(deviceName) {}

// The steps all run even when an earlier one fails, and the results are combined at the end. The
// file name is stored first, so Ready can try again after a failed load.
bool UsbFpga::LoadFpga(const char* fileName)
{
    bitstreamFile = fileName;
    uint8_t reply = 0;
    const bool begun = SendCtrlCodeRead(BEGIN_FPGA_DOWNLOAD, 1, 0, 1, &reply);
    SysLog(LOG_DEBUG, "BEGIN_FPGA_DOWNLOAD %d\n", begun ? 1 : 0);
    Clock::SleepMs(1);
    const bool loaded = LoadFpgaFromFile(fileName);
    SysLog(LOG_DEBUG, "LOAD_FPGA %d\n", loaded ? 1 : 0);
    Clock::SleepMs(1);
    const bool state = SendCtrlCodeRead(GET_FPGA_STATE, 1, 0, 1, &reply);
    Clock::SleepMs(10);
    const bool resetOn = SendCtrlCodeRead(RESET_FPGA_LOGIC, 1, 0, 1, &reply);
    Clock::SleepMs(1);
    const bool resetOff = SendCtrlCodeRead(RESET_FPGA_LOGIC, 0, 0, 1, &reply);
    fpgaLoaded = begun && loaded && state && resetOn && resetOff;
    // Read after the load, because the load's own requests may have reopened the device and raised
    // the count.
    loadedOnReconnection = Reconnections();
    return fpgaLoaded;
}

bool UsbFpga::LoadFpgaFromFile(const char* fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        SysLog(LOG_DEBUG, "ERROR loading FPGA with file %s\n", fileName);
        return false;
    }
    char piece[BITSTREAM_PIECE];
    for (;;) {
        const qint64 got = file.read(piece, BITSTREAM_PIECE);
        if (got < 0) {
            SysLog(LOG_ERR, "ERROR reading FPGA file %s\n", fileName);
            return false;
        }
        // End of file. The last piece is sent with its actual size, which may be below
        // BITSTREAM_PIECE.
        if (got == 0)
            return true;
        if (!XferBulkData(IMAGE_ENDPOINT, uint32_t(got), piece, BITSTREAM_DELAY_US, true)) {
            SysLog(LOG_ERR, "LoadFpgaFromFile FAILED - length=%d\n", int(got));
            return false;
        }
    }
}

// An item takes three bytes after the header: code, address, value. Four registers from address 4
// put items at offsets 4, 7, 10 and 13 for addresses 4 to 7. Too many registers give an empty
// packet, which SendRegisterPacket refuses.
QByteArray UsbFpga::WritePacket(uint8_t startAddress, uint32_t length, const void* data)
{
    if (length > MAX_WRITE_REGISTERS)
        return QByteArray();
    QByteArray packet(PACKET_SIZE, '\0');
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) {
        const int at = PACKET_HEADER + 3 * int(i);
        packet[at] = char(ITEM_WRITE);
        packet[at + 1] = char(uint8_t(startAddress + i));
        packet[at + 2] = char(bytes[i]);
    }
    return packet;
}

QByteArray UsbFpga::ReadPacket(uint8_t startAddress, uint32_t length)
{
    if (length > MAX_READ_REGISTERS)
        return QByteArray();
    QByteArray packet(PACKET_SIZE, '\0');
    for (uint32_t i = 0; i < length; ++i) {
        const int at = PACKET_HEADER + 2 * int(i);
        packet[at] = char(ITEM_READ);
        packet[at + 1] = char(uint8_t(startAddress + i));
    }
    // Read items take two bytes, so two registers occupy offsets 4 to 7 and the end code goes to
    // 8. MAX_READ_REGISTERS must leave room for it within PACKET_SIZE.
    packet[PACKET_HEADER + 2 * int(length)] = char(ITEM_END);
    return packet;
}

bool UsbFpga::SendRegisterPacket(QByteArray& packet)
{
    return !packet.isEmpty() &&
           XferBulkData(REGISTER_ENDPOINT, PACKET_SIZE, packet.data(), REGISTER_DELAY_US, true);
}

// A device that came back may have lost its configuration and its control bits.
bool UsbFpga::Ready()
{
    // Callers queue here, so a second one finds the count already updated instead of loading
    // again.
    std::lock_guard<std::mutex> lock(reloadMutex);
    // While the device is gone the load's first request tries to open it again.
    const bool reload = LinkLost() || Reconnections() != loadedOnReconnection;
    // LoadFpga assigns to bitstreamFile, so it is given a pointer into a copy and not into the
    // string being overwritten.
    const std::string file = bitstreamFile;
    if (!file.empty() && reload && LoadFpga(file.c_str())) {
        QByteArray control = WritePacket(0, 1, &controlReg);
        // Sent directly: SetFpgaRegister would call Ready again and block on the mutex this thread
        // already holds.
        SendRegisterPacket(control);
    }
    return fpgaLoaded;
}

bool UsbFpga::SetFpgaRegister(uint8_t startAddress, uint32_t length, const void* data)
{
    QByteArray packet = WritePacket(startAddress, length, data);
    if (!Ready())
        return false;
    return SendRegisterPacket(packet);
}

bool UsbFpga::GetFpgaRegister(uint8_t startAddress, uint32_t length, void* data)
{
    QByteArray packet = ReadPacket(startAddress, length);
    if (!Ready())
        return false;
    // The reply is collected here first, so data is left unchanged when a transfer fails.
    QByteArray reply(int(length), '\0');
    if (SendRegisterPacket(packet) &&
        XferBulkData(REGISTER_READ_ENDPOINT, length, reply.data(), REGISTER_DELAY_US, false)) {
        if (length > 0)
            std::memcpy(data, reply.constData(), length);
        return true;
    }
    SysLog(LOG_ERR, "GetFpgaRegister FAILED - length=%d\n", int(length));
    return false;
}

// Writes the value to registers 4 to 7, lowest byte first, then writes 0 to the target address.
// 0x00012345 is staged as 45 23 01 00. The order matters because the four registers serve
// whichever address follows; if staging fails, the address is not written.
bool UsbFpga::SetFpgaRegisterOutput(uint8_t address, int32_t value)
{
    const uint32_t bits = uint32_t(value);
    const uint8_t staged[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                               uint8_t(bits >> 24)};
    if (!SetFpgaRegister(4, sizeof staged, staged))
        return false;
    const uint8_t strobe = 0;
    return SetFpgaRegister(address, 1, &strobe);
}

bool UsbFpga::SendImageData(uint32_t length, void* data)
{
    if (!Ready())
        return false;
    return XferBulkData(IMAGE_ENDPOINT, length, data, IMAGE_DELAY_US, true);
}

// The register is written whole, so the other bits come from controlReg: clearing 0x04 in 0x07
// sends 0x03. The member changes before the transfer, so a reload triggered by it already restores
// the new value.
bool UsbFpga::SetControlBit(uint8_t bit, bool enable)
{
    controlReg = enable ? uint8_t(controlReg | bit) : uint8_t(controlReg & ~bit);
    return SetFpgaRegister(0, 1, &controlReg);
}

#pragma once

#include "devices/ezusb.h"

#include <QByteArray>
#include <cstdint>
#include <mutex>
#include <string>

// The carriage FPGA behind its USB controller: bitstream load, register packets, the
// control register and image data.
class UsbFpga : public EzUSB
{
public:
    explicit UsbFpga(const char* deviceName);
    ~UsbFpga() override = default;

    enum _vendor_request_code : uint8_t
    {
        BEGIN_FPGA_DOWNLOAD = 210,
        GET_FPGA_STATE = 211,
        RESET_FPGA_LOGIC = 212,
        CPU_LOOPBACK = 213,
        I2C_READ_TEST = 236,
    };

    enum Endpoint : uint32_t
    {
        IMAGE_ENDPOINT = 2,         // out: bitstream and image data
        REGISTER_ENDPOINT = 6,      // out: register packets
        REGISTER_READ_ENDPOINT = 8, // in: data of a register read
    };

    // Bits of the control register (register 0).
    enum ControlBit : uint8_t
    {
        HEAD_RESET = 0x01,
        IMAGE_RESET = 0x02,
        TIME_FIRE = 0x04,
        PLL_FIRE = 0x08,
        HEAD_CONTROLLER_RESET = 0x10,
        AUTO_HEAD_RESET = 0x20,
        HIGH_VOLTAGE = 0x40,
    };

    static constexpr int PACKET_SIZE = 512;
    static constexpr uint32_t MAX_WRITE_REGISTERS = 169;
    static constexpr uint32_t MAX_READ_REGISTERS = 253;
    static constexpr int BITSTREAM_PIECE = 512;

    // Also loaded again before the next register or image operation once the link was
    // opened again after the device went away, with the control register written back.
    bool LoadFpga(const char* fileName);
    bool LoadFpgaFromFile(const char* fileName);
    bool SetFpgaRegister(uint8_t startAddress, uint32_t length, const void* data);
    bool GetFpgaRegister(uint8_t startAddress, uint32_t length, void* data);
    bool SetFpgaRegisterOutput(uint8_t address, int32_t value);
    bool SendImageData(uint32_t length, void* data);

    bool HeadReset(bool enable) { return SetControlBit(HEAD_RESET, enable); }
    bool ImageReset(bool enable) { return SetControlBit(IMAGE_RESET, enable); }
    bool TimeFire(bool enable) { return SetControlBit(TIME_FIRE, enable); }
    bool PLLFire(bool enable) { return SetControlBit(PLL_FIRE, enable); }
    bool HeadControllerReset(bool enable) { return SetControlBit(HEAD_CONTROLLER_RESET, enable); }
    bool AutoHeadReset(bool enable) { return SetControlBit(AUTO_HEAD_RESET, enable); }
    bool HighVoltage(bool enable) { return SetControlBit(HIGH_VOLTAGE, enable); }

    bool IsLoaded() const { return fpgaLoaded; }
    uint8_t ControlRegister() const { return controlReg; }

    // The register packets as sent; empty when the request does not fit one packet.
    static QByteArray WritePacket(uint8_t startAddress, uint32_t length, const void* data);
    static QByteArray ReadPacket(uint8_t startAddress, uint32_t length);

private:
    bool SetControlBit(uint8_t bit, bool enable);
    bool SendRegisterPacket(QByteArray& packet);
    // Whether the FPGA is loaded, reloading it first after a reconnection.
    bool Ready();

    uint8_t controlReg = 0;
    bool fpgaLoaded = false;
    std::mutex reloadMutex;
    std::string bitstreamFile;
    int loadedOnReconnection = 0;
};

#pragma once

#include "sim/simboard.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

class SimControl;

// The boot loaders of one CAN group, answering as device 15 of the group. Each board of
// the group has its own flash; application message 255 to a board hands it over to its
// boot loader, which then holds the conversation until a reset. A reset starts the
// application only when the flash carries the complete-image signature. Any thread
// unless a member says otherwise: setters and readers go through the bus thread.
class SimBootLoader : public SimBoard
{
public:
    // What a board's boot loader reports besides its flash contents.
    struct Target
    {
        uint8_t mcuCode = 0;
        uint8_t pageSizeCode = 1; // 1: 512, 2: 1024
        uint32_t appStart = 0x1000;
        uint32_t appEnd = 0x20FFF; // last address of the application area
        uint8_t blVersionHigh = 2;
        uint8_t blVersionLow = 0;
    };

    // Called when a board leaves its application (running false) or starts one, with
    // the application version its flash holds.
    using ApplicationHook = std::function<void(bool running, int versionHigh, int versionLow)>;

    static constexpr uint8_t FLASH_KEYS[2] = {0xA5, 0xF1};
    static constexpr uint8_t SIGNATURE[4] = {0x3D, 0xC2, 0x5A, 0xA5};
    static constexpr uint32_t FLASH_SIZE = 0x40000;

    explicit SimBootLoader(int group);

    // A board of the group, running a factory application of the given version.
    void AddBoard(int device, const Target& target, int versionHigh = 1, int versionLow = 0);
    // For a board added before; other devices are left alone.
    void SetApplicationHook(int device, ApplicationHook hook);

    bool OnFrame(const SimFrame& frame) override;

    // Fault knobs. The count-th to (count + times - 1)-th write frame from now on are
    // refused; 0 clears.
    void FailWrite(int count, int times = 1);
    // The byte at `address` is stored inverted whenever it is written.
    void CorruptWrite(int64_t address);
    // The byte at `address` reads back inverted.
    void CorruptRead(int64_t address);
    // The boot loader answers nothing.
    void SetSilent(bool silent);
    // Boards stay in their application on message 255.
    void SetRefuseEnter(bool refuse);
    // The board as an update cut off after the erase leaves it: its application area
    // blank and its boot loader holding it.
    void LeaveErased(int device);
    // A factory application of the given version written back and started, as a good
    // update leaves the board.
    void Reflash(int device, int versionHigh = 1, int versionLow = 0);

    // State, read through the bus thread.
    bool ApplicationRunning(int device);
    bool InBootLoader(int device);
    QByteArray Flash(int device);
    // The application version the flash holds, as "high.low"; empty without a signature.
    QString FlashVersion(int device);
    int WritesSeen();

    // "bootloader<group> fail-write|corrupt-write|corrupt-read|silent|refuse|erased|state|
    // image ..."
    void AddCommands(SimControl& control);

private:
    struct Board
    {
        Target target;
        QByteArray flash;
        bool running = true;
        ApplicationHook hook;
    };

    Board* Active();
    void HandOver(int device);
    void Execute(Board& board, const QByteArray& command);
    void Write(Board& board, const QByteArray& data);
    void Reset(Board& board);
    static QByteArray FactoryFlash(const Target& target, int versionHigh, int versionLow);
    void Reply(const QByteArray& data);
    void ReplyCode(uint8_t code);
    void SendInfo(Board& board);
    bool InApplicationArea(const Board& board, uint32_t address) const;
    bool Signed(const Board& board) const;
    // The application version the board's flash holds; empty without a signature.
    QString VersionOf(const Board& board) const;
    void Program(Board& board, uint32_t address, uint8_t byte);
    QString Control(const QStringList& arguments);
    QString Usage() const;
    QString WriteImage(const QStringList& arguments);

    std::map<int, Board> boards; // by device, bus thread only
    int active = -1;             // the board in its boot loader that answers
    uint32_t address = 0;
    uint32_t pageStart = 0;
    bool keysSet = false;
    int infoPacket = 0;
    int writesSeen = 0;
    int failFrom = 0;
    int failTimes = 0;
    int64_t corruptWrite = -1;
    int64_t corruptRead = -1;
    bool silent = false;
    bool refuseEnter = false;
};

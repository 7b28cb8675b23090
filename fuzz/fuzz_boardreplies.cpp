// Board replies over the bus as the program meets them: one board client's requests
// (byte 0 picks which) are answered from the input, 10 bytes a reply: a kind byte (0 the
// request's own identifier, 1 the boot loader's reply identifier of the group, 2 another
// board's identifier, 3 twice on the request's, 4 none), a length byte (0 to 8) and 8 data
// bytes. The bus object matches each reply to the request waiting for it; the client
// decodes it.
#include "devices/bootloader.h"
#include "devices/canid.h"
#include "devices/headdriveboard.h"
#include "devices/inkslotcontroller.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "fuzzroot.h"
#include "platform/clock.h"
#include "sim/simboard.h"
#include "tests/support/simcanrig.h"

#include <QCoreApplication>
#include <cstdint>
#include <functional>
#include <mutex>

namespace {

const int replySize = 10;

// Answers every frame the program sends with the next reply of the input.
class ReplyBoard : public SimBoard
{
public:
    ReplyBoard() : SimBoard("replies", 0, 0) {}

    void SetReplies(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> hold(lock);
        replies = bytes;
        next = 0;
    }

    bool OnFrame(const SimFrame& frame) override
    {
        if (frame.source != SimFrame::Source::Client)
            return false;
        QByteArray reply;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (replies.size() - next < replySize)
                return true;
            reply = replies.mid(next, replySize);
            next += replySize;
        }
        const int id = frame.Id();
        const QByteArray data = reply.mid(2, quint8(reply[1]) % 9);
        switch (quint8(reply[0]) % 5) {
        case 0:
            Send(id, data);
            break;
        case 1:
            Send(CanId::Make(CanId::Group(id), 15, BootLoader::MSG_REPLY), data);
            break;
        case 2:
            Send(CanId::Make(CanId::Group(id), (CanId::Device(id) + 1) % 16, CanId::Message(id)),
                 data);
            break;
        case 3:
            Send(id, data);
            Send(id, data);
            break;
        default:
            break;
        }
        return true;
    }

private:
    std::mutex lock;
    QByteArray replies;
    int next = 0;
};

struct Rig
{
    Rig() { can.bus.Attach(&board); }
    SimCanRig can;
    ReplyBoard board;
};

CANDevice* Bus()
{
    return ESDCAN::GetCANDevice();
}

const std::function<void()> clients[] = {
    [] {
        InkSlotController board(0, Bus());
        double volts = 0;
        board.Get5V(&volts);
        board.Get12V(&volts);
        uint8_t chip[InkSlotController::CHIP_BLOCK];
        board.ReadChannelEeprom(1, 0, chip);
    },
    [] {
        PowerController board(Bus());
        QString text;
        board.CheckPowerLevels(text);
        bool open = false;
        board.LidState(&open);
    },
    [] {
        HeadDriveBoard board(8, Bus());
        double value = 0;
        board.GetOddVoltage(value);
        board.GetEvenVpp2(value);
        board.GetHeaterTemp(value);
        board.GetSN();
        board.GetPN();
    },
    [] {
        Motion board(1, Bus());
        int destination = 0, position = 0;
        board.GetPosition(&destination, &position);
        float error = 0;
        board.GetPositionErrorInInches(&error);
        board.IsHomed();
        board.ReadLaserSense(&position);
        char reason = 0;
        board.WaitForMotionComplete(100, &reason);
        board.WaitForZMotorStopped(100, &reason, &position);
    },
    [] {
        MStation station(Bus());
        station.GetWasteTankState();
        station.GetLimit0State();
    },
    [] {
        FirmwareInfo info(3, 0, Bus());
        info.GetBoardCode();
        info.GetFirmwareVersion();
        info.GetBootloaderVersion();
        info.GetBootloaderType();
        info.GetFlashAddrs();
        info.GetFlashPageSize();
    },
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitBoardFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig* rig = new Rig; // lives until exit, with the bus threads
    if (size < 1 || size > 64 * replySize)
        return 0;
    rig->board.SetReplies(QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)));
    clients[data[0] % (sizeof clients / sizeof clients[0])]();
    // Frees what the input logged, so that libFuzzer does not rerun it to look for leaks.
    rig->can.bus.ClearLog();
    return 0;
}

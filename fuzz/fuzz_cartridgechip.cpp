// Cartridge chip contents as the printer reads them from a chip over the bus: the first
// 128 bytes are the chip, byte 128 (when there) tenths of a millilitre of ink used since.
// The cartridge is checked, uses ink, is checked again (writing the count back) and
// reports its level, manufacture record and label.
#include "core/msgevent.h"
#include "fuzzroot.h"
#include "operations/cartridge.h"
#include "sim/siminkslotboard.h"
#include "tests/support/simcanrig.h"

#include <cstdint>
#include <cstdlib>

namespace {

const int channel = 1;

struct Rig
{
    Rig() { can.bus.Attach(&board); }
    SimCanRig can;
    SimInkSlotBoard board{0, 0};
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
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    rig->board.SetChipImage(channel, input.left(CartridgeChip::SIZE));
    rig->board.SetChip(channel, SimInkSlotBoard::Chip::Present);

    Cartridge cartridge("Cyan", rig->board.Device(), channel);
    cartridge.CheckState(true);
    cartridge.ConsumeInk(size > CartridgeChip::SIZE ? data[CartridgeChip::SIZE] / 10.0 : 0);
    cartridge.CheckState(false);
    const double percent = cartridge.GetInkPercentage();
    if (percent != -100 && !(percent >= 0 && percent <= 100))
        std::abort();
    CARTRIDGE_MANUFACTURE_INFO info;
    cartridge.GetMfgInfo(&info);
    cartridge.GetSerial();
    InkLabelEventInfo label;
    cartridge.DisplayState(&label);
    cartridge.LogState();
    // Frees what the input logged, so that libFuzzer does not rerun it to look for leaks.
    rig->can.bus.ClearLog();
    return 0;
}

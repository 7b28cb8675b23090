/*
 * Applies pump and valve settings to the two ink-slot boards. The three pump methods differ only
 * in the channel test and the stop rule they hand to SetPumps, which walks the boards in order and
 * takes the pressures from the settings. The valves need no settings beyond the device index, so
 * SetInkValves has its own loop.
 */
#include "jobs/helper.h"

#include "core/appsettings.h"
#include "devices/inkslotcontroller.h"

#include <functional>

namespace {

constexpr int BOARDS = 2;

int BoardDevice(int board)
{
    // Any board other than 0 gets the second device, so callers must stay below BOARDS.
    const CAN_DEVICE_INDEX_t& devices = AppSettings::Config().CAN_DEVICE_INDEX;
    return board == 0 ? devices.INK_SLOT_CONTROLLER_0 : devices.INK_SLOT_CONTROLLER_1;
}

// Sets the pump of every configured channel that `take` accepts, board 0 channels 0 to 2
// first, with the channel's pressures from the settings; stops after the first one when
// `firstOnly` is set.
void SetPumps(const std::function<bool(const INK_SLOT_CHANNEL_t&)>& take, bool firstOnly,
              PUMP_SPEED speed, PUMP_DIRECTION direction)
{
    for (int board = 0; board < BOARDS; ++board) {
        const INK_SLOT_CONTROLLER_t& settings = AppSettings::Config().INK_SLOT_CONTROLLER[board];
        InkSlotController controller(BoardDevice(board));
        for (int channel = 0; channel < InkSlotController::CHANNELS; ++channel) {
            const INK_SLOT_CHANNEL_t& entry = settings.channels[channel];
            // A channel that is not accepted gets no call at all, so it is not stopped either.
            if (!take(entry))
                continue;
            controller.SetChannelData(channel, speed, direction, entry.Pressure0, entry.Pressure1);
            // Leaves both loops: after a match on board 0, board 1 is not addressed.
            if (firstOnly)
                return;
        }
    }
}

} // namespace

void PrinterHelper::SetInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction)
{
    SetPumps([](const INK_SLOT_CHANNEL_t&) { return true; }, false, speed, direction);
}

void PrinterHelper::SetInkPump(const QString& colorID, PUMP_SPEED speed, PUMP_DIRECTION direction)
{
    // If channel 1 of board 0 and channel 0 of board 1 both carry "Cyan", "cyan" sets only the
    // former. Capturing by reference is enough because SetPumps finishes before this call returns.
    SetPumps(
        [&colorID](const INK_SLOT_CHANNEL_t& entry) {
            return entry.ColorID.compare(colorID, Qt::CaseInsensitive) == 0;
        },
        true, speed, direction);
}

void PrinterHelper::SetWhiteInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction)
{
    SetPumps(
        [](const INK_SLOT_CHANNEL_t& entry) {
            // Only the start counts: "White" and "WHITE 2" match, "Offwhite" does not.
            return entry.ColorID.startsWith(QLatin1String("white"), Qt::CaseInsensitive);
        },
        false, speed, direction);
}

void PrinterHelper::SetInkValves(bool state)
{
    for (int board = 0; board < BOARDS; ++board) {
        InkSlotController controller(BoardDevice(board));
        for (int output = 0; output < 3; ++output)
            controller.SetAuxOutput(output, state);
    }
}

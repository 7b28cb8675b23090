/*
 * Simulates an ink slot board with pump settings, supply readings, auxiliary outputs and a
 * cartridge chip per channel. OnFrame checks a request's form, then Answer reads or changes the
 * state under the mutex and returns the reply. Chips are 128-byte images that Cartridge::Image
 * builds and that frames read and write in 8-byte blocks. The public setters and getters take the
 * same mutex themselves, so they must not be called while it is held. Command drives them from
 * text commands.
 */
#include "sim/siminkslotboard.h"

#include "devices/canid.h"
#include "sim/simcontrol.h"

#include <cstring>
#include <limits>

namespace {

// Ranges of three hold one message per channel or output, and subtracting the first value gives
// the index: message 41 reads the chip of channel 1. RequestLength and Answer compare in ascending
// order, so the order of the values matters.
enum Message
{
    GET_5V = 32,
    GET_12V = 33,
    GET_CHANNEL = 34, // to 36
    SET_CHANNEL = 37, // to 39
    READ_CHIP = 40,   // to 42
    WRITE_CHIP = 43,  // to 45
    RUN_SPEEDS = 46,
    WRITE_RESULT = 47,
    AUX_OUTPUT = 48, // to 50
    LAST = 50
};

// Also the most data a classic CAN frame carries; a whole chip takes 16 blocks.
constexpr int BLOCK = 8;
constexpr long long MAX_SERIAL = 0xFFFFFFFFFFFFLL; // 6 bytes on the chip

const char* const CARTRIDGE_USAGE =
    "cartridge <colour> <size ml> <used ml> <yyyy-mm-dd> [<serial>]";

QString Usage()
{
    return QStringLiteral("inkslot <board> <channel> chip present|absent|busy|buserror | "
                          "writestatus <status> | ") +
           CARTRIDGE_USAGE +
           "  (board 0 channels 0-2 take Cyan, Magenta and Yellow chips, board 1 Black, White "
           "and White. Without a serial a new cartridge goes in)";
}

// The cartridge chip as the slot's EEPROM holds it: 128 bytes, numbers little-endian.
// The head (0-63) as the cartridge is made, then the fields the printer checks against
// the checksum, the checksum itself and the ink-used block the printer writes back.
namespace ChipAt {
constexpr int SIZE = 128;
constexpr int VERSION = 0;    // 2 bytes
constexpr int SIZE_IN_ML = 2; // 2 bytes
constexpr int SERIAL = 4;     // 6 bytes
constexpr int COLOR = 10;     // 18 bytes, ended by a zero byte
constexpr int COLOR_SIZE = 18;
constexpr int EXPIRY_DAY = 66; // 2 bytes each: day, month, year
constexpr int EXPIRY_MONTH = 68;
constexpr int EXPIRY_YEAR = 70;
constexpr int CHECKSUM = 72;       // makes bytes 0-72 sum to 0 modulo 256
constexpr int INK_USED_BLOCK = 80; // a copy of the checksum, then 4 bytes of thousandths of mL
} // namespace ChipAt
// A read reply has no status field, so a failed read fills the whole block with one of these
// codes.
constexpr char READ_BUSY = char(0xFE);
constexpr char READ_NO_TARGET = char(0xFD);
constexpr char READ_BUS_ERROR = char(0xFC);
// Sent as the last byte of a WRITE_RESULT reply.
enum WriteStatus
{
    WRITE_OK = 0,
    WRITE_BUSY = 1,
    WRITE_NO_TARGET = 2,
    WRITE_BUS_ERROR = 3
};

// Numbers in frames are big-endian, unlike those on the chip: 3300 becomes 0C E4.
QByteArray Count(int value)
{
    const char bytes[] = {char(value >> 8), char(value)};
    return QByteArray(bytes, sizeof bytes);
}

// The reverse of the function above. It needs two bytes from at on, which the length check in
// OnFrame ensures for pump settings.
int Count(const QByteArray& data, int at)
{
    return uint8_t(data[at]) * 256 + uint8_t(data[at + 1]);
}

// The request's expected data length, or -1 for a message the board does not know.
int RequestLength(int message)
{
    // Each test relies on the earlier ones having taken the lower messages. Message 41, for
    // instance, falls through to the WRITE_CHIP test and expects no data.
    if (message < GET_5V)
        return -1;
    if (message < SET_CHANNEL)
        return 0;
    if (message < READ_CHIP)
        return 5;
    if (message < WRITE_CHIP)
        return 0;
    if (message < RUN_SPEEDS)
        return BLOCK;
    if (message == RUN_SPEEDS)
        return 3;
    // Leaves out WRITE_RESULT, which the board sends and does not accept as a request.
    if (message > WRITE_RESULT && message <= LAST)
        return 1;
    return -1;
}

// Lowest byte first: the year 2026 in 2 bytes is EA 07. The image must already reach at + size.
void PutLittleEndian(QByteArray& image, int at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        image[at + i] = char(value >> (8 * i));
}

} // namespace

QByteArray SimInkSlotBoard::Cartridge::Image() const
{
    QByteArray image(ChipAt::SIZE, '\0');
    PutLittleEndian(image, ChipAt::VERSION, quint64(version), 2);
    PutLittleEndian(image, ChipAt::SIZE_IN_ML, quint64(sizeInML), 2);
    PutLittleEndian(image, ChipAt::SERIAL, serial, 6);
    image.replace(ChipAt::COLOR, qMin(color.size(), ChipAt::COLOR_SIZE - 1), color);
    PutLittleEndian(image, ChipAt::EXPIRY_DAY, quint64(expiry.day()), 2);
    PutLittleEndian(image, ChipAt::EXPIRY_MONTH, quint64(expiry.month()), 2);
    PutLittleEndian(image, ChipAt::EXPIRY_YEAR, quint64(expiry.year()), 2);
    // Skips the checksum copy at the start of the block: 12.5 mL is stored as 12500, bytes D4 30
    // 00 00 at 81 to 84.
    PutLittleEndian(image, ChipAt::INK_USED_BLOCK + 1, uint32_t(inkUsedML * 1000), 4);
    // Must come after every field below byte 72 is set, since those bytes are what it sums.
    Seal(image);
    // Moves both copies by one, so they still agree with each other and only the sum over the chip
    // is wrong.
    if (!goodChecksum) {
        image[ChipAt::CHECKSUM] = char(image[ChipAt::CHECKSUM] + 1);
        image[ChipAt::INK_USED_BLOCK] = image[ChipAt::CHECKSUM];
    }
    return image;
}

// Sums bytes 0 to 71 and stores what brings the total to 0 modulo 256: a sum of 0x34 gives 0xCC,
// and a sum of 0 wraps to 0. The ink count lies outside the sum, so it can change without a new
// checksum.
void SimInkSlotBoard::Cartridge::Seal(QByteArray& image)
{
    quint8 sum = 0;
    for (int at = 0; at < ChipAt::CHECKSUM; ++at)
        sum = quint8(sum + quint8(image[at]));
    image[ChipAt::CHECKSUM] = char(quint8(0x100 - sum));
    image[ChipAt::INK_USED_BLOCK] = image[ChipAt::CHECKSUM];
}

SimInkSlotBoard::SimInkSlotBoard(int board, int device)
    : SimBoard(QString("ink slot board %1").arg(board), CanId::GROUP_INK, device), board(board)
{
}

bool SimInkSlotBoard::OnFrame(const SimFrame& frame)
{
    const int message = CanId::Message(frame.Id());
    const int length = RequestLength(message);
    if (!AddressedToMe(frame) || length < 0)
        return false;
    // Reads too must be data frames here, with zero bytes. A malformed request is reported and
    // claimed, but changes nothing.
    if (frame.Remote() || frame.Length() != length) {
        Violation(QString("message %1 needs a data frame of %2 bytes").arg(message).arg(length));
        return true;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Silence also means no effect: pump settings, chip writes and outputs in the frame are
    // dropped.
    if (silent)
        return true;
    // Replies go out under the request's id unless Answer replaces it, which it does for chip
    // writes.
    int replyId = frame.Id();
    const QByteArray reply = Answer(message, CanId::Parameter(frame.Id()), frame.Data(), &replyId);
    if (!reply.isEmpty())
        Send(replyId, reply);
    return true;
}

// Under the mutex. The reply to send, empty for none.
QByteArray SimInkSlotBoard::Answer(int message, int parameter, const QByteArray& data, int* replyId)
{
    if (message == GET_5V || message == GET_12V)
        return Count(message == GET_5V ? supply5V : supply12V);
    if (message < SET_CHANNEL) {
        // The first reply byte packs speed in the low four bits and direction above them: speed 5
        // with direction 2 is 0x25. The two pressures follow, 2 bytes each.
        const Channel& pump = channelSlots[message - GET_CHANNEL].pump;
        return char(pump.speed | pump.direction << 4) + Count(pump.pressure0) +
               Count(pump.pressure1);
    }
    if (message < READ_CHIP) {
        Channel& pump = channelSlots[message - SET_CHANNEL].pump;
        // Unpacks the layout that the channel read returns, so a read gives back what was set.
        pump.speed = data[0] & 0x0F;
        pump.direction = (data[0] >> 4) & 0x03;
        pump.pressure0 = Count(data, 1);
        pump.pressure1 = Count(data, 3);
        return {};
    }
    // For chip messages the id's parameter is the byte address on the chip.
    if (message < WRITE_CHIP)
        return ReadChip(channelSlots[message - READ_CHIP], parameter);
    if (message < RUN_SPEEDS) {
        const int channel = message - WRITE_CHIP;
        const int status = WriteChip(channelSlots[channel], parameter, data);
        *replyId = Id(WRITE_RESULT);
        // All channels share one result id, so the channel must travel in the data.
        const char reply[] = {char(channel), 0, char(status)};
        return QByteArray(reply, sizeof reply);
    }
    if (message == RUN_SPEEDS) {
        runSpeeds = data;
        return {};
    }
    // A value above 1 is reported but still acted on, and switches the output off.
    if (parameter > 1)
        Violation(
            QString("aux output %1 switched with %2").arg(message - AUX_OUTPUT).arg(parameter));
    aux[message - AUX_OUTPUT] = parameter == 1;
    return {};
}

// The slot state is tested before the address. On a 128-byte chip, address 120 is the last that
// yields data; 121 would run past the end.
QByteArray SimInkSlotBoard::ReadChip(const Slot& slot, int address) const
{
    switch (slot.state) {
    case Chip::Absent:
        return QByteArray(BLOCK, READ_NO_TARGET);
    case Chip::Busy:
        return QByteArray(BLOCK, READ_BUSY);
    case Chip::BusError:
        return QByteArray(BLOCK, READ_BUS_ERROR);
    default:
        // Past the chip's end the bus finds nothing to answer.
        return address + BLOCK <= slot.chip.size() ? slot.chip.mid(address, BLOCK)
                                                   : QByteArray(BLOCK, READ_BUS_ERROR);
    }
}

// The slot state outranks a status set by SetWriteStatus, and either one leaves the chip
// unchanged. A successful write swaps 8 bytes for 8, so the image keeps its size.
int SimInkSlotBoard::WriteChip(Slot& slot, int address, const QByteArray& data)
{
    switch (slot.state) {
    case Chip::Absent:
        return WRITE_NO_TARGET;
    case Chip::Busy:
        return WRITE_BUSY;
    case Chip::BusError:
        return WRITE_BUS_ERROR;
    default:
        if (slot.writeStatus != WRITE_OK)
            return slot.writeStatus;
        if (address + BLOCK > slot.chip.size())
            return WRITE_BUS_ERROR;
        slot.chip.replace(address, BLOCK, data);
        return WRITE_OK;
    }
}

void SimInkSlotBoard::SetSilent(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    silent = value;
}

// Cuts or zero-pads to 128 bytes, so the fixed offsets used elsewhere stay inside the image. The
// slot's state is left as it was.
void SimInkSlotBoard::SetChipImage(int channel, const QByteArray& image)
{
    std::lock_guard<std::mutex> lock(mutex);
    QByteArray chip = image.left(ChipAt::SIZE);
    chip.append(ChipAt::SIZE - chip.size(), '\0');
    channelSlots[channel].chip = chip;
}

QByteArray SimInkSlotBoard::ChipImage(int channel) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return channelSlots[channel].chip;
}

// ChipImage locks the mutex and returns a copy, so this must not lock as well: std::mutex is not
// recursive. Bytes D4 30 00 00 give 12500, or 12.5 mL.
double SimInkSlotBoard::InkUsedML(int channel) const
{
    const QByteArray image = ChipImage(channel);
    quint32 count = 0;
    for (int byte = 3; byte >= 0; --byte)
        count = count << 8 | uint8_t(image.at(ChipAt::INK_USED_BLOCK + 1 + byte));
    return count / 1000.0;
}

// Changes only how the slot responds. The image is kept, so going from busy back to present shows
// the same chip.
void SimInkSlotBoard::SetChip(int channel, Chip chip)
{
    std::lock_guard<std::mutex> lock(mutex);
    channelSlots[channel].state = chip;
}

// Any status other than WRITE_OK is returned for writes to a present chip until 0 is set again.
void SimInkSlotBoard::SetWriteStatus(int channel, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    channelSlots[channel].writeStatus = status;
}

void SimInkSlotBoard::SetSupplyCounts(int count5V, int count12V)
{
    std::lock_guard<std::mutex> lock(mutex);
    supply5V = count5V;
    supply12V = count12V;
}

SimInkSlotBoard::Channel SimInkSlotBoard::ChannelState(int channel) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return channelSlots[channel].pump;
}

bool SimInkSlotBoard::AuxOutput(int output) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return aux[output];
}

QByteArray SimInkSlotBoard::RunSpeeds() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return runSpeeds;
}

// Takes no lock over the whole command, because the setters it calls lock for themselves. The
// channel must already be in range; the lambda in AddCommands checks that.
QString SimInkSlotBoard::Command(int channel, const QStringList& arguments)
{
    const QString what = arguments.value(0);
    long long number = 0;
    if (what == "chip" && arguments.size() == 2) {
        static const QMap<QString, Chip> states = {{"present", Chip::Present},
                                                   {"absent", Chip::Absent},
                                                   {"busy", Chip::Busy},
                                                   {"buserror", Chip::BusError}};
        if (!states.contains(arguments[1]))
            return SimControl::Error("chip present|absent|busy|buserror");
        SetChip(channel, states[arguments[1]]);
        return SimControl::Ok();
    }
    // A status that does not parse fails this condition and ends in the usage error at the bottom.
    if (what == "writestatus" && arguments.size() == 2 &&
        SimControl::ParseNumber(arguments[1], 0, 0xFF, &number)) {
        SetWriteStatus(channel, int(number));
        return SimControl::Ok();
    }
    if (what == "cartridge" && (arguments.size() == 5 || arguments.size() == 6)) {
        Cartridge cartridge;
        cartridge.color = arguments[1].toLatin1();
        long long size = 0;
        long long serial = 0;
        bool usedOk = false;
        cartridge.inkUsedML = arguments[3].toDouble(&usedOk);
        cartridge.expiry = QDate::fromString(arguments[4], Qt::ISODate);
        // A missing serial is accepted here and assigned below; a serial that is given must fit
        // the chip's 6 bytes.
        if (!SimControl::ParseNumber(arguments[2], 0, 0xFFFF, &size) || !usedOk ||
            !cartridge.expiry.isValid() ||
            (arguments.size() == 6 &&
             !SimControl::ParseNumber(arguments[5], 0, MAX_SERIAL, &serial)))
            return SimControl::Error(CARTRIDGE_USAGE);
        // The chip counts used ink in whole microlitres in 32 bits.
        const double maxUsedML = std::numeric_limits<uint32_t>::max() / 1000.0;
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // The upper limit is 4294967.295 mL.
        if (!(cartridge.inkUsedML >= 0 && cartridge.inkUsedML <= maxUsedML))
            return SimControl::Error(
                QString("used ml must be from 0 to %1").arg(maxUsedML, 0, 'f', 3));
        cartridge.sizeInML = int(size);
        if (arguments.size() == 6) {
            cartridge.serial = quint64(serial);
        } else {
            // A new cartridge: the printer tells a swapped one by its serial.
            std::lock_guard<std::mutex> lock(mutex);
            // The lock must end with this block, since SetChipImage takes the same mutex next. A
            // serial given in the command does not advance lastSerial.
            cartridge.serial = ++lastSerial;
        }
        // The image goes in before the slot turns present, so a slot that was absent does not show
        // its old chip in between.
        SetChipImage(channel, cartridge.Image());
        SetChip(channel, Chip::Present);
        return SimControl::Ok();
    }
    return SimControl::Error("usage: " + Usage());
}

void SimInkSlotBoard::AddCommands(SimControl& control, const std::vector<SimInkSlotBoard*>& boards)
{
    // The channel is checked before it is used as an index. The board number is compared as text,
    // so "01" does not match board 1. For "inkslot 1 2 chip busy", Command gets channel 2 and
    // "chip busy". The board pointers are copied into the command and must outlive it.
    control.Add("inkslot", Usage(), [boards](const QStringList& arguments) {
        long long channel = 0;
        if (!SimControl::ParseNumber(arguments.value(1), 0, CHANNELS - 1, &channel))
            return SimControl::Error("usage: " + Usage());
        for (SimInkSlotBoard* slotBoard : boards)
            if (arguments.value(0) == QString::number(slotBoard->board))
                return slotBoard->Command(int(channel), arguments.mid(2));
        return SimControl::Error("no ink slot board " + arguments.value(0));
    });
}

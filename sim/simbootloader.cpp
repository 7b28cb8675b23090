/*
 * Plays the boot loaders of one CAN group on flash images held in memory. OnFrame takes a
 * hand-over, which stops a board's application and makes that board the active one; command and
 * data frames then go to it through Execute and Write until Reset finds a signature and starts the
 * application again. An update depends on order: keys, address, erase, data, signature, reset,
 * with the keys, address and erased page remembered between frames. Fault setters and state
 * queries go through Bus()->Call and so need an attached bus.
 */
#include "sim/simbootloader.h"

#include "devices/canid.h"
#include "devices/pagecrc.h"
#include "sim/firmwarefile.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>

namespace {

// The boot loader's wire: messages of device 15, command and reply codes.
enum Message
{
    COMMAND = 0,
    FLASH_DATA = 1,
    REPLY = 2,
    // Unlike the messages above, this one is addressed to the board's own device number and
    // carries no data.
    APP_HAND_OVER = 255,
};

enum Code : uint8_t
{
    ENTER_BL_MODE = 0x90,
    GET_INFO = 0x91,
    SET_FLASH_KEYS = 0x92,
    SET_ADDR = 0x93,
    ERASE_PAGE = 0x94,
    GET_PAGE_CRC = 0x96,
    WRITE_SIGNATURE = 0x97,
    SW_RESET = 0x98,
    READ_FLASH = 0x99,
    RSP_OK = 0x60,
    RSP_ERROR = 0x61,
    RSP_BL_MODE = 0x62,
};

constexpr int INFO_PACKETS = 3;
constexpr int INFO_BYTES = 18;
constexpr int CHUNK = 8;
constexpr uint8_t BL_TYPE_CAN = 2;
constexpr uint8_t BUFFER_SIZE_CODE = 8;
constexpr uint8_t CRC_16 = 1;
constexpr uint8_t INFO_BLOCK_LENGTH = 11;
// Offsets below the application end of the information block in flash.
constexpr uint32_t VERSION_LOW_BELOW_END = 8;
// Matches FirmwareFile::Contents, whose block starts at end - 10 with the device, followed by the
// high version at end - 9 and the low one at end - 8.
constexpr uint32_t VERSION_HIGH_BELOW_END = 9;
// A page erase takes this long (simulated time).
constexpr int ERASE_MS = 10;

// Gives 0 for an unknown code. A board's target needs code 1 or 2, as ERASE_PAGE divides by the
// result.
int PageSize(uint8_t code)
{
    return code == 1 ? 512 : code == 2 ? 1024 : 0;
}

// Low byte first: 0x20FFF is stored as FF 0F 02.
void Little24(QByteArray& bytes, int at, uint32_t value)
{
    bytes[at] = char(value);
    bytes[at + 1] = char(value >> 8);
    bytes[at + 2] = char(value >> 16);
}

} // namespace

SimBootLoader::SimBootLoader(int group)
    : SimBoard(QString("boot loader %1").arg(group), group, CanId::BOOT_LOADER_DEVICE)
{
}

void SimBootLoader::AddBoard(int device, const Target& target, int versionHigh, int versionLow)
{
    Board board;
    board.target = target;
    board.flash = FactoryFlash(target, versionHigh, versionLow);
    // Captures by reference, which relies on Call returning only after the task has run. Before
    // the board is attached there is no bus thread to hand it to, so it runs directly.
    auto add = [&] { boards[device] = board; };
    if (Bus())
        Bus()->Call(add);
    else
        add();
}

// Made once for each end and version and shared until a board's flash is written: a
// simulated printer has many boards, and some runs make one printer after another.
QByteArray SimBootLoader::FactoryFlash(const Target& target, int versionHigh, int versionLow)
{
    // The cache is static and so shared by all SimBootLoader objects, which may live on different
    // threads.
    static std::mutex lock;
    static std::map<std::tuple<uint32_t, int, int>, QByteArray> made;
    std::lock_guard<std::mutex> hold(lock);
    // The lookup inserts an empty array for a new key; empty therefore means not made yet.
    QByteArray& flash = made[{target.appEnd, versionHigh, versionLow}];
    if (!flash.isEmpty())
        return flash;
    flash = QByteArray(int(FLASH_SIZE), char(0xFF));
    const uint32_t end = target.appEnd;
    flash[int(end - VERSION_LOW_BELOW_END)] = char(versionLow);
    flash[int(end - VERSION_HIGH_BELOW_END)] = char(versionHigh);
    // The signature runs downwards from the last address: SIGNATURE[0] at end, SIGNATURE[3] at end
    // - 3. Signed and WRITE_SIGNATURE use the same order.
    for (int i = 0; i < 4; ++i)
        flash[int(end) - i] = char(SIGNATURE[i]);
    return flash;
}

void SimBootLoader::SetApplicationHook(int device, ApplicationHook hook)
{
    auto set = [&] {
        // A device that was never added is skipped, so boards must be added before their hooks.
        const auto board = boards.find(device);
        if (board != boards.end())
            board->second.hook = std::move(hook);
    };
    if (Bus())
        Bus()->Call(set);
    else
        set();
}

bool SimBootLoader::OnFrame(const SimFrame& frame)
{
    const int id = frame.Id();
    if (CanId::Group(id) != Group() || frame.Remote())
        return false;
    // Tested before AddressedToMe, which would turn it down: the frame carries the board's device
    // number and not the boot loader's.
    if (CanId::Message(id) == APP_HAND_OVER && frame.Length() == 0 &&
        boards.count(CanId::Device(id))) {
        HandOver(CanId::Device(id));
        return true;
    }
    if (!AddressedToMe(frame) || CanId::Parameter(id) != 0)
        return false;
    Board* board = Active();
    const int message = CanId::Message(id);
    if (message == COMMAND && frame.Length() == CHUNK) {
        // With no active board, or when silenced, the frame goes unanswered but still counts as
        // expected, so the sender sees a timeout and no violation is recorded.
        if (board && !silent)
            Execute(*board, frame.Data());
        return true;
    }
    if (message == FLASH_DATA && frame.Length() == CHUNK) {
        if (board && !silent)
            Write(*board, frame.Data());
        return true;
    }
    Violation("unexpected boot-loader frame " + frame.Describe());
    return false;
}

// Null when no board was handed over, or when the one that was has gone back to its application.
SimBootLoader::Board* SimBootLoader::Active()
{
    const auto found = boards.find(active);
    return found == boards.end() || found->second.running ? nullptr : &found->second;
}

void SimBootLoader::HandOver(int device)
{
    // operator[] would create a missing board, so callers check first that the device exists.
    Board& board = boards[device];
    if (refuseEnter || !board.running)
        return;
    board.running = false;
    // Commands carry no board number, so the latest board handed over receives them all. Keys and
    // info position start afresh for it.
    active = device;
    keysSet = false;
    infoPacket = 0;
    if (board.hook)
        board.hook(false, 0, 0);
}

void SimBootLoader::Execute(Board& board, const QByteArray& command)
{
    const auto arg = [&](int i) { return uint8_t(command[i]); };
    const uint8_t code = arg(0);
    // Any other command restarts the info sequence, so the next GET_INFO begins with packet 0.
    if (code != GET_INFO)
        infoPacket = 0;
    switch (code) {
    case ENTER_BL_MODE:
        ReplyCode(RSP_BL_MODE);
        return;
    case GET_INFO:
        SendInfo(board);
        return;
    case SET_FLASH_KEYS:
        // Wrong keys also lock a flash that was unlocked. The pair 0, 0 locks it on purpose and is
        // answered with OK, while other wrong pairs get an error.
        keysSet = arg(1) == FLASH_KEYS[0] && arg(2) == FLASH_KEYS[1];
        ReplyCode(keysSet || (arg(1) == 0 && arg(2) == 0) ? RSP_OK : RSP_ERROR);
        return;
    case SET_ADDR: {
        // The address comes low byte first: 00 10 00 in bytes 2 to 4 means 0x1000. A refused
        // address leaves the previous one in force.
        const uint32_t wanted = uint32_t(arg(2)) | uint32_t(arg(3)) << 8 | uint32_t(arg(4)) << 16;
        const bool ok = arg(1) == 0 && InApplicationArea(board, wanted);
        if (ok)
            address = wanted;
        ReplyCode(ok ? RSP_OK : RSP_ERROR);
        return;
    }
    case ERASE_PAGE: {
        const uint32_t size = uint32_t(PageSize(board.target.pageSizeCode));
        // Rounds down to the page: with 512-byte pages, address 0x1234 gives 0x1200. The area
        // check below uses this start, so a page beginning before the application is refused.
        const uint32_t start = address - address % size;
        if (!keysSet || !InApplicationArea(board, start)) {
            ReplyCode(RSP_ERROR);
            return;
        }
        // Remembered for GET_PAGE_CRC. Once a page is filled, the writes have moved `address` on
        // to the next one, so the CRC cannot be taken from there.
        pageStart = start;
        std::fill(board.flash.begin() + int(start), board.flash.begin() + int(start + size),
                  char(0xFF));
        // The flash is cleared at once; only the answer waits for the simulated erase time.
        After(ERASE_MS, [this] { ReplyCode(RSP_OK); });
        return;
    }
    case GET_PAGE_CRC: {
        const int size = PageSize(board.target.pageSizeCode);
        const uint16_t crc = Get_Buf_CRC(
            reinterpret_cast<const uint8_t*>(board.flash.constData()) + pageStart, uint32_t(size));
        // The CRC goes out low byte first.
        const char reply[] = {char(RSP_OK), char(crc), char(crc >> 8)};
        Reply(QByteArray(reply, sizeof reply));
        return;
    }
    case WRITE_SIGNATURE:
        if (!keysSet) {
            ReplyCode(RSP_ERROR);
            return;
        }
        // Goes through Program, so it can only clear bits: the signature comes out right only if
        // its page was erased before.
        for (int i = 0; i < 4; ++i)
            Program(board, board.target.appEnd - uint32_t(i), arg(1 + i));
        ReplyCode(RSP_OK);
        return;
    case SW_RESET:
        Reset(board);
        return;
    case READ_FLASH: {
        QByteArray bytes = board.flash.mid(int(address), CHUNK);
        // Inverts one byte in the reply only; the stored flash and its CRC stay as they were. An
        // address of -1 never matches.
        if (corruptRead >= address && corruptRead < address + CHUNK)
            bytes[int(corruptRead - address)] = char(~bytes[int(corruptRead - address)]);
        // Moves on by itself, so a run of reads needs SET_ADDR only once.
        address += CHUNK;
        Reply(bytes);
        return;
    }
    default:
        Violation(QString("unknown boot-loader command 0x%1").arg(code, 2, 16, QChar('0')));
        ReplyCode(RSP_ERROR);
    }
}

void SimBootLoader::Write(Board& board, const QByteArray& data)
{
    // Refused writes count too, which keeps the failure window moving. With failFrom 13 and
    // failTimes 2, writes 13 and 14 fail and 15 goes through.
    ++writesSeen;
    const bool failed =
        failTimes > 0 && writesSeen >= failFrom && writesSeen < failFrom + failTimes;
    // Checks the last byte of the chunk: with an end of 0x20FFF, a write at 0x20FF8 just fits and
    // one at 0x20FF9 is refused.
    if (failed || !keysSet || !InApplicationArea(board, address + CHUNK - 1)) {
        ReplyCode(RSP_ERROR);
        return;
    }
    for (int i = 0; i < CHUNK; ++i)
        Program(board, address + uint32_t(i), uint8_t(data[i]));
    // Reached only on success, so a chunk sent again after an error lands at the same address.
    address += CHUNK;
    ReplyCode(RSP_OK);
}

// Flash bits only clear when written; only an erase sets them again.
void SimBootLoader::Program(Board& board, uint32_t at, uint8_t byte)
{
    // On erased flash a 0x5A meant for this address is stored as 0xA5, yet the write is still
    // answered with OK. The fault shows only in a CRC or a read.
    if (int64_t(at) == corruptWrite)
        byte = uint8_t(~byte);
    board.flash[int(at)] = char(uint8_t(board.flash[int(at)]) & byte);
}

void SimBootLoader::Reset(Board& board)
{
    // Cleared even when the board stays in the boot loader, so the keys must be sent again before
    // another erase or write.
    keysSet = false;
    if (!Signed(board))
        return; // no complete application: the boot loader keeps the board
    board.running = true;
    active = -1;
    const uint32_t end = board.target.appEnd;
    // The version is read from flash at this moment, so the application reports what was just
    // written.
    if (board.hook)
        board.hook(true, uint8_t(board.flash[int(end - VERSION_HIGH_BELOW_END)]),
                   uint8_t(board.flash[int(end - VERSION_LOW_BELOW_END)]));
}

bool SimBootLoader::Signed(const Board& board) const
{
    for (int i = 0; i < 4; ++i) {
        if (uint8_t(board.flash[int(board.target.appEnd) - i]) != SIGNATURE[i])
            return false;
    }
    return true;
}

bool SimBootLoader::InApplicationArea(const Board& board, uint32_t at) const
{
    // Both ends belong to the area; appEnd is the last address and not one past it.
    return at >= board.target.appStart && at <= board.target.appEnd;
}

void SimBootLoader::SendInfo(Board& board)
{
    const Target& target = board.target;
    QByteArray info(INFO_BYTES, '\0');
    info[0] = char(INFO_BLOCK_LENGTH);
    info[1] = char(target.blVersionLow);
    info[2] = char(target.blVersionHigh);
    info[3] = char(target.mcuCode);
    info[4] = char(BL_TYPE_CAN);
    info[5] = char(target.pageSizeCode);
    info[6] = char(BUFFER_SIZE_CODE);
    info[7] = char(CRC_16);
    info[8] = 0; // no encryption
    Little24(info, 9, target.appStart);
    Little24(info, 12, target.appEnd);
    info[15] = char(active);
    info[16] = board.flash[int(target.appEnd - VERSION_LOW_BELOW_END)];
    info[17] = board.flash[int(target.appEnd - VERSION_HIGH_BELOW_END)];
    // Each reply holds RSP_OK, the packet number and 6 of the 18 bytes, which fills an 8-byte
    // frame. Packet 1 carries bytes 6 to 11, and a fourth request starts again at packet 0.
    const int packet = infoPacket;
    infoPacket = (infoPacket + 1) % INFO_PACKETS;
    const char head[] = {char(RSP_OK), char(packet)};
    Reply(QByteArray(head, sizeof head) + info.mid(packet * 6, 6));
}

void SimBootLoader::Reply(const QByteArray& data)
{
    Send(Id(REPLY), data);
}

void SimBootLoader::ReplyCode(uint8_t code)
{
    Reply(QByteArray(1, char(code)));
}

void SimBootLoader::FailWrite(int count, int times)
{
    Bus()->Call([&] {
        // Counts from now: after 10 writes, a count of 3 sets failFrom to 13, the third write to
        // come. A count of 0 turns the fault off.
        failFrom = writesSeen + count;
        failTimes = count > 0 ? times : 0;
    });
}

void SimBootLoader::CorruptWrite(int64_t at)
{
    Bus()->Call([&] { corruptWrite = at; });
}

void SimBootLoader::CorruptRead(int64_t at)
{
    Bus()->Call([&] { corruptRead = at; });
}

void SimBootLoader::SetSilent(bool on)
{
    // Silences commands and data only; a hand-over still stops the application.
    Bus()->Call([&] { silent = on; });
}

void SimBootLoader::SetRefuseEnter(bool on)
{
    Bus()->Call([&] { refuseEnter = on; });
}

void SimBootLoader::LeaveErased(int device)
{
    Bus()->Call([&] {
        const auto found = boards.find(device);
        if (found == boards.end())
            return;
        Board& board = found->second;
        const int start = int(board.target.appStart);
        // The + 1 takes in appEnd itself and with it the signature. A later reset then finds no
        // application and keeps the board in the boot loader until it is written again.
        std::fill(board.flash.begin() + start, board.flash.begin() + int(board.target.appEnd) + 1,
                  char(0xFF));
        HandOver(device);
    });
}

void SimBootLoader::Reflash(int device, int versionHigh, int versionLow)
{
    Bus()->Call([&] {
        const auto found = boards.find(device);
        if (found == boards.end())
            return;
        Board& board = found->second;
        board.flash = FactoryFlash(board.target, versionHigh, versionLow);
        // The factory image is signed, so this reset starts the application and calls the hook. A
        // board already running gets the new flash without a hook call.
        if (!board.running)
            Reset(board);
    });
}

bool SimBootLoader::ApplicationRunning(int device)
{
    bool running = false;
    // The count test comes first, as boards[device] alone would add an unknown device.
    Bus()->Call([&] { running = boards.count(device) && boards[device].running; });
    return running;
}

bool SimBootLoader::InBootLoader(int device)
{
    bool inBootLoader = false;
    Bus()->Call([&] { inBootLoader = boards.count(device) && !boards[device].running; });
    return inBootLoader;
}

QByteArray SimBootLoader::Flash(int device)
{
    QByteArray flash;
    Bus()->Call([&] {
        if (boards.count(device))
            flash = boards[device].flash;
    });
    return flash;
}

QString SimBootLoader::FlashVersion(int device)
{
    QString version;
    Bus()->Call([&] {
        const auto found = boards.find(device);
        if (found != boards.end())
            version = VersionOf(found->second);
    });
    return version;
}

// Empty without a valid signature, even if version bytes are present in the flash.
QString SimBootLoader::VersionOf(const Board& board) const
{
    if (!Signed(board))
        return QString();
    const uint32_t end = board.target.appEnd;
    return QString("%1.%2")
        .arg(uint8_t(board.flash[int(end - VERSION_HIGH_BELOW_END)]))
        .arg(uint8_t(board.flash[int(end - VERSION_LOW_BELOW_END)]));
}

int SimBootLoader::WritesSeen()
{
    int count = 0;
    Bus()->Call([&] { count = writesSeen; });
    return count;
}

void SimBootLoader::AddCommands(SimControl& control)
{
    control.Add(QString("bootloader%1").arg(Group()), Usage(),
                [this](const QStringList& arguments) { return Control(arguments); });
}

QString SimBootLoader::Control(const QStringList& arguments)
{
    const QString what = arguments.value(0);
    long long first = 0;
    // One failing write unless a number of times is given.
    long long second = 1;
    if (what == "fail-write" && (arguments.size() == 2 || arguments.size() == 3) &&
        SimControl::ParseNumber(arguments[1], 0, 1000000, &first) &&
        (arguments.size() == 2 || SimControl::ParseNumber(arguments[2], 1, 1000000, &second))) {
        FailWrite(int(first), int(second));
        return SimControl::Ok();
    }
    // -1 is allowed because it matches no flash address and so switches the fault off.
    if ((what == "corrupt-write" || what == "corrupt-read") && arguments.size() == 2 &&
        SimControl::ParseNumber(arguments[1], -1, FLASH_SIZE - 1, &first)) {
        if (what == "corrupt-write")
            CorruptWrite(first);
        else
            CorruptRead(first);
        return SimControl::Ok();
    }
    const QString onOff = arguments.value(1);
    if ((what == "silent" || what == "refuse") && arguments.size() == 2 &&
        (onOff == "on" || onOff == "off")) {
        if (what == "silent")
            SetSilent(onOff == "on");
        else
            SetRefuseEnter(onOff == "on");
        return SimControl::Ok();
    }
    if (what == "erased" && arguments.size() == 2 &&
        SimControl::ParseNumber(arguments[1], 0, 15, &first)) {
        LeaveErased(int(first));
        return SimControl::Ok();
    }
    if (what == "image" && (arguments.size() == 3 || arguments.size() == 4))
        return WriteImage(arguments);
    if (what == "state" && arguments.size() == 1) {
        QStringList states;
        Bus()->Call([&] {
            // Gives entries such as "3:application:2.7"; an unsigned board has nothing after the
            // last colon.
            for (const auto& entry : boards)
                states << QString("%1:%2:%3")
                              .arg(entry.first)
                              .arg(entry.second.running ? "application" : "bootloader")
                              .arg(VersionOf(entry.second));
        });
        return states.join(' ');
    }
    return SimControl::Error("usage: " + Usage());
}

QString SimBootLoader::Usage() const
{
    return QString(
               "bootloader%1 fail-write <n> [<times>] | corrupt-write <address> | "
               "corrupt-read <address> | silent on|off | refuse on|off | erased <device> | state | "
               "image <device> <absolute .hex path> [<major>.<minor>]  (a firmware file "
               "for that board, version 2.0 unless given)")
        .arg(Group());
}

// A firmware file the board accepts: its processor, page size and application area.
QString SimBootLoader::WriteImage(const QStringList& arguments)
{
    long long device = 0;
    const QStringList version = arguments.value(3, "2.0").split('.');
    long long high = 0;
    long long low = 0;
    if (!SimControl::ParseNumber(arguments[1], 0, 15, &device) || version.size() != 2 ||
        !SimControl::ParseNumber(version[0], 0, 255, &high) ||
        !SimControl::ParseNumber(version[1], 0, 255, &low) || !QDir::isAbsolutePath(arguments[2]))
        return SimControl::Error("usage: " + Usage());
    // The target is copied out in the bus call, so the file is built and written without holding
    // up the bus. It stays unset when the device is unknown.
    std::optional<Target> target;
    Bus()->Call([&] {
        const auto found = boards.find(int(device));
        if (found != boards.end())
            target = found->second.target;
    });
    if (!target)
        return SimControl::Error(QString("no board %1 in group %2").arg(device).arg(Group()));
    FirmwareFile::Image image;
    image.mcuCode = target->mcuCode;
    image.pageSizeCode = target->pageSizeCode;
    image.start = target->appStart;
    image.end = target->appEnd;
    image.versionHigh = uint8_t(high);
    image.versionLow = uint8_t(low);
    image.device = uint8_t(device);
    QDir().mkpath(QFileInfo(arguments[2]).path());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing image whole.
    QSaveFile file(arguments[2]);
    if (!file.open(QIODevice::WriteOnly) || file.write(FirmwareFile::Hex(image)) < 0 ||
        !file.commit())
        return SimControl::Error("cannot write " + arguments[2]);
    return SimControl::Ok();
}

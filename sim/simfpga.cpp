/*
 * Plays the carriage's USB device for clients on sequenced-packet sockets, where a datagram holds
 * one request and the answer is a reply header followed by any IN data. Loop polls the sockets on
 * the simulator's own thread, Serve takes one datagram, and Answer hands it by kind to Setup,
 * Control or Bulk. These expect configuration, claim, bitstream download and then register or
 * image traffic, in that order. Other threads set knobs and read state under the mutex that also
 * covers answering, and an eventfd wakes the poll when a socket is added.
 */
#include "sim/simfpga.h"

#include "platform/clock.h"
#include "sim/seqpacketlistener.h"
#include "sim/simcontrol.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uint32_t VENDOR_IN = 0xC2;
constexpr uint32_t BEGIN_FPGA_DOWNLOAD = 210;
constexpr uint32_t GET_FPGA_STATE = 211;
constexpr uint32_t RESET_FPGA_LOGIC = 212;
constexpr uint32_t IMAGE_OUT = 0x02;
constexpr uint32_t REGISTER_OUT = 0x06;
constexpr uint32_t REGISTER_IN = 0x88;
constexpr uint32_t BULK_PIECE = 16384;

constexpr uint8_t ITEM_WRITE = 0x01;
constexpr uint8_t ITEM_READ = 0x02;
constexpr uint8_t ITEM_END = 0x03;

constexpr uint8_t CONTROL_REGISTER = 0;
constexpr uint8_t IMAGE_RESET_BIT = 0x02;
// The values at 4, 8, 12 and 16 are 32 bits wide and fill four byte registers each, lowest byte
// first.
constexpr uint8_t STAGING_REGISTER = 4;
constexpr uint8_t POSITION_INPUT = 8;
constexpr uint8_t LATCH_COMMAND = 2;
constexpr uint8_t DRAM_FULL_BLOCKS = 12;
constexpr uint8_t SWATHS_COMPLETED = 16;
constexpr uint8_t FIRST_OUTPUT = 0x80;
constexpr uint8_t POSITION_OUTPUT = 0x80;
constexpr uint8_t TIME_FIRE_FREQUENCY = 0x88;
constexpr uint8_t TIME_FIRE_BIT = 0x04;
constexpr uint8_t HIGH_VOLTAGE_BIT = 0x40;
constexpr int TIME_FIRE_CLOCK_HZ = 48000000;

constexpr size_t LOG_LIMIT = 20000;

} // namespace

SimFpga::SimFpga() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Started in the body, when the members that Loop uses at once have all been constructed.
    thread = std::thread([this] { Loop(); });
}

SimFpga::~SimFpga()
{
    stopping.store(true);
    const uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {
    }
    // The sockets are closed only after the join, since Loop may be polling or serving them until
    // then.
    thread.join();
    for (const int fd : clients)
        close(fd);
    if (listenFd >= 0) {
        close(listenFd);
        unlink(listenPath.c_str());
    }
    close(wakeFd);
}

bool SimFpga::Listen(const std::string& path)
{
    const int fd = ListenSeqPacket(path, 4);
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        listenFd = fd;
        listenPath = path;
    }
    // Without this wake-up, poll would keep waiting on its old set of sockets and not notice the
    // new listener until something else happened.
    const uint64_t one = 1;
    return write(wakeFd, &one, sizeof one) == sizeof one;
}

// The simulator keeps the other end of the pair. When the caller closes the returned one, Serve
// sees the hang-up and drops the client.
int SimFpga::Connect()
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        clients.push_back(pair[1]);
    }
    const uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {
    }
    return pair[0];
}

void SimFpga::Loop()
{
    while (!stopping.load()) {
        // The set is rebuilt in each round under the mutex, but poll waits without it; otherwise
        // Connect and the setters would block until a client sent something.
        std::vector<pollfd> watched{{wakeFd, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (listenFd >= 0)
                watched.push_back({listenFd, POLLIN, 0});
            for (const int fd : clients)
                watched.push_back({fd, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return;
        uint64_t count;
        // Empties the eventfd, which would otherwise make each later poll return at once. It is
        // non-blocking, so the read after the last count fails and ends the loop.
        while (read(wakeFd, &count, sizeof count) > 0) {
        }
        for (const pollfd& entry : watched) {
            if (entry.fd == wakeFd || !(entry.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (entry.fd == listenFd) {
                const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard<std::mutex> lock(mutex);
                if (client >= 0)
                    clients.push_back(client);
                continue;
            }
            Serve(entry.fd);
        }
    }
}

// Answers one request datagram; drops the client when it hung up.
void SimFpga::Serve(int fd)
{
    // Made once a serving thread: zeroing room for the largest request at every one takes
    // longer than answering it.
    static thread_local QByteArray datagram(int(sizeof(UsbWireRequest) + UsbPort::MAX_DATA), '\0');
    // A sequenced-packet socket hands over one whole datagram per recv, so requests need no
    // reassembling. Zero means that the client hung up.
    const ssize_t got = recv(fd, datagram.data(), size_t(datagram.size()), 0);
    if (got <= 0) {
        std::lock_guard<std::mutex> lock(mutex);
        // The number leaves both lists before close, because the system may give the same number
        // to the next client, which would then be taken for an unplugged one.
        clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end());
        unplugged.erase(std::remove(unplugged.begin(), unplugged.end(), fd), unplugged.end());
        close(fd);
        return;
    }
    UsbWireReply reply{};
    QByteArray in;
    {
        // A request that came before the device was unplugged goes unanswered.
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(unplugged.begin(), unplugged.end(), fd) != unplugged.end())
            return;
    }
    if (size_t(got) < sizeof(UsbWireRequest)) {
        std::lock_guard<std::mutex> lock(mutex);
        reply = {-1, Violation("short request", EPROTO)};
    } else {
        UsbWireRequest request;
        std::memcpy(&request, datagram.constData(), sizeof request);
        const QByteArray out = datagram.mid(int(sizeof request), int(got) - int(sizeof request));
        // Held from the answer through the log entry, so a knob guarded by this mutex changes
        // between requests and not within one.
        std::lock_guard<std::mutex> lock(mutex);
        const int result = Answer(request, out, in);
        // A result of -ETIMEDOUT goes out as -1 with error ETIMEDOUT; a count of 512 goes out as
        // 512 with error 0.
        reply = result < 0 ? UsbWireReply{-1, -result} : UsbWireReply{result, 0};
        if (logging) {
            // At the limit the oldest entry makes room, so the log holds the latest transfers.
            if (log.size() >= LOG_LIMIT)
                log.erase(log.begin());
            log.push_back(SimUsbTransfer{request, out, result});
        }
    }
    const QByteArray answer = QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply) + in;
    if (send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) < 0) {
    }
}

int SimFpga::Answer(const UsbWireRequest& request, const QByteArray& out, QByteArray& in)
{
    // Tested before anything else, so a dead link leaves the device's state untouched: once it is
    // alive again, the FPGA is still configured. Unplug, in contrast, loses the configuration.
    if (linkDead)
        return -ENODEV;
    switch (request.op) {
    case UsbPort::SET_CONFIGURATION:
    case UsbPort::CLAIM_INTERFACE:
    case UsbPort::SET_INTERFACE:
        return Setup(request);
    case UsbPort::CONTROL:
        return Control(request, in);
    case UsbPort::BULK:
        return Bulk(request, out, in);
    default:
        return Violation(QStringLiteral("unknown request %1").arg(request.op), EINVAL);
    }
}

int SimFpga::Setup(const UsbWireRequest& request)
{
    // Refused before any state changes, so the same request can succeed once the knob is cleared.
    if (request.op == refusedSetup)
        return -EBUSY;
    switch (request.op) {
    case UsbPort::SET_CONFIGURATION:
        if (request.value != 1)
            return Violation(QStringLiteral("configuration %1").arg(request.value), EINVAL);
        configuration = true;
        return 0;
    case UsbPort::CLAIM_INTERFACE:
        if (!configuration || request.value != 0)
            return Violation("interface claimed before configuration", EINVAL);
        claimed = true;
        return 0;
    default:
        if (!claimed || request.value != 0 || request.index != 0)
            return Violation("interface set before claim", EINVAL);
        return 0;
    }
}

// BEGIN_FPGA_DOWNLOAD empties the bitstream, bulk writes to IMAGE_OUT fill it, and
// RESET_FPGA_LOGIC with value 0 ends the download and configures the FPGA if the bitstream is well
// formed. The byte returned tells whether the bitstream received so far is well formed, so it can
// be 1 before the reset has set `configured`.
int SimFpga::Control(const UsbWireRequest& request, QByteArray& in)
{
    if (!claimed)
        return Violation("control request on an unclaimed interface", EINVAL);
    if (request.endpoint != VENDOR_IN || request.length != 1)
        return Violation(QStringLiteral("control request type 0x%1 length %2")
                             .arg(request.endpoint, 0, 16)
                             .arg(request.length),
                         EPIPE);
    switch (request.request) {
    case BEGIN_FPGA_DOWNLOAD:
        downloading = true;
        configured = false;
        bitstream.clear();
        break;
    case GET_FPGA_STATE:
        break;
    case RESET_FPGA_LOGIC:
        if (request.value == 0 && downloading) {
            configured = IsValidBitstream(bitstream);
            downloading = false;
        }
        break;
    default:
        return Violation(QStringLiteral("vendor request %1").arg(request.request), EPIPE);
    }
    in = QByteArray(1, char(IsValidBitstream(bitstream) ? 1 : 0));
    return 1;
}

int SimFpga::Bulk(const UsbWireRequest& request, const QByteArray& out, QByteArray& in)
{
    if (!claimed)
        return Violation("bulk transfer on an unclaimed interface", EINVAL);
    if (request.length > BULK_PIECE)
        return Violation(QStringLiteral("bulk piece of %1 bytes").arg(request.length), EINVAL);
    switch (request.endpoint) {
    case IMAGE_OUT:
        // This endpoint carries both the bitstream and the image data; only the download state
        // tells them apart.
        if (downloading) {
            bitstream += out;
            return out.size();
        }
        // An unconfigured FPGA behaves like one that does not respond: the client gets a timeout,
        // and no violation is recorded.
        if (!configured)
            return -ETIMEDOUT;
        if (imageRefused)
            return -EIO;
        ++imageTransfers;
        executor.Receive(out);
        return out.size();
    case REGISTER_OUT:
        if (!configured)
            return -ETIMEDOUT;
        return RegisterPacket(out);
    case REGISTER_IN:
        if (!configured)
            return -ETIMEDOUT;
        // The client must ask for exactly as many bytes as the last read packet collected. After a
        // mismatch the bytes are kept, so a request with the right length still gets them.
        if (pendingRead.size() != int(request.length))
            return Violation(QStringLiteral("read of %1 bytes, %2 asked for")
                                 .arg(request.length)
                                 .arg(pendingRead.size()),
                             EPIPE);
        in = pendingRead;
        pendingRead.clear();
        return in.size();
    default:
        return Violation(QStringLiteral("bulk endpoint 0x%1").arg(request.endpoint, 0, 16), EPIPE);
    }
}

// Runs the items behind the four zero header bytes in order. For 01 04 7F 02 04 03 it writes 7F to
// register 4, reads it back and, at the end item, leaves the single byte 7F for the next read on
// REGISTER_IN. A zero byte also stops the walk, which suits packets that only write. Items run as
// they are met, so writes ahead of a bad item stay in effect.
int SimFpga::RegisterPacket(const QByteArray& packet)
{
    if (packet.size() != PACKET_SIZE)
        return Violation(QStringLiteral("register packet of %1 bytes").arg(packet.size()), EPIPE);
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet.constData());
    if (qFromLittleEndian<uint32_t>(bytes) != 0)
        return Violation("register packet header not zero", EPIPE);
    // The counters are brought up to date once per packet, before its items, so the four bytes of
    // a counter read in one packet belong to the same value.
    PutRegister32(DRAM_FULL_BLOCKS, uint32_t(FullBlocks()));
    PutRegister32(SWATHS_COMPLETED, uint32_t(executor.SwathsCompleted() + completedAhead));
    QByteArray reads;
    for (int at = 4; at < PACKET_SIZE && bytes[at] != 0;) {
        const uint8_t item = bytes[at];
        if (item == ITEM_WRITE && at + 2 < PACKET_SIZE) {
            WriteRegister(bytes[at + 1], bytes[at + 2]);
            at += 3;
        } else if (item == ITEM_READ && at + 1 < PACKET_SIZE) {
            TakeCounterSource(bytes[at + 1]);
            reads.append(char(registers[bytes[at + 1]]));
            at += 2;
        } else if (item == ITEM_END) {
            // Replaces any reply not yet fetched, with an empty one if the packet held no reads.
            pendingRead = reads;
            return PACKET_SIZE;
        } else {
            return Violation(QStringLiteral("register item 0x%1 at %2").arg(item, 0, 16).arg(at),
                             EPIPE);
        }
    }
    // Without the end item the collected bytes never reach `pendingRead`, so the packet is refused
    // instead of leaving the client to wait for a reply.
    if (!reads.isEmpty())
        return Violation("read packet without its end", EPIPE);
    return PACKET_SIZE;
}

// Only the address of a counter's lowest byte asks the source. Its value then fills all four
// registers, so the three higher bytes read afterwards in the same packet match: for 0x0102,
// register 12 gives 02 and register 13 gives 01.
void SimFpga::TakeCounterSource(uint8_t address)
{
    if (!counterSource || (address != DRAM_FULL_BLOCKS && address != SWATHS_COMPLETED))
        return;
    uint32_t value = qFromLittleEndian<uint32_t>(registers + address);
    if (counterSource(address, value))
        PutRegister32(address, value);
}

void SimFpga::WriteRegister(uint8_t address, uint8_t value)
{
    // The value written to an output address is ignored; the write itself moves the 32 bits staged
    // in registers 4 to 7 into that output. The staging registers therefore have to be written
    // first.
    if (address >= FIRST_OUTPUT) {
        const uint32_t staged = qFromLittleEndian<uint32_t>(registers + STAGING_REGISTER);
        outputs[address] = staged;
        // Setting the position moves the offset, not the carriage: with 4096 staged and a raw
        // count of 1200 the offset becomes 2896, so the next latch gives 4096.
        if (address == POSITION_OUTPUT)
            encoderOffset = int(staged) - RawCount();
        return;
    }
    if (address == POSITION_INPUT) {
        // The position registers change only at a latch. While the encoder is frozen they keep the
        // last latched count, and other values written here do nothing.
        if (value == LATCH_COMMAND && !encoderFrozen)
            PutRegister32(POSITION_INPUT, uint32_t(RawCount() + encoderOffset));
        return;
    }
    // Only bits going from 0 to 1 act, so this has to be worked out before the new value is
    // stored. Going from 0x04 to 0x06 resets the image but counts no further time-fire start.
    const uint8_t rising = address == CONTROL_REGISTER ? value & ~registers[address] : 0;
    const bool imageReset = rising & IMAGE_RESET_BIT;
    if (rising & TIME_FIRE_BIT)
        ++timeFireStarts;
    registers[address] = value;
    if (imageReset)
        executor.ResetImage();
}

void SimFpga::PutRegister32(uint8_t address, uint32_t value)
{
    qToLittleEndian(value, registers + address);
}

// The count before the offset: 1.5 inches at 1200 counts per inch give 1800. Without a position
// source the carriage stands at 0.
int SimFpga::RawCount() const
{
    const double inches = position ? position() : 0.0;
    return int(std::llround(inches * countsPerInch));
}

// Takes a positive errno and returns it negated, so a caller can record the mistake and fail in
// one statement. The caller must hold the mutex, which guards the list.
int SimFpga::Violation(const QString& text, int error)
{
    violations.append(text);
    return -error;
}

// A payload of three bytes gives eleven: the magic, 03 00 00 00 and the payload.
QByteArray SimFpga::MakeBitstream(const QByteArray& payload)
{
    QByteArray header(BITSTREAM_MAGIC, 4);
    char length[4];
    qToLittleEndian(uint32_t(payload.size()), length);
    return header + QByteArray(length, 4) + payload;
}

// The size is tested first, since the length field can be read only from a full header. A header
// alone with length 0 is well formed.
bool SimFpga::IsValidBitstream(const QByteArray& bitstream)
{
    return bitstream.size() >= BITSTREAM_HEADER && bitstream.startsWith(BITSTREAM_MAGIC) &&
           qFromLittleEndian<uint32_t>(bitstream.constData() + 4) ==
               uint32_t(bitstream.size() - BITSTREAM_HEADER);
}

// The source is called with the mutex held, so it must not call a member that locks it; the mutex
// is not recursive and the thread would deadlock.
void SimFpga::SetPositionSource(std::function<double()> inches)
{
    std::lock_guard<std::mutex> lock(mutex);
    position = std::move(inches);
}

// The encoder offset stays as it is, so away from inch 0 a new scale makes the encoder count jump.
void SimFpga::SetCountsPerInch(double counts)
{
    std::lock_guard<std::mutex> lock(mutex);
    countsPerInch = counts;
}

void SimFpga::SetEncoderFrozen(bool frozen)
{
    std::lock_guard<std::mutex> lock(mutex);
    encoderFrozen = frozen;
}

void SimFpga::SetLinkDead(bool dead)
{
    std::lock_guard<std::mutex> lock(mutex);
    linkDead = dead;
}

void SimFpga::SetImageRefused(bool refused)
{
    std::lock_guard<std::mutex> lock(mutex);
    imageRefused = refused;
}

void SimFpga::SetLogging(bool on)
{
    std::lock_guard<std::mutex> lock(mutex);
    logging = on;
}

void SimFpga::SetReservedBlocks(int blocks)
{
    std::lock_guard<std::mutex> lock(mutex);
    reservedBlocks = blocks;
}

void SimFpga::SetRefusedSetup(UsbPort::Op op)
{
    std::lock_guard<std::mutex> lock(mutex);
    refusedSetup = op;
}

void SimFpga::SetSwathMs(int ms)
{
    executor.SetSwathMs(ms);
}

// Shows only in the counter register; SwathsCompleted() and Describe() give the executor's own
// count.
void SimFpga::SetCompletedAhead(int swaths)
{
    std::lock_guard<std::mutex> lock(mutex);
    completedAhead = swaths;
}

// Knobs, the position source, the log and the violations outlast an unplugging. The sockets are
// only shut down here, because the serving thread may be using them; it closes each one after
// reading the hang-up.
void SimFpga::Unplug()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The serving thread sees the hang-up and drops each client.
        for (const int fd : clients)
            shutdown(fd, SHUT_RDWR);
        // Marks these clients so that Serve ignores requests still queued on their sockets, which
        // would otherwise reach the freshly cleared device.
        unplugged.insert(unplugged.end(), clients.begin(), clients.end());
        configuration = claimed = downloading = configured = false;
        bitstream.clear();
        std::memset(registers, 0, sizeof registers);
        std::memset(outputs, 0, sizeof outputs);
        pendingRead.clear();
        encoderOffset = 0;
    }
    executor.ResetImage();
}

void SimFpga::SetCounterSource(std::function<bool(uint8_t address, uint32_t& value)> source)
{
    std::lock_guard<std::mutex> hold(mutex);
    counterSource = std::move(source);
}

bool SimFpga::Configured() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return configured;
}

QByteArray SimFpga::Bitstream() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return bitstream;
}

uint8_t SimFpga::ControlRegister() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return registers[0];
}

// Takes no lock itself, because ControlRegister() does and the mutex cannot be taken twice by one
// thread.
bool SimFpga::HighVoltageOn() const
{
    return (ControlRegister() & HIGH_VOLTAGE_BIT) != 0;
}

uint32_t SimFpga::OutputRegister(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return outputs[address];
}

// Worked out from the position source at the time of the call, even while the encoder is frozen
// and the latched registers stand still.
int SimFpga::EncoderCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return RawCount() + encoderOffset;
}

// Does not lock, since RegisterPacket calls it with the mutex already held; DramFullBlocks() is
// the locking form for other threads.
int SimFpga::FullBlocks() const
{
    return reservedBlocks + executor.FullBlocks();
}

int SimFpga::DramFullBlocks() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return FullBlocks();
}

int SimFpga::TimeFireStarts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return timeFireStarts;
}

int SimFpga::SwathsCompleted() const
{
    return executor.SwathsCompleted();
}

int SimFpga::ImageTransfers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return imageTransfers;
}

QString SimFpga::Describe() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The upper 16 bits hold the period in ticks of the 48 MHz clock: 4800 gives 10000 Hz. With
    // the time-fire bit off or a period of 0 the rate is shown as 0, which also avoids dividing by
    // zero.
    const uint32_t period = outputs[TIME_FIRE_FREQUENCY] >> 16;
    const int timeFireHz =
        (registers[0] & TIME_FIRE_BIT) && period ? TIME_FIRE_CLOCK_HZ / int(period) : 0;
    return QStringLiteral("configured=%1 control=0x%2 encoder=%3 frozen=%4 dram-blocks=%5 "
                          "swaths-completed=%6 time-fire-hz=%7 link=%8")
        .arg(configured ? "yes" : "no")
        .arg(registers[0], 2, 16, QChar('0'))
        .arg(RawCount() + encoderOffset)
        .arg(encoderFrozen ? "yes" : "no")
        .arg(FullBlocks())
        .arg(executor.SwathsCompleted())
        .arg(timeFireHz)
        .arg(linkDead ? "dead" : "alive");
}

std::vector<SimUsbTransfer> SimFpga::Log() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

void SimFpga::ClearLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

// The executor's errors are first added to the simulator's own list, which keeps them for later
// calls; `violations` is mutable for this reason.
QStringList SimFpga::Violations() const
{
    std::lock_guard<std::mutex> lock(mutex);
    violations.append(executor.TakeErrors());
    return violations;
}

QStringList SimFpga::TakeViolations()
{
    std::lock_guard<std::mutex> lock(mutex);
    violations.append(executor.TakeErrors());
    QStringList taken;
    taken.swap(violations);
    return taken;
}

// The handler holds `this`, so the simulator has to outlive any use of the command.
void SimFpga::AddCommands(SimControl& control)
{
    control.Add("fpga",
                "fpga state | fpga encoder frozen|running | fpga link dead|alive|unplug | "
                "fpga reserve <blocks> | fpga position <inches>",
                [this](const QStringList& arguments) { return Command(arguments); });
}

// value() gives an empty string for a missing word, so short commands need no size check and fall
// through to the error at the end.
QString SimFpga::Command(const QStringList& arguments)
{
    const QString what = arguments.value(0);
    const QString how = arguments.value(1);
    if (what == "state" && arguments.size() == 1)
        return Describe();
    if (what == "encoder" && (how == "frozen" || how == "running")) {
        SetEncoderFrozen(how == "frozen");
        return SimControl::Ok();
    }
    if (what == "link" && (how == "dead" || how == "alive")) {
        SetLinkDead(how == "dead");
        return SimControl::Ok();
    }
    if (what == "link" && how == "unplug") {
        Unplug();
        return SimControl::Ok();
    }
    long long blocks = 0;
    // Accepts 0 to 1048576 blocks, so the conversion to int below cannot overflow.
    if (what == "reserve" && SimControl::ParseNumber(how, 0, 1 << 20, &blocks)) {
        SetReservedBlocks(int(blocks));
        return SimControl::Ok();
    }
    bool number = false;
    const double inches = how.toDouble(&number);
    if (what == "position" && number && std::isfinite(inches)) {
        // Replaces whatever source was set before, so the carriage stays at this place until
        // another source is set.
        SetPositionSource([inches] { return inches; });
        return SimControl::Ok();
    }
    return SimControl::Error("unknown fpga command");
}

/*
 * Moves CAN frames between the bus socket and the CMSG records used above it, and traces them to
 * syslog on request. Reading waits with poll, receives without blocking, converts and then traces;
 * writing converts, traces and then sends. Socket conditions are reduced to a few result codes
 * that keep a closed far end apart from other failures. The trace setting is one atomic value
 * shared by all handles and read again at every successful open.
 */
#include "devices/canlib.h"

#include "devices/canid.h"
#include "platform/cansocket.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/can.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int TRACE_OFF = 0;
constexpr int TRACE_ALL = 255;
constexpr int TRACE_FILE_PREFIX = 7; // characters of the file that hold the number

std::atomic<int>& TraceSetting()
{
    static std::atomic<int> group{TRACE_OFF};
    return group;
}

bool Tracing()
{
    return TraceSetting().load() != TRACE_OFF;
}

// Missing file: off; empty file: all groups; otherwise the leading decimal number.
int ReadTraceSetting()
{
    // Only the first seven characters are read, and the zeroed extra byte ends the string for
    // atoi. "2" followed by a newline selects group 2; text without a leading number, zero or a
    // negative number turns tracing off.
    const std::string path = SysRoot::Path(std::string("/etc/candebug"));
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return TRACE_OFF;
    char text[TRACE_FILE_PREFIX + 1] = {};
    const size_t read = std::fread(text, 1, TRACE_FILE_PREFIX, file);
    std::fclose(file);
    if (read == 0)
        return TRACE_ALL;
    const int group = std::atoi(text);
    return group > 0 ? group : TRACE_OFF;
}

// The mask removes the socket's flag bits before the group is taken from bits 25 to 28. A setting
// of 2 therefore selects identifiers 0x4000000 to 0x5FFFFFF.
bool Traced(canid_t socketId)
{
    const int setting = TraceSetting().load();
    return setting == TRACE_ALL ||
           (setting != TRACE_OFF && setting == CanId::Group(int(socketId & CAN_EFF_MASK)));
}

// Needs a data length of at most 8, which both conversions ensure before a frame is traced.
void TraceData(const can_frame& frame)
{
    constexpr int LINE_POSITIONS = 16;
    std::string hex(11, ' ');
    std::string text;
    char byte[8];
    for (int i = 0; i < frame.can_dlc; ++i) {
        std::snprintf(byte, sizeof byte, "0x%02X ", frame.data[i]);
        hex += byte;
        text += frame.data[i] >= 32 && frame.data[i] <= 126 ? char(frame.data[i]) : '.';
    }
    // Each byte takes five characters, so padding to 16 positions starts the text column at the
    // same place for every length: 11 + 80 + 4 = 95 characters in.
    hex.append(size_t(LINE_POSITIONS - frame.can_dlc) * 5, ' ');
    SysLog(LOG_DEBUG, "%s    %s", hex.c_str(), text.c_str());
}

constexpr int WAIT_FRAME = 0;
constexpr int WAIT_NONE = 1;
constexpr int WAIT_FAILED = -1;
constexpr int WAIT_GONE = -2;

// Whether a frame is waiting, none came in time, the socket failed or its far end went.
int WaitReadable(NTCAN_HANDLE handle, int timeoutMs)
{
    pollfd watch{handle, POLLIN, 0};
    const int ready = poll(&watch, 1, timeoutMs);
    // A signal ends the wait early and counts as no frame, not as a failure.
    if (ready < 0)
        return errno == EINTR ? WAIT_NONE : WAIT_FAILED;
    if (ready == 0)
        return WAIT_NONE;
    // Tested before the hang-up, so frames still queued when the far end closes are delivered
    // first.
    if (watch.revents & POLLIN)
        return WAIT_FRAME;
    return (watch.revents & POLLHUP) ? WAIT_GONE : WAIT_FAILED;
}

} // namespace

int canOpen(int, uint32_t, int32_t, int32_t, int32_t, int32_t, NTCAN_HANDLE* handle)
{
    const int fd = CanSocket::Open();
    if (fd < 0)
        return CANLIB_NO_INTERFACE;
    *handle = fd;
    TraceSetting().store(ReadTraceSetting());
    return CANLIB_SUCCESS;
}

int canClose(NTCAN_HANDLE handle)
{
    close(handle);
    return CANLIB_SUCCESS;
}

// On false the record is left untouched. On success the unused data bytes are zero, and a remote
// frame without data gets a len of 0x10.
bool canFromSocketFrame(const can_frame& frame, CMSG* message)
{
    if ((frame.can_id & CAN_ERR_FLAG) || frame.can_dlc > CAN_MAX_DLEN)
        return false;
    std::memset(message, 0, sizeof *message);
    message->id = int32_t(frame.can_id & CAN_EFF_MASK);
    message->len = frame.can_dlc | ((frame.can_id & CAN_RTR_FLAG) ? CMSG_LEN_REMOTE : 0);
    std::memcpy(message->data, frame.data, frame.can_dlc);
    return true;
}

// The extended flag is set on every frame, whether or not the caller marked the identifier, and
// the mask drops that mark. The length field can hold up to 15, so it is limited to 8 before the
// copy.
can_frame canToSocketFrame(const CMSG& message)
{
    can_frame frame{};
    const uint8_t length = message.len & CMSG_LEN_MASK;
    frame.can_id = (canid_t(message.id) & CAN_EFF_MASK) | CAN_EFF_FLAG;
    if (message.len & CMSG_LEN_REMOTE)
        frame.can_id |= CAN_RTR_FLAG;
    frame.can_dlc = length > CAN_MAX_DLEN ? CAN_MAX_DLEN : length;
    std::memcpy(frame.data, message.data, frame.can_dlc);
    return frame;
}

void canTraceFrame(const char* direction, const can_frame& frame)
{
    if (!Traced(frame.can_id))
        return;
    const int id = int(frame.can_id & CAN_EFF_MASK);
    SysLog(LOG_DEBUG, "CAN %s: id=0x%04X group=0x%X device=0x%X msg=0x%X param=0x%X", direction,
           unsigned(frame.can_id), CanId::Group(id), CanId::Device(id), CanId::Message(id),
           CanId::Parameter(id));
    if (frame.can_dlc > 0)
        TraceData(frame);
}

int canTraceGroup()
{
    return TraceSetting().load();
}

// `count` is the capacity on entry and the result on return, and it is valid on errors too: frames
// taken before the failure stay counted.
int canTake(NTCAN_HANDLE handle, CMSG* frames, int32_t* count, int timeoutMs)
{
    const int32_t wanted = *count;
    *count = 0;
    int waitMs = timeoutMs;
    while (*count < wanted) {
        const int waited = WaitReadable(handle, waitMs);
        if (waited == WAIT_NONE)
            return CANLIB_SUCCESS;
        if (waited == WAIT_GONE)
            return CANLIB_BUS_GONE;
        if (waited == WAIT_FAILED) {
            if (Tracing())
                SysLog(LOG_DEBUG, "canTake timeout during select");
            return CANLIB_IO_ERROR;
        }
        // Only the first wait may block. This also holds when the first frame is skipped, so the
        // call can return no frames before its time-out is over.
        waitMs = 0;
        can_frame frame{};
        const ssize_t got = recv(handle, &frame, sizeof frame, MSG_DONTWAIT);
        // A readable socket may still have nothing to give by now; that ends the call normally.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return CANLIB_SUCCESS;
        if (got == 0) // frames are never empty: the end of the stream
            return CANLIB_BUS_GONE;
        if (got < 0) {
            if (Tracing())
                SysLog(LOG_DEBUG, "canTake timeout during recv");
            return CANLIB_IO_ERROR;
        }
        // A skipped frame does not advance the count, so the next one reuses its slot.
        if (size_t(got) != sizeof frame || !canFromSocketFrame(frame, &frames[*count]))
            continue;
        canTraceFrame("rx", frame);
        ++*count;
    }
    return CANLIB_SUCCESS;
}

int canWaitFrame(NTCAN_HANDLE handle, int timeoutMs)
{
    switch (WaitReadable(handle, timeoutMs)) {
    case WAIT_FRAME:
    case WAIT_NONE:
        return CANLIB_SUCCESS;
    case WAIT_GONE:
        return CANLIB_BUS_GONE;
    default:
        return CANLIB_IO_ERROR;
    }
}

// Sends in order and stops at the first failure, so *count is also the index of the frame that
// failed. That frame is already in the trace, as tracing comes before sending.
int canWrite(NTCAN_HANDLE handle, const CMSG* frames, int32_t* count)
{
    const int32_t total = *count;
    *count = 0;
    for (int32_t i = 0; i < total; ++i) {
        const can_frame frame = canToSocketFrame(frames[i]);
        canTraceFrame("tx", frame);
        // MSG_NOSIGNAL turns a closed far end into an EPIPE error instead of a SIGPIPE that would
        // by default end the process.
        const ssize_t sent = send(handle, &frame, sizeof frame, MSG_NOSIGNAL);
        if (sent != ssize_t(sizeof frame)) {
            // Saved at once, because logging may change errno.
            const int error = errno;
            if (Tracing())
                SysLog(LOG_ERR, "canWrite error: %d", int(sent));
            return sent < 0 && (error == EPIPE || error == ECONNRESET) ? CANLIB_BUS_GONE
                                                                       : CANLIB_IO_ERROR;
        }
        ++*count;
    }
    return CANLIB_SUCCESS;
}

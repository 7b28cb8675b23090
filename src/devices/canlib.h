#pragma once

#include <cstdint>

struct can_frame;

// The CAN frame layer: a handle-and-frame-record interface over the bus socket of
// platform/cansocket.h, with an optional trace of every frame to syslog.

typedef int32_t NTCAN_HANDLE;

// One frame as the bus object sees it.
struct CMSG
{
    int32_t id;       // 29-bit identifier; bit 29 marks an extended identifier on transmit
    uint8_t len;      // bits 0..3 data length, bit 4 a remote (request) frame
    uint8_t msg_lost; // not used
    uint8_t reserved[2];
    uint8_t data[8];
};

enum CanLibResult
{
    CANLIB_SUCCESS = 0,
    CANLIB_NO_INTERFACE = 77, // the bus socket cannot be opened
    CANLIB_IO_ERROR = 385,    // a read or write failed
    CANLIB_BUS_GONE = 386,    // the far end of the bus socket has closed
};

constexpr int32_t CMSG_EXTENDED_ID = 0x20000000;
constexpr int32_t CMSG_ID_MASK = 0x1FFFFFFF;
constexpr uint8_t CMSG_LEN_REMOTE = 0x10;
constexpr uint8_t CMSG_LEN_MASK = 0x0F;

// Opens the bus and reads the trace setting ("/etc/candebug"). The first six
// arguments are accepted and not used.
int canOpen(int net, uint32_t flags, int32_t txQueueSize, int32_t rxQueueSize, int32_t txTimeout,
            int32_t rxTimeout, NTCAN_HANDLE* handle);
int canClose(NTCAN_HANDLE handle);

// Reads up to *count frames. Waits up to `timeoutMs` for the first one (0: never
// blocks) and then takes only what is already waiting; *count is set to the frames read.
// Error frames and malformed datagrams are skipped.
int canTake(NTCAN_HANDLE handle, CMSG* frames, int32_t* count, int timeoutMs = 0);

// Waits up to `timeoutMs` until a frame can be taken, and takes none: CANLIB_SUCCESS when
// one waits or none came in time, CANLIB_BUS_GONE when the far end has closed,
// CANLIB_IO_ERROR when the socket failed.
int canWaitFrame(NTCAN_HANDLE handle, int timeoutMs);

// Sends *count frames as extended-format frames; *count is set to the frames sent.
// CANLIB_BUS_GONE when the far end of the bus socket has closed.
int canWrite(NTCAN_HANDLE handle, const CMSG* frames, int32_t* count);

// Conversions between the socket's frames and the frame records. FromSocketFrame is
// false for error frames and frames with a data length above 8.
bool canFromSocketFrame(const can_frame& frame, CMSG* message);
can_frame canToSocketFrame(const CMSG& message);

// Writes the trace lines of one frame ("rx" or "tx") when tracing selects its group.
void canTraceFrame(const char* direction, const can_frame& frame);

// The group the trace follows, as read from "/etc/candebug": 0 off, 255 all.
int canTraceGroup();

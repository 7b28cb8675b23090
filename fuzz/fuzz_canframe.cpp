// Frames from the bus: decoding of socket frames, of the boards' broadcasts and of the
// values the controller takes from them.
#include "controller/broadcastvalues.h"
#include "core/msgevent.h"
#include "devices/canbroadcast.h"
#include "devices/canlib.h"
#include "platform/syslog.h"

#include <cstring>
#include <linux/can.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSysLogSink([](int, const std::string&) {});
    return 0;
}

namespace {

// The controller's reading of a broadcast's data never yields more than the storage keeps.
void ReadValues(const QByteArray& data)
{
    BroadcastValues::ClockOf(data);
    BroadcastValues::LifetimeCountOf(data);
    const auto text = BroadcastValues::TextOf(data);
    if (!text)
        return;
    const QString current = QStringLiteral("ABC12345678");
    if (BroadcastValues::WithSerial(current, *text).size() > BroadcastValues::SERIAL_CHARS ||
        BroadcastValues::WithProductCode(current, *text).size() > BroadcastValues::SERIAL_CHARS)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t offset = 0; offset + sizeof(can_frame) <= size; offset += sizeof(can_frame)) {
        can_frame frame;
        std::memcpy(&frame, data + offset, sizeof frame);
        CMSG message;
        if (!canFromSocketFrame(frame, &message))
            continue;
        const can_frame back = canToSocketFrame(message);
        if (std::memcmp(back.data, frame.data, frame.can_dlc) != 0)
            __builtin_trap();
        if (QEvent* event =
                CanBroadcastEvent(message.id, message.data, message.len & CMSG_LEN_MASK)) {
            ReadValues(static_cast<PrinterControlEvent*>(event)->value->ctrl_data);
            EventSender::DeletePayload(event);
            delete event;
        }
    }
    return 0;
}

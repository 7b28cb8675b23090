// The management box's replies on arbitrary bytes: the discovery datagram and the JSON
// bodies of registration and box information.
#include "remote/boxprotocol.h"

#include <cstddef>
#include <cstdint>

// Feeds the same bytes to three parsers in turn and traps when a result breaks its rule; input a
// parser rejects is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const BoxProtocol::DiscoverReply reply = BoxProtocol::CheckDiscoverReply(bytes, 0x01020304);
    // Only a Valid reply must carry the id passed in above.
    if (reply.check == BoxProtocol::DiscoverReply::Valid && reply.transId != 0x01020304)
        __builtin_trap();
    const BoxProtocol::Registration registration = BoxProtocol::ParseRegistration(bytes);
    // Accepted needs a number of 0 or more, refused exactly -1, so -2 traps either way.
    if (registration.accepted ? registration.deviceNo < 0 : registration.deviceNo != -1)
        __builtin_trap();
    if (registration.errors.size() > BoxProtocol::MaxBoxErrors)
        __builtin_trap();
    const BoxProtocol::BoxInfo info = BoxProtocol::ParseBoxInfo(bytes);
    if (info.version.size() > BoxProtocol::MaxBoxText ||
        info.serial.size() > BoxProtocol::MaxBoxText)
        __builtin_trap();
    return 0;
}

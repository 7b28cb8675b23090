/*
 * Passes the whole input, copied into a byte array, to DeviceWatcher::ParseMessage.
 */
#include "core/devicewatcher.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DeviceWatcher::ParseMessage(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}

// The host-side USB query's reply parser on arbitrary bytes from the device.
#include "platform/syslog.h"
#include "usblibtest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSysLogSink([](int, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text;
    UsbQuery::ParseReply(QByteArray(reinterpret_cast<const char*>(data), int(size)), &text);
    return 0;
}

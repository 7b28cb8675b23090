// Settings file reader on arbitrary bytes; the writer's output of whatever was read must
// read back without error.
#include "core/appsettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    APP_SETTINGS_CONFIG config;
    AppSettings::Parse(QByteArray(reinterpret_cast<const char*>(data), int(size)), config);
    APP_SETTINGS_CONFIG reread;
    if (!AppSettings::Parse(AppSettings::SerializeConfig(config), reread))
        std::abort();
    return 0;
}

// The XML settings blocks of a job file. The first byte picks the parser.
#include "core/qelexception.h"
#include "fuzzroot.h"
#include "jobs/xmlsettingshandler.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FuzzRoot root;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector byte must exist, or size - 1 would wrap around; the cap of 1048576 bytes also
    // keeps the length within an int.
    if (size < 1 || size > 1 << 20)
        return 0;
    const char* xml = reinterpret_cast<const char*>(data + 1);
    // A one-byte input gives length 0, so the chosen parser also meets an empty block.
    const int length = int(size - 1);
    try {
        // For example, byte 5 leaves remainder 2 and goes to the layer parser.
        switch (data[0] % 3) {
        case 0: {
            USER_SETTINGS_t settings;
            UserSettingsHandler(&settings, xml, length).ParseXmlBlock();
            break;
        }
        case 1: {
            PRINT_SETTINGS_t settings;
            PrintSettingsHandler(&settings, xml, length).ParseXmlBlock();
            break;
        }
        default: {
            LAYER_SETTINGS_t layer;
            LayerSettingsHandler(&layer, xml, length).ParseXmlBlock();
            // Skipped when parsing throws, so only settings from a completed parse are checked.
            CheckLayerSettings(layer);
            break;
        }
        }
    } catch (const QELException&) {
    }
    return 0;
}

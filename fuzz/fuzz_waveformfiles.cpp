// The pulse-file and calibration-file readers and the sample conversion on arbitrary
// text: the first byte splits the input into the two files.
#include "devices/waveformgenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int split = std::min(int(data[0]) * 4, input.size());
    const WaveForm waveform = WaveformGenerator::ParsePulses(input.left(split));
    const DACCalibration calibration = WaveformGenerator::ParseCalibration(input.mid(split));
    if (waveform.pulseCount == 0 || calibration.HasNonPositivePoint())
        return 0;
    const QVector<uint16_t> samples = WaveformGenerator::GetWaveFormSamples(waveform, calibration);
    for (const uint16_t sample : samples)
        if ((sample & 0x3FF) > 1023 || (sample & 0x4000))
            std::abort();
    return 0;
}

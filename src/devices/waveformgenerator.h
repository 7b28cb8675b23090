#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

// One trapezoid pulse of a head's drive waveform; times in the unit of the 0.04 sample step.
struct SinglePulse
{
    float startLevel = 0;
    float startLevelHoldTime = 0;
    float fallTime = 0;
    float lowLevel = 0;
    float lowLevelHoldTime = 0;
    float riseTime = 0;
    float endLevel = 0;
    float endLevelHoldTime = 0;
    uint8_t m = 0; // flag bits 0 to 3
    float pulseLength = 0;

    // The level at time `t` from the pulse's start.
    float GetSample(float t) const;
};

struct SAMPLE
{
    float v;
    uint8_t m;
};

// Up to MAX_COUNT pulses in a row; further pulses overwrite the last one.
struct WaveForm
{
    static constexpr int MAX_COUNT = 6;

    SinglePulse pulses[MAX_COUNT];
    int pulseCount = 0;

    void AddPulse(const SinglePulse& pulse);
    float Length() const;
    SAMPLE GetWaveFormSample(float t) const;
};

// Calibration points (DAC count, volts) in file order after the fixed point {0, 0 V}.
struct DACCalibration
{
    static constexpr int MAX_ITEMS = 1024;

    struct _dacitem
    {
        int32_t count;
        float volt;
    };

    _dacitem table[MAX_ITEMS] = {{0, 0.0f}};
    int tableLength = 1;

    void AddItem(float volt, int count);
    // True when some point claims a voltage of 0 V or less: such a table cannot convert.
    bool HasNonPositivePoint() const;
    int FindDACCount(float v) const;
};

// Turns a head's pulse file and calibration file into its sample file of 2048 words.
class WaveformGenerator
{
public:
    static constexpr int SAMPLE_COUNT = 2048;
    static constexpr int LEAD_SAMPLES = 5;
    static constexpr float SAMPLE_STEP = 0.04f;
    static constexpr uint16_t END_MARK = 0x8000;

    // True when the sample file was written. False (the old sample file left as it was)
    // when an input is missing or unreadable, the pulse file holds no pulse, the
    // calibration has a point at 0 V or below, or the output cannot be written.
    static bool run(const QString& waveinputFile, const QString& calibrationFile,
                    const QString& waveoutputFile);

    // The readers and the conversion on their own.
    static WaveForm ParsePulses(const QByteArray& text);
    static DACCalibration ParseCalibration(const QByteArray& text);
    static QVector<uint16_t> GetWaveFormSamples(const WaveForm& waveform,
                                                const DACCalibration& calibration);
    static QByteArray FormatSamples(const QVector<uint16_t>& samples);
};

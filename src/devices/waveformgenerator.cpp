/*
 * Turns a text list of drive pulses into 2048 sample words, each with a DAC count in bits 0 to 9,
 * four flag bits from bit 10 and the end mark in bit 15. run parses both inputs into a WaveForm
 * and a DACCalibration, samples the waveform every 0.04 time units, converts each level to a count
 * and writes the words as decimal lines. Lines that do not parse are dropped without an error.
 * Sampling needs at least one pulse and conversion needs points above 0 V; run checks both first,
 * and a direct caller of GetWaveFormSamples must do the same.
 */
#include "devices/waveformgenerator.h"

#include "platform/wholefile.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Lines are read as text of at most this many characters; longer ones fall into pieces.
constexpr int LINE_LIMIT = 127;
constexpr int PULSE_FIELDS = 12;
constexpr float VOLT_TOLERANCE = 0.001f;
constexpr int DAC_MAX = 1023;
constexpr uint8_t FILL_FLAGS = 0x0F;
// 2048 - 5 = 2043 samples, which cover about 81.7 time units.
constexpr int MAX_SAMPLES = WaveformGenerator::SAMPLE_COUNT - WaveformGenerator::LEAD_SAMPLES;

// A line of 300 characters gives pieces of 127, 127 and 46, each parsed as a line of its own; an
// empty line gives none.
QList<QByteArray> TextLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        for (int at = 0; at < line.size(); at += LINE_LIMIT)
            lines.append(line.mid(at, LINE_LIMIT));
    return lines;
}

// Scans one number at `at` as scanf does: blanks skipped, a prefix that converts.
template <typename T> bool ScanNumber(const char*& at, const char* end, T& value)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over here.
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+')
        ++at;
    const auto result = std::from_chars(at, end, value);
    if (result.ec != std::errc())
        return false;
    at = result.ptr;
    return true;
}

// The separator must follow the number directly: "1, 2" parses because ScanNumber skips blanks, "1
// ,2" does not.
bool ScanSeparator(const char*& at, const char* end, char separator)
{
    if (at >= end || *at != separator)
        return false;
    ++at;
    return true;
}

// Fills `pulse` only after all twelve fields have scanned, so a failed line leaves it unchanged.
// Text after the twelfth field is ignored.
bool ParsePulseLine(const QByteArray& line, SinglePulse& pulse)
{
    const char* at = line.constData();
    const char* end = at + line.size();
    float levels[8];
    int flags[4];
    for (int field = 0; field < PULSE_FIELDS; ++field) {
        if (field > 0 && !ScanSeparator(at, end, ','))
            return false;
        const bool scanned =
            field < 8 ? ScanNumber(at, end, levels[field]) : ScanNumber(at, end, flags[field - 8]);
        if (!scanned)
            return false;
    }
    pulse.startLevel = levels[0];
    pulse.startLevelHoldTime = levels[1];
    pulse.fallTime = levels[2];
    pulse.lowLevel = levels[3];
    pulse.lowLevelHoldTime = levels[4];
    pulse.riseTime = levels[5];
    pulse.endLevel = levels[6];
    pulse.endLevelHoldTime = levels[7];
    // ParsePulses reuses one pulse for all lines, so the flags of the line before must be cleared.
    // Flags 1,0,1,1 give 1 + 4 + 8 = 13.
    pulse.m = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (flags[bit] != 0)
            pulse.m |= uint8_t(1 << bit);
    pulse.pulseLength = pulse.startLevelHoldTime + pulse.fallTime + pulse.lowLevelHoldTime +
                        pulse.riseTime + pulse.endLevelHoldTime;
    return true;
}

bool ParseCalibrationLine(const QByteArray& line, int& count, float& volt)
{
    const char* at = line.constData();
    const char* end = at + line.size();
    return ScanNumber(at, end, count) && ScanSeparator(at, end, '=') && ScanNumber(at, end, volt);
}

// The count for the rounded value `x`, kept within the DAC's range so that it cannot
// spill into the flag bits.
int DacCount(float x)
{
    // Written as a negation so that NaN also gives 0. The upper bound is tested before the cast
    // because converting a float outside int's range is undefined.
    if (!(x > 0.0f))
        return 0;
    return x >= float(DAC_MAX) ? DAC_MAX : int(x);
}

bool ReadFile(const QString& name, QByteArray& contents)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    contents = file.readAll();
    // readAll returns no status, so a read error shows only here; an empty file counts as read.
    return file.error() == QFileDevice::NoError;
}

} // namespace

float SinglePulse::GetSample(float t) const
{
    const float S = startLevelHoldTime;
    const float F = fallTime;
    const float L = lowLevelHoldTime;
    const float R = riseTime;
    if (t <= S)
        return startLevel;
    // Start level 10, low level 4, S = 1 and F = 2 give 10 - 1 * 6 / 2 = 7 at t = 2. With F = 0
    // this branch is not reached, so nothing is divided by zero.
    if (t <= S + F)
        return startLevel - (t - S) * (startLevel - lowLevel) / F;
    if (t <= S + F + L)
        return lowLevel;
    if (t <= S + F + L + R)
        return lowLevel + (t - (S + F + L)) * (endLevel - lowLevel) / R;
    return endLevel;
}

void WaveForm::AddPulse(const SinglePulse& pulse)
{
    if (pulseCount < MAX_COUNT)
        pulses[pulseCount++] = pulse;
    else
        pulses[MAX_COUNT - 1] = pulse;
}

float WaveForm::Length() const
{
    float length = 0;
    for (int i = 0; i < pulseCount; ++i)
        length += pulses[i].pulseLength;
    return length;
}

SAMPLE WaveForm::GetWaveFormSample(float t) const
{
    for (int i = 0; i < pulseCount; ++i) {
        // A time on the border belongs to the earlier pulse. With lengths 10 and 5, t = 12 becomes
        // 2 in the second pulse.
        if (t <= pulses[i].pulseLength)
            return SAMPLE{pulses[i].GetSample(t), pulses[i].m};
        t -= pulses[i].pulseLength;
    }
    const SinglePulse& last = pulses[pulseCount - 1];
    return SAMPLE{last.GetSample(last.pulseLength + 1), last.m};
}

void DACCalibration::AddItem(float volt, int count)
{
    // Counts above 1023 and points beyond the table's size are dropped; negative counts are stored
    // and clamped on lookup.
    if (tableLength < MAX_ITEMS && count < MAX_ITEMS)
        table[tableLength++] = _dacitem{count, volt};
}

bool DACCalibration::HasNonPositivePoint() const
{
    for (int i = 1; i < tableLength; ++i)
        if (!(table[i].volt > 0.0f))
            return true;
    return false;
}

// Scales in proportion to one point, the first in table order that lies above `v`, and does not
// interpolate between neighbours. With points 400 at 15 V and 800 at 30 V, 20 V gives 20 / 30 *
// 800 = 533.
int DACCalibration::FindDACCount(float v) const
{
    if (tableLength == 1)
        return DacCount(v / 30.0f * 800.0f + 0.5f);
    // Stands when `v` lies above every point, so the last point's ratio is extended upwards.
    const _dacitem* used = &table[tableLength - 1];
    for (int i = 1; i < tableLength; ++i) {
        if (v < table[i].volt - VOLT_TOLERANCE) {
            used = &table[i];
            break;
        }
        if (v < table[i].volt + VOLT_TOLERANCE)
            return std::clamp(table[i].count, 0, DAC_MAX);
    }
    return DacCount(v / used->volt * float(used->count) + 0.5f);
}

// From a file of eight valid pulses the first five and the eighth remain.
WaveForm WaveformGenerator::ParsePulses(const QByteArray& text)
{
    WaveForm waveform;
    SinglePulse pulse;
    for (const QByteArray& line : TextLines(text))
        if (ParsePulseLine(line, pulse))
            waveform.AddPulse(pulse);
    return waveform;
}

DACCalibration WaveformGenerator::ParseCalibration(const QByteArray& text)
{
    DACCalibration calibration;
    int count = 0;
    float volt = 0;
    for (const QByteArray& line : TextLines(text))
        if (ParseCalibrationLine(line, count, volt))
            calibration.AddItem(volt, count);
    return calibration;
}

QVector<uint16_t> WaveformGenerator::GetWaveFormSamples(const WaveForm& waveform,
                                                        const DACCalibration& calibration)
{
    const float steps = waveform.Length() / SAMPLE_STEP;
    // Lengths beyond what the samples can hold (and lengths that are no number) are cut.
    const int n = steps >= float(MAX_SAMPLES) ? MAX_SAMPLES : steps > 0.0f ? int(steps) : 0;
    // A length of 8 gives 200 steps, so words 5 to 204 follow the waveform and the tail starts at
    // 205.
    const int endIndex = n + LEAD_SAMPLES;
    const SAMPLE lead{waveform.pulses[0].startLevel, FILL_FLAGS};
    const SAMPLE tail{waveform.pulses[waveform.pulseCount - 1].endLevel, FILL_FLAGS};
    QVector<uint16_t> samples(SAMPLE_COUNT);
    for (int i = 0; i < SAMPLE_COUNT; ++i) {
        const SAMPLE sample =
            i < LEAD_SAMPLES ? lead
            : i < endIndex   ? waveform.GetWaveFormSample(float(i - LEAD_SAMPLES) * SAMPLE_STEP)
                             : tail;
        // The three parts occupy separate bits, so adding them cannot carry: a tail count of 400
        // gives 400 + 15 * 1024 + 32768 = 48528.
        const int word =
            calibration.FindDACCount(sample.v) + sample.m * 1024 + (i >= endIndex ? END_MARK : 0);
        samples[i] = uint16_t(word);
    }
    return samples;
}

QByteArray WaveformGenerator::FormatSamples(const QVector<uint16_t>& samples)
{
    QByteArray text;
    text.reserve(samples.size() * 6);
    for (const uint16_t sample : samples)
        text.append(QByteArray::number(sample)).append('\n');
    return text;
}

bool WaveformGenerator::run(const QString& waveinputFile, const QString& calibrationFile,
                            const QString& waveoutputFile)
{
    QByteArray pulseText;
    QByteArray calibrationText;
    if (!ReadFile(waveinputFile, pulseText) || !ReadFile(calibrationFile, calibrationText))
        return false;
    const WaveForm waveform = ParsePulses(pulseText);
    const DACCalibration calibration = ParseCalibration(calibrationText);
    if (waveform.pulseCount == 0 || calibration.HasNonPositivePoint())
        return false;
    return WriteWholeFile(waveoutputFile, FormatSamples(GetWaveFormSamples(waveform, calibration)));
}

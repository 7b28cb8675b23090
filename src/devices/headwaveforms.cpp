/*
 * Builds and loads the sample waveforms of the print heads and takes the amplifiers through
 * starting, stopping and timed firing. Samples are 16-bit words with a DAC level in the low ten
 * bits and flags above, kept little-endian in each Printhead. The load and set methods only change
 * those buffers; StartAmp and StopAmp follow them with SendWaveform. TimeFireNozzle relies on
 * ampStarted to bring the amplifiers up first.
 */
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QFile>
#include <QtEndian>
#include <cstdlib>

namespace {

constexpr int SAMPLES = Printhead::WAVEFORM_BYTES / 2;
constexpr uint16_t SAMPLE_FLAGS = 0x3C00; // all four flags set
constexpr uint16_t SAMPLE_END = 0x8000;
constexpr int DAC_MASK = 0x3FF;
constexpr int SAMPLE_READ = 8;   // at most 7 characters per read
constexpr int PULSE_LINE = 1024; // at most 1023 characters
constexpr double DROP_PER_VOLT = 0.56;
constexpr int CALIBRATION_LEVEL_SAMPLES = 2000;
constexpr int AMP_SETTLE_MS = 200;
constexpr int NOZZLE_SPIT_HZ = 3000;
constexpr int NOZZLE_SPIT_FIRES = 100;
constexpr int NOZZLE_SPIT_INTERVAL = 47;

void AppendSample(QByteArray& out, uint16_t sample)
{
    char bytes[2];
    // The byte order is fixed whatever the host: 0x3C03 is stored as 03 3C.
    qToLittleEndian(sample, bytes);
    out.append(bytes, 2);
}

// Samples 0x3C00 + i below `rise`, then `level` end-marked.
QByteArray Ramp(int rise, int level)
{
    QByteArray samples;
    samples.reserve(Printhead::WAVEFORM_BYTES);
    // With rise 4 and level 3 the samples are 0x3C00 to 0x3C03, then 0xBC03 to the end. A level
    // above 0x3FF would carry into the flag bits.
    for (int i = 0; i < SAMPLES; ++i)
        AppendSample(samples, i < rise ? uint16_t(SAMPLE_FLAGS + i)
                                       : uint16_t(SAMPLE_FLAGS + SAMPLE_END + level));
    return samples;
}

// The first read of a sample file, or empty when it cannot be read.
QByteArray FirstSampleLine(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readLine(SAMPLE_READ);
}

// Waveforms come only from the known folders: a wrong waveform can damage the heads.
bool IsWaveformFolder(const QString& folder)
{
    if (Carriage::WAVEFORM_FOLDERS.contains(folder))
        return true;
    SysLog(LOG_ERR, "refused waveform folder %s\n", folder.toLocal8Bit().constData());
    return false;
}

int DecimalOf(const QByteArray& text)
{
    // Parsing stops at the line end, and text without a leading number gives 0.
    return int(std::strtol(text.constData(), nullptr, 10));
}

} // namespace

const QStringList Carriage::WAVEFORM_FOLDERS = {"1", "3", "5"};

void Printhead::LoadWaveform(const QByteArray& samples)
{
    waveform = samples;
    // Short data is filled with zero samples so that the buffer holds at least WAVEFORM_BYTES;
    // longer data is kept whole.
    if (waveform.size() < WAVEFORM_BYTES)
        waveform.append(WAVEFORM_BYTES - waveform.size(), '\0');
}

void Printhead::LoadWaveform(const QString& waveformFile)
{
    QFile in(waveformFile);
    // A file that does not open leaves the previous waveform in place.
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray samples;
    while (!in.atEnd()) {
        // One read makes one sample, so a line has to fit in a single read; 65535 with CR and LF
        // takes seven characters.
        const QByteArray line = in.readLine(SAMPLE_READ);
        if (line.isEmpty())
            break;
        AppendSample(samples, uint16_t(DecimalOf(line)));
    }
    LoadWaveform(samples);
}

void Printhead::CalculateDropSize(const QString& waveinputFile, double headVpp1)
{
    QFile in(waveinputFile);
    const QByteArray line = in.open(QIODevice::ReadOnly) ? in.readLine(PULSE_LINE) : QByteArray();
    // Without a readable first line the earlier drop size stays in use, unlike a line without a
    // comma, which sets it to 0.
    if (line.isEmpty()) {
        SysLog(LOG_DEBUG, "%s failed to calculate drop size, use old drop size %g\n",
               id.toLocal8Bit().constData(), dropSize);
        return;
    }
    const int comma = line.indexOf(',');
    if (comma < 0) {
        dropSize = 0.0;
        SysLog(LOG_DEBUG, "Invalid wave input file %s\n", waveinputFile.toLocal8Bit().constData());
    } else {
        // The text before the comma is a voltage: 25 against a headVpp1 of 20 adds 2.8 to the
        // ink's base value.
        const double volts = std::strtod(line.left(comma).constData(), nullptr);
        dropSize = (volts - headVpp1) * DROP_PER_VOLT + AppSettings::GetInkBaseByColor(color);
    }
    SysLog(LOG_DEBUG, "%s drop size %g\n", id.toLocal8Bit().constData(), dropSize);
}

void Printhead::SetRampWaveform(int targetDAC)
{
    // The extra step lets the rise include the target itself before the end-marked samples begin.
    waveform = Ramp(targetDAC + 1, targetDAC);
}

void Printhead::LoadRampWaveform(const QString& waveformFile)
{
    const QByteArray line = FirstSampleLine(waveformFile);
    // Only the first sample counts, and the mask strips its flags: 48131, or 0xBC03, gives target
    // 3.
    if (!line.isEmpty())
        SetRampWaveform(DecimalOf(line) & DAC_MASK);
}

QString Carriage::WaveformPath(const QString& folder, const Printhead& head) const
{
    return SysRoot::AppDir() + "/waveform/" + folder + "/" + head.ID();
}

bool Carriage::LoadWaveform(const QString& waveformFolder)
{
    if (!IsWaveformFolder(waveformFolder))
        return false;
    SysLog(LOG_DEBUG, "Looking at waveform folder waveform/%s",
           waveformFolder.toLocal8Bit().constData());
    // True from here on means that the folder was accepted; a head whose files cannot be read
    // keeps its old values and does not change the result.
    for (Printhead* head : heads) {
        const QString samples = WaveformPath(waveformFolder, *head);
        head->CalculateDropSize(samples + ".waveinput", Vpp1(head->ID()));
        head->LoadWaveform(samples);
    }
    return true;
}

bool Carriage::LoadRampWaveform(const QString& waveformFolder)
{
    if (!IsWaveformFolder(waveformFolder))
        return false;
    for (Printhead* head : heads)
        head->LoadRampWaveform(WaveformPath(waveformFolder, *head));
    return true;
}

void Carriage::SetRampWaveform(int DAC)
{
    // The rise stops one short of DAC, so the level first appears with the end mark.
    const QByteArray ramp = Ramp(DAC, DAC);
    for (Printhead* head : heads)
        head->LoadWaveform(ramp);
}

void Carriage::SetCalibrationWaveform(int DAC)
{
    const QByteArray level = Ramp(0, DAC);
    QByteArray samples;
    for (int i = 0; i < CALIBRATION_LEVEL_SAMPLES; ++i)
        AppendSample(samples, uint16_t(SAMPLE_FLAGS + DAC));
    // The first 2000 samples hold the level without the end mark. Skipping as many bytes of the
    // end-marked buffer keeps the total at the usual waveform length.
    samples.append(level.mid(samples.size()));
    for (Printhead* head : heads)
        head->LoadWaveform(samples);
}

void Carriage::StartAmp()
{
    // A running amplifier is taken down first, so the sequence below starts from the same state
    // each time.
    if (ampStarted)
        StopAmp();
    const QString folder = AppSettings::Config().DEFAULT_WAVEFORM;
    ImageReset();
    // The ramp is sent before the amplifiers are enabled, so that they do not come up on whatever
    // waveform was sent last.
    LoadRampWaveform(folder);
    SendWaveform();
    EnableAmp(true);
    Clock::SleepMs(AMP_SETTLE_MS);
    ImageReset();
    SendNullSwath();
    TimeFire(AMP_SETTLE_MS);
    ImageReset();
    // The printing waveform replaces the ramp only after the settling time and a timed firing of
    // the null swath.
    LoadWaveform(folder);
    SendWaveform();
    Clock::SleepMs(AMP_SETTLE_MS);
    ampStarted = true;
}

void Carriage::StopAmp()
{
    // The amplifiers go off before the level 0 waveform is sent, the reverse of the order in
    // StartAmp.
    EnableAmp(false);
    SetCalibrationWaveform(0);
    SendWaveform();
    Clock::SleepMs(AMP_SETTLE_MS);
    ImageReset();
    SendNullSwath();
    TimeFire(AMP_SETTLE_MS);
    ampStarted = false;
}

void Carriage::TimeFireNozzle(int timeInMS)
{
    // Starting here also loads the default waveform; amplifiers already running keep the one they
    // have.
    if (!ampStarted)
        StartAmp();
    ImageReset();
    SetTimeFireFrequency(NOZZLE_SPIT_HZ);
    // 0xFF sets all bits of the fill byte, in contrast to the null swath used while starting and
    // stopping.
    SendSwath(char(0xFF), NOZZLE_SPIT_FIRES, NOZZLE_SPIT_INTERVAL);
    TimeFire(timeInMS);
}

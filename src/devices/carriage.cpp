/*
 * Drives the carriage electronics through the registers and switches of a USB-connected FPGA and
 * keeps the list of printheads. The constructor loads the bitstream, and its outcome decides noHw
 * for the object's lifetime as far as the methods here go: without hardware they return neutral
 * values or do nothing. Positions are encoder counts, derived from inches with the configured
 * counts per inch. Transfer results feed a shared failing flag, so a run of errors reaches the
 * operator once.
 */
#include "devices/carriage.h"

#include "core/appsettings.h"
#include "devices/carriagereport.h"
#include "devices/usbfpga.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr double SPIT_TRAY_INCHES = 0.5;
constexpr int TIME_FIRE_CLOCK_HZ = 48000000;
constexpr int TIME_FIRE_PULSE = 50;
// Commands to the position input register that latch the encoder count for reading.
constexpr uint8_t ENCODER_LATCH_COMMANDS[] = {4, 1, 9, 2};

double CountsPerInch()
{
    return AppSettings::Config().ENCODER_COUNT_PER_INCH;
}

} // namespace

Printhead::Printhead(const QString& headId, const QString& headColor, int headAddress)
    : id(headId), color(headColor), address(headAddress)
{
    waveform.reserve(WAVEFORM_BYTES);
}

// The interval is the number of encoder counts per dot, cut to a whole number: 7200 counts per
// inch at 1000 dpi give 7.2, stored as 7.
void Printhead::SetDPI(double horizontal, double vertical)
{
    hdpi = horizontal;
    vdpi = vertical;
    // A resolution whose interval is no count (0 or below, or too fine for an int) leaves
    // the interval as it was.
    const double interval = horizontal > 0 ? CountsPerInch() / horizontal : -1.0;
    if (interval >= 0 && interval < double(INT_MAX))
        fireInterval = int(interval);
}

// Reports through brdFound whether the bitstream was loaded. Every configured head gets an entry
// in vpp1s, even when no reader was passed or its reading failed.
Carriage::Carriage(const QVector<CarriageHead>& config, const Vpp1Reader& readVpp1, bool& brdFound,
                   QObject* eventReceiver)
    : EventSender(eventReceiver), controller(new UsbFpga(DEVICE_PATH))
{
    brdFound = controller->LoadFpga(BitstreamPath().toLocal8Bit().constData());
    noHw = !brdFound;
    for (const CarriageHead& head : config) {
        heads.append(new Printhead(head.id, head.color, head.address));
        double volts = 0.0;
        // Set back to 0, because a failed reader may already have written to volts.
        if (!readVpp1 || !readVpp1(head.canAddress, head.datumY > 1.0, volts))
            volts = 0.0;
        vpp1s[head.id] = volts;
    }
    rightLeftAdjustment = AppSettings::Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT;
}

Carriage::~Carriage()
{
    qDeleteAll(heads);
}

QString Carriage::BitstreamPath()
{
    return SysRoot::AppDir() + BITSTREAM_FILE;
}

// Probes the link with a harmless register read and reports no error, so a false result stays
// silent.
bool Carriage::FpgaAnswers()
{
    int32_t completed = 0;
    return !noHw && ReadRegister32(SwathCompletedRegister, completed);
}

void Carriage::SetDPI(double hdpi, double vdpi)
{
    for (Printhead* head : heads)
        head->SetDPI(hdpi, vdpi);
}

void Carriage::SetFireInterval(int fireInterval)
{
    for (Printhead* head : heads)
        head->SetFireInterval(fireInterval);
}

int Carriage::CountsPerInchTimes(double inches) const
{
    return int(CountsPerInch() * inches);
}

int Carriage::GetSpitTrayPos() const
{
    return CountsPerInchTimes(SPIT_TRAY_INCHES);
}

// Latches the count, then reads it back from the same register. All latch commands are sent in
// order even if one fails, since the call stands before the && in the loop. A failed read gives
// -1, missing hardware 0.
int Carriage::GetEncoderPos()
{
    if (noHw)
        return 0;
    bool latched = true;
    for (const uint8_t command : ENCODER_LATCH_COMMANDS)
        latched = controller->SetFpgaRegister(PositionInputRegister, 1, &command) && latched;
    int32_t count = -1;
    const bool read = ReadRegister32(PositionInputRegister, count);
    REPORT(latched && read);
    return count;
}

bool Carriage::SetEncoderPos(int pos)
{
    if (noHw)
        return false;
    const bool res = controller->SetFpgaRegisterOutput(PositionOutputRegister, pos);
    REPORT(res);
    return res;
}

bool Carriage::IsCarriageAtHome()
{
    return std::abs(GetEncoderPos() - homePos) <= CountsPerInchTimes(MAX_HOME_POS_ERROR);
}

bool Carriage::IsCarriageAtSpitTray()
{
    return std::abs(GetEncoderPos() - GetSpitTrayPos()) <=
           CountsPerInchTimes(MAX_SPITTRAY_POS_ERROR);
}

// Puts the clock divider in the upper 16 bits and the pulse value in the lower: 10000 Hz gives
// 4800, or 0x12C0, and so 0x12C00032. The frequency must not be 0, which SetTimeFireFrequency
// checks beforehand.
int32_t Carriage::TimeFireValue(int frequency)
{
    return int32_t((uint32_t(TIME_FIRE_CLOCK_HZ / frequency) << 16) + TIME_FIRE_PULSE);
}

bool Carriage::SetTimeFireFrequency(int frequency)
{
    if (noHw || frequency <= 0)
        return false;
    const bool res =
        controller->SetFpgaRegisterOutput(TimeFireFrequencyRegister, TimeFireValue(frequency));
    REPORT(res);
    return res;
}

void Carriage::TimeFire(bool enable)
{
    if (!noHw)
        REPORT(controller->TimeFire(enable));
}

// Blocks the caller for the whole time between switching on and off.
void Carriage::TimeFire(int timeInMS)
{
    if (noHw)
        return;
    controller->TimeFire(true);
    Clock::SleepMs(timeInMS);
    controller->TimeFire(false);
}

void Carriage::ImageReset()
{
    if (noHw)
        return;
    // The reset is a pulse. The release is sent even when the first transfer failed, so that the
    // reset is not left active.
    REPORT(controller->ImageReset(true));
    REPORT(controller->ImageReset(false));
}

void Carriage::HeadReset()
{
    if (noHw)
        return;
    REPORT(controller->HeadReset(true));
    REPORT(controller->HeadReset(false));
}

void Carriage::EnableAmp(bool enable)
{
    if (!noHw)
        REPORT(controller->HighVoltage(enable));
}

void Carriage::AutoHeadReset(bool enable)
{
    if (!noHw)
        REPORT(controller->AutoHeadReset(enable));
}

bool Carriage::ReadRegister32(uint8_t reg, int32_t& value)
{
    uint8_t bytes[4];
    if (!controller->GetFpgaRegister(reg, sizeof bytes, bytes))
        return false;
    // The lowest byte comes first: 0x10, 0x27, 0, 0 is 0x2710, or 10000. Widening to unsigned
    // before the shifts keeps the top byte out of the sign bit of an int. On failure `value` stays
    // as the caller set it.
    value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                    uint32_t(bytes[3]) << 24);
    return true;
}

int Carriage::GetSwathCompleted()
{
    if (noHw)
        return 0;
    int32_t value = 0;
    const bool res = ReadRegister32(SwathCompletedRegister, value);
    REPORT(res);
    // A failed read returns the last good count, so the caller does not see it drop to 0.
    if (res)
        swathsCompleted = value;
    return swathsCompleted;
}

// A failed or impossible reading counts as a full memory, so a caller waiting for space sees none.
int Carriage::GetDramFullBlocks()
{
    if (noHw)
        return 0;
    int32_t value = 0;
    const bool res = ReadRegister32(DramFullBlockRegister, value);
    REPORT(res);
    // A count beyond the memory is no reading either.
    return res && value >= 0 && value <= DRAM_BLOCKS ? value : DRAM_BLOCKS;
}

bool Carriage::LinkLost() const
{
    return !noHw && controller->LinkLost();
}

// Rises by one at each loss and stays there on reopening: after two reconnections a loss gives 2 +
// 1 = 3, and the reopened link gives 3 + 0. A caller can compare two values to learn whether the
// link was lost in between.
int Carriage::LinkGeneration() const
{
    // Reopening the device ends a loss: the count of reopenings then counts it.
    return noHw ? 0 : controller->Reconnections() + (controller->LinkLost() ? 1 : 0);
}

void Carriage::DisplayTransferError(bool res, const QString& file, const QString& function,
                                    int line)
{
    if (res) {
        transferFailing.store(false);
        return;
    }
    // The exchange sets the flag and returns its old value in one step, so of several threads
    // failing together only one reports. The next success arms the message again.
    if (transferFailing.exchange(true))
        return;
    // Where it failed is for the log; the operator gets the plain text.
    SysLog(LOG_ERR, "Error talking to carriage: file=%s, function=%s, line=%d",
           file.toLocal8Bit().constData(), function.toLocal8Bit().constData(), line);
    PostEvent(new InfoEvent(QStringLiteral("Error talking to carriage")));
}

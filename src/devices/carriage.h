#pragma once

#include "core/msgevent.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class UsbFpga;

// One print head on the carriage.
class Printhead
{
public:
    Printhead(const QString& headId, const QString& headColor, int headAddress);

    static constexpr int WAVEFORM_BYTES = 4096;

    const QString& ID() const { return id; }
    const QString& Color() const { return color; }
    int Address() const { return address; }
    double HDPI() const { return hdpi; }
    double VDPI() const { return vdpi; }
    double DropSize() const { return dropSize; }
    int FireInterval() const { return fireInterval; }
    int FireStartCount() const { return fireStartCount; }
    const QByteArray& Waveform() const { return waveform; }

    // The setup record, then the waveform record when `includeWaveform` and there is one.
    QByteArray ConstructHeader(bool reverseFlag, bool includeWaveform) const;

    // The given bytes, zero-filled to WAVEFORM_BYTES (a longer array is kept whole).
    void LoadWaveform(const QByteArray& samples);
    // One sample per line read from the file; an unreadable file leaves the waveform.
    void LoadWaveform(const QString& waveformFile);
    void CalculateDropSize(const QString& waveinputFile, double headVpp1);
    // Rises one count per sample up to `targetDAC` (included), then holds it, end-marked.
    void SetRampWaveform(int targetDAC);
    // A ramp to the first sample of the file; an unreadable or empty file changes nothing.
    void LoadRampWaveform(const QString& waveformFile);

    // Stores the resolution; the fire interval becomes the encoder counts per dot.
    void SetDPI(double hdpi, double vdpi);
    void SetFireInterval(int interval) { fireInterval = interval; }
    void SetFireStartCount(int count) { fireStartCount = count; }

private:
    QString id;
    QString color;
    int address;
    int fireInterval = 4;
    int fireStartCount = 1;
    QByteArray waveform;
    double hdpi = 300.0;
    double vdpi = 300.0;
    double dropSize = 0.0;
};

// What the carriage needs of one configured head.
struct CarriageHead
{
    QString id;
    QString color;
    int address = 0;    // on the carriage
    int canAddress = 0; // of the head drive board that powers it
    double datumY = 0;  // above 1.0: the board's odd side
};

// The print carriage: its heads and the FPGA with encoder, counters and control bits.
// Without a loadable FPGA it runs in non-hardware mode, where every FPGA operation
// returns at once with its neutral result and reports nothing.
class Carriage : public EventSender
{
public:
    // Asks head drive board `canAddress` for the Vpp1 of one side; false when it did not answer.
    using Vpp1Reader = std::function<bool(int canAddress, bool oddSide, double& volts)>;
    // The 12-byte frame image moving the carriage axis (or the table axis) to `inches`;
    // empty when the destination cannot be converted.
    using DestinationFrameBuilder =
        std::function<QByteArray(bool carriageAxis, float inches, bool checkObstruction)>;

    static constexpr const char* DEVICE_PATH = "/dev/carriage";
    static constexpr const char* BITSTREAM_FILE = "/fpga/tovarnqfcarriagecontroller_v100.bin";

    static constexpr uint8_t PositionInputRegister = 8;
    static constexpr uint8_t DramFullBlockRegister = 12;
    static constexpr uint8_t SwathCompletedRegister = 16;
    static constexpr uint8_t PositionOutputRegister = 0x80;
    static constexpr uint8_t FwdTriggerPositionOutputRegister = 0x81;
    static constexpr uint8_t RevTriggerPositionOutputRegister = 0x82;
    static constexpr uint8_t TimeFireFrequencyRegister = 0x88;
    static constexpr uint8_t MotionRegister = 0xF1;
    static constexpr int CompressedPacketHeaderSize = 12;
    static constexpr float MAX_HOME_POS_ERROR = 0.5f;
    static constexpr float MAX_SPITTRAY_POS_ERROR = 1.0f;
    // Blocks of 512 bytes in the FPGA's 256 MiB image memory.
    static constexpr int DRAM_BYTES = 0x10000000;
    static constexpr int DRAM_BLOCK_BYTES = 512;
    static constexpr int DRAM_BLOCKS = DRAM_BYTES / DRAM_BLOCK_BYTES;
    static constexpr uint8_t SwathControlDestination = 0xF0;
    static constexpr int FIRE_BYTES = 48;
    // Polls of the image memory, one a second, before a swath that does not fit gives up.
    static constexpr int ROOM_WAIT_POLLS = 120;
    // The waveform folders, one per drop mode.
    static const QStringList WAVEFORM_FOLDERS;

    // Opens the FPGA on DEVICE_PATH and loads its bitstream from the application folder.
    // `brdFound` tells whether it loaded. A refused USB set-up throws QELException.
    Carriage(const QVector<CarriageHead>& config, const Vpp1Reader& readVpp1, bool& brdFound,
             QObject* eventReceiver);
    ~Carriage() override;

    Carriage(const Carriage&) = delete;
    Carriage& operator=(const Carriage&) = delete;

    // The FPGA's bitstream file in the application folder.
    static QString BitstreamPath();
    // Whether the FPGA answers a register read. After a load whose transfers all went
    // through, it does not when the FPGA did not start from the bitstream.
    bool FpgaAnswers();

    QVector<Printhead*>& GetHeads() { return heads; }
    void SetDPI(double hdpi, double vdpi);
    void SetFireInterval(int fireInterval);

    void SetTriggerPoint(double point) { triggerPoint = point; }
    double TriggerPoint() const { return triggerPoint; }
    void SetRightLeftAdjustment(double adjustment) { rightLeftAdjustment = adjustment; }
    double RightLeftAdjustment() const { return rightLeftAdjustment; }
    double Vpp1(const QString& headId) const { return vpp1s.value(headId, 0.0); }
    bool IsNoHardware() const { return noHw; }

    void SetHomePos(int pos) { homePos = pos; }
    int GetHomePos() const { return homePos; }
    int GetSpitTrayPos() const;
    int GetEncoderPos();
    bool SetEncoderPos(int pos);
    bool IsCarriageAtHome();
    bool IsCarriageAtSpitTray();

    // The time-fire register's value for `frequency` hertz (positive).
    static int32_t TimeFireValue(int frequency);
    bool SetTimeFireFrequency(int frequency);
    void TimeFire(bool enable);
    void TimeFire(int timeInMS);
    void ImageReset();
    void HeadReset();
    void EnableAmp(bool enable);
    void AutoHeadReset(bool enable);
    bool IsAmpStarted() const { return ampStarted; }

    // Swaths the FPGA completed; on a failed read the last value read.
    int GetSwathCompleted();
    // Blocks waiting in the image memory; on a failed read, or a count beyond the memory,
    // the whole memory, so that a sender waits rather than overfill it.
    int GetDramFullBlocks();

    void SetDestinationFrameBuilder(DestinationFrameBuilder builder);

    // Swath packets.
    QByteArray ConstructSwathHeader(int fires, bool reverseFlag, bool includeWaveform,
                                    bool encoderFiring, int trigger);
    void SendWaveform();
    void SendCANMessage(const QByteArray& frame);
    // False, and nothing sent, when a move cannot be framed; a failed transfer is reported.
    bool SendMotion(double carriageDest, double tableDest, bool waitForTable, bool includeWaveform,
                    bool headReset, bool checkTableObstruction);
    // False when the lengths do not fit the data, a move or the trigger cannot be framed,
    // the packet can never fit the image memory, the wait for room was cancelled or timed
    // out or lost the link, or the transfer failed.
    bool SendLayerSwath(double carriagePrintDest, double tableDest, double carriageDest,
                        double triggerPoint, int fires, bool reverseFlag,
                        const unsigned char* compressedImageData, int compressedImageDataLength,
                        int uncompressedImageDataLength, bool needToWaitTable);
    void SendSwath(char data, int fires, bool reverse);
    void SendSwath(char data, int fires, int fireInterval);
    bool SendSpitSwath(char data, int fires, bool reverse, double trigger,
                       double beforeCarriageDest, double afterCarriageDest);
    void SendNullSwath();
    static QByteArray Compress(const QByteArray& data, bool alignTo512);
    static void AlignTo512(QByteArray& data);
    bool XferData(const QByteArray& data);
    bool XferRawData(const void* data, int length);
    // Ends a running (and every later) wait for image memory with a failure until cleared.
    void CancelRoomWait(bool cancel) { roomWaitCancelled = cancel; }

    // Head waveforms and amplifier. A folder other than WAVEFORM_FOLDERS is refused (false).
    bool LoadWaveform(const QString& waveformFolder);
    bool LoadRampWaveform(const QString& waveformFolder);
    void SetRampWaveform(int DAC);
    void SetCalibrationWaveform(int DAC);
    void StartAmp();
    void StopAmp();
    void TimeFireNozzle(int timeInMS);

    // True from a transfer that failed because the FPGA's USB device went away until one
    // succeeds again.
    bool LinkLost() const;
    // Changes when the FPGA's USB device goes away and stays changed once it is back:
    // whatever was sent to the FPGA before is gone.
    int LinkGeneration() const;
    // Posts "Error talking to carriage" when `res` is false and no failure was reported
    // since the last transfer that succeeded: one report while a failure lasts. The log
    // gets the failed call's file, function and line.
    void DisplayTransferError(bool res, const QString& file, const QString& function, int line);

private:
    bool ReadRegister32(uint8_t reg, int32_t& value);
    int CountsPerInchTimes(double inches) const;
    // The trigger point in encoder counts; false when they do not fit.
    bool TriggerCounts(bool reverseFlag, int32_t& counts) const;
    // A CAN frame record moving an axis; false, and nothing appended, when the frame
    // cannot be built.
    bool AppendMove(QByteArray& packet, bool carriageAxis, double inches, bool checkObstruction,
                    bool waitMark) const;
    QByteArray FireRounds(char data, int fires) const;
    static void AppendEnd(QByteArray& packet);
    bool WaitForRoom(int packetSize);
    QString WaveformPath(const QString& folder, const Printhead& head) const;

    QVector<Printhead*> heads;
    std::unique_ptr<UsbFpga> controller;
    double triggerPoint = 0.0;
    double rightLeftAdjustment = 0.0;
    bool ampStarted = false;
    QHash<QString, double> vpp1s;
    int homePos = 0;
    bool noHw = false;
    int swathsCompleted = 0;
    DestinationFrameBuilder destinationFrame;
    std::atomic<bool> roomWaitCancelled{false};
    std::atomic<bool> transferFailing{false}; // reported; no success since
};

#pragma once

#include "sim/simboard.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <mutex>
#include <vector>

class SimControl;

// An ink-slot controller board (group 3): three channels, each with a pump (speed,
// direction, two pressure counts) and the 128-byte chip of the cartridge in the slot, read
// and written 8 bytes at a time; three auxiliary outputs; 5 V and 12 V readings.
// Knobs and state are safe from any thread.
class SimInkSlotBoard : public SimBoard
{
public:
    static constexpr int CHANNELS = 3;

    enum class Chip
    {
        Present,
        Absent,  // reads eight 0xFD, writes report status 2
        Busy,    // reads eight 0xFE, writes report status 1
        BusError // reads eight 0xFC, writes report status 3
    };

    struct Channel
    {
        int speed = 0;
        int direction = 0;
        int pressure0 = 0; // ADC counts
        int pressure1 = 0;
    };

    // What a simulated cartridge holds; Image() lays it out as the chip does.
    struct Cartridge
    {
        int version = 2;
        int sizeInML = 220;
        quint64 serial = 1;
        QByteArray color;
        double inkUsedML = 0;
        QDate expiry = QDate(2099, 12, 31);
        bool goodChecksum = true;

        QByteArray Image() const;
        // Sets the checksum and its copy in the ink-used block for the image's bytes.
        static void Seal(QByteArray& image);
    };

    SimInkSlotBoard(int board, int device);

    bool OnFrame(const SimFrame& frame) override;

    void SetSilent(bool silent);
    void SetChipImage(int channel, const QByteArray& image); // padded or cut to 128 bytes
    QByteArray ChipImage(int channel) const;
    // The ink used as the chip of `channel` records it, in millilitres.
    double InkUsedML(int channel) const;
    void SetChip(int channel, Chip chip);
    // Writes report `status` and change nothing while it is not 0.
    void SetWriteStatus(int channel, int status);
    void SetSupplyCounts(int count5V, int count12V);

    Channel ChannelState(int channel) const;
    bool AuxOutput(int output) const;
    QByteArray RunSpeeds() const; // the step periods last sent, in ms

    // "inkslot <board> <channel> cartridge|chip|writestatus ..."
    static void AddCommands(SimControl& control, const std::vector<SimInkSlotBoard*>& boards);

private:
    struct Slot
    {
        Channel pump;
        QByteArray chip = QByteArray(128, '\0');
        Chip state = Chip::Present;
        int writeStatus = 0;
    };

    QByteArray Answer(int message, int parameter, const QByteArray& data, int* replyId);
    QByteArray ReadChip(const Slot& slot, int address) const;
    int WriteChip(Slot& slot, int address, const QByteArray& data);
    QString Command(int channel, const QStringList& arguments);

    const int board;
    mutable std::mutex mutex;
    Slot channelSlots[CHANNELS];
    bool aux[3] = {false, false, false};
    QByteArray runSpeeds;
    int supply5V = 408;   // about 5 V
    int supply12V = 1000; // about 12 V
    bool silent = false;
    // Serial of the last cartridge put in by a command: each one is a cartridge of its own.
    quint64 lastSerial = 1000;
};

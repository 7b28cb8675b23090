#pragma once

#include "core/emc.h"
#include "core/emcfiles.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <array>

// The data part of a storage block, kept as the very bytes that are stored:
// 2104 bytes of little-endian fields.
struct datablock_t
{
    static const int SIZE = 2104;
    static const int STORAGE_UNIT_SPACE = 2048;
    static const int SERIAL_NUMBER_SIZE = 16;

    enum Offset
    {
        LifetimePrintCounter = 0,
        PrintCounter1 = 8,
        LastPrintDateTime = 16, // only the low 32 bits are used
        LastPowerupDateTime = 24,
        StorageUnitSize = 32,
        StorageUnitSpace = 36,
        SerialNumber = 2084,
        Reserved = 2100,
    };

    quint32 u32(int offset) const;
    void setU32(int offset, quint32 value);
    quint64 u64(int offset) const;
    void setU64(int offset, quint64 value);
    uchar* at(int offset) { return bytes.data() + offset; }
    const uchar* at(int offset) const { return bytes.data() + offset; }

    // Sum modulo 2^32 of the part's 526 little-endian 32-bit words.
    quint32 checksum() const;

    std::array<uchar, SIZE> bytes{};
};

// The block in memory: the header values of the block last taken in and the live data.
struct BlockData
{
    static const quint32 VERSION = 3;

    qint32 counter = 0;
    quint32 version = 0;
    quint32 length = 0;
    quint32 checksum = 0;
    datablock_t data;
};

// The printer's machine data across restarts: print counters, last print and start
// times, serial number and small typed units of user settings. Written as one
// checksummed block, alternating between the two blocks of the block file, so an
// interrupted write always leaves the other block intact. At most MAX_TOKENS block
// writes per minute; later requests go out with the next 60-second tick or secure().
// A block file whose newest good block is older than the backup's, or that holds none,
// is kept aside and replaced by the backup; with neither good, the data starts empty.
class Storage : public QObject
{
    Q_OBJECT

public:
    static const int STORAGE_MAX_BLOCKS = 2;
    static const char* const STORAGE_FLASH_DEVICE;
    static const int MAX_TOKENS = 20;
    static const int TICK_MS = 60000;

    // Block image: 32-byte header, then the data part.
    static const int HEADER_SIZE = 32;
    static const int BLOCK_SIZE = HEADER_SIZE + datablock_t::SIZE;
    static const char COOKIE[17];
    enum HeaderOffset
    {
        Cookie = 0,
        SaveCounter = 16,
        BlockVersion = 20,
        BlockLength = 24,
        BlockChecksum = 28
    };

    explicit Storage(QObject* parent = nullptr);
    // The same on another file layer (tests).
    explicit Storage(EmcFiles& files, QObject* parent = nullptr);
    ~Storage() override;

    void store();
    // Writes the latest data now when a write is still owed; call before power-off.
    void secure();

    void incPrintCount();
    void clrPrintCount();
    void setLifePrintCount(quint64 cnt);
    void getPrintCount(quint64* user_count, quint64* life_count, QDateTime& datetime);
    void lastPowerUpTime(QDateTime& datetime);

    // Unit ids are never 0. Getters leave their output untouched when they return false;
    // a store's result says whether the data in memory changed.
    bool storeUnit(quint32 ident, const char* data, quint32 data_size);
    bool getUnit(quint32 ident, char* data, quint32& data_size);
    bool storeBoolUnit(quint32 ident, bool val);
    bool getBoolUnit(quint32 ident, bool& val);
    bool storeIntUnit(quint32 ident, int val);
    bool getIntUnit(quint32 ident, int& val);
    bool storeDoubleUnit(quint32 ident, double val);
    bool getDoubleUnit(quint32 ident, double& val);
    bool storeQStrUnit(quint32 ident, const QString& str);
    bool getQStrUnit(quint32 ident, QString& str);

    void setSerialNumber(const QString& serialNo);
    QString getSerialNumber();

    // The write budget's 60-second tick.
    void budgetTick();

    // What the start fell back to for a damaged block file.
    FileRecovery recovery() const { return recovered; }
    // The last block write failed: the latest data is only in memory.
    bool unsaved();

signals:
    // A block write failed after the one before it had succeeded.
    void writeFailed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum WriteResult
    {
        WriteFailed,
        WriteDeferred,
        Written
    };

    // Where a block is read from.
    enum Source
    {
        BlockFile,
        Backup
    };
    enum BlockRead
    {
        Valid,
        Blank, // all zero bytes: never written
        Damaged
    };
    // The block chosen from one source.
    struct Found
    {
        int ix = -1;
        quint32 version = 0;
        qint32 counter = -1;
        bool damaged = false; // a block of the source was neither valid nor blank

        bool newerThan(const Found& other) const;
    };

    void open();
    BlockRead readBlock(int ix, Source source = BlockFile);
    Found findBlock(Source source);
    void takeBackup(int ix);
    void startEmpty(bool damaged);
    WriteResult writeBlock(int ix);
    void store_unlocked();
    bool takeToken();

    QRecursiveMutex mutex;
    BlockData block;
    Emc flash;
    int pingpongix = 0;
    int tokens = MAX_TOKENS;
    int timerId = 0;
    FileRecovery recovered;
    bool writeFailing = false;
};

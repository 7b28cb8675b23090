/*
 * Keeps counters, times, the serial number and a list of small tagged units in one data block in
 * memory, and saves that block to flash. At start the newest valid block is looked for in the
 * block file and its backup and loaded; later calls read and change the copy in memory under the
 * mutex. Each change ends in store_unlocked(), which writes the whole block to the next place in
 * turn. Tokens limit how often flash is written: without one the change stays in memory until the
 * timer brings new tokens.
 */
#include "core/storage.h"

#include "core/emcfiles.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QTimerEvent>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

const char* const Storage::STORAGE_FLASH_DEVICE = "/media/storage";
// Sixteen characters and the terminator; only the sixteen are written and compared.
const char Storage::COOKIE[17] = "TOVARNQELSTORAGE";

namespace {

const int UnitHead = 8; // id and size
const int SpaceOffset = datablock_t::StorageUnitSpace;
const quint32 SpaceSize = datablock_t::STORAGE_UNIT_SPACE;

// The well-formed prefix of the unit list: it ends at a unit of id 0, at the used size,
// or before a unit whose size would run past the used size or the unit area.
struct UnitWalk
{
    // Offset just past the last well-formed unit, which is where a new unit is appended.
    quint32 end = 0;
    qint64 found = -1; // offset of the unit asked for
    quint32 size = 0;  // and its data size
};

UnitWalk WalkUnits(const datablock_t& data, quint32 ident = 0)
{
    UnitWalk walk;
    // The stored size may come from a damaged block, so it is capped at the unit area before it
    // bounds any read.
    const quint32 limit = qMin(data.u32(datablock_t::StorageUnitSize), SpaceSize);
    quint32 pos = 0;
    while (pos + UnitHead <= limit) {
        const quint32 id = data.u32(SpaceOffset + int(pos));
        const quint32 size = data.u32(SpaceOffset + int(pos) + 4);
        // The sum is made in 64 bits because a huge size would wrap around in 32 bits and pass the
        // test.
        if (id == 0 || quint64(pos) + UnitHead + size > limit)
            break;
        // The first unit with the id counts. The default ident 0 matches nothing, as the walk has
        // already stopped at id 0.
        if (id == ident && walk.found < 0) {
            walk.found = pos;
            walk.size = size;
        }
        // A unit with 4 data bytes takes 12, so after one at offset 0 the next starts at 12.
        pos += UnitHead + size;
    }
    walk.end = pos;
    return walk;
}

// Fields a block of an older version did not have are taken in as zero.
void ClearFieldsNewerThan(datablock_t& data, quint32 version)
{
    // Clears up to but not including `to`, so each range ends at the first field that is to be
    // kept.
    const auto clear = [&data](int from, int to) {
        std::memset(data.at(from), 0, size_t(to - from));
    };
    // The steps add up: a block of version 0 goes through all three, one of version 2 only through
    // the last.
    if (version < 1)
        clear(datablock_t::LifetimePrintCounter, datablock_t::LastPowerupDateTime);
    if (version < 2)
        clear(datablock_t::StorageUnitSize, datablock_t::SerialNumber);
    if (version < 3)
        clear(datablock_t::SerialNumber, datablock_t::Reserved);
}

quint32 Now()
{
    // Unsigned 32-bit seconds last until the year 2106.
    return quint32(QDateTime::currentSecsSinceEpoch());
}

QByteArray Printable(const uchar* bytes, int size)
{
    QByteArray text(reinterpret_cast<const char*>(bytes), size);
    // Bytes from 0x80 up are negative where char is signed and above 0x7e where it is not, so both
    // kinds of platform turn them into dots.
    for (char& c : text)
        if (c < 0x20 || c > 0x7e)
            c = '.';
    return text;
}

} // namespace

quint32 datablock_t::u32(int offset) const
{
    // Fixes the byte order on disk whatever the processor's own, and needs no alignment of the
    // offset.
    return qFromLittleEndian<quint32>(at(offset));
}

void datablock_t::setU32(int offset, quint32 value)
{
    qToLittleEndian(value, at(offset));
}

quint64 datablock_t::u64(int offset) const
{
    return qFromLittleEndian<quint64>(at(offset));
}

void datablock_t::setU64(int offset, quint64 value)
{
    qToLittleEndian(value, at(offset));
}

quint32 datablock_t::checksum() const
{
    // Adds the block up as little-endian 32-bit words, modulo 2^32: 0xFFFFFFFF and 2 give 1. SIZE
    // has to be a multiple of 4.
    quint32 sum = 0;
    for (int offset = 0; offset < SIZE; offset += 4)
        sum += u32(offset);
    return sum;
}

Storage::Storage(QObject* parent) : Storage(EmcFiles::Posix(), parent) {}

Storage::Storage(EmcFiles& files, QObject* parent)
    : QObject(parent), flash(SysRoot::Path(STORAGE_FLASH_DEVICE), STORAGE_MAX_BLOCKS, files)
{
    open();
}

Storage::~Storage()
{
    // Waits for a call that still holds the mutex in another thread.
    QMutexLocker lock(&mutex);
}

void Storage::open()
{
    QMutexLocker lock(&mutex);
    const Found inFile = findBlock(BlockFile);
    const Found inBackup = findBlock(Backup);
    // The backup is taken only when strictly newer; on equal version and counter the block file is
    // kept.
    if (inBackup.ix >= 0 && inBackup.newerThan(inFile)) {
        takeBackup(inBackup.ix);
    } else if (inFile.ix >= 0) {
        pingpongix = inFile.ix;
        // findBlock() leaves the last valid block it read in `block`, not the best one, so the
        // chosen block is read again.
        readBlock(pingpongix);
    } else {
        startEmpty(inFile.damaged || inBackup.damaged);
    }
    block.data.setU32(datablock_t::LastPowerupDateTime, Now());
    // Saves the new power-up time to the block after the loaded one, so the loaded block stays
    // intact on disk.
    store_unlocked();
    timerId = startTimer(TICK_MS, Qt::CoarseTimer);
}

// The block file lost what its backup still holds: it is kept aside and the backup takes
// its place. The data comes from the backup even where that place cannot be taken.
void Storage::takeBackup(int ix)
{
    recovered.source = FileRecovery::LastGood;
    // Must come before restoreBackup(), which puts the backup where the damaged file was.
    recovered.keptAside = flash.keepAside(false);
    SysLog(LOG_ERR, "Storage:: block file damaged, %s; started from its backup",
           recovered.keptAside ? "kept aside" : "not kept aside");
    flash.restoreBackup();
    pingpongix = ix;
    readBlock(ix, Backup);
}

// No good block anywhere: a first start, or block file and backup both damaged, which
// are then kept aside.
void Storage::startEmpty(bool damaged)
{
    if (damaged) {
        recovered.source = FileRecovery::Defaults;
        recovered.keptAside = flash.keepAside(true);
        SysLog(LOG_ERR, "Storage:: block file and backup damaged, %s; started empty",
               recovered.keptAside ? "kept aside" : "not kept aside");
    }
    block = BlockData();
    pingpongix = 0;
    writeBlock(pingpongix);
    SysLog(LOG_DEBUG, "Storage:: No block found, writing new one.");
    // Reads back what was just written, so that `block` is filled the same way as after a normal
    // start.
    readBlock(pingpongix);
}

// Checks size, cookie and checksum in that order and changes `block` only when all three pass;
// otherwise the earlier content stays.
Storage::BlockRead Storage::readBlock(int ix, Source source)
{
    std::array<uchar, BLOCK_SIZE> image;
    const int got = source == Backup ? flash.readBackupBlock(ix, image.data(), BLOCK_SIZE)
                                     : flash.readFlashBlock(ix, image.data(), BLOCK_SIZE);
    if (got != BLOCK_SIZE) {
        SysLog(LOG_ERR, "Storage:: block size mismatch %d %d", got, BLOCK_SIZE);
        // A missing backup reads as blank; a block file that could not be made holds nothing.
        return source == BlockFile && !flash.hasBlockFile() ? Blank : Damaged;
    }
    if (std::memcmp(image.data() + Cookie, COOKIE, 16) != 0) {
        SysLog(LOG_ERR, "Storage:: bad cookie '%s' ",
               Printable(image.data() + Cookie, 16).constData());
        // A place that was never written is all zeros and must not count as damage, or a first
        // start would be reported as a recovery.
        const bool blank = std::all_of(image.begin(), image.end(), [](uchar b) { return b == 0; });
        return blank ? Blank : Damaged;
    }
    datablock_t data;
    std::memcpy(data.bytes.data(), image.data() + HEADER_SIZE, datablock_t::SIZE);
    const quint32 stored = qFromLittleEndian<quint32>(image.data() + BlockChecksum);
    if (data.checksum() != stored) {
        SysLog(LOG_ERR, "Storage:: checksum mismatch got:0x%08X expected:0x%08X", data.checksum(),
               stored);
        return Damaged;
    }
    block.counter = qFromLittleEndian<qint32>(image.data() + SaveCounter);
    block.version = qFromLittleEndian<quint32>(image.data() + BlockVersion);
    block.length = qFromLittleEndian<quint32>(image.data() + BlockLength);
    block.checksum = stored;
    // Comes after the checksum test, because the stored sum covers the bytes as the older version
    // wrote them.
    ClearFieldsNewerThan(data, block.version);
    block.data = data;
    return Valid;
}

bool Storage::Found::newerThan(const Found& other) const
{
    return version > other.version || (version == other.version && counter > other.counter);
}

// The valid block of the highest version, then the highest save counter; block 0 wins a tie.
Storage::Found Storage::findBlock(Source source)
{
    Found best;
    for (int ix = 0; ix < STORAGE_MAX_BLOCKS; ++ix) {
        const BlockRead read = readBlock(ix, source);
        // The version and counter are those of this block only if the read was valid; after a
        // failed read they are left over from an earlier one, hence the test for Valid below.
        // Damage seen so far is carried along, so it survives a change of best.
        const Found candidate{ix, block.version, block.counter, best.damaged || read == Damaged};
        if (read == Valid && candidate.newerThan(best))
            best = candidate;
        best.damaged = candidate.damaged;
    }
    return best;
}

// Builds the complete image of `block` and writes it to place ix. The caller holds the mutex and
// picks a place that may be overwritten.
Storage::WriteResult Storage::writeBlock(int ix)
{
    const quint32 claimed = block.data.u32(datablock_t::StorageUnitSize);
    const quint32 walked = WalkUnits(block.data).end;
    // A list that breaks off before its claimed size is shortened to its well-formed part: with 40
    // claimed and 22 walked, 22 is saved.
    if (walked < claimed) {
        SysLog(LOG_ERR, "Storage:: total space not correct: %u, correcting", claimed - walked);
        block.data.setU32(datablock_t::StorageUnitSize, walked);
    }

    // Computed in 64 bits so the step past the largest qint32 is seen and becomes 0; a negative
    // counter from disk becomes 0 too. The counter moves on even if the write is then deferred or
    // fails.
    const qint64 next = qint64(block.counter) + 1;
    block.counter = next > std::numeric_limits<qint32>::max() ? 0 : qint32(qMax<qint64>(next, 0));

    std::array<uchar, BLOCK_SIZE> image{};
    std::memcpy(image.data() + Cookie, COOKIE, 16);
    qToLittleEndian(block.counter, image.data() + SaveCounter);
    // Always the current version, so a block loaded from an older one is saved in the new layout
    // and then ranks above the old block in findBlock().
    qToLittleEndian(BlockData::VERSION, image.data() + BlockVersion);
    qToLittleEndian(quint32(datablock_t::SIZE), image.data() + BlockLength);
    qToLittleEndian(block.data.checksum(), image.data() + BlockChecksum);
    std::memcpy(image.data() + HEADER_SIZE, block.data.bytes.data(), datablock_t::SIZE);

    if (!takeToken())
        return WriteDeferred;
    const bool written = flash.writeFlashBlock(ix, image.data(), BLOCK_SIZE) == BLOCK_SIZE;
    // Only the first failure in a row is signalled; a good write rearms the signal. It is emitted
    // while the mutex is held, so a directly connected slot runs under the lock.
    const bool failedFirst = !written && !writeFailing;
    writeFailing = !written;
    if (failedFirst)
        emit writeFailed();
    return written ? Written : WriteFailed;
}

bool Storage::unsaved()
{
    QMutexLocker lock(&mutex);
    // Tells of a failed write only; a write put off for lack of a token does not show here.
    return writeFailing;
}

bool Storage::takeToken()
{
    // Nothing is lost on refusal: the change is in `block` and goes out with the next write that
    // gets a token.
    if (tokens <= 0) {
        SysLog(LOG_DEBUG, "out of tokens, delaying flash write");
        return false;
    }
    --tokens;
    SysLog(LOG_DEBUG, "flash write, token=%d", tokens);
    return true;
}

// Writes to the block not holding the last good write; the index moves there only once
// the write is on the disk, so the newest good block is never the one overwritten.
void Storage::store_unlocked()
{
    const int target = (pingpongix + 1) % STORAGE_MAX_BLOCKS;
    // After a failed or deferred write the index stays, so the next attempt aims at the same
    // place.
    if (writeBlock(target) == Written)
        pingpongix = target;
}

void Storage::store()
{
    QMutexLocker lock(&mutex);
    store_unlocked();
}

void Storage::secure()
{
    QMutexLocker lock(&mutex);
    // With tokens left, no write has been deferred since the last tick, so there is nothing to
    // bring forward.
    if (tokens > 0)
        return;
    // Lends one token for this write, which uses it up again; later stores wait for the tick.
    tokens = 1;
    store_unlocked();
}

void Storage::budgetTick()
{
    QMutexLocker lock(&mutex);
    const int allowance = flash.MaxWritesPerMinute();
    tokens += allowance;
    // True only if tokens were left before the refill, meaning no store had to wait. With 0 left,
    // the sum equals the allowance and the block is written now.
    if (tokens > allowance) {
        tokens = MAX_TOKENS;
        return;
    }
    SysLog(LOG_DEBUG, "delayed flash write");
    store_unlocked();
    tokens = qMin(tokens, int(MAX_TOKENS));
}

void Storage::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId)
        budgetTick();
    else
        QObject::timerEvent(event);
}

// Both counters and the print time change under one lock and go out in one write, so no saved
// block holds just part of a print.
void Storage::incPrintCount()
{
    QMutexLocker lock(&mutex);
    datablock_t& data = block.data;
    data.setU64(datablock_t::LifetimePrintCounter, data.u64(datablock_t::LifetimePrintCounter) + 1);
    data.setU64(datablock_t::PrintCounter1, data.u64(datablock_t::PrintCounter1) + 1);
    data.setU32(datablock_t::LastPrintDateTime, Now());
    store_unlocked();
}

void Storage::clrPrintCount()
{
    QMutexLocker lock(&mutex);
    // An already cleared counter costs no flash write. The lifetime counter is left alone.
    if (block.data.u64(datablock_t::PrintCounter1) == 0)
        return;
    block.data.setU64(datablock_t::PrintCounter1, 0);
    store_unlocked();
}

void Storage::setLifePrintCount(quint64 cnt)
{
    QMutexLocker lock(&mutex);
    block.data.setU64(datablock_t::LifetimePrintCounter, cnt);
    store_unlocked();
}

void Storage::getPrintCount(quint64* user_count, quint64* life_count, QDateTime& datetime)
{
    QMutexLocker lock(&mutex);
    // Either count may be skipped by passing null. The time is always set, and is the start of
    // 1970 if nothing was ever printed.
    if (user_count)
        *user_count = block.data.u64(datablock_t::PrintCounter1);
    if (life_count)
        *life_count = block.data.u64(datablock_t::LifetimePrintCounter);
    datetime = QDateTime::fromSecsSinceEpoch(block.data.u32(datablock_t::LastPrintDateTime));
}

void Storage::lastPowerUpTime(QDateTime& datetime)
{
    QMutexLocker lock(&mutex);
    // open() stamps this field at each start, so it is the time of the current start.
    datetime = QDateTime::fromSecsSinceEpoch(block.data.u32(datablock_t::LastPowerupDateTime));
}

// Adds a unit or replaces the one with the same id in its place, keeping the units packed. True
// means the unit is held in memory; the flash write may still be deferred.
bool Storage::storeUnit(quint32 ident, const char* data, quint32 data_size)
{
    QMutexLocker lock(&mutex);
    // Id 0 marks the end of the list and cannot name a unit.
    if (ident == 0)
        return false;
    datablock_t copy = block.data;
    const UnitWalk walk = WalkUnits(copy, ident);
    const quint32 pos = walk.found >= 0 ? quint32(walk.found) : walk.end;
    const quint32 oldExtent = walk.found >= 0 ? UnitHead + walk.size : 0;
    const quint64 used = walk.end;
    // Example: unit 5 with 4 bytes at 0 and unit 7 with 2 bytes at 12 use 22. Giving unit 5 eight
    // bytes makes 22 - 12 + 8 + 8 = 26.
    const quint64 newUsed = used - oldExtent + UnitHead + data_size;
    if (newUsed > SpaceSize) {
        SysLog(LOG_ERR, "Storage:: out of storage unit room %u %u",
               copy.u32(datablock_t::StorageUnitSize), data_size);
        return false;
    }
    uchar* space = copy.at(SpaceOffset);
    const quint32 tailFrom = pos + oldExtent;
    // The units behind move first, since a longer unit would overwrite them; in the example 10
    // bytes go from 12 to 16. The areas can overlap, hence memmove. For a new unit nothing moves.
    std::memmove(space + pos + UnitHead + data_size, space + tailFrom, size_t(used - tailFrom));
    // Blanks what a shorter unit frees at the end, so no stale bytes are left behind the list.
    if (newUsed < used)
        std::memset(space + newUsed, 0, size_t(used - newUsed));
    copy.setU32(SpaceOffset + int(pos), ident);
    copy.setU32(SpaceOffset + int(pos) + 4, data_size);
    if (data_size > 0)
        std::memcpy(space + pos + UnitHead, data, data_size);
    copy.setU32(datablock_t::StorageUnitSize, quint32(newUsed));
    block.data = copy;
    store_unlocked();
    return true;
}

// On entry data_size is the room at `data`, on success the unit's real size. On failure neither is
// changed.
bool Storage::getUnit(quint32 ident, char* data, quint32& data_size)
{
    QMutexLocker lock(&mutex);
    if (ident == 0)
        return false;
    const UnitWalk walk = WalkUnits(block.data, ident);
    if (walk.found < 0)
        return false;
    if (walk.size > data_size) {
        SysLog(LOG_ERR, "Storage:: return data space too small %u %u", walk.size, data_size);
        return false;
    }
    if (walk.size > 0)
        std::memcpy(data, block.data.at(SpaceOffset + int(walk.found) + UnitHead), walk.size);
    data_size = walk.size;
    return true;
}

namespace {

// A unit read into zeroed room of N bytes: a shorter unit leaves the rest zero.
template <int N> struct UnitRoom
{
    char bytes[N] = {};
    quint32 size = N;
};

template <typename T> bool StoreLittleEndian(Storage& storage, quint32 ident, T val)
{
    char bytes[sizeof(T)];
    qToLittleEndian(val, bytes);
    return storage.storeUnit(ident, bytes, sizeof bytes);
}

// A shorter unit is extended with zeros at the high end: a bool unit holding 1 reads as the int 1.
// A longer one, such as a double read as an int, is refused and val keeps its value.
template <typename T> bool GetLittleEndian(Storage& storage, quint32 ident, T& val)
{
    UnitRoom<sizeof(T)> room;
    if (!storage.getUnit(ident, room.bytes, room.size))
        return false;
    val = qFromLittleEndian<T>(room.bytes);
    return true;
}

} // namespace

bool Storage::storeBoolUnit(quint32 ident, bool val)
{
    const char byte = val ? 1 : 0;
    // Takes no lock itself; storeUnit() does the locking, as it does for the other typed units.
    return storeUnit(ident, &byte, 1);
}

bool Storage::getBoolUnit(quint32 ident, bool& val)
{
    UnitRoom<1> room;
    if (!getUnit(ident, room.bytes, room.size))
        return false;
    val = room.bytes[0] != 0;
    return true;
}

bool Storage::storeIntUnit(quint32 ident, int val)
{
    // qint32 fixes the unit at 4 bytes, whatever the size of int.
    return StoreLittleEndian<qint32>(*this, ident, val);
}

bool Storage::getIntUnit(quint32 ident, int& val)
{
    qint32 read;
    if (!GetLittleEndian(*this, ident, read))
        return false;
    val = read;
    return true;
}

bool Storage::storeDoubleUnit(quint32 ident, double val)
{
    return StoreLittleEndian(*this, ident, val);
}

bool Storage::getDoubleUnit(quint32 ident, double& val)
{
    return GetLittleEndian(*this, ident, val);
}

bool Storage::storeQStrUnit(quint32 ident, const QString& str)
{
    // One byte per character; characters outside Latin-1 do not survive.
    const QByteArray bytes = str.toLatin1();
    return storeUnit(ident, bytes.constData(), quint32(bytes.size()));
}

bool Storage::getQStrUnit(quint32 ident, QString& str)
{
    UnitRoom<512> room;
    if (!getUnit(ident, room.bytes, room.size))
        return false;
    // The length comes from the unit and not from a terminator, as none is stored.
    str = QString::fromLatin1(room.bytes, int(room.size));
    return true;
}

void Storage::setSerialNumber(const QString& serialNo)
{
    QMutexLocker lock(&mutex);
    // Cut to the field's size so that the copy below cannot run into the next field.
    const QByteArray bytes = serialNo.toLatin1().left(datablock_t::SERIAL_NUMBER_SIZE);
    uchar* field = block.data.at(datablock_t::SerialNumber);
    // Clearing first removes the tail of a longer earlier number.
    std::memset(field, 0, datablock_t::SERIAL_NUMBER_SIZE);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    store_unlocked();
}

QString Storage::getSerialNumber()
{
    QMutexLocker lock(&mutex);
    const char* field = reinterpret_cast<const char*>(block.data.at(datablock_t::SerialNumber));
    return QString::fromLatin1(field, int(strnlen(field, datablock_t::SERIAL_NUMBER_SIZE - 1)));
}

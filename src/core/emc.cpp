/*
 * Keeps fixed-size blocks in one file and repeats each write into a whole backup copy. Reads load
 * the block file, turn to the backup when it is missing or too short, and start a file of zeros
 * when the block file is missing and no backup can be read. Writes build the full new content in
 * memory, then save the block file first and the backup after it, so a cut during the first save
 * leaves the earlier backup alone.
 */
#include "core/emc.h"

#include "core/emcfiles.h"
#include "platform/syslog.h"

#include <cstring>

const char* const Emc::blockFileName = "emcstorage";
const char* const Emc::DAMAGED_SUFFIX = ".damaged";

namespace {

QByteArray Local(const QString& path)
{
    return path.toLocal8Bit();
}

qint64 BlockStart(int ix)
{
    // Widened before multiplying: block 16384 starts at 2147483648, one past the int range.
    return qint64(ix) * Emc::EMC_BLOCK_SIZE;
}

// Copies the block from a whole file's content; false when the content ends before it.
bool CopyBlock(const QByteArray& content, int ix, void* data, unsigned size)
{
    const qint64 start = BlockStart(ix);
    // Block 2 read with 100 bytes starts at 262144, so the content must hold at least 262244
    // bytes.
    if (start + size > content.size()) {
        SysLog(LOG_ERR,
               "Emc::read block beyond data size. startOffset=%lld readSize=%u dataSize=%d!", start,
               size, content.size());
        return false;
    }
    std::memcpy(data, content.constData() + start, size);
    return true;
}

} // namespace

Emc::Emc(const QString& pathName, int blkcnt, EmcFiles& files)
    : emcPathName(pathName), blockCount(blkcnt), files(files)
{
}

QString Emc::blockPath() const
{
    return QString("%1/%2").arg(emcPathName, blockFileName);
}

QString Emc::backupPath() const
{
    return blockPath() + ".bak";
}

bool Emc::hasBlockFile()
{
    return files.exists(blockPath());
}

// Size 0 passes, and the cap at one block keeps an access from running into the next block. With 4
// blocks the valid indexes are 0 to 3.
int Emc::checkParams(int ix, unsigned size) const
{
    if (ix < 0 || ix >= blockCount) {
        SysLog(LOG_ERR, "Emc::Invalid block index: %d", ix);
        return -1;
    }
    if (size > unsigned(EMC_BLOCK_SIZE)) {
        SysLog(LOG_ERR, "Emc::write size too large: %u", size);
        return -1;
    }
    return 0;
}

int Emc::readFlashBlock(int ix, void* data, unsigned size)
{
    if (checkParams(ix, size) < 0)
        return -1;
    QByteArray content;
    bool fromBackup = false;
    // Even a read may write to the disk here, by putting the backup in place or creating a new
    // file.
    if (!loadBlockFile(content, fromBackup))
        return -1;
    // When this fails the backup gets one try, unless the content already came from it and would
    // be just as short.
    if (CopyBlock(content, ix, data, size))
        return int(size);
    // A short file stays where it is unless a backup that holds the block replaces it.
    if (fromBackup || !recoverBackup(content, BlockStart(ix) + size))
        return -1;
    return CopyBlock(content, ix, data, size) ? int(size) : -1;
}

int Emc::readBackupBlock(int ix, void* data, unsigned size)
{
    if (checkParams(ix, size) < 0)
        return -1;
    const QString backup = backupPath();
    QByteArray content(int(fileSize()), '\0');
    if (files.exists(backup) && !files.readAll(backup, content)) {
        SysLog(LOG_ERR, "Emc::backup file '%s' cannot be opened!", Local(backup).constData());
        return -1;
    }
    return CopyBlock(content, ix, data, size) ? int(size) : -1;
}

bool Emc::loadBlockFile(QByteArray& content, bool& fromBackup)
{
    const QString path = blockPath();
    if (files.exists(path)) {
        // A block file that exists but cannot be read ends the attempt; the backup is not put over
        // it.
        if (files.readAll(path, content))
            return true;
        SysLog(LOG_ERR, "Emc::block file '%s' cannot be opened!", Local(path).constData());
        return false;
    }
    const QString backup = backupPath();
    if (files.exists(backup) && files.readAll(backup, content)) {
        SysLog(LOG_WARNING, "Emc::using backup block file '%s'.", Local(backup).constData());
        fromBackup = true;
        // Read all the same where it cannot be put in place.
        putInPlace(content);
        return true;
    }
    SysLog(LOG_WARNING, "Emc::block file '%s' does not exists, creating new one.",
           Local(path).constData());
    content = QByteArray(int(fileSize()), '\0');
    if (replaceFile(path, content))
        return true;
    SysLog(LOG_ERR, "Emc::block file '%s' cannot be created!", Local(path).constData());
    return false;
}

bool Emc::recoverBackup(QByteArray& content, qint64 needed)
{
    const QString backup = backupPath();
    QByteArray copy;
    // `needed` is the end offset of the wanted bytes, so a backup too short to help does not
    // overwrite the block file.
    if (!files.exists(backup) || !files.readAll(backup, copy) || copy.size() < needed)
        return false;
    SysLog(LOG_WARNING, "Emc::recovering backup block file '%s'.", Local(backup).constData());
    if (!putInPlace(copy))
        return false;
    content = copy;
    return true;
}

bool Emc::restoreBackup()
{
    QByteArray content;
    return recoverBackup(content, 0);
}

bool Emc::putInPlace(const QByteArray& backup)
{
    if (replaceFile(blockPath(), backup))
        return true;
    SysLog(LOG_ERR, "Emc::block file '%s' cannot be restored from its backup!",
           Local(blockPath()).constData());
    return false;
}

bool Emc::keepAside(bool withBackup)
{
    // Taken first into a variable so that the backup is still tried when the block file could not
    // be kept.
    const bool blockFileKept = keepFileAside(blockPath());
    return (!withBackup || keepFileAside(backupPath())) && blockFileKept;
}

bool Emc::keepFileAside(const QString& path)
{
    // An absent file counts as kept. Otherwise the original stays in place and an earlier copy
    // under the aside name is replaced.
    if (!files.exists(path))
        return true;
    const QString aside = path + DAMAGED_SUFFIX;
    QByteArray content;
    if (files.readAll(path, content) && replaceFile(aside, content)) {
        SysLog(LOG_WARNING, "Emc::damaged block file '%s' kept as '%s'.", Local(path).constData(),
               Local(aside).constData());
        return true;
    }
    SysLog(LOG_ERR, "Emc::damaged block file '%s' cannot be kept aside!", Local(path).constData());
    return false;
}

int Emc::writeFlashBlock(int ix, const void* data, unsigned size)
{
    if (checkParams(ix, size) < 0)
        return -1;
    const QString path = blockPath();
    const bool present = files.exists(path);
    QByteArray old;
    // Going on with empty content would turn the other blocks into zeros.
    if (present && !files.readAll(path, old)) {
        SysLog(LOG_ERR, "Emc::block file '%s' cannot be opened!", Local(path).constData());
        return -1;
    }
    if (!present) {
        SysLog(LOG_WARNING, "Emc::block file '%s' does not exists, creating new one.",
               Local(path).constData());
        // The backup serves as the base, so the other blocks survive the loss of the block file.
        if (files.exists(backupPath()) && !files.readAll(backupPath(), old))
            old.clear();
    }

    // The whole file as it is to be on the disk: the old content, padded with zeros.
    QByteArray whole = old.left(int(fileSize()));
    // With 4 blocks the file is 524288 bytes: 300000 old bytes gain 224288 zeros, while a longer
    // file was already cut by left().
    whole.append(QByteArray(int(fileSize()) - whole.size(), '\0'));
    const qint64 start = BlockStart(ix);
    std::memcpy(whole.data() + start, data, size);

    const bool saved = present ? writeInPlace(old, whole, start, size) : replaceFile(path, whole);
    if (!saved) {
        SysLog(LOG_ERR, "Emc::block file '%s' cannot be saved!", Local(path).constData());
        return -1;
    }
    // Comes after the block file is saved; a failure is only logged because the block itself is
    // already on the disk.
    if (!replaceFile(backupPath(), whole))
        SysLog(LOG_ERR, "Emc::backup file '%s' cannot be saved!", Local(backupPath()).constData());
    return int(size);
}

// Rewrites one block of the existing file; the other blocks are never touched, so a cut
// part-way through damages only the block being written. A short file is filled out.
bool Emc::writeInPlace(const QByteArray& old, const QByteArray& whole, qint64 start, unsigned size)
{
    // Opened without `create`, which would empty the file and lose the other blocks.
    const int handle = files.open(blockPath(), false);
    if (handle < 0)
        return false;
    bool written = files.write(handle, start, whole.constData() + start, size);
    // The tail starts at the old end; bytes of the block beyond that point are written twice with
    // the same content.
    if (written && old.size() < whole.size())
        written = files.write(handle, old.size(), whole.constData() + old.size(),
                              whole.size() - old.size());
    written = written && files.sync(handle);
    files.close(handle);
    return written;
}

bool Emc::replaceFile(const QString& path, const QByteArray& content)
{
    return ReplaceWholeFile(files, path, content) == Replacement::Done;
}

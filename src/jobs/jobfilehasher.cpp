/*
 * Computes an MD5 digest on a worker thread that follows a growing file. Written raises the
 * target, Run reads and hashes up to it, and Finish waits until both counts meet. One mutex guards
 * the counts and flags, and one condition variable wakes both sides.
 */
#include "jobs/jobfilehasher.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace {

const qint64 readSize = 65536;

} // namespace

JobFileHasher::JobFileHasher(const QString& path)
    : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)),
      md5(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    // Settled before the thread starts, so Run sees a failed setup at its first check and ends.
    failed = fd < 0 || !md5 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1;
    worker = std::thread([this] { Run(); });
}

JobFileHasher::~JobFileHasher()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        finishing = true;
        // Makes Run leave after the piece in hand instead of hashing the rest, which keeps the
        // join short.
        failed = true; // nothing more to hash
    }
    changed.notify_all();
    worker.join();
    if (fd >= 0)
        ::close(fd);
}

void JobFileHasher::Written(qint64 bytes)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // A total, not an increment: after 100 and then 250, the second step hashes 150 bytes.
        written = bytes;
    }
    changed.notify_one();
}

QByteArray JobFileHasher::Finish()
{
    std::unique_lock<std::mutex> guard(lock);
    finishing = true;
    changed.notify_all();
    changed.wait(guard, [this] { return failed || hashed == written; });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The worker no longer touches the context once the counts are equal. Finalising ends the
    // digest, so Finish is for one call per object.
    if (failed || EVP_DigestFinal_ex(md5.get(), digest, &length) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

void JobFileHasher::Run()
{
    std::unique_ptr<char[]> buffer(new char[readSize]);
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return failed || hashed < written || finishing; });
        if (failed || (finishing && hashed == written))
            break;
        if (hashed == written)
            continue;
        const qint64 piece = std::min(readSize, written - hashed);
        const qint64 offset = hashed;
        // Reading and hashing run unlocked, so Written does not wait for them.
        guard.unlock();
        ssize_t got;
        do
            got = ::pread(fd, buffer.get(), size_t(piece), offset);
        while (got < 0 && errno == EINTR);
        // A read of 0 bytes means the file is shorter than reported and counts as a failure. A
        // short read is fine: only `got` bytes are added and the loop reads the rest.
        const bool ok = got > 0 && EVP_DigestUpdate(md5.get(), buffer.get(), size_t(got)) == 1;
        guard.lock();
        if (!ok)
            failed = true;
        else
            hashed += got;
        if (failed || hashed == written)
            changed.notify_all();
    }
    changed.notify_all();
}

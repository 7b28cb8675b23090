#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// The MD5 digest of a job file that is still being written, taken in a thread of its own:
// it reads back (from the page cache) what the writer reports written, so receiving is not
// slowed by hashing. Memory stays one read buffer whatever the size of the job.
class JobFileHasher
{
public:
    explicit JobFileHasher(const QString& path);
    ~JobFileHasher();

    // The file now holds `bytes` bytes.
    void Written(qint64 bytes);
    // Waits until everything written is hashed; the digest in lower-case hex, empty when
    // the file could not be read.
    QByteArray Finish();

private:
    void Run();

    int fd;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md5;
    std::mutex lock;
    std::condition_variable changed;
    qint64 written = 0;
    qint64 hashed = 0;
    bool finishing = false;
    bool failed;
    std::thread worker;
};

#pragma once

// The syncs a job receiver makes around the job file it writes, for a plain copy to make
// the same ones: before the file a hidden mark is made and the folder synced, the new
// empty file is synced, and at the end the file is synced, the mark removed and the
// folder synced again.
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace BenchSync {

inline void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(fd);
    close(fd);
}

class JobFileSyncs
{
public:
    explicit JobFileSyncs(const std::string& file)
        : folder(file.substr(0, file.rfind('/'))),
          mark(folder + "/." + file.substr(file.rfind('/') + 1) + ".receiving")
    {
        close(open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        SyncFolder(folder);
    }

    // The job file was just made.
    static void Opened(int fd) { fsync(fd); }

    // Every byte was written.
    void Finished(int fd) const
    {
        fsync(fd);
        unlink(mark.c_str());
        SyncFolder(folder);
    }

private:
    std::string folder;
    std::string mark;
};

} // namespace BenchSync

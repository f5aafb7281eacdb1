#include "settings/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InstanceLock::Result InstanceLock::Acquire(const std::string& folder, std::string& reason)
{
    Release();
    const std::string path = folder + kFileName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file this user may only read (another user's, or in a folder that
    // cannot be written) still locks: flock needs no write access.
    const bool readOnly = fd < 0;
    if (readOnly)
    {
        const int error = errno;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            reason = std::strerror(error);
            return Result::Failed;
        }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldByAnother;
        reason = std::strerror(error);
        return Result::Failed;
    }
    // The holder's process number, for whoever looks at the file.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (!readOnly && ftruncate(fd, 0) == 0 && write(fd, pid.data(), pid.size()) < 0)
    {
        // The number is only informative; the lock holds without it.
    }
    m_fd = fd;
    return Result::Held;
}

void InstanceLock::Release()
{
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
}

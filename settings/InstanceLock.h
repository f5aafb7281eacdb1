// The lock one running program holds in its documents folder, so that a second
// start with the same folder does not share its settings, log and port. The system
// frees the lock when its holder ends, however it ends: the lock file a crashed or
// killed run leaves behind is simply taken over.
#pragma once

#include <string>

class InstanceLock
{
  public:
    static constexpr const char* kFileName = "Quarrow.lock";

    enum class Result
    {
        Held,          // this program holds the lock now
        HeldByAnother, // another running program holds it
        Failed,        // the lock file can neither be opened nor locked (reason given)
    };

    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the folder (its path ends in "/"), without waiting. A
    // lock file that cannot be opened for writing is locked through a read-only
    // descriptor; the reason of a failure is the first open's.
    Result Acquire(const std::string& folder, std::string& reason);
    void Release();

  private:
    int m_fd = -1;
};

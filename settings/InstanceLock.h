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
        Failed,        // the lock file cannot be opened (reason given)
    };

    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the folder (its path ends in "/"), without waiting.
    Result Acquire(const std::string& folder, std::string& reason);
    void Release();

  private:
    int m_fd = -1;
};

// The single-instance lock on a lock file this user may only read.
#include "settings/InstanceLock.h"
#include "tests/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace
{

// Takes the lock twice: the first holds it through its read-only descriptor,
// the second finds it held. 0 when both went so.
int LockTwice(const std::string& folder)
{
    InstanceLock first;
    InstanceLock second;
    std::string reason;
    if (first.Acquire(folder, reason) != InstanceLock::Result::Held)
        return 1;
    if (second.Acquire(folder, reason) != InstanceLock::Result::HeldByAnother)
        return 2;
    return 0;
}

TEST(InstanceLock, ALockFileThisUserMayOnlyReadStillLocks)
{
    testfolders::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path() + "/";
    std::ofstream(path + InstanceLock::kFileName) << "4711\n";
    if (geteuid() != 0)
    {
        // Our own file made read-only stands for another user's.
        ASSERT_EQ(chmod((path + InstanceLock::kFileName).c_str(), 0444), 0);
        EXPECT_EQ(LockTwice(path), 0);
        return;
    }
    // As root every file opens for writing: a child that runs as nobody meets
    // root's lock file in a folder it may not write.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? LockTwice(path) : 3);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not held, 2: not kept from a second holder, 3: no user nobody";
}

} // namespace

// A small disk of a test's own: a tmpfs of a few pages mounted over a folder
// in a child process's own mount namespace, so that a test can fill the disk
// and free it again without touching anything outside the child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace smalldisk
{

// The child's exit status when the disk could not be made.
constexpr int kCannotMount = 77;

struct Outcome
{
    int status = -1;     // the body's return value, or kCannotMount
    std::string skipped; // why the disk could not be made
};

// Makes a process without root the root of a user namespace of its own, where
// it may make mount namespaces and mount what it owns. The process must have a
// single thread. Empty, or why it failed.
inline std::string EnterOwnUserNamespace()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0)
        return std::string("no user namespace: ") + std::strerror(errno);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return {};
}

// In the child: its own mount namespace (as root, else in a user namespace of
// its own) and the tmpfs on the folder. Empty, or why it failed.
inline std::string EnterSmallDisk(const std::string& folder, std::size_t octets)
{
    if (unshare(CLONE_NEWNS) != 0)
    {
        if (const std::string why = EnterOwnUserNamespace(); !why.empty())
            return why;
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // Nothing mounted here is seen outside the child.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(octets);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return {};
}

// Runs the body in a child process that sees a tmpfs of `octets` on the
// folder (what was in the folder is hidden there). The body reports through
// files outside the folder and its return value; it must not use the test
// framework's assertions, which the parent does not see.
template <typename Body> Outcome RunOnSmallDisk(const std::string& folder, std::size_t octets, Body body)
{
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0)
    {
        outcome.skipped = std::string("no pipe: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        const std::string why = EnterSmallDisk(folder, octets);
        if (!why.empty())
        {
            (void)!write(fds[1], why.data(), why.size());
            _exit(kCannotMount);
        }
        close(fds[1]);
        _exit(body());
    }
    close(fds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        outcome.skipped.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        outcome.skipped = "no child process";
    else
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// Fills the disk with one file; false when it did not run full.
inline bool Fill(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0)
    {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace smalldisk

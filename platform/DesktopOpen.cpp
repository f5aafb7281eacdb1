// Opening a file or an address with xdg-open: an argument vector, no shell, and a
// detached grandchild, so that the program neither waits for the browser nor leaves
// a zombie behind, and the browser inherits none of the program's sockets.
#include "platform/DesktopOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

std::mutex g_openerMutex;
DesktopOpener g_opener;

// The first executable file of that name in $PATH, or "".
std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;)
    {
        const size_t end = list.find(':', start);
        std::string candidate = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (candidate.empty())
            candidate.push_back('.');
        candidate.push_back('/');
        candidate.append(program);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// Runs `xdg-open target` as a grandchild in a session of its own. Everything the
// children need is prepared before the fork; after it only async-signal-safe calls run.
bool RunXdgOpen(const std::string& target)
{
    const std::string program = FindInPath("xdg-open");
    if (program.empty())
        return false;
    std::string name = "xdg-open";
    std::string argument = target;
    char* argv[] = {name.data(), argument.data(), nullptr};
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int lastFd = static_cast<int>(std::clamp(openMax, 256L, 65536L));

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            setsid();
            if (close_range(3, ~0U, 0) != 0)
                for (int fd = 3; fd < lastFd; ++fd)
                    close(fd);
            execve(program.c_str(), argv, environ);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target.front() == '-')
        return false;
    DesktopOpener opener;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(target) : RunXdgOpen(target);
}

void SetDesktopOpener(DesktopOpener opener)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = std::move(opener);
}

// Opening a file or address with the desktop's default program: xdg-open, started with an argument
// vector in a process of its own.
#include "platform/ShellOpen.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// The path of an executable program: argv[0] itself when it holds a "/",
// else the first match on PATH; empty when there is none.
std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

int SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return EINVAL;
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The program runs in a grandchild that init adopts, so nothing is left
    // to reap; a pipe closed on exec tells whether the program started.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0)
    {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return error;
    }
    if (child == 0)
    {
        ::close(pipeFds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit(0);
        if (grandchild == 0)
        {
            ::setsid();
            // The program inherits none of ours (sockets, capture handles, files) but
            // the pipe that reports a failed exec, which closes on exec by itself.
            if (pipeFds[1] > 3)
                ::close_range(3, static_cast<unsigned>(pipeFds[1]) - 1, 0);
            ::close_range(static_cast<unsigned>(pipeFds[1]) + 1, ~0U, 0);
            ::execve(program.c_str(), args.data(), environ);
        }
        // The fork or the exec failed: the error goes back through the pipe.
        const int error = errno;
        [[maybe_unused]] const ssize_t sent = ::write(pipeFds[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(pipeFds[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    if (got == static_cast<ssize_t>(sizeof error))
        return error != 0 ? error : ECHILD;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

int ShellOpen(const std::string& target)
{
    return SpawnDetached({"xdg-open", target});
}

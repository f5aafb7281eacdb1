// Child processes of the interoperability tests (the npm peers, bacnet-sim) and the loopback ports
// they use: started with a pipe on their standard output, stopped by their own process id.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace QuarrowTest
{

// Where the peers live in the source tree.
inline std::string PeersDir()
{
    std::string dir = QUARROW_SOURCE_DIR;
    dir += "/tests/peers";
    return dir;
}

// The npm peers' install, run once per test program: 0 ready, 77 Node.js, npm or the registry is
// unavailable (the tests skip), anything else a failed install.
inline int PeersInstallStatus()
{
    static const int status = []
    {
        std::string command = PeersDir();
        command += "/install.sh >&2";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }();
    return status;
}

// A UDP port free on the given loopback address right now (the kernel's pick; never 47808).
inline uint16_t FreeUdpPort(const char* address = "127.0.0.1")
{
    for (;;)
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        socklen_t length = sizeof local;
        const bool bound = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                           getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0;
        if (s >= 0)
            close(s);
        if (!bound)
            return 0;
        if (ntohs(local.sin_port) != 47808)
            return ntohs(local.sin_port);
    }
}

class PeerProcess
{
  public:
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> copies = arguments;
            copies.insert(copies.begin(), program);
            std::vector<char*> argv;
            for (std::string& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        reader = out[0];
    }

    ~PeerProcess()
    {
        if (pid > 0 && !exited)
            Stop(SIGKILL);
        if (reader >= 0)
            close(reader);
    }

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return pid > 0 && reader >= 0; }

    // The next line printed, or "" when none comes within timeoutMs or the output ended.
    std::string ReadLine(int timeoutMs = 10000)
    {
        std::string line;
        while (!TakeLine(line))
            if (!Fill(timeoutMs))
                return "";
        return line;
    }

    // Sends the signal to this child alone, and goes on.
    void Signal(int signal)
    {
        if (pid > 0 && !exited)
            kill(pid, signal);
    }

    // Sends the signal to this child alone and returns its exit status (-1 when it did not
    // exit). Its output is read meanwhile: a child blocked writing to a full pipe would
    // never come to the signal. One still running after 10 s is killed.
    int Stop(int signal = SIGTERM)
    {
        if (pid <= 0 || exited)
            return status;
        kill(pid, signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                break;
            }
            if (!Fill(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

    int Wait()
    {
        if (pid <= 0 || exited)
            return status;
        int raw = 0;
        waitpid(pid, &raw, 0);
        exited = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

    // Waits at most `most` for the child to end by itself and returns its exit status; one
    // still running then is killed (-1). Its output is read meanwhile.
    int WaitFor(std::chrono::milliseconds most)
    {
        if (pid <= 0 || exited)
            return status;
        const auto deadline = std::chrono::steady_clock::now() + most;
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                exited = true;
                status = -1;
                return status;
            }
            if (!Fill(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

  private:
    bool TakeLine(std::string& line)
    {
        const size_t end = pending.find('\n');
        if (end == std::string::npos)
            return false;
        line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return true;
    }

    // Reads what the child printed; false when nothing came within timeoutMs or the output ended.
    bool Fill(int timeoutMs)
    {
        pollfd waiting{reader, POLLIN, 0};
        if (reader < 0 || poll(&waiting, 1, timeoutMs) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(reader, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        pending.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t pid = -1;
    int reader = -1;
    bool exited = false;
    int status = -1;
    std::string pending;
};

} // namespace QuarrowTest

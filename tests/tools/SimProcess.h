// Runs bacnet-sim as a child process on loopback and reads the lines it prints.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QuarrowTest
{

// A UDP port that is free on 127.0.0.1 right now (the kernel's pick; never 47808).
inline uint16_t FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    const uint16_t port = ntohs(address.sin_port);
    return port == 47808 ? FreeUdpPort() : port;
}

class SimProcess
{
  public:
    explicit SimProcess(const std::vector<std::string>& arguments)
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
            std::vector<char*> argv;
            std::string program = BACNET_SIM_PATH;
            argv.push_back(program.data());
            std::vector<std::string> copies = arguments;
            for (std::string& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        reader = out[0];
    }

    ~SimProcess()
    {
        if (pid > 0 && !exited)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (reader >= 0)
            close(reader);
    }

    // The next line printed, or "" when none comes within timeoutMs.
    std::string ReadLine(int timeoutMs = 5000)
    {
        while (true)
        {
            const size_t end = pending.find('\n');
            if (end != std::string::npos)
            {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            pollfd waiting{reader, POLLIN, 0};
            if (poll(&waiting, 1, timeoutMs) <= 0)
                return "";
            char chunk[512];
            const ssize_t n = read(reader, chunk, sizeof chunk);
            if (n <= 0)
                return "";
            pending.append(chunk, static_cast<size_t>(n));
        }
    }

    // Sends the signal and returns the exit status (-1 when it did not end normally).
    int Stop(int signal = SIGTERM)
    {
        kill(pid, signal);
        return Wait();
    }

    int Wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid = -1;
    int reader = -1;
    bool exited = false;
    std::string pending;
};

} // namespace QuarrowTest

// Test helpers: free loopback ports, running tools, waiting for captured frames,
// and entering network namespaces made by the test.
#pragma once

#include "TestFrames.h"
#include "platform/PacketCapture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A UDP port on 127.0.0.1 that nothing holds right now (never 47808).
inline uint16_t FreeLoopbackPort()
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        uint16_t port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        if (port != 0 && port != 47808)
            return port;
    }
    return 0;
}

// Runs a program with an argument vector (no shell); its exit status, or -1
// when it could not be started. Standard output goes to output when given.
inline int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const std::string& name)
{
    return RunProgram({"sh", "-c", "command -v " + name}) == 0;
}

// Reads frames from the capture until one satisfies the test or two seconds
// pass; the frame is copied out. False on time-out or a failed read.
inline bool WaitForFrame(PacketCapture& capture, const std::function<bool(const Octets&)>& wanted,
                         Octets& frame, CapturedFrame* header = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        CapturedFrame f;
        const int r = capture.Next(f);
        if (r < 0)
            return false;
        if (r == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        Octets copy(f.data, f.data + f.capturedLength);
        if (wanted(copy))
        {
            frame = std::move(copy);
            if (header)
                *header = f;
            return true;
        }
    }
    return false;
}

// Switches the calling thread into a named network namespace until the end of
// the scope. Sockets opened meanwhile stay in that namespace.
class NetnsScope
{
  public:
    explicit NetnsScope(const std::string& name)
    {
        m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            close(target);
    }
    ~NetnsScope()
    {
        if (m_entered)
            setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            close(m_home);
    }
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;
    bool Entered() const { return m_entered; }

  private:
    int m_home = -1;
    bool m_entered = false;
};

// Two network namespaces joined by a veth pair, made by a test running as
// root: A holds 10.201.0.1/24 on its end, B 10.201.0.2/24 on the other.
// Deleting the namespaces at the end deletes the veth ends inside them.
class VethNamespaces
{
  public:
    ~VethNamespaces()
    {
        if (m_made)
        {
            RunProgram({"ip", "netns", "del", nsA});
            RunProgram({"ip", "netns", "del", nsB});
        }
    }

    // Makes the pair; an empty text when done, else why not (tests skip).
    // The tag keeps the names of different fixtures apart.
    std::string Make(const std::string& tag)
    {
        if (geteuid() != 0)
            return "making network namespaces needs root";
        if (!HaveProgram("ip"))
            return "iproute2 ('ip') is not installed";
        const std::string id = tag + std::to_string(getpid());
        nsA = "qwns" + id + "a";
        nsB = "qwns" + id + "b";
        vethA = "qa" + id;
        vethB = "qb" + id;
        const std::vector<std::vector<std::string>> steps = {
            {"ip", "netns", "add", nsA},
            {"ip", "netns", "add", nsB},
        };
        m_made = true;
        for (const auto& step : steps)
        {
            if (RunProgram(step) != 0)
                return Failed(step);
        }
        return Join();
    }

    // Makes the veth pair between the namespaces again (after a test deleted it, as
    // an adapter unplugged), with the same names and addresses and new MACs; an
    // empty text when done, else why not.
    std::string Join()
    {
        const std::vector<std::vector<std::string>> steps = {
            {"ip", "link", "add", vethA, "netns", nsA, "type", "veth", "peer", "name", vethB, "netns", nsB},
            {"ip", "-n", nsA, "addr", "add", "10.201.0.1/24", "dev", vethA},
            {"ip", "-n", nsB, "addr", "add", "10.201.0.2/24", "dev", vethB},
            {"ip", "-n", nsA, "link", "set", vethA, "up"},
            {"ip", "-n", nsB, "link", "set", vethB, "up"},
        };
        for (const auto& step : steps)
        {
            if (RunProgram(step) != 0)
                return Failed(step);
        }
        // The kernel brings a link up in the background (its link watch runs up
        // to a second later, more on a loaded machine), and until then a frame
        // sent on either end is dropped: wait until both ends say they are up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (const auto& [ns, veth] : {std::pair{nsA, vethA}, std::pair{nsB, vethB}})
        {
            const std::vector<std::string> isUp = {
                "sh", "-c", "ip -n " + ns + " -o link show dev " + veth + " | grep -q 'state UP'"};
            while (RunProgram(isUp) != 0)
            {
                if (std::chrono::steady_clock::now() > deadline)
                    return "the test's link " + veth + " did not come up within 20 s";
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return "";
    }

    std::string nsA, nsB, vethA, vethB;

  private:
    static std::string Failed(const std::vector<std::string>& step)
    {
        std::string command;
        for (const std::string& word : step)
            command += word + " ";
        return "cannot make the test's network namespaces: '" + command + "' failed";
    }

    bool m_made = false;
};

// A thread in a namespace of a VethNamespaces pair sending UDP datagrams from
// B's address (10.201.0.2) to A's (10.201.0.1) at a steady rate until stopped:
// 64 octets each unless a payload is given.
class UdpSender
{
  public:
    UdpSender(const std::string& netns, uint16_t sourcePort, uint16_t destinationPort, int perSecond,
              std::vector<uint8_t> payload = std::vector<uint8_t>(64, 0x55))
        : m_payload(std::move(payload)),
          m_thread([=, this] { Run(netns, sourcePort, destinationPort, perSecond); })
    {
    }
    ~UdpSender() { Stop(); }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // Stops it; the datagrams it sent per second while it ran.
    double Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_rate;
    }
    // True when its socket could not be opened in the namespace.
    bool Failed() const { return m_failed; }
    // The datagrams it sent so far.
    uint64_t Sent() const { return m_sent; }

  private:
    void Run(const std::string& netns, uint16_t sourcePort, uint16_t destinationPort, int perSecond)
    {
        NetnsScope inB(netns);
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_port = htons(sourcePort);
        inet_pton(AF_INET, "10.201.0.2", &from.sin_addr);
        sockaddr_in to = from;
        to.sin_port = htons(destinationPort);
        inet_pton(AF_INET, "10.201.0.1", &to.sin_addr);
        const int one = 1;
        if (s >= 0)
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (!inB.Entered() || s < 0 || bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        {
            m_failed = true;
            if (s >= 0)
                close(s);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        uint64_t sent = 0;
        while (!m_stop)
        {
            // Catches up with the rate every millisecond.
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (const auto due = static_cast<uint64_t>(elapsed * perSecond); sent < due && !m_stop; ++sent)
            {
                sendto(s, m_payload.data(), m_payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                m_sent.store(sent + 1, std::memory_order_relaxed);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_rate = static_cast<double>(sent) /
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(s);
    }

    std::vector<uint8_t> m_payload;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_sent{0};
    double m_rate = 0;
    std::thread m_thread;
};

// "aa:bb:cc:dd:ee:ff" for capture filter expressions.
inline std::string MacText(const uint8_t* mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// bacnet-sim: a simulated BACnet/IP device for tests, built on the stack's own responder.
//
// Usage: bacnet-sim [options]; "bacnet-sim --help" lists the options, one line each (kOptions below).
// The objects are numbered 1..N and named "AI-1", "AO-1", ... --more-types adds multi-state values ("MSV-1",
// ...: three states with state texts), trend logs ("TL-1", ...: dates, times, Booleans and counts) and
// schedules ("SCH-1", ...: an effective period and a weekly schedule of constructed values). --odd-values
// adds trend log 100 ("ODD-100") whose "all" answer holds a device property reference, a log_buffer refused
// with read-access-denied, property 4194 (no name) and property 65613 (proprietary), and gives the device a
// protocol_object_types_supported of 65 bits.
//
// Writes: analog and binary outputs and values and the multi-state values are commandable: a WriteProperty of
// present_value fills the slot of its priority (16 without one) of a 16-slot priority_array, NULL empties it,
// and present_value is the highest-priority slot in use, else relinquish_default. The present_value of an
// input (and of a schedule) is writable only while out_of_service is TRUE, and out_of_service is writable.
// A WriteProperty without its value is rejected (missing-required-parameter). Refused writes: another
// property write-access-denied, a value of the wrong type invalid-data-type, a binary value other than 0 or 1
// or a state outside 1..number_of_states value-out-of-range, a priority outside 1..16 parameter-out-of-range.
//
// Output on stdout, one line each, flushed at once:
//   "bacnet-sim ready <address>:<port> device <instance>" once the socket is bound;
//   "request <n> from <ip> <description>" for each datagram received, n counting from 1, e.g.
//   "request 2 from 127.0.0.2 read-property service=12 invoke=0 object=8,1001 property=77"
//   (a write also names its index and priority when it carries them, and the value written:
//   "... property=85 priority=8 value=55.500");
//   "bacnet-sim stopped" before exit. Exit status 0 (after --help too), or 2 for a bad command line or a
//   port that cannot be bound.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "datalink/UdpSocket.h"
#include "tools/DeviceSimulator.h"

#include <poll.h>
#include <signal.h>

namespace
{

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t answersReleased = 0; // SIGUSR1s received: held answers let go

void OnSignal(int)
{
    stopRequested = 1;
}

void OnRelease(int)
{
    answersReleased = answersReleased + 1;
}

// Sleeps until a datagram waits on the socket, a stop signal came or the time left
// (none: no limit) is up. The stop signals are blocked outside this wait and let in
// only during it, so one that comes just before the wait ends it all the same.
void WaitForDatagram(int socket, const sigset_t& waitMask, std::optional<std::chrono::nanoseconds> left)
{
    pollfd waiting{socket, POLLIN, 0};
    timespec limit{};
    if (left)
    {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(*left);
        limit.tv_sec = static_cast<time_t>(whole.count());
        limit.tv_nsec = static_cast<long>((*left - whole).count());
    }
    ppoll(&waiting, 1, left ? &limit : nullptr, &waitMask);
}

// Each option with what it does, as --help prints them.
struct OptionHelp
{
    const char* option;
    const char* text;
};

constexpr OptionHelp kOptions[] = {
    {"--address A", "IPv4 address to bind (default 127.0.0.1)"},
    {"--port P", "UDP port to bind (default 47809; never use 47808 in tests)"},
    {"--reply-port P", "UDP port answers are sent to, at the requester's address (default: --port)"},
    {"--instance N", "device instance (default 1001)"},
    {"--name TEXT", "device object name (default \"Simulated Device\")"},
    {"--vendor N", "vendor identifier (default: the build's vendor identifier)"},
    {"--ai N", "number of analog inputs \"AI-1\"... (default 2)"},
    {"--ao N", "number of analog outputs \"AO-1\"... (default 2)"},
    {"--bi N", "number of binary inputs \"BI-1\"... (default 2)"},
    {"--bv N", "number of binary values \"BV-1\"... (default 2)"},
    {"--av N", "number of analog values \"AV-1\"... (default 0)"},
    {"--bo N", "number of binary outputs \"BO-1\"... (default 0)"},
    {"--more-types N", "add N multi-state values, trend logs and schedules (default 0)"},
    {"--no-rpm", "reject ReadPropertyMultiple and leave it out of protocol_services_supported"},
    {"--odd-values", "add trend log 100 with values of unusual kinds, and 65 object-type bits"},
    {"--abort-above N", "abort (segmentation not supported) an answer whose APDU exceeds N octets"},
    {"--iam-broadcast TO",
     "answer a Who-Is only with an I-Am sent to TO, an ADDRESS:PORT (a broadcast on its own subnet)"},
    {"--silent", "log requests but answer none"},
    {"--ignore-other-devices",
     "leave reads of device objects other than its own (the wildcard too) unanswered"},
    {"--delay MS", "wait MS milliseconds before each answer"},
    {"--delay-writes MS", "wait MS milliseconds before answering a WriteProperty"},
    {"--hold", "hold each answer until a SIGUSR1 lets it go (one answer a signal)"},
    {"--hold-writes", "hold each WriteProperty's answer until a SIGUSR1 lets it go"},
    {"--silent-after N", "answer the first N requests received, then none"},
    {"--lifetime S", "exit after S seconds (default: run until SIGTERM or SIGINT)"},
    {"--help", "print these lines and exit"},
};

void PrintHelp()
{
    std::printf("Usage: bacnet-sim [options]: a simulated BACnet/IP device\n");
    for (const OptionHelp& option : kOptions)
        std::printf("  %-18s %s\n", option.option, option.text);
}

struct CommandLine
{
    std::string address = "127.0.0.1";
    std::string iAmBroadcast; // where an I-Am goes instead of to the asker; empty: to the asker
    long iAmPort = 0;
    long port = 47809;
    long replyPort = -1;
    long delayMs = 0;
    long delayWritesMs = 0;
    bool hold = false;
    bool holdWrites = false;
    long silentAfter = -1;
    long lifetimeSeconds = 0;
    bool help = false;
    DeviceSimulator::Options device;
};

bool ParseNumber(const char* text, long low, long high, long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (*end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool Parse(int argc, char** argv, CommandLine& line)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        auto numeric = [&](long low, long high)
        {
            ++i;
            return ParseNumber(next, low, high, number);
        };
        if (option == "--help")
            line.help = true;
        else if (option == "--no-rpm")
            line.device.noReadPropertyMultiple = true;
        else if (option == "--odd-values")
            line.device.oddValues = true;
        else if (option == "--silent")
            line.device.silent = true;
        else if (option == "--ignore-other-devices")
            line.device.ignoreOtherDevices = true;
        else if (option == "--address" && next != nullptr)
            line.address = argv[++i];
        else if (option == "--iam-broadcast" && next != nullptr && std::strchr(next, ':') != nullptr &&
                 ParseNumber(std::strchr(next, ':') + 1, 1, 65535, line.iAmPort))
        {
            ++i;
            line.iAmBroadcast.assign(next, std::strchr(next, ':'));
        }
        else if (option == "--name" && next != nullptr)
            line.device.name = argv[++i];
        else if (option == "--port" && numeric(1, 65535))
            line.port = number;
        else if (option == "--reply-port" && numeric(1, 65535))
            line.replyPort = number;
        else if (option == "--instance" && numeric(0, 4194302))
            line.device.instance = static_cast<uint32_t>(number);
        else if (option == "--vendor" && numeric(0, 65535))
            line.device.vendor = static_cast<uint16_t>(number);
        else if (option == "--ai" && numeric(0, 1000))
            line.device.analogInputs = static_cast<int>(number);
        else if (option == "--ao" && numeric(0, 1000))
            line.device.analogOutputs = static_cast<int>(number);
        else if (option == "--bi" && numeric(0, 1000))
            line.device.binaryInputs = static_cast<int>(number);
        else if (option == "--bv" && numeric(0, 1000))
            line.device.binaryValues = static_cast<int>(number);
        else if (option == "--av" && numeric(0, 1000))
            line.device.analogValues = static_cast<int>(number);
        else if (option == "--bo" && numeric(0, 1000))
            line.device.binaryOutputs = static_cast<int>(number);
        else if (option == "--more-types" && numeric(0, 1000))
            line.device.moreTypes = static_cast<int>(number);
        else if (option == "--abort-above" && numeric(1, 1476))
            line.device.abortAbove = static_cast<int>(number);
        else if (option == "--delay" && numeric(0, 600000))
            line.delayMs = number;
        else if (option == "--delay-writes" && numeric(0, 600000))
            line.delayWritesMs = number;
        else if (option == "--hold")
            line.hold = true;
        else if (option == "--hold-writes")
            line.holdWrites = true;
        else if (option == "--silent-after" && numeric(0, 1000000))
            line.silentAfter = number;
        else if (option == "--lifetime" && numeric(1, 86400))
            line.lifetimeSeconds = number;
        else
        {
            std::fprintf(stderr, "bacnet-sim: bad or incomplete option \"%s\"\n", option.c_str());
            return false;
        }
    }
    if (line.replyPort < 0)
        line.replyPort = line.port;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!Parse(argc, argv, line))
        return 2;
    if (line.help)
    {
        PrintHelp();
        return 0;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnRelease);
    // The signals are let in only while the simulator waits (see WaitForDatagram).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &signals, &waitMask);

    UdpSocket socket;
    if (!socket.Open(line.address.c_str(), static_cast<uint16_t>(line.port), line.address.c_str()))
    {
        std::fprintf(stderr, "bacnet-sim: cannot bind %s:%ld\n", line.address.c_str(), line.port);
        return 2;
    }
    DeviceSimulator simulator(line.device);
    std::printf("bacnet-sim ready %s:%ld device %u\n", line.address.c_str(), line.port, line.device.instance);
    std::fflush(stdout);

    const auto started = std::chrono::steady_clock::now();
    unsigned long count = 0;
    std::sig_atomic_t answersLetGo = 0;
    uint8_t datagram[2048];
    char source[20] = {};
    while (stopRequested == 0)
    {
        std::optional<std::chrono::nanoseconds> left;
        if (line.lifetimeSeconds > 0)
        {
            left = std::chrono::seconds(line.lifetimeSeconds) - (std::chrono::steady_clock::now() - started);
            if (*left <= std::chrono::nanoseconds(0))
                break;
        }
        // Idle, it sleeps: many simulators run beside the program under test.
        WaitForDatagram(socket.Descriptor(), waitMask, left);
        if (stopRequested != 0)
            break;
        const int received = socket.Receive(datagram, sizeof datagram, source);
        if (received <= 0)
        {
            if (!socket.IsOpen())
                break;
            continue;
        }
        std::string description;
        const std::vector<uint8_t> answer =
            simulator.Handle(datagram, static_cast<size_t>(received), description);
        std::printf("request %lu from %s %s\n", ++count, source, description.c_str());
        std::fflush(stdout);
        if (answer.empty() || (line.silentAfter >= 0 && count > static_cast<unsigned long>(line.silentAfter)))
            continue;
        if (line.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(line.delayMs));
        const bool write = description.rfind("write-property", 0) == 0;
        if (line.delayWritesMs > 0 && write)
            std::this_thread::sleep_for(std::chrono::milliseconds(line.delayWritesMs));
        if (line.hold || (line.holdWrites && write))
        {
            // Sleeps until a SIGUSR1 that no earlier answer took comes (or a stop signal).
            while (answersReleased == answersLetGo && stopRequested == 0)
                sigsuspend(&waitMask);
            if (stopRequested != 0)
                break;
            ++answersLetGo;
        }
        // Many devices answer a Who-Is with an I-Am broadcast on their own subnet, which
        // an asker on another subnet behind a router without a BBMD never receives.
        if (!line.iAmBroadcast.empty() && description.rfind("who-is", 0) == 0)
            socket.SendTo(line.iAmBroadcast.c_str(), static_cast<uint16_t>(line.iAmPort), answer.data(),
                          static_cast<int>(answer.size()));
        else
            socket.SendTo(source, static_cast<uint16_t>(line.replyPort), answer.data(),
                          static_cast<int>(answer.size()));
    }
    socket.Close();
    std::printf("bacnet-sim stopped\n");
    std::fflush(stdout);
    return 0;
}

// Test helpers for the network driver: a fixture with temporary home,
// documents and log folders and every link off, a collector of the NPDUs a
// poll hands upwards, and the scripted BACnet/IP device of tests/peers.
#pragma once

#include "TestNet.h"
#include "datalink/MSTPReceiveQueue.h"
#include "datalink/NetworkDrivers.h"
#include "mstp/MSTPStack.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

// A folder made for one test and removed with everything in it.
class TempFolder : public testfolders::TempFolder
{
  public:
    TempFolder() : testfolders::TempFolder("quarrow-dl-") {}
};

// One NPDU as a poll handed it upwards.
struct ReceivedNpdu
{
    int type = -1;
    Octets npdu;
    Octets sourceIP;     // empty when the link gave none
    int sourcePort = -1; // the UDP port of the B/IP address; -1 when the link gave none
    Octets sourceMAC;    // six octets, or the one MS/TP station octet
};

using ReceivedList = std::vector<ReceivedNpdu>;

inline void CollectNpdu(void* context, int type, const uint8_t* npdu, uint16_t length,
                        const uint8_t* sourceIP, const uint8_t* sourceMAC)
{
    ReceivedNpdu r;
    r.type = type;
    r.npdu.assign(npdu, npdu + length);
    if (sourceIP != nullptr)
    {
        r.sourceIP.assign(sourceIP, sourceIP + 4);
        r.sourcePort = BIPAddressPort(sourceIP);
    }
    if (sourceMAC != nullptr)
        r.sourceMAC.assign(sourceMAC, sourceMAC + (type == NETWORK_BACNET_MSTP ? 1 : 6));
    static_cast<ReceivedList*>(context)->push_back(std::move(r));
}

// Polls the driver until an NPDU received at or after index from satisfies
// the test, or the time is up.
inline std::optional<ReceivedNpdu> PollUntil(CNetworkDrivers& driver, ReceivedList& received, size_t from,
                                             const std::function<bool(const ReceivedNpdu&)>& wanted,
                                             int maxMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    for (size_t checked = from;;)
    {
        for (; checked < received.size(); ++checked)
            if (wanted(received[checked]))
                return received[checked];
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        driver.Poll(&received, &CollectNpdu);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Polls the driver until `done` holds or the time is up; whether it holds.
inline bool PollDriverUntil(CNetworkDrivers& driver, ReceivedList& received, std::chrono::milliseconds most,
                            const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + most;
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        driver.Poll(&received, &CollectNpdu);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The NPDUs received from index from on, in the order they came, once count of
// them have arrived or the time is up (then fewer).
inline std::vector<Octets> NpdusArriving(CNetworkDrivers& driver, ReceivedList& received, size_t from,
                                         size_t count, int maxMs = 3000)
{
    std::vector<Octets> arrived;
    PollUntil(
        driver, received, from,
        [&](const ReceivedNpdu& r)
        {
            arrived.push_back(r.npdu);
            return arrived.size() == count;
        },
        maxMs);
    return arrived;
}

// Every test starts with its own home, documents and log folders and with
// every link switched off; the settings it changes are put back afterwards.
class DriverTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(home.Path().empty());
        savedLogFolder = std::filesystem::path(GetDebugLogPath()).parent_path().string();
        documents = home.Path() + "/docs";
        environment.Enter(home.Path(), documents);
        productFolder = documents + "/Quarrow/";
        // Placing the log makes the folder with every missing parent, as at start-up.
        ASSERT_TRUE(SetDebugLogFolder(productFolder));
        ASSERT_TRUE(std::filesystem::is_directory(productFolder));
        saved = std::make_unique<SavedLinks>();
        // No adapter either: a test names the one it uses, and its address (which
        // the receive filter holds for the program's own) is not left to the next.
        SetAdapter("", "");
        theSettings.bEnabledBACnetIP = 0;
        theSettings.bEnabledBACnetEth = 0;
        theSettings.bEnabledBACnetMSTP = 0;
        theSettings.trafficLogging = 0;
    }

    void TearDown() override
    {
        theMSTPStack.Stop();
        ClearMSTPReceiveQueue();
        saved.reset();
        if (!savedLogFolder.empty())
            SetDebugLogFolder(savedLogFolder);
        environment.Leave();
    }

    static void SetAdapter(const char* name, const char* address)
    {
        std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "%s", name);
        std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress, "%s",
                      address);
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string DebugLog() const { return ReadFile(GetDebugLogPath()); }

    // The link settings as they were before the test.
    struct SavedLinks
    {
        SavedLinks()
            : settings(Fields(theSettings)),
              adapter(theSettings.csSelectedDeviceName,
                      strnlen(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName)),
              address(
                  theSettings.csSelectedDeviceAddress,
                  strnlen(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress))
        {
        }
        ~SavedLinks()
        {
            Fields(theSettings) = settings;
            SetAdapter(adapter.c_str(), address.c_str());
        }
        using Tuple =
            std::tuple<uint16_t&, uint8_t&, uint8_t&, uint8_t&, uint8_t&, int32_t&, uint8_t&, uint8_t&>;
        static Tuple Fields(AppSettings& s)
        {
            return std::tie(s.bacnet_port, s.trafficLogging, s.bEnabledBACnetIP, s.bEnabledBACnetEth,
                            s.bEnabledBACnetMSTP, s.iMSTPBaudRate, s.iMSTPCommPort, s.iMSTPMacAddress);
        }
        std::tuple<uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, int32_t, uint8_t, uint8_t> settings;
        std::string adapter;
        std::string address;
    };

    TempFolder home;
    testfolders::HomeEnvironment environment;
    std::string savedLogFolder;
    std::string documents;
    std::string productFolder;
    std::unique_ptr<SavedLinks> saved;
    ReceivedList received;
};

// A test peer run with an argument vector until the end of the test.
class PeerProcess
{
  public:
    ~PeerProcess() { Stop(); }

    // Starts the program and waits for the line that begins with the ready
    // text. An empty text when it runs, else why it does not.
    std::string Start(std::vector<std::string> args, const std::string& ready)
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return "no pipe";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0)
        {
            close(out[0]);
            m_pid = -1;
            return "cannot start " + args[0];
        }
        m_out = out[0];
        std::string line;
        char c;
        while (read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        if (line.rfind(ready, 0) != 0)
            return args[0] + " did not start: '" + line + "'";
        return "";
    }

    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
    }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// What a test needs to know of a BACnet/IP device peer.
struct DevicePeer
{
    const char* name;
    uint32_t instance;
    const char* objectName;
    // Starts the peer bound to the address and port, optionally inside a
    // network namespace: "" when it runs, "skip: ..." when it cannot be had
    // here, else the fault.
    std::string (*start)(PeerProcess& process, const std::string& bind, uint16_t port,
                         const std::string& netns);
};

// The scripted device of tests/peers (Node.js, an implementation written
// outside this project).
inline std::string StartNpmDevice(PeerProcess& process, const std::string& bind, uint16_t port,
                                  const std::string& netns)
{
    const std::string peers = std::string(QUARROW_SOURCE_DIR) + "/tests/peers";
    const int installed = RunProgram({peers + "/install.sh"});
    if (installed == 77)
        return "skip: the npm test peers are unavailable";
    if (installed != 0)
        return "the npm test peers could not be installed";
    std::vector<std::string> args;
    if (!netns.empty())
        args = {"ip", "netns", "exec", netns};
    for (const std::string& a :
         {std::string("node"), peers + "/device.js", std::string("--bind"), bind, std::string("--port"),
          std::to_string(port), std::string("--lifetime"), std::string("120")})
        args.push_back(a);
    return process.Start(args, "READY");
}

// The device simulator built on our own stack, with options of its own.
inline std::string StartBacnetSimWith(PeerProcess& process, const std::string& bind, uint16_t port,
                                      const std::string& netns, const std::vector<std::string>& options)
{
    const std::string sim = std::string(QUARROW_BINARY_DIR) + "/tools/bacnet-sim";
    if (access(sim.c_str(), X_OK) != 0)
        return "skip: bacnet-sim is not built in this tree";
    std::vector<std::string> args;
    if (!netns.empty())
        args = {"ip", "netns", "exec", netns};
    for (const std::string& a : {sim, std::string("--address"), bind, std::string("--port"),
                                 std::to_string(port), std::string("--lifetime"), std::string("120")})
        args.push_back(a);
    args.insert(args.end(), options.begin(), options.end());
    return process.Start(args, "bacnet-sim ready");
}

inline std::string StartBacnetSim(PeerProcess& process, const std::string& bind, uint16_t port,
                                  const std::string& netns)
{
    return StartBacnetSimWith(process, bind, port, netns, {});
}

inline void PrintTo(const DevicePeer& peer, std::ostream* os)
{
    *os << peer.name;
}

const DevicePeer kNpmDevice = {"npm_device", 1234, "Peer Device 1234", &StartNpmDevice};
const DevicePeer kBacnetSim = {"bacnet_sim", 1001, "Simulated Device", &StartBacnetSim};

// Hand-made requests: an NPDU without addresses (expecting a reply when
// confirmed) and the APDU.
inline Octets WhoIsNpdu()
{
    return Hex("01 00 10 08");
}

// ReadProperty of the device object's property, with the invoke id.
inline Octets DeviceIdentifier(uint32_t deviceInstance)
{
    const uint32_t id = (8u << 22) | deviceInstance;
    return Octets{static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
                  static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
}

inline Octets ReadPropertyNpdu(uint32_t deviceInstance, uint8_t property, uint8_t invokeId)
{
    Octets npdu = {0x01, 0x04, 0x00, 0x05, invokeId, 0x0C, 0x0C};
    for (uint8_t o : DeviceIdentifier(deviceInstance))
        npdu.push_back(o);
    npdu.push_back(0x19);
    npdu.push_back(property);
    return npdu;
}

// The APDU of an NPDU without network addresses (control octet 0x00/0x04).
inline Octets ApduOf(const ReceivedNpdu& r)
{
    if (r.npdu.size() < 2 || (r.npdu[1] & 0xA8) != 0)
        return {};
    return Octets(r.npdu.begin() + 2, r.npdu.end());
}

// Starts with the octets given.
inline bool StartsWith(const Octets& octets, const Octets& prefix)
{
    return octets.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), octets.begin());
}

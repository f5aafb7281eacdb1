// Two MS/TP trunks as a user has them: two USB RS-485 adapters, each a
// pseudo-terminal pair with a master station at its far end, seen by the
// program where the system shows them (/dev, /dev/serial/by-id and
// /sys/class/tty, all of the test's own, mounted in a private mount namespace
// of a child process). Each case unplugs, swaps or plugs adapters as a user
// does, and counts the frames the program wrote on each trunk: on the other
// trunk there must be none.
#include "DriverTestSupport.h"
#include "platform/SerialDevice.h"
#include "tests/SerialAdapterFolder.h"
#include "tests/SmallDisk.h"
#include "tests/TestTools.h"

#include "../mstp/ScriptedMaster.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace
{

using serialtest::Adapter;
using serialtest::AdapterFolder;

constexpr uint8_t kOwnStation = 1;
constexpr uint8_t kStationA = 2; // the master at the far end of trunk A
constexpr uint8_t kStationB = 3; // and of trunk B

// One trunk: a pseudo-terminal pair whose far end a scripted master serves;
// every frame the program writes there is counted, whoever it is for.
struct Trunk
{
    explicit Trunk(uint8_t station) : master(station, kOwnStation)
    {
        serving = std::thread([this] { Serve(); });
    }
    ~Trunk() { Stop(); }
    void Stop()
    {
        stop = true;
        if (serving.joinable())
            serving.join();
    }
    size_t Frames() const { return frames; }

    void Serve()
    {
        const auto write = [this](const mstptest::Bytes& out) { pty.Write(out); };
        mstptest::FrameReader reader;
        auto emptyAt = std::chrono::steady_clock::now();
        while (!stop)
        {
            pollfd pfd{pty.master, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 5);
            if (ready > 0 && (pfd.revents & POLLIN) != 0)
            {
                const mstptest::Bytes in = pty.ReadAvailable();
                const auto readAt = std::chrono::steady_clock::now();
                reader.Add(in.data(), in.size());
                while (reader.Next())
                    ++frames;
                master.OnOctets(in.data(), in.size(), write, emptyAt);
                emptyAt = readAt;
            }
            else
            {
                // No terminal at the other end yet (or no more): nothing to read.
                if (ready > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                emptyAt = std::chrono::steady_clock::now();
            }
            master.Tick(write);
        }
    }

    mstptest::PtyPair pty;
    mstptest::ScriptedMaster master;
    std::atomic<bool> stop{false};
    std::atomic<size_t> frames{0};
    std::thread serving;
};

// What a case found: the text lines it reports to the test.
using Report = std::map<std::string, std::string>;

// Makes the test's folder stand for /dev and /sys/class/tty in this process's
// own mount namespace: the real pseudo-terminals and the few device files a
// program uses are bound into the fake /dev. Empty when done, else why not.
std::string MountFakeSystem(const std::string& root)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    const std::string dev = root + "/dev";
    std::filesystem::create_directories(dev + "/pts");
    if (::mount("/dev/pts", (dev + "/pts").c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("bind /dev/pts: ") + std::strerror(errno);
    for (const char* file : {"null", "zero", "urandom", "random", "ptmx"})
    {
        std::ofstream(dev + "/" + file).put('\0');
        if (::mount(("/dev/" + std::string(file)).c_str(), (dev + "/" + file).c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return "bind /dev/" + std::string(file) + ": " + std::strerror(errno);
    }
    if (::mount(dev.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return std::string("bind /dev: ") + std::strerror(errno);
    if (::mount((root + "/class").c_str(), "/sys/class/tty", nullptr, MS_BIND, nullptr) != 0)
        return std::string("bind /sys/class/tty: ") + std::strerror(errno);
    return "";
}

class SerialTrunksInAMountNamespace : public DriverTest
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        theSettings.bEnabledBACnetMSTP = 1;
        theSettings.iMSTPCommPort = 1;
        theSettings.iMSTPBaudRate = 38400;
        theSettings.iMSTPMacAddress = kOwnStation;
        const int32_t timing[AppSettings::kMSTPTimingWords] = {100, 1500, 1000, 1,  50,  2,
                                                               1,   1,    500,  20, 400, 1000};
        std::memcpy(theSettings.mstpTiming, timing, sizeof timing);
    }

    // Runs a case in a child process of its own mount namespace; its report.
    // Trunk A, trunk B, and a third terminal for trunk A's adapter plugged in again.
    Report RunCase(
        const std::function<void(AdapterFolder&, Trunk&, Trunk&, Trunk&, CNetworkDrivers&, Report&)>& body)
    {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const std::string root = home.Path() + "/case" + std::to_string(++m_cases);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(channel[0]);
            Report report;
            // Without root the case runs as root of a user namespace of its own,
            // which must be made before the case's threads start.
            if (::geteuid() != 0)
                report["mount"] = smalldisk::EnterOwnUserNamespace();
            try
            {
                // The trunks' terminals are made before /dev is the test's own.
                Trunk a(kStationA), b(kStationB), back(kStationA);
                AdapterFolder folder(root);
                // The program reads the system's own places, where the namespace shows the test's.
                SetSerialDeviceFolders({});
                if (report["mount"].empty())
                    report["mount"] = MountFakeSystem(root);
                if (report["mount"].empty())
                {
                    CNetworkDrivers driver;
                    body(folder, a, b, back, driver, report);
                    theMSTPStack.Stop();
                    report["frames on trunk A"] = std::to_string(a.Frames());
                    report["frames on trunk B"] = std::to_string(b.Frames());
                }
            }
            catch (const std::exception& e)
            {
                report["error"] = e.what();
            }
            std::string text;
            for (const auto& [key, value] : report)
                text += key + "\t" + value + "\n";
            for (size_t done = 0; done < text.size();)
            {
                const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<size_t>(n));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the case's process ended with " << status;
        Report report;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (const size_t tab = line.find('\t'); tab != std::string::npos)
                report[line.substr(0, tab)] = line.substr(tab + 1);
        return report;
    }

    // Polls until done or the time is up.
    static bool PollUntil(CNetworkDrivers& driver, std::chrono::milliseconds most,
                          const std::function<bool()>& done)
    {
        ReceivedList received;
        return PollDriverUntil(driver, received, most, done);
    }

    // What the operator is told of the lost links, one line each.
    static std::string Told(CNetworkDrivers& driver)
    {
        std::string told;
        for (const CNetworkDrivers::LinkLoss& loss : driver.TakeLinkLosses())
            told += (told.empty() ? "" : " | ") + loss.link + ": " + loss.reason +
                    (loss.noReopen ? " (" + loss.waits + ")" : "");
        return told;
    }

    // Starts MS/TP on COM1 and waits until the program took part on trunk A.
    static void StartOnTrunkA(CNetworkDrivers& driver, Trunk& a, Report& report)
    {
        report["started"] = driver.Connect() ? "yes" : "no";
        PollUntil(driver, std::chrono::seconds(10), [&] { return a.Frames() > 0; });
        report["frames on trunk A before"] = std::to_string(a.Frames());
    }

    // Waits two reopen periods and more, then says how the line stands.
    static void Watch(CNetworkDrivers& driver, Report& report, bool untilBack)
    {
        const auto back = [&] { return !driver.IsLinkLost(NETWORK_BACNET_MSTP) && theMSTPStack.IsRunning(); };
        PollUntil(driver, std::chrono::seconds(2 * CNetworkDrivers::kReopenSeconds + 1),
                  [&] { return untilBack && back(); });
        report["line"] = back() ? "open on " + SerialAdapterText(driver.SerialLineInUse()) : "lost";
    }

    int m_cases = 0;
};

// The four ways the line used to end up on the other trunk.
TEST_F(SerialTrunksInAMountNamespace, TheLineNeverReachesTheOtherTrunk)
{
    const std::string shared = "usb-1a86_USB2.0-Serial-if00-port0";
    const std::vector<std::pair<std::string, Report>> cases = {
        {"1. two adapters without a serial number share one by-id name; COM1's is unplugged",
         RunCase(
             [&](AdapterFolder& folder, Trunk& a, Trunk& b, Trunk&, CNetworkDrivers& driver, Report& report)
             {
                 folder.Plug("ttyUSB1", b.pty.slavePath, Adapter{"", "1-3", shared});
                 folder.Plug("ttyUSB0", a.pty.slavePath, Adapter{"", "1-2", shared});
                 StartOnTrunkA(driver, a, report);
                 a.Stop();
                 folder.Unplug("ttyUSB0");
                 a.pty.CloseMaster();
                 Watch(driver, report, false);
                 report["told"] = Told(driver);
             })},
        {"2. a slow unplug: the hung-up adapter's files stay a while, then the other adapter takes its "
         "ttyUSB",
         RunCase(
             [&](AdapterFolder& folder, Trunk& a, Trunk& b, Trunk&, CNetworkDrivers& driver, Report& report)
             {
                 const Adapter first{"A1", "1-2", "usb-FTDI_RS485_A1-if00-port0"},
                     second{"B2", "1-3", "usb-FTDI_RS485_B2-if00-port0"};
                 folder.Plug("ttyUSB0", a.pty.slavePath, first);
                 folder.Plug("ttyUSB1", b.pty.slavePath, second);
                 StartOnTrunkA(driver, a, report);
                 // The line hangs up; its files are still there when the loss is
                 // found and the line tried again at once.
                 a.Stop();
                 a.pty.CloseMaster();
                 PollUntil(driver, std::chrono::seconds(10),
                           [&] { return driver.IsLinkLost(NETWORK_BACNET_MSTP); });
                 folder.Unplug("ttyUSB0");
                 folder.Unplug("ttyUSB1");
                 folder.Plug("ttyUSB0", b.pty.slavePath, second);
                 Watch(driver, report, false);
                 report["told"] = Told(driver);
             })},
        {"3. Settings OK with only the station changed, the line on ttyACM0 and a ttyUSB adapter plugged in",
         RunCase(
             [&](AdapterFolder& folder, Trunk& a, Trunk& b, Trunk&, CNetworkDrivers& driver, Report& report)
             {
                 folder.Plug("ttyACM0", a.pty.slavePath, Adapter{"", "1-2", ""});
                 StartOnTrunkA(driver, a, report);
                 folder.Plug("ttyUSB0", b.pty.slavePath, Adapter{"", "1-3", shared});
                 report["COM1 after the plug"] = SerialAdapterText(LookUpSerialPort(1));
                 report["COM2 after the plug"] = SerialAdapterText(LookUpSerialPort(2));
                 theSettings.iMSTPMacAddress = 4;
                 report["restarted"] = driver.Connect() ? "yes" : "no";
                 // The ring goes round a while on trunk A.
                 const size_t before = a.Frames();
                 PollUntil(driver, std::chrono::seconds(10), [&] { return a.Frames() > before + 50; });
                 report["line"] = "open on " + SerialAdapterText(driver.SerialLineInUse());
                 report["told"] = Told(driver);
                 theSettings.iMSTPMacAddress = kOwnStation;
             })},
        {"4. the same adapter back under another ttyUSB while another adapter holds its old one",
         RunCase(
             [&](AdapterFolder& folder, Trunk& a, Trunk& b, Trunk& back, CNetworkDrivers& driver,
                 Report& report)
             {
                 const Adapter first{"A1", "1-2", "usb-FTDI_RS485_A1-if00-port0"};
                 folder.Plug("ttyUSB0", a.pty.slavePath, first);
                 StartOnTrunkA(driver, a, report);
                 a.Stop();
                 folder.Unplug("ttyUSB0");
                 a.pty.CloseMaster();
                 PollUntil(driver, std::chrono::seconds(10),
                           [&] { return driver.IsLinkLost(NETWORK_BACNET_MSTP); });
                 report["told at the loss"] = Told(driver);
                 folder.Plug("ttyUSB0", b.pty.slavePath,
                             Adapter{"B2", "1-3", "usb-FTDI_RS485_B2-if00-port0"});
                 folder.Plug("ttyUSB1", back.pty.slavePath, first);
                 Watch(driver, report, true);
                 report["COM1 now"] = SerialAdapterText(LookUpSerialPort(1));
                 report["told"] = Told(driver);
                 const size_t before = back.Frames();
                 PollUntil(driver, std::chrono::seconds(10), [&] { return back.Frames() > before + 50; });
                 theMSTPStack.Stop();
                 report["frames on trunk A after its return"] = std::to_string(back.Frames());
             })},
    };
    for (const auto& [name, report] : cases)
    {
        SCOPED_TRACE(name);
        std::printf("%s\n", name.c_str());
        for (const auto& [key, value] : report)
            std::printf("    %s: %s\n", key.c_str(), value.c_str());
        ASSERT_EQ(report.count("error"), 0u) << report.at("error");
        ASSERT_EQ(report.count("mount"), 1u);
        if (!report.at("mount").empty())
            QUARROW_SKIP_OUTSIDE_CI("SerialTrunksInAMountNamespace: " + report.at("mount"));
        EXPECT_EQ(report.at("frames on trunk B"), "0");
        EXPECT_NE(report.at("frames on trunk A before"), "0");
    }
    EXPECT_EQ(cases[0].second.at("line"), "lost");
    EXPECT_EQ(cases[1].second.at("line"), "lost");
    EXPECT_EQ(cases[2].second.at("line").rfind("open on \"/dev/ttyACM0\"", 0), 0u);
    EXPECT_EQ(cases[3].second.at("line").rfind("open on \"/dev/ttyUSB1\"", 0), 0u);
    EXPECT_NE(cases[3].second.at("frames on trunk A after its return"), "0");
}

} // namespace

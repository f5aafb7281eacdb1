// The network driver's MS/TP link over a pseudo-terminal pair to a scripted
// master: NPDUs both ways through the receive queue, the node's token windows
// while the window's thread is busy inside a drain, and a node stopped from a
// receive handler.
#include "DriverTestSupport.h"
#include "mstp/SerialPort.h"
#include "platform/SerialDevice.h"
#include "tests/SerialAdapterFolder.h"
#include "xmlprofile/FileBytes.h"

#include "../mstp/ScriptedMaster.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <utility>

namespace
{

using serialtest::Adapter;
using serialtest::AdapterFolder;

constexpr int kCom = 213;
constexpr uint8_t kOwnStation = 1;
constexpr uint8_t kPeerStation = 2;

class DriverOnMSTP : public DriverTest
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        ASSERT_TRUE(pty.Ok());
        SetSerialDeviceOverride(kCom, pty.slavePath);
        theSettings.bEnabledBACnetMSTP = 1;
        theSettings.iMSTPCommPort = kCom;
        theSettings.iMSTPBaudRate = 38400;
        theSettings.iMSTPMacAddress = kOwnStation;
        theSettings.trafficLogging = 1;
        // Silences long enough for threads on a busy machine, two stations. The
        // window in which the node generates the lost token is two address slots
        // wide: a second, so that a node whose thread comes late still takes it
        // (one that missed it would wait Tno_token + 254 slots).
        const int32_t timing[AppSettings::kMSTPTimingWords] = {100, 1500, 1000, 1,  50,  2,
                                                               1,   1,    500,  20, 400, 1000};
        std::memcpy(theSettings.mstpTiming, timing, sizeof timing);
        peerThread = std::thread([this] { mstptest::ServeOnPty(pty, peer, stopPeer); });
        ASSERT_TRUE(driver.Connect()) << DebugLog();
        ASSERT_TRUE(theMSTPStack.IsRunning());
    }

    void TearDown() override
    {
        stopPeer = true;
        if (peerThread.joinable())
            peerThread.join();
        DriverTest::TearDown();
        SetSerialDeviceOverride(kCom, "");
    }

    bool Send(const Octets& npdu, const uint8_t* station, NetworkType type = NETWORK_BACNET_MSTP)
    {
        return driver.Send(npdu.data(), static_cast<uint16_t>(npdu.size()), station, nullptr, type);
    }

    // Waits until the scripted master has received a data frame of this type.
    bool PeerReceived(uint8_t type, uint8_t destination, const Octets& data)
    {
        return PeerReceivedOn(peer, type, destination, data);
    }
    static bool PeerReceivedOn(mstptest::ScriptedMaster& master, uint8_t type, uint8_t destination,
                               const Octets& data)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (const mstptest::LineFrame& f : master.Received())
                if (f.type == type && f.destination == destination && f.data == data && f.dataOk)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    static mstptest::Bytes DataFrame(uint8_t type, uint8_t destination, const Octets& npdu)
    {
        return mstptest::MakeFrame(type, destination, kPeerStation, npdu);
    }

    mstptest::PtyPair pty;
    mstptest::ScriptedMaster peer{kPeerStation, kOwnStation};
    std::atomic<bool> stopPeer{false};
    std::thread peerThread;
    CNetworkDrivers driver;
};

TEST_F(DriverOnMSTP, NpdusTravelBothWaysThroughTheDriver)
{
    const Octets toUs = Hex("01 00 02 01 00 01"), broadcast = Hex("01 00 02 ff 00 02");
    peer.Queue({DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation, toUs)});
    peer.Queue({DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 255, broadcast)});

    const uint8_t station[1] = {kPeerStation};
    const Octets plain = Hex("01 00 01 02 00 03"), all = Hex("01 00 01 ff 00 04"),
                 request = Hex("01 04 01 02 00 05");
    ASSERT_TRUE(Send(plain, station));
    ASSERT_TRUE(Send(all, nullptr, NETWORK_ALL)); // MS/TP is the only link on
    ASSERT_TRUE(Send(request, station));
    EXPECT_TRUE(PeerReceived(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kPeerStation, plain));
    EXPECT_TRUE(PeerReceived(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 255, all));
    EXPECT_TRUE(PeerReceived(FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, kPeerStation, request));

    // The scripted master answers a request with its data and 0xEE.
    Octets reply = request;
    reply.push_back(0xEE);
    std::vector<Octets> arrived = NpdusArriving(driver, received, 0, 3, 10000);
    ASSERT_EQ(arrived.size(), 3u);
    std::sort(arrived.begin(), arrived.end());
    std::vector<Octets> expected = {toUs, broadcast, reply};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(arrived, expected);
    for (const ReceivedNpdu& r : received)
    {
        EXPECT_EQ(r.type, NETWORK_BACNET_MSTP);
        EXPECT_TRUE(r.sourceIP.empty());
        EXPECT_EQ(r.sourceMAC, Octets{kPeerStation});
    }
    EXPECT_TRUE(std::filesystem::exists(productFolder + "mstp_log.txt"));

    // Switched off: the node stops and nothing more goes out on MS/TP.
    theSettings.bEnabledBACnetMSTP = 0;
    EXPECT_TRUE(driver.Connect());
    EXPECT_FALSE(theMSTPStack.IsRunning());
    EXPECT_FALSE(Send(plain, station));
}

// Takes every pseudo-terminal index that comes free, as any program on the
// machine may (a terminal window opened), while it runs: a test that leans on a
// freed /dev/pts name staying unused fails beside it.
class PtyGrabber
{
  public:
    PtyGrabber()
    {
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                    if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0 && m_held.size() < 64)
                        m_held.push_back(fd);
                    else if (fd >= 0)
                        ::close(fd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }
    ~PtyGrabber()
    {
        m_stop = true;
        m_thread.join();
        for (const int fd : m_held)
            ::close(fd);
    }
    PtyGrabber(const PtyGrabber&) = delete;
    PtyGrabber& operator=(const PtyGrabber&) = delete;

  private:
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held;
    std::thread m_thread;
};

// The device file the line is about to open is swapped for another device once
// (udev, or an adapter unplugged and another come, between lookup and open).
std::string g_swapTo;
std::atomic<bool> g_swapped{false};
void SwapBeforeOpen(const std::string& device)
{
    if (g_swapTo.empty() || g_swapped)
        return;
    std::filesystem::remove(device);
    std::filesystem::create_symlink(g_swapTo, device);
    g_swapped = true;
}

std::atomic<int> g_lineChanges{0};
void CountLineChange()
{
    ++g_lineChanges;
}

// The serial line hangs up, its adapter unplugged: the loss is told once and
// MS/TP stays switched on. The line is opened again only on the same adapter
// (its serial number, else its USB port), on whatever ttyUSB it gets; a COM
// number never names another adapter meanwhile, and nothing is written on the
// other trunk. An adapter nothing tells from another is not opened again by
// itself. The test's COM port is a name in a device folder of its own, never a
// freed system-wide terminal name: a grabber takes every freed terminal index
// all through.
TEST_F(DriverOnMSTP, ALostLineIsOpenedAgainOnlyOnItsOwnAdapter)
{
    stopPeer = true;
    peerThread.join();
    const std::string shared = "usb-1a86_USB2.0-Serial-if00-port0";
    const Adapter a{"A1", "1-2", "usb-Quarrow_RS485_A1-if00-port0"},
        b{"B2", "1-3", "usb-Quarrow_RS485_B2-if00-port0"};
    const Adapter sharedA{"", "1-2", shared}, sharedB{"", "1-3", shared}, unknown{"", "", "", false};
    struct Row
    {
        const char* name;
        Adapter line;                 // as ttyUSB0, COM1
        std::optional<Adapter> other; // on the other trunk as ttyUSB1 from the start
        const char* backAs;           // the line's adapter back as this tty, on its own trunk; null: not back
        std::optional<Adapter> newcomer; // plugged as ttyUSB0 on the other trunk after the loss
        bool swapAtOpen;                 // the device file swapped for the other trunk's just before the open
        bool openedAgain;
    };
    const Row rows[] = {
        {"the same adapter back", a, {}, "ttyUSB0", {}, false, true},
        {"another adapter plugged in at its ttyUSB", a, {}, nullptr, b, false, false},
        {"the adapter away", a, {}, nullptr, {}, false, false},
        {"two adapters sharing one by-id name, the name moved to the other",
         sharedA,
         sharedB,
         nullptr,
         {},
         false,
         false},
        {"the same adapter back under another ttyUSB number", a, b, "ttyUSB2", {}, false, true},
        {"the device file swapped between the lookup and the open", a, {}, "ttyUSB0", {}, true, false},
        {"an adapter nothing tells apart, back at its ttyUSB", unknown, {}, "ttyUSB0", {}, false, false},
    };
    const auto pollFor = [&](std::chrono::milliseconds most, const std::function<bool()>& done)
    { return PollDriverUntil(driver, received, most, done); };
    int row = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const size_t logFrom = DebugLog().size();
        const auto rowLog = [&] { return DebugLog().substr(logFrom); };
        AdapterFolder folder(home.Path() + "/row" + std::to_string(row++));
        mstptest::PtyPair first, otherTrunk;
        ASSERT_TRUE(first.Ok() && otherTrunk.Ok());
        // The line's adapter plugged in last: a by-id name it shares is its own now.
        if (r.other)
            folder.Plug("ttyUSB1", otherTrunk.slavePath, *r.other);
        folder.Plug("ttyUSB0", first.slavePath, r.line);
        theSettings.iMSTPCommPort = 1;
        ASSERT_TRUE(driver.Connect()) << DebugLog();
        ASSERT_TRUE(theMSTPStack.IsRunning());
        EXPECT_NE(rowLog().find("Networking: MS/TP on COM1 opened on " +
                                SerialAdapterText(IdentifySerialAdapter(folder.Dev("ttyUSB0")))),
                  std::string::npos)
            << rowLog();
        driver.TakeLinkLosses();

        std::vector<CNetworkDrivers::LinkLoss> losses;
        const auto take = [&]
        {
            for (CNetworkDrivers::LinkLoss& loss : driver.TakeLinkLosses())
                losses.push_back(std::move(loss));
            return !losses.empty();
        };
        {
            PtyGrabber grabber;
            folder.Unplug("ttyUSB0");
            first.CloseMaster();
            ASSERT_TRUE(pollFor(std::chrono::seconds(10), take)) << DebugLog();
        }
        ASSERT_FALSE(losses.empty());
        EXPECT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses[0].link, "MS/TP on COM1");
        EXPECT_EQ(losses[0].reason, "\"" + folder.Dev("ttyUSB0") + "\": the line hung up");
        EXPECT_EQ(losses[0].networks, std::vector<int>{NETWORK_BACNET_MSTP});
        EXPECT_FALSE(losses[0].otherDevice);
        // Nothing tells the adapter apart: the operator is told what COM1 names now.
        EXPECT_EQ(losses[0].noReopen, !r.line.inClass);
        if (losses[0].noReopen)
        {
            EXPECT_EQ(losses[0].waits, "its adapter \"" + folder.Dev("ttyUSB0") +
                                           "\" cannot be told from another; COM1 names no device now");
        }
        EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_MSTP));
        EXPECT_EQ(theSettings.bEnabledBACnetMSTP, 1);
        EXPECT_EQ(driver.SerialError(), "");
        const uint8_t station[1] = {kPeerStation};
        const Octets npdu = Hex("01 00 01 02 00 07");
        EXPECT_FALSE(Send(npdu, station));
        EXPECT_EQ(driver.LastSendError(), "the serial line is lost and not yet open again: MS/TP station 2");
        losses.clear();

        mstptest::PtyPair second;
        ASSERT_TRUE(second.Ok());
        if (r.backAs != nullptr)
            folder.Plug(r.backAs, second.slavePath, r.line);
        if (r.newcomer)
            folder.Plug("ttyUSB0", otherTrunk.slavePath, *r.newcomer);
        g_swapped = false;
        if (r.swapAtOpen)
        {
            g_swapTo = otherTrunk.slavePath;
            CSerialPort::SetBeforeOpenHook(&SwapBeforeOpen);
        }
        mstptest::ScriptedMaster peerAgain{kPeerStation, kOwnStation};
        std::atomic<bool> stopAgain{false};
        std::thread serving([&] { mstptest::ServeOnPty(second, peerAgain, stopAgain); });
        const auto back = [&] { return !driver.IsLinkLost(NETWORK_BACNET_MSTP) && theMSTPStack.IsRunning(); };
        const std::function<bool()> tried = [&] { return back() || g_swapped; };
        EXPECT_EQ(pollFor(std::chrono::seconds(2 * CNetworkDrivers::kReopenSeconds + 1),
                          r.swapAtOpen ? tried : std::function<bool()>(back)),
                  r.openedAgain || r.swapAtOpen)
            << DebugLog();
        EXPECT_EQ(back(), r.openedAgain) << DebugLog();
        CSerialPort::SetBeforeOpenHook(nullptr);
        g_swapTo.clear();
        take();
        EXPECT_TRUE(losses.empty());
        if (r.openedAgain)
        {
            EXPECT_TRUE(Send(npdu, station)) << driver.LastSendError();
            bool arrived = false;
            for (int i = 0; i < 2000 && !arrived; ++i)
            {
                for (const mstptest::LineFrame& f : peerAgain.Received())
                    arrived |=
                        f.type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY && f.data == npdu && f.dataOk;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(arrived);
            EXPECT_NE(rowLog().find("Networking: MS/TP on COM1 opened again"), std::string::npos);
            // The adapter keeps its COM number whatever ttyUSB it has now.
            EXPECT_EQ(SerialDevicePath(1), folder.Dev(r.backAs));
        }
        else
            EXPECT_EQ(rowLog().find("Networking: MS/TP on COM1 opened again"), std::string::npos);
        theMSTPStack.Stop();
        stopAgain = true;
        serving.join();
        // Not an octet on the other trunk.
        EXPECT_EQ(otherTrunk.ReadAvailable().size(), 0u);
        // The next row starts afresh: the operator switches MS/TP off and on.
        theSettings.bEnabledBACnetMSTP = 0;
        driver.Connect();
        theSettings.bEnabledBACnetMSTP = 1;
    }
}

// A restart with the same COM port (the settings' OK with only the station
// changed) stays on the adapter the node has open, though the COM number names
// another adapter now: adapters with serial numbers where the table of COM
// numbers cannot be kept, and adapters nothing tells apart. Only the
// operator's own choice (MS/TP switched off and on) takes the other adapter,
// and what was heard on the first is forgotten before.
TEST_F(DriverOnMSTP, ARestartWithTheSameComPortStaysOnTheAdapterInUse)
{
    stopPeer = true;
    peerThread.join();
    struct Row
    {
        const char* name;
        const char* lineTty;
        Adapter line;
        const char* otherTty; // plugged later, before the line's tty in today's order
        Adapter other;
        bool tableKept;
    };
    const Row rows[] = {
        {"another adapter plugged in at a lower ttyUSB number",
         "ttyUSB1",
         {"A1", "1-2", "usb-A"},
         "ttyUSB0",
         {"B2", "1-3", "usb-B"},
         false},
        {"the line on ttyACM0 and a ttyUSB adapter plugged in",
         "ttyACM0",
         {"", "", "", false},
         "ttyUSB0",
         {"", "", "", false},
         true},
    };
    driver.SetSerialLineCallback(&CountLineChange);
    int row = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const size_t logFrom = DebugLog().size();
        AdapterFolder folder(home.Path() + "/row" + std::to_string(row++));
        if (!r.tableKept)
            SetSerialPortTable(home.Path() + "/no-such-folder/ComPorts.txt");
        mstptest::PtyPair own, otherTrunk;
        ASSERT_TRUE(own.Ok() && otherTrunk.Ok());
        folder.Plug(r.lineTty, own.slavePath, r.line);
        theSettings.iMSTPCommPort = 1;
        theSettings.iMSTPMacAddress = kOwnStation;
        ASSERT_TRUE(driver.Connect()) << DebugLog();
        ASSERT_EQ(SerialDevicePath(1), folder.Dev(r.lineTty));
        folder.Plug(r.otherTty, otherTrunk.slavePath, r.other);
        ASSERT_EQ(SerialDevicePath(1), folder.Dev(r.otherTty));
        g_lineChanges = 0;

        // The settings' OK: only the station changed.
        constexpr uint8_t kNewStation = 3;
        mstptest::ScriptedMaster peerOwn{kPeerStation, kNewStation};
        std::atomic<bool> stopOwn{false};
        std::thread serving([&] { mstptest::ServeOnPty(own, peerOwn, stopOwn); });
        theSettings.iMSTPMacAddress = kNewStation;
        EXPECT_TRUE(driver.Connect()) << DebugLog();
        EXPECT_TRUE(theMSTPStack.IsRunning());
        EXPECT_EQ(driver.SerialLineInUse().device, folder.Dev(r.lineTty));
        EXPECT_EQ(g_lineChanges.load(), 0);
        // A device heard on the line is still reached there.
        const uint8_t station[1] = {kPeerStation};
        const Octets npdu = Hex("01 04 01 02 00 09");
        ASSERT_TRUE(Send(npdu, station)) << driver.LastSendError();
        EXPECT_TRUE(PeerReceivedOn(peerOwn, FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, kPeerStation, npdu));
        EXPECT_EQ(otherTrunk.ReadAvailable().size(), 0u) << "written on the other trunk";
        if (!r.tableKept)
        {
            EXPECT_EQ(driver.SerialTableError(),
                      "\"" + home.Path() +
                          "/no-such-folder/ComPorts.txt\" cannot be written: No such "
                          "file or directory");
        }

        // The operator switches MS/TP off and on: COM1's adapter now, the book
        // told first.
        theSettings.bEnabledBACnetMSTP = 0;
        driver.Connect();
        theSettings.bEnabledBACnetMSTP = 1;
        EXPECT_TRUE(driver.Connect()) << DebugLog();
        EXPECT_EQ(g_lineChanges.load(), 1);
        EXPECT_EQ(driver.SerialLineInUse().device, folder.Dev(r.otherTty));
        EXPECT_NE(DebugLog().substr(logFrom).find("Networking: MS/TP on COM1 opened on \"" +
                                                  folder.Dev(r.otherTty)),
                  std::string::npos);
        theMSTPStack.Stop();
        stopOwn = true;
        serving.join();
        theSettings.bEnabledBACnetMSTP = 0;
        driver.Connect();
        theSettings.bEnabledBACnetMSTP = 1;
    }
    driver.SetSerialLineCallback(nullptr);
}

std::atomic<int> g_idleCalls{0};
// Work the window's thread does from inside a drain (once), and where.
std::function<void()> g_busyInIdle;
std::function<void()> g_busyInHandler;

void RunOnce(std::function<void()>& work)
{
    if (std::function<void()> once = std::exchange(work, nullptr))
        once();
}

// The idle callback: the main window repaints there, and what the user asks
// meanwhile runs (a Save As dialog held open).
int BusyIdle()
{
    ++g_idleCalls;
    RunOnce(g_busyInIdle);
    return 0;
}

// The receive handler: a reply may start window work (a profile written).
void BusyHandler(void* context, int type, const uint8_t* npdu, uint16_t length, const uint8_t* sourceIP,
                 const uint8_t* sourceMAC)
{
    CollectNpdu(context, type, npdu, length, sourceIP, sourceMAC);
    RunOnce(g_busyInHandler);
}

constexpr auto kBusySpell = std::chrono::milliseconds(1200);

// A frame the node received, as its frame log shows it, with the type of the
// frame the node had sent last when it read the frame's last octet (-1: none).
struct LoggedFrame
{
    mstptest::LineFrame frame;
    int lastSent;
};

// The frames the node received, from its frame log (received octets as hex,
// each frame it sent on a "TX: " line, the octets received after it following
// "RX: "): the log shows what the node did between the frames it read.
std::vector<LoggedFrame> ReceivedFrames(const std::string& log)
{
    std::vector<LoggedFrame> frames;
    std::istringstream words(log);
    mstptest::FrameReader reader;
    int lastSent = -1;
    bool sending = false;
    mstptest::Bytes sent;
    for (std::string word; words >> word;)
    {
        if (word == "TX:" || word == "RX:")
        {
            if (sending && sent.size() > 2)
                lastSent = sent[2];
            sending = word == "TX:";
            sent.clear();
            continue;
        }
        const uint8_t octet = static_cast<uint8_t>(std::stoi(word, nullptr, 16));
        if (sending)
        {
            sent.push_back(octet);
            continue;
        }
        reader.Add(&octet, 1);
        while (std::optional<mstptest::LineFrame> frame = reader.Next())
            frames.push_back({*frame, lastSent});
    }
    return frames;
}

TEST_F(DriverOnMSTP, TheNodeKeepsTheTokenWindowsWhileTheWindowIsBusyInADrain)
{
    // Frames to us come with the scripted master's tokens all through the busy
    // spells, so that the node has frames to deliver while the window works.
    g_idleCalls = 0;
    int queued = 0;
    const auto queueFrame = [&]
    {
        peer.Queue({DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation,
                              {0x01, 0x00, static_cast<uint8_t>(queued++)})});
    };
    // Runs a spell of window work for over a second, a frame queued every 50 ms;
    // the result is how many tokens the scripted master got meanwhile, and how
    // many frames the node delivered into the receive queue (which the busy
    // window's thread does not drain meanwhile).
    struct Spell
    {
        int tokens = 0;
        int delivered = 0;
    };
    const auto queuedForWindow = []
    {
        const std::lock_guard<std::mutex> lock(g_hMSTPReceiveMutex);
        return static_cast<int>(g_MSTPReceiveQueue.Size());
    };
    const auto spell = [&](const std::function<void()>& work)
    {
        const int tokensBefore = peer.Tokens();
        const int deliveredBefore = queuedForWindow();
        const auto end = std::chrono::steady_clock::now() + kBusySpell;
        while (std::chrono::steady_clock::now() < end)
        {
            queueFrame();
            const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (std::chrono::steady_clock::now() < step)
                work();
        }
        return Spell{peer.Tokens() - tokensBefore, queuedForWindow() - deliveredBefore};
    };
    const std::string profile = productFolder + "profile.txt";
    const std::string tree(64 * 1024, 'x');
    Spell spells[2];
    // The handler writes profiles for over a second; the repaint of the idle
    // callback then holds a dialog open as long.
    g_busyInHandler = [&]
    {
        spells[0] =
            spell([&] { EXPECT_TRUE(wtl::WriteFileAtomically(profile, tree)) << std::strerror(errno); });
        g_busyInIdle = [&]
        { spells[1] = spell([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }); };
    };
    queueFrame();
    driver.SetIdleCallback(&BusyIdle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((g_busyInHandler || g_busyInIdle || received.size() < static_cast<size_t>(queued)) &&
           std::chrono::steady_clock::now() < deadline)
    {
        driver.Poll(&received, &BusyHandler);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    driver.SetIdleCallback(nullptr);
    g_busyInIdle = nullptr;
    g_busyInHandler = nullptr;

    // Every frame handed upwards once, in order, each followed by the idle callback;
    // but for a frame that came while the node polled for a master, having taken
    // the scripted master's token as unused (its thread held off the processor for
    // two usage time-outs): the node drops that frame as the standard has it, to
    // take part in the ring again. Such a frame is named; any other frame missing
    // fails the test.
    const auto frameOf = [](int n) { return Octets{0x01, 0x00, static_cast<uint8_t>(n)}; };
    std::vector<LoggedFrame> logged;
    if (received.size() < static_cast<size_t>(queued))
    {
        theMSTPStack.Stop(); // the frame log is whole once closed
        logged = ReceivedFrames(ReadFile(productFolder + "mstp_log.txt"));
    }
    size_t next = 0;
    std::vector<int> dropped;
    for (int i = 0; i < queued; ++i)
    {
        if (next < received.size() && received[next].npdu == frameOf(i))
        {
            ++next;
            continue;
        }
        const auto at = std::find_if(logged.begin(), logged.end(),
                                     [&](const LoggedFrame& f) {
                                         return f.frame.dataOk && mstptest::Bytes(frameOf(i)) == f.frame.data;
                                     });
        if (at == logged.end())
            ADD_FAILURE() << "frame " << i
                          << " never reached the node; frames still held by the scripted master: "
                          << peer.Pending() << ", restarts: " << theMSTPStack.Resource_problems;
        else if (at->lastSent != FRAME_TYPE_POLL_FOR_MASTER)
            ADD_FAILURE() << "frame " << i << " reached the node after it sent a frame of type "
                          << at->lastSent << " and was not handed upwards";
        else
            dropped.push_back(i);
    }
    EXPECT_EQ(next, received.size()) << "frames handed upwards out of order or more than once";
    if (!dropped.empty())
        std::printf(
            "dropped as the standard has it, having come while the node polled for a master: frame(s) %s "
            "(successors sought %u, tokens generated %u)\n",
            ::testing::PrintToString(dropped).c_str(), theMSTPStack.Find_new_successor.load(),
            theMSTPStack.Generate_token.load());
    EXPECT_EQ(g_idleCalls.load(), static_cast<int>(received.size()));
    // The node's thread never waited for the busy window: all through each
    // spell the ring went round and the node delivered the frames that came with
    // the tokens. (A node held by the window's work delivers one frame at most
    // and stops the ring for the whole spell.) How promptly the node took each
    // token depends on the machine's load and is shown, not checked.
    const auto replies = peer.Replies(theSettings.mstpTiming[MSTP_TUSAGE_TIMEOUT]);
    for (const Spell& s : spells)
    {
        EXPECT_GT(s.tokens, 10) << "longest silence after a token: " << replies.longestMs << " ms";
        EXPECT_GT(s.delivered, 1) << "tokens in the spell: " << s.tokens;
    }
}

TEST_F(DriverOnMSTP, AFrameReadWhileTheNodeUsesATokenIsHandedUpwards)
{
    // A token the node passed twice (resent after a silence on a busy
    // machine) comes back twice: the node reads the frames that follow the
    // first one while it still uses that token. They are handed upwards, in
    // order. (The node's steps with its test clock: tests/mstp.)
    const Octets first = Hex("01 00 0a"), second = Hex("01 00 0b");
    mstptest::Bytes twice = DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation, first);
    const mstptest::Bytes token = mstptest::MakeFrame(FRAME_TYPE_TOKEN, kOwnStation, kPeerStation);
    const mstptest::Bytes after = DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation, second);
    twice.insert(twice.end(), token.begin(), token.end());
    twice.insert(twice.end(), after.begin(), after.end());
    peer.Queue({twice});
    std::vector<Octets> arrived = NpdusArriving(driver, received, 0, 2, 10000);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived, (std::vector<Octets>{first, second}));
}

TEST_F(DriverOnMSTP, AHandlerMaySwitchTheNodeOffWhileFramesArrive)
{
    // A receive handler switches MS/TP off (as the settings sheet may) while the
    // node's thread is delivering the next frames: the stop returns.
    for (uint8_t i = 0; i < 5; ++i)
        peer.Queue({DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation, {0x01, 0x00, i})});
    g_busyInHandler = [this]
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        theSettings.bEnabledBACnetMSTP = 0;
        EXPECT_TRUE(driver.Connect());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.empty() && std::chrono::steady_clock::now() < deadline)
        driver.Poll(&received, &BusyHandler);
    g_busyInHandler = nullptr;
    ASSERT_FALSE(received.empty());
    EXPECT_FALSE(theMSTPStack.IsRunning());
    EXPECT_EQ(g_MSTPReceiveQueue.Size(), 0u);
}

} // namespace

// The network driver's MS/TP link over a pseudo-terminal pair to a scripted
// master: NPDUs both ways through the receive queue, the node's token windows
// while the window's thread is busy inside a drain, and a node stopped from a
// receive handler.
#include "DriverTestSupport.h"
#include "platform/SerialDevice.h"
#include "xmlprofile/FileBytes.h"

#include "../mstp/ScriptedMaster.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

namespace
{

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (const mstptest::LineFrame& f : peer.Received())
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

// The serial line hangs up (the adapter unplugged): the loss is told once, MS/TP
// stays switched on, and while the line cannot be opened the polls try it again
// without telling more; once a line is there again (plugged back, another device
// behind the same COM port) the node runs on it and frames go out again.
TEST_F(DriverOnMSTP, AHungUpLineIsToldOnceAndOpenedAgain)
{
    stopPeer = true;
    peerThread.join();
    pty.CloseMaster();
    const auto pollFor = [&](std::chrono::milliseconds most, const std::function<bool()>& done)
    { return PollDriverUntil(driver, received, most, done); };
    ASSERT_TRUE(pollFor(std::chrono::seconds(10), [&] { return driver.IsLinkLost(NETWORK_BACNET_MSTP); }));
    const std::vector<CNetworkDrivers::LinkLoss> losses = driver.TakeLinkLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].link, "MS/TP on COM" + std::to_string(kCom));
    EXPECT_EQ(losses[0].reason, "\"" + pty.slavePath + "\": the line hung up");
    EXPECT_EQ(theSettings.bEnabledBACnetMSTP, 1);
    EXPECT_EQ(driver.SerialError(), "");
    const uint8_t station[1] = {kPeerStation};
    const Octets npdu = Hex("01 00 01 02 00 07");
    EXPECT_FALSE(Send(npdu, station));
    EXPECT_EQ(driver.LastSendError(), "the serial line is lost and not yet open again: MS/TP station 2");

    // The line's device is gone: the tries of a few seconds fail without a word more.
    SetSerialDeviceOverride(kCom, home.Path() + "/no-such-line");
    pollFor(std::chrono::seconds(CNetworkDrivers::kReopenSeconds + 1), [] { return false; });
    EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_MSTP));
    EXPECT_TRUE(driver.TakeLinkLosses().empty());
    EXPECT_EQ(theSettings.bEnabledBACnetMSTP, 1);

    mstptest::PtyPair again;
    ASSERT_TRUE(again.Ok());
    SetSerialDeviceOverride(kCom, again.slavePath);
    mstptest::ScriptedMaster peerAgain{kPeerStation, kOwnStation};
    std::atomic<bool> stopAgain{false};
    std::thread serving([&] { mstptest::ServeOnPty(again, peerAgain, stopAgain); });
    EXPECT_TRUE(pollFor(std::chrono::seconds(3 * CNetworkDrivers::kReopenSeconds),
                        [&] { return !driver.IsLinkLost(NETWORK_BACNET_MSTP) && theMSTPStack.IsRunning(); }))
        << DebugLog();
    EXPECT_TRUE(driver.TakeLinkLosses().empty());
    EXPECT_TRUE(Send(npdu, station)) << driver.LastSendError();
    bool arrived = false;
    for (int i = 0; i < 2000 && !arrived; ++i)
    {
        for (const mstptest::LineFrame& f : peerAgain.Received())
            arrived |= f.type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY && f.data == npdu && f.dataOk;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(arrived);
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Networking: MS/TP on COM" + std::to_string(kCom) + " lost: \"" + pty.slavePath +
                       "\": the line hung up"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Networking: MS/TP on COM" + std::to_string(kCom) + " opened again"),
              std::string::npos);
    theMSTPStack.Stop();
    stopAgain = true;
    serving.join();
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

// The network driver's MS/TP link over a pseudo-terminal pair to a scripted
// master: NPDUs both ways through the receive queue, the drain under a mutex
// held elsewhere, and a node stopped while its thread waits for the queue.
#include "DriverTestSupport.h"
#include "platform/SerialDevice.h"

#include "../mstp/ScriptedMaster.h"

#include <algorithm>
#include <future>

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
        // Silences long enough for threads on a busy machine, two stations.
        const int32_t timing[AppSettings::kMSTPTimingWords] = {100, 1500, 1000, 1,  50,  2,
                                                               1,   1,    50,   20, 400, 1000};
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
    std::vector<Octets> arrived;
    ASSERT_TRUE(PollUntil(
        driver, received, 0,
        [&](const ReceivedNpdu& r)
        {
            arrived.push_back(r.npdu);
            return arrived.size() == 3;
        },
        10000));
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

std::atomic<int> g_idleCalls{0};

int CountIdle()
{
    return ++g_idleCalls;
}

TEST_F(DriverOnMSTP, DrainWaitsForTheMutexAndLeavesTheFramesQueuedWhenItIsHeld)
{
    driver.SetIdleCallback(&CountIdle);
    const Octets npdu = Hex("01 00 aa");
    ASSERT_TRUE(QueueReceivedMSTPFrame(npdu.data(), 3, 9, theMSTPStack.running));
    std::promise<void> release;
    std::promise<void> locked;
    std::thread holder(
        [&]
        {
            std::lock_guard<std::recursive_timed_mutex> lock(g_hMSTPReceiveMutex);
            locked.set_value();
            release.get_future().wait();
        });
    locked.get_future().wait();
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 0);
    EXPECT_TRUE(received.empty());
    release.set_value();
    holder.join();
    // Held for a moment only: the drain waits for it and hands the frame up.
    std::promise<void> briefly;
    std::thread brief(
        [&]
        {
            std::lock_guard<std::recursive_timed_mutex> lock(g_hMSTPReceiveMutex);
            briefly.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    briefly.get_future().wait();
    g_idleCalls = 0;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 1);
    brief.join();
    EXPECT_EQ(g_idleCalls.load(), 1); // once for each record handed upwards
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].npdu, npdu);
    EXPECT_EQ(received[0].sourceMAC, Octets{9});
}

TEST_F(DriverOnMSTP, StoppingTheNodeWhileTheQueueIsHeldDoesNotDeadlock)
{
    // A receive handler on this thread holds the queue when a frame arrives.
    std::lock_guard<std::recursive_timed_mutex> handler(g_hMSTPReceiveMutex);
    // Wait until the node's thread has the frame and is blocked on the queue
    // (the frame counter alone moves before the frame is delivered).
    peer.Queue({DataFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation, Hex("01 00 bb"))});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (MSTPReceiveQueueWaiters() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(MSTPReceiveQueueWaiters(), 1);

    // The handler switches MS/TP off (as the settings sheet may): the node's
    // thread, waiting for the queue, gives up and the stop returns.
    theSettings.bEnabledBACnetMSTP = 0;
    EXPECT_TRUE(driver.Connect());
    EXPECT_FALSE(theMSTPStack.IsRunning());
    EXPECT_NE(DebugLog().find("MSTP: Node stopping, frame from station 2 dropped"), std::string::npos)
        << DebugLog();
    EXPECT_EQ(g_MSTPReceiveQueue.Size(), 0u);
}

} // namespace

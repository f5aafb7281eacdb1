// The driver's wait for traffic: it wakes for a datagram on the link or a frame the
// MS/TP node queued, and sleeps otherwise; the socket's own copies of captured
// datagrams do not keep it awake.
#include "DriverTestSupport.h"

#include <poll.h>

namespace
{

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// Turns of "wait, then poll" made in 300 ms: a wait that sleeps makes a few dozen
// (more where other traffic passes on the adapter), one that spins many thousands.
int TurnsIn300ms(CNetworkDrivers& driver, ReceivedList& received)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int turns = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        driver.WaitForTraffic(10);
        driver.Poll(&received, &CollectNpdu);
        ++turns;
    }
    return turns;
}

double SecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(DriverTest, WaitForTrafficWakesForADatagramAndSleepsOtherwise)
{
    const uint16_t port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    SetAdapter("lo", "127.0.0.1");
    theSettings.bacnet_port = port;
    theSettings.bEnabledBACnetIP = 1;
    CNetworkDrivers driver;
    if (!driver.Connect())
    {
        if (!driver.IsCaptureOpen())
            GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
        FAIL() << DebugLog();
    }
    driver.Poll(&received, &CollectNpdu);
    EXPECT_LT(TurnsIn300ms(driver, received), 3000);

    // A datagram for us wakes the wait long before its end, and is then captured.
    UdpSocket peer;
    ASSERT_TRUE(peer.Open("127.0.0.1", port, "127.0.0.2"));
    const Octets datagram = Hex("81 0a 00 08 01 00 10 08");
    ASSERT_GT(peer.SendTo("127.0.0.1", port, datagram.data(), static_cast<int>(datagram.size())), 0);
    EXPECT_LT(SecondsOf([&] { driver.WaitForTraffic(5000); }), 2.5);
    ASSERT_TRUE(
        PollUntil(driver, received, 0, [](const ReceivedNpdu& r) { return ToHex(r.npdu) == "01 00 10 08"; }));
    // The socket's own copy (it may arrive after the capture's) wakes one wait at
    // most and is dropped: the wait never keeps spinning on it.
    EXPECT_LT(TurnsIn300ms(driver, received), 3000);
}

TEST_F(DriverTest, QueuedMSTPFrameSignalsUntilTheQueueIsDrained)
{
    const int fd = MSTPReceiveNotifyDescriptor();
    ASSERT_GE(fd, 0);
    QuietMSTPReceiveNotify();
    EXPECT_FALSE(Readable(fd));
    const uint8_t npdu[] = {0x01, 0x00, 0x10, 0x08};
    ASSERT_TRUE(QueueReceivedMSTPFrame(npdu, sizeof npdu, 5));
    EXPECT_TRUE(Readable(fd));
    QuietMSTPReceiveNotify();
    EXPECT_FALSE(Readable(fd));
    ClearMSTPReceiveQueue();
}

} // namespace

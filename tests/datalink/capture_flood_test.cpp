// The driver's capture under a flood of unrelated datagrams on its adapter,
// between two network namespaces joined by a veth pair: the kernel filter keeps
// the flood out of the capture's buffer, so that a device's I-Am is received;
// the filter follows the links the settings switch on; drops the capture
// reports are told once per spell.
#include "DriverTestSupport.h"
#include "platform/NetInterfaces.h"
#include "tests/TestTools.h"

#include <algorithm>
#include <iostream>
#include <regex>

namespace
{

constexpr uint16_t kPort = 47821;     // inside the test's own namespaces only
constexpr uint16_t kSinkPort = 40000; // where the flood goes: a socket that never reads
const Octets kIAm1001 = Hex("10 00 c4 02 00 03 e9");
const uint8_t kDevice[4] = {10, 201, 0, 2};

class CaptureUnderFlood : public DriverTest
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        QUARROW_REQUIRE_PROGRAM("ip", "the test's network namespaces cannot be made");
        // Where root cannot make the namespaces (as in many containers) the test cannot
        // run: under CI that fails it.
        const std::string whyNot = pair.Make("f");
        if (!whyNot.empty())
            QUARROW_SKIP_WITHOUT_NAMESPACES(whyNot);
        SetAdapter(pair.vethA.c_str(), "10.201.0.1");
        theSettings.bacnet_port = kPort;
        NetnsScope inA(pair.nsA);
        ASSERT_TRUE(inA.Entered());
        // The flood's destination: a socket that takes datagrams and never reads
        // them, so that A answers none with an ICMP message.
        sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(kSinkPort);
        inet_pton(AF_INET, "10.201.0.1", &at.sin_addr);
        ASSERT_EQ(bind(sink, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    }

    void TearDown() override
    {
        driver.Disconnect();
        if (sink >= 0)
            close(sink);
        DriverTest::TearDown();
    }

    void ConnectInA()
    {
        NetnsScope inA(pair.nsA);
        ASSERT_TRUE(inA.Entered());
        ASSERT_TRUE(driver.Connect()) << DebugLog();
    }

    // The driver polled as the window polls it: every 100 ms, until done or the time is up.
    bool PollLikeTheWindow(std::chrono::milliseconds most, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + most;
        for (;;)
        {
            driver.Poll(&received, &CollectNpdu);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    size_t Count(const std::string& pattern) const
    {
        const std::string log = DebugLog();
        const std::regex re(pattern);
        return static_cast<size_t>(
            std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
    }

    VethNamespaces pair;
    CNetworkDrivers driver;
    int sink = -1;
};

// The capture's buffer in the flood test: some 1,500 of the flood's frames fill it.
constexpr int kBufferSize = 256 * 1024;
constexpr uint64_t kBufferFrames = 1500;
// While the window's thread is held before each Who-Is, the flood sends at least twice
// what the buffer holds: a capture that took the flood in would have no room left for
// the I-Am. The hold lasts until it has, however fast the flood goes on this machine.
constexpr uint64_t kFloodPerHold = 2 * kBufferFrames;
constexpr auto kLongestHold = std::chrono::seconds(10);

// Ten Who-Is, each sent after the window's thread was held while a flood of datagrams
// to another port filled more than the capture's buffer, and answered by the device
// before the window's next poll: each I-Am is received, and the capture drops nothing.
// The flood aims at 40,000 datagrams a second; the verdict is the I-Ams heard, whatever
// rate it reached, once it sent its floor in every hold.
TEST_F(CaptureUnderFlood, EveryIAmIsReceivedWhileUnrelatedDatagramsFloodTheAdapter)
{
    PeerProcess device;
    const std::string why = StartBacnetSim(device, "10.201.0.2", kPort, pair.nsB);
    if (why.rfind("skip:", 0) == 0)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    theSettings.bEnabledBACnetIP = 1;
    driver.SetCaptureBufferSize(kBufferSize);
    ConnectInA();
    UdpSender flood(pair.nsB, 50000, kSinkPort, 40000);
    const Octets whoIs = WhoIsNpdu();
    int heardAll = 0;
    uint64_t thinnestHold = UINT64_MAX;
    for (int run = 0; run < 10; ++run)
    {
        // The window's thread held elsewhere while the flood fills the buffer, then the Who-Is.
        const uint64_t before = flood.Sent();
        const auto holdEnd = std::chrono::steady_clock::now() + kLongestHold;
        while (flood.Sent() - before < kFloodPerHold && !flood.Failed() &&
               std::chrono::steady_clock::now() < holdEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(flood.Failed()) << "the flood's socket could not be opened";
        thinnestHold = std::min(thinnestHold, flood.Sent() - before);
        received.clear();
        ASSERT_TRUE(driver.Send(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr, kDevice,
                                NETWORK_BACNET_IP))
            << driver.LastSendError();
        // The answer comes before the window's next poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool heard = PollLikeTheWindow(std::chrono::seconds(3),
                                             [&]
                                             {
                                                 for (const ReceivedNpdu& r : received)
                                                     if (StartsWith(ApduOf(r), kIAm1001))
                                                         return true;
                                                 return false;
                                             });
        heardAll += heard ? 1 : 0;
        std::string got;
        for (const ReceivedNpdu& r : received)
            got += ToHex(r.npdu) + " from " + ToHex(r.sourceIP) + "\n";
        std::string counters;
        if (!heard)
            RunProgram({"ip", "-n", pair.nsA, "-s", "link", "show", pair.vethA}, &counters);
        EXPECT_TRUE(heard) << "run " << run << ", the NPDUs received:\n" << got << counters;
    }
    const double rate = flood.Stop();
    std::cout << "the flood reached " << static_cast<long>(rate) << " datagrams a second, at least "
              << thinnestHold << " in each hold; " << heardAll << " of 10 I-Ams heard\n";
    EXPECT_EQ(Count("frames dropped by the capture"), 0u) << DebugLog();
    // A flood that never filled the buffer in a hold showed nothing, whatever was heard.
    if (thinnestHold < kFloodPerHold)
        QUARROW_SKIP_OUTSIDE_CI("the flood sent only " << thinnestHold << " datagrams in a hold of "
                                                       << kLongestHold.count() << " s, not the "
                                                       << kFloodPerHold << " that fill the capture's buffer");
}

// Settings that switch BACnet Ethernet on beside BACnet/IP keep the capture
// open: its filter follows, and an Ethernet frame is taken.
TEST_F(CaptureUnderFlood, TheFilterFollowsTheLinksSwitchedOn)
{
    theSettings.bEnabledBACnetIP = 1;
    ConnectInA();
    uint8_t macA[6] = {};
    std::memcpy(macA, driver.OwnMAC(), 6);
    PacketCapture capB;
    {
        NetnsScope inB(pair.nsB);
        ASSERT_TRUE(inB.Entered());
        ASSERT_TRUE(capB.Open(pair.vethB)) << capB.ErrorText();
    }
    Octets frame(macA, macA + 6);
    for (uint8_t o : Hex("02 00 00 00 00 0b 00 07 82 82 03 01 00 10 08"))
        frame.push_back(o);
    frame.resize(60);
    theSettings.bEnabledBACnetEth = 1;
    driver.Poll(&received, &CollectNpdu); // as Settings OK connects
    ASSERT_TRUE(capB.Send(frame.data(), frame.size())) << capB.ErrorText();
    const auto npdu = PollUntil(driver, received, 0,
                                [](const ReceivedNpdu& r)
                                { return r.type == NETWORK_BACNET_ETHERNET && r.npdu == WhoIsNpdu(); });
    EXPECT_TRUE(npdu) << DebugLog();
    EXPECT_EQ(Count("Networking: Capture filter set"), 2u) << DebugLog();
}

// A capture buffer of a few frames and a flood of datagrams from the BACnet
// port (which the filter passes) while the window is held: the drops are told
// once while they go on, with their total once they stop, and a new spell is
// told again.
TEST_F(CaptureUnderFlood, DropsAreToldOncePerSpell)
{
    theSettings.bEnabledBACnetIP = 1;
    driver.SetCaptureBufferSize(64 * 1024);
    ConnectInA();
    const std::string told = "Networking: [0-9]+ frames dropped by the capture";
    const std::string over = "Networking: The capture drops no more frames, [0-9]+ dropped in all";
    for (int spell = 1; spell <= 2; ++spell)
    {
        SCOPED_TRACE("spell " + std::to_string(spell));
        {
            UdpSender flood(pair.nsB, kPort, kSinkPort, 30000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the window held
            // Polled while the flood goes on: one spell, told once.
            PollLikeTheWindow(std::chrono::milliseconds(2500), [] { return false; });
            ASSERT_FALSE(flood.Failed());
        }
        EXPECT_EQ(Count(told), static_cast<size_t>(spell)) << DebugLog();
        EXPECT_EQ(Count(over), static_cast<size_t>(spell - 1)) << DebugLog();
        ASSERT_TRUE(PollLikeTheWindow(std::chrono::milliseconds(3000),
                                      [&] { return Count(over) == static_cast<size_t>(spell); }))
            << DebugLog();
        received.clear();
    }
}

} // namespace

// The network driver between two network namespaces joined by a veth pair:
// BACnet Ethernet frames out and in with the receive filters, BACnet/IP
// broadcast and unicast round trips with the scripted device on the other
// side, and hostile frames injected from there.
#include "DriverTestSupport.h"
#include "datalink/FrameParser.h"
#include "platform/NetInterfaces.h"
#include "tests/TestTools.h"

#include <pcap/pcap.h>

namespace
{

constexpr uint16_t kPort = 47820; // inside the test's own namespaces only
const Octets kIPA = Hex("0a c9 00 01");
const Octets kIPB = Hex("0a c9 00 02");

class DriverBetweenNamespaces : public DriverTest
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        QUARROW_REQUIRE_PROGRAM("ip", "the test's network namespaces cannot be made");
        // Where root cannot make the namespaces (as in many containers) the test cannot
        // run: under CI that fails it.
        const std::string whyNot = pair.Make("d");
        if (!whyNot.empty())
            QUARROW_SKIP_WITHOUT_NAMESPACES(whyNot);
        SetAdapter(pair.vethA.c_str(), "10.201.0.1");
        theSettings.bacnet_port = kPort;
        theSettings.bEnabledBACnetIP = 1;
        theSettings.bEnabledBACnetEth = 1;
        {
            NetnsScope inA(pair.nsA);
            ASSERT_TRUE(inA.Entered());
            ASSERT_TRUE(driver.Connect()) << DebugLog();
        }
        std::memcpy(macA, driver.OwnMAC(), 6);
        NetnsScope inB(pair.nsB);
        ASSERT_TRUE(inB.Entered());
        ASSERT_TRUE(GetAdapterMACAddress(pair.vethB.c_str(), macB));
        ASSERT_TRUE(capB.Open(pair.vethB)) << capB.ErrorText();
        ASSERT_TRUE(capB.SetFilter("ether src " + MacText(macA) + " and not ip6 and not arp"))
            << capB.ErrorText();
    }

    void TearDown() override
    {
        capB.Close();
        driver.Disconnect();
        DriverTest::TearDown();
    }

    // Injects frames from B, then polls the driver until the NPDU of the last
    // arrives; the NPDUs B's station sent, in arrival order.
    std::vector<Octets> InjectFromB(const std::vector<Octets>& frames, const Octets& lastNpdu)
    {
        for (const Octets& frame : frames)
            EXPECT_TRUE(capB.Send(frame.data(), frame.size())) << capB.ErrorText();
        const size_t from = received.size();
        EXPECT_TRUE(
            PollUntil(driver, received, from, [&](const ReceivedNpdu& r) { return r.npdu == lastNpdu; }));
        std::vector<Octets> fromB;
        for (size_t i = from; i < received.size(); ++i)
            if (received[i].sourceMAC == Octets(macB, macB + 6))
                fromB.push_back(received[i].npdu);
        return fromB;
    }

    Octets LLCFrame(const uint8_t* destination, const Octets& npdu, int lengthField = -1)
    {
        Octets frame(destination, destination + 6);
        frame.insert(frame.end(), macB, macB + 6);
        frame.resize(14);
        PutWord(frame, 12, lengthField >= 0 ? static_cast<uint32_t>(lengthField) : 3 + npdu.size());
        for (uint8_t o : Hex("82 82 03"))
            frame.push_back(o);
        frame.insert(frame.end(), npdu.begin(), npdu.end());
        frame.resize(std::max<size_t>(frame.size(), 60));
        return frame;
    }

    // A UDP datagram from B's address to A's, to the BACnet port unless told.
    Octets UdpFrame(const Octets& payload, const std::function<void(UdpFrameSpec&)>& change = {})
    {
        UdpFrameSpec spec;
        spec.destinationMAC.assign(macA, macA + 6);
        spec.sourceMAC.assign(macB, macB + 6);
        spec.sourceIP = kIPB;
        spec.destinationIP = kIPA;
        spec.sourcePort = spec.destinationPort = kPort;
        spec.payload = payload;
        if (change)
            change(spec);
        return MakeUdpFrame(spec);
    }

    VethNamespaces pair;
    CNetworkDrivers driver;
    PacketCapture capB;
    uint8_t macA[6] = {};
    uint8_t macB[6] = {};
};

TEST_F(DriverBetweenNamespaces, EthernetFramesGoOutPaddedAndComeInThroughTheFilters)
{
    const Octets npdu = WhoIsNpdu();
    const uint8_t allOnes[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    for (const uint8_t* destination :
         {static_cast<const uint8_t*>(macB), static_cast<const uint8_t*>(nullptr)})
    {
        ASSERT_TRUE(driver.Send(npdu.data(), static_cast<uint16_t>(npdu.size()), destination, nullptr,
                                NETWORK_BACNET_ETHERNET));
        Octets expected(destination ? destination : allOnes, (destination ? destination : allOnes) + 6);
        expected.insert(expected.end(), macA, macA + 6);
        for (uint8_t o : Hex("00 07 82 82 03 01 00 10 08"))
            expected.push_back(o);
        expected.resize(60); // zero padding
        Octets frame;
        ASSERT_TRUE(WaitForFrame(
            capB, [](const Octets& f) { return f.size() > 16 && f[14] == 0x82; }, frame));
        EXPECT_EQ(ToHex(frame), ToHex(expected));
    }

    const uint8_t otherStation[6] = {0x02, 0, 0, 0, 0, 0x77};
    const uint8_t multicast[6] = {0x01, 0x80, 0xc2, 0, 0, 0x0e};
    const Octets toUs = Hex("01 00 10 08 01"), toAll = Hex("01 00 10 08 02"), toOther = Hex("01 00 10 08 03"),
                 last = Hex("01 00 10 08 04");
    const std::vector<Octets> arrived = InjectFromB(
        {
            LLCFrame(macA, toUs),
            LLCFrame(allOnes, toAll),
            LLCFrame(otherStation, toOther),
            LLCFrame(multicast, toOther),
            LLCFrame(macA, toOther, 1500), // length past the frame
            LLCFrame(macA, toOther, 2),    // length below the LLC header
            LLCFrame(macA, last),
        },
        last);
    EXPECT_EQ(arrived, (std::vector<Octets>{toUs, toAll, last}));
    for (const ReceivedNpdu& r : received)
    {
        EXPECT_EQ(r.type, NETWORK_BACNET_ETHERNET);
        EXPECT_TRUE(r.sourceIP.empty());
    }
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Networking: Frame of 60 octets dropped, 802.3 length runs past the captured frame"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Networking: Frame of 60 octets dropped, 802.3 length below the LLC header"),
              std::string::npos);
}

// The adapter disappears under the capture (unplugged): the loss is told once, both
// links stay switched on, the tries while it is gone fail without a word more, and
// once it is back the poll opens the capture again, with the adapter's new MAC, and
// frames come in as before.
TEST_F(DriverBetweenNamespaces, ACaptureWhoseAdapterDisappearedIsToldOnceAndOpenedAgain)
{
    capB.Close();
    ASSERT_EQ(RunProgram({"ip", "-n", pair.nsA, "link", "del", pair.vethA}), 0);
    NetnsScope inA(pair.nsA);
    ASSERT_TRUE(inA.Entered());
    const auto pollFor = [&](std::chrono::milliseconds most, const std::function<bool()>& done)
    { return PollDriverUntil(driver, received, most, done); };
    ASSERT_TRUE(
        pollFor(std::chrono::seconds(10), [&] { return driver.IsLinkLost(NETWORK_BACNET_ETHERNET); }));
    const std::vector<CNetworkDrivers::LinkLoss> losses = driver.TakeLinkLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].link, "Capture on " + pair.vethA);
    EXPECT_FALSE(losses[0].reason.empty());
    EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_IP));
    EXPECT_EQ(theSettings.bEnabledBACnetIP, 1);
    EXPECT_EQ(theSettings.bEnabledBACnetEth, 1);
    EXPECT_EQ(driver.CaptureError(), "");

    pollFor(std::chrono::seconds(CNetworkDrivers::kReopenSeconds + 1), [] { return false; });
    EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_ETHERNET));
    EXPECT_TRUE(driver.TakeLinkLosses().empty());

    const std::string whyNot = pair.Join();
    ASSERT_EQ(whyNot, "");
    ASSERT_TRUE(pollFor(std::chrono::seconds(3 * CNetworkDrivers::kReopenSeconds),
                        [&] { return !driver.IsLinkLost(NETWORK_BACNET_ETHERNET); }))
        << DebugLog();
    EXPECT_TRUE(driver.IsCaptureOpen());
    EXPECT_TRUE(driver.TakeLinkLosses().empty());
    ASSERT_TRUE(GetAdapterMACAddress(pair.vethA.c_str(), macA));
    EXPECT_EQ(ToHex(driver.OwnMAC(), 6), ToHex(macA, 6));
    {
        NetnsScope inB(pair.nsB);
        ASSERT_TRUE(inB.Entered());
        ASSERT_TRUE(GetAdapterMACAddress(pair.vethB.c_str(), macB));
        ASSERT_TRUE(capB.Open(pair.vethB)) << capB.ErrorText();
    }
    const Octets toUs = Hex("01 00 10 08 05");
    EXPECT_EQ(InjectFromB({LLCFrame(macA, toUs)}, toUs), std::vector<Octets>{toUs});
    EXPECT_NE(DebugLog().find("Networking: Capture on " + pair.vethA + " opened again"), std::string::npos);
}

// The adapter is taken down, or loses its carrier (the other end of the cable
// switched off): a capture read does not fail then, yet nothing comes in. The
// loss is told once each time, naming the adapter and the cause; both links stay
// switched on, a request over them fails at once, and once the adapter carries
// frames again the link comes back by itself and frames come in as before.
TEST_F(DriverBetweenNamespaces, AnAdapterTakenDownOrWithoutCarrierIsToldOnceAndComesBackByItself)
{
    struct Row
    {
        const char* name;
        bool peerEnd; // the other end taken down: no carrier here
        const char* reason;
    };
    const Row rows[] = {
        {"taken down", false, "the adapter is down"},
        {"no carrier", true, "the adapter has no carrier (no cable, or the other end is off)"},
    };
    NetnsScope inA(pair.nsA);
    ASSERT_TRUE(inA.Entered());
    const auto pollFor = [&](std::chrono::milliseconds most, const std::function<bool()>& done)
    { return PollDriverUntil(driver, received, most, done); };
    const auto setLink = [&](const Row& r, const char* state)
    {
        return RunProgram({"ip", "-n", r.peerEnd ? pair.nsB : pair.nsA, "link", "set",
                           r.peerEnd ? pair.vethB : pair.vethA, state});
    };
    uint8_t last = 0x10;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(setLink(r, "down"), 0);
        ASSERT_TRUE(pollFor(std::chrono::seconds(10), [&] { return driver.IsLinkLost(NETWORK_BACNET_IP); }));
        std::vector<CNetworkDrivers::LinkLoss> losses = driver.TakeLinkLosses();
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses[0].link, "Capture on " + pair.vethA);
        EXPECT_EQ(losses[0].reason, r.reason);
        EXPECT_EQ(losses[0].networks, (std::vector<int>{NETWORK_BACNET_IP, NETWORK_BACNET_ETHERNET}));
        EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_ETHERNET));
        EXPECT_EQ(theSettings.bEnabledBACnetIP, 1);
        EXPECT_EQ(theSettings.bEnabledBACnetEth, 1);
        const Octets whoIs = WhoIsNpdu();
        EXPECT_FALSE(driver.Send(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr, kIPB.data(),
                                 NETWORK_BACNET_IP));
        EXPECT_EQ(driver.LastSendError(), "the capture is lost and not yet open again: 10.201.0.2");

        // While it stays down the tries fail without a word more.
        pollFor(std::chrono::seconds(CNetworkDrivers::kReopenSeconds + 1), [] { return false; });
        EXPECT_TRUE(driver.IsLinkLost(NETWORK_BACNET_IP));
        EXPECT_TRUE(driver.TakeLinkLosses().empty());

        ASSERT_EQ(setLink(r, "up"), 0);
        ASSERT_TRUE(pollFor(std::chrono::seconds(3 * CNetworkDrivers::kReopenSeconds + 2),
                            [&] { return !driver.IsLinkLost(NETWORK_BACNET_IP); }))
            << DebugLog();
        EXPECT_FALSE(driver.IsLinkLost(NETWORK_BACNET_ETHERNET));
        EXPECT_TRUE(driver.TakeLinkLosses().empty());
        {
            NetnsScope inB(pair.nsB);
            ASSERT_TRUE(inB.Entered());
            capB.Close();
            ASSERT_TRUE(capB.Open(pair.vethB)) << capB.ErrorText();
        }
        const Octets toUs = {0x01, 0x00, 0x10, 0x08, ++last};
        EXPECT_EQ(InjectFromB({LLCFrame(macA, toUs)}, toUs), std::vector<Octets>{toUs});
    }
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Networking: Capture on " + pair.vethA + " lost: the adapter is down"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Networking: Capture on " + pair.vethA + " opened again"), std::string::npos);
}

TEST_F(DriverBetweenNamespaces, BACnetIPBroadcastAndUnicastRoundTripsWithTheDevice)
{
    PeerProcess device;
    const std::string why = StartNpmDevice(device, "0.0.0.0", kPort, pair.nsB);
    if (why.rfind("skip:", 0) == 0)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");

    // Broadcast Who-Is: out of A's adapter to 255.255.255.255, I-Am back by unicast.
    const Octets whoIs = WhoIsNpdu();
    ASSERT_TRUE(
        driver.Send(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr, nullptr, NETWORK_ALL));
    Octets frame;
    ASSERT_TRUE(WaitForFrame(
        capB, [](const Octets& f) { return f.size() > 42 && f[12] == 0x08; }, frame));
    EXPECT_EQ(ToHex(frame.data(), 6), "ff ff ff ff ff ff");
    EXPECT_EQ(ToHex(frame.data() + 42, frame.size() - 42), "81 0b 00 08 01 00 10 08");
    const auto iAm =
        PollUntil(driver, received, 0,
                  [](const ReceivedNpdu& r) { return StartsWith(ApduOf(r), Hex("10 00 c4 02 00 04 d2")); });
    ASSERT_TRUE(iAm);
    EXPECT_EQ(iAm->type, NETWORK_BACNET_IP);
    EXPECT_EQ(iAm->sourceIP, kIPB);
    EXPECT_EQ(iAm->sourceMAC, Octets(macB, macB + 6));

    // ReadProperty by unicast to the address the I-Am came from.
    const Octets request = ReadPropertyNpdu(1234, 75, 42);
    const size_t from = received.size();
    ASSERT_TRUE(driver.Send(request.data(), static_cast<uint16_t>(request.size()), nullptr,
                            iAm->sourceIP.data(), NETWORK_BACNET_IP));
    const auto ack = PollUntil(driver, received, from,
                               [](const ReceivedNpdu& r) { return StartsWith(ApduOf(r), Hex("30 2a")); });
    ASSERT_TRUE(ack);
    EXPECT_EQ(ToHex(ApduOf(*ack)), "30 2a 0c 0c 02 00 04 d2 19 4b 3e c4 02 00 04 d2 3f");
}

// An object list of 291 objects (1,467 octets: within the 1,476 the request
// claims, past a 1,500-octet frame with its headers) comes in IPv4 fragments at
// the usual MTU and at the smallest every IPv4 host takes; it is read whole,
// and every fragment is in the packet dump.
TEST_F(DriverBetweenNamespaces, AnAnswerInIPv4FragmentsIsReadWhole)
{
    PeerProcess device;
    const std::string why = StartBacnetSimWith(device, "10.201.0.2", kPort, pair.nsB, {"--ai", "284"});
    if (why.rfind("skip:", 0) == 0)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    theSettings.trafficLogging = 1;
    uint8_t invokeId = 1;
    for (const int mtu : {1500, 576})
    {
        SCOPED_TRACE("MTU " + std::to_string(mtu));
        for (const auto& [ns, veth] : {std::pair{pair.nsA, pair.vethA}, std::pair{pair.nsB, pair.vethB}})
            ASSERT_EQ(RunProgram({"ip", "-n", ns, "link", "set", veth, "mtu", std::to_string(mtu)}), 0);
        const Octets request = ReadPropertyNpdu(1001, 76, ++invokeId);
        const size_t from = received.size();
        ASSERT_TRUE(driver.Send(request.data(), static_cast<uint16_t>(request.size()), nullptr, kIPB.data(),
                                NETWORK_BACNET_IP));
        const auto ack = PollUntil(driver, received, from,
                                   [&](const ReceivedNpdu& r) {
                                       return StartsWith(ApduOf(r), {0x30, invokeId});
                                   });
        ASSERT_TRUE(ack) << DebugLog();
        const Octets apdu = ApduOf(*ack);
        ASSERT_EQ(apdu.size(), 12u + 5u * 291u);
        EXPECT_EQ(ToHex(Octets(apdu.begin() + 2, apdu.begin() + 16)),
                  "0c 0c 02 00 03 e9 19 4c 3e c4 02 00 03 e9");
        EXPECT_EQ(apdu.back(), 0x3f);
    }

    driver.Disconnect();
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* dump = pcap_open_offline((productFolder + "packets.pkt").c_str(), error);
    ASSERT_NE(dump, nullptr) << error;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int fragments = 0;
    while (pcap_next_ex(dump, &header, &data) == 1)
        if (header->caplen >= 34 && data[12] == 0x08 && data[13] == 0x00 &&
            ((data[20] & 0x3F) | data[21]) != 0)
            ++fragments;
    pcap_close(dump);
    EXPECT_EQ(fragments, 2 + 3); // 1,481 octets of IPv4 data: two fragments at MTU 1500, three at 576
}

TEST_F(DriverBetweenNamespaces, HostileIPFramesFromTheOtherSideAreDroppedAndLogged)
{
    auto cut = [](Octets frame, size_t length)
    {
        frame.resize(length);
        return frame;
    };
    const Octets good = Hex("81 0a 00 08 01 00 10 08");
    const Octets last = Hex("01 00 10 09");
    const std::vector<Octets> arrived = InjectFromB(
        {
            UdpFrame(Hex("81 0a")),                   // BVLC cut short
            UdpFrame(Hex("81 0a 00 ff 01 00 10 08")), // BVLC length past the datagram
            UdpFrame(Hex("81 0a 00 02 01 00 10 08")), // BVLC length below its header
            UdpFrame(Hex("81 0a 00 06 01 00 10 08")), // BVLC length short of the datagram: cut there
            UdpFrame(Hex("81 0b 00 04")),             // no NPDU
            UdpFrame(Hex("82 0a 00 08 01 00 10 08")), // not BACnet/IP
            UdpFrame(good, [](UdpFrameSpec& s) { s.udpLength = 200; }),
            UdpFrame(good, [](UdpFrameSpec& s) { s.ipTotalLength = 1400; }),
            cut(UdpFrame(good), 14 + 20 + 8 + 3), // IP cut short
            cut(UdpFrame(good), 14 + 10),         // IP header cut short
            UdpFrame(good, [](UdpFrameSpec& s) { s.destinationPort = kPort + 1; }),
            UdpFrame(Hex("81 04 00 0e 0a c9 00 63 ba c0 01 00 10 08")), // Forwarded-NPDU
            // Read-Broadcast-Distribution-Table-Ack with two entries: no NPDU
            UdpFrame(Hex("81 03 00 18 0a c9 00 02 ba c0 ff ff ff ff 0a ca 00 02 ba c0 ff ff ff ff")),
            UdpFrame(Hex("81 0b 00 08 01 00 10 09")),
        },
        last);
    EXPECT_EQ(arrived, (std::vector<Octets>{Hex("01 00"), Hex("01 00 10 08"), last}));
    // The forwarded NPDU comes with the originating device's address as its
    // source, the others with B's.
    for (const ReceivedNpdu& r : received)
    {
        if (r.sourceMAC == Octets(macB, macB + 6))
        {
            EXPECT_EQ(ToHex(r.sourceIP), r.npdu == Hex("01 00 10 08") ? "0a c9 00 63" : ToHex(kIPB));
        }
    }

    // Past a sender's first few, its frames are counted by fault: the counts are written.
    FlushDebugLogRepeats(true);
    const std::string log = DebugLog();
    for (const FrameFault fault :
         {FrameFault::BVLCNotBACnetIP, FrameFault::BVLCLengthPastDatagram, FrameFault::BVLCLengthBelowHeader,
          FrameFault::BVLCNoNpdu, FrameFault::BVLCFunctionWithoutNpdu, FrameFault::UDPLengthDisagrees,
          FrameFault::IPTotalLengthPastFrame, FrameFault::IPHeaderCut})
        EXPECT_NE(log.find(std::string("dropped, ") + FrameFaultText(fault)), std::string::npos)
            << FrameFaultText(fault) << "\n"
            << log;
    // Frames whose IPv4 or UDP header cannot be read are told by B's MAC.
    EXPECT_EQ(log.find("From unknown"), std::string::npos) << log;
}

} // namespace

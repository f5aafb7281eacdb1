// Frames between two network namespaces joined by a veth pair that the test
// makes: 802.3/LLC and UDP/IPv4 frames sent through the capture layer and the
// UDP socket on one side, captured and filtered on the other, hostile frames
// dropped.
#include "TestNet.h"
#include "datalink/FrameBuilder.h"
#include "datalink/FrameParser.h"
#include "datalink/UdpSocket.h"
#include "platform/NetInterfaces.h"
#include "platform/PacketCapture.h"
#include "tests/TestTools.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Checks the frame builder, parser and capture layer against a real kernel link instead of byte
// arrays alone. The fixture opens one capture on each end of the pair, and B's filter lets through
// only frames whose source is A's address. A test builds a frame, sends it from A by capture or
// UDP socket, waits for it on B and hands the captured octets to the parser with a receive filter
// that stands for station B. BACnet/IP payloads then go on to the BVLC step, which judges the BVLC
// length separately.
const Octets kWhoIs = Hex("01 20 ff ff 00 ff 10 08");
constexpr uint16_t kPort = 0xBAC0; // inside our own namespaces only

class NamespacePair : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUARROW_REQUIRE_PROGRAM("ip", "the test's network namespaces cannot be made");
        const std::string whyNot = pair.Make("c");
        if (!whyNot.empty())
            QUARROW_SKIP_WITHOUT_NAMESPACES(whyNot);
        nsA = pair.nsA;
        nsB = pair.nsB;
        vethA = pair.vethA;
        vethB = pair.vethB;
        {
            // A capture or socket belongs to the namespace its thread was in when it was opened
            // and stays there afterwards. So each side is opened inside its own scope, and A's
            // scope must end before B's is entered. A's address is read first because B's capture
            // filter is built from it.
            NetnsScope inA(nsA);
            ASSERT_TRUE(inA.Entered());
            ASSERT_TRUE(GetAdapterMACAddress(vethA.c_str(), macA));
            ASSERT_TRUE(capA.Open(vethA)) << capA.ErrorText();
        }
        NetnsScope inB(nsB);
        ASSERT_TRUE(inB.Entered());
        ASSERT_TRUE(GetAdapterMACAddress(vethB.c_str(), macB));
        uint8_t ip[4] = {};
        ASSERT_TRUE(GetAdapterIPv4Address(vethB.c_str(), ip));
        EXPECT_EQ(ToHex(ip, 4), "0a c9 00 02");
        ASSERT_TRUE(capB.Open(vethB)) << capB.ErrorText();
        // Only what A sends, without the address resolution and IPv6 chatter.
        ASSERT_TRUE(capB.SetFilter("ether src " + MacText(macA) + " and not ip6 and not arp"))
            << capB.ErrorText();
        std::memcpy(filter.ownMAC, macB, 6);
        filter.bacnetPort = kPort;
        filter.ipEnabled = true;
        filter.ethernetEnabled = true;
    }

    void TearDown() override
    {
        // GoogleTest runs this after a skipped or failed SetUp too, so either capture may never
        // have been opened.
        capA.Close();
        capB.Close();
    }

    // Sends a frame from A and returns it as B captured it.
    Octets SendFromA(const Octets& frame)
    {
        EXPECT_TRUE(capA.Send(frame.data(), frame.size())) << capA.ErrorText();
        Octets received;
        // The match is on the whole frame, so an octet changed, added or lost on the way makes the
        // wait fail. Both checks are non-fatal: after a failure the caller goes on with whatever
        // was received.
        EXPECT_TRUE(WaitForFrame(
            capB, [&](const Octets& f) { return f == frame; }, received))
            << ToHex(frame);
        return received;
    }

    ReceivedFrame Parse(const Octets& frame, const ReceiveFilter& with)
    {
        // Both length arguments get the vector's size, so a frame a test has shortened is
        // presented as short in both.
        return ParseReceivedFrame(frame.data(), static_cast<uint32_t>(frame.size()),
                                  static_cast<uint32_t>(frame.size()), with);
    }

    Octets EthernetFrame(const uint8_t* destination)
    {
        uint8_t out[kMaxBuiltFrame];
        const size_t n = BuildEthernetFrame(destination, macA, kWhoIs.data(), 8, out, sizeof out);
        return Octets(out, out + n);
    }

    UdpFrameSpec UdpFromAToB()
    {
        UdpFrameSpec spec;
        // The ports and lengths are left at the spec's defaults, which the parser accepts as
        // BACnet/IP. The payload's BVLC length 00 0c is 12: 4 octets of header and 8 of NPDU.
        spec.destinationMAC.assign(macB, macB + 6);
        spec.sourceMAC.assign(macA, macA + 6);
        spec.sourceIP = Hex("0a c9 00 01");
        spec.destinationIP = Hex("0a c9 00 02");
        spec.payload = Hex("81 0a 00 0c 01 20 ff ff 00 ff 10 08");
        return spec;
    }

    // Declared before the captures, so it is destroyed after them.
    VethNamespaces pair;
    std::string nsA, nsB, vethA, vethB;
    uint8_t macA[6] = {};
    uint8_t macB[6] = {};
    PacketCapture capA, capB;
    ReceiveFilter filter;
};

TEST_F(NamespacePair, EthernetFramesArrivePaddedAndAreFilteredByDestination)
{
    const Octets unicast = SendFromA(EthernetFrame(macB));
    // Ethernet header 14, LLC 3 and NPDU 8 make 25 octets, padded to the 60-octet minimum. Since
    // SendFromA matches exactly, the padding was there before sending. The payload check below
    // shows that the parser goes by the length field and leaves the padding out.
    ASSERT_EQ(unicast.size(), 60u);
    ReceivedFrame r = Parse(unicast, filter);
    ASSERT_EQ(r.kind, FrameKind::BACnetEthernet) << FrameFaultText(r.fault);
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), ToHex(kWhoIs));
    EXPECT_EQ(ToHex(r.sourceMAC, 6), ToHex(macA, 6));

    const Octets broadcast = SendFromA(EthernetFrame(nullptr));
    EXPECT_EQ(Parse(broadcast, filter).kind, FrameKind::BACnetEthernet);

    // Seen only because the capture is promiscuous, and dropped by the filter.
    const uint8_t otherStation[6] = {0x02, 0, 0, 0, 0, 0x77};
    const Octets other = SendFromA(EthernetFrame(otherStation));
    EXPECT_EQ(Parse(other, filter).kind, FrameKind::Ignored);

    // The same unicast frame was accepted above, so only the switched-off link type can account
    // for the different result.
    ReceiveFilter ipOnly = filter;
    ipOnly.ethernetEnabled = false;
    EXPECT_EQ(Parse(unicast, ipOnly).kind, FrameKind::Ignored);
}

TEST_F(NamespacePair, UdpSocketDatagramsArriveUnicastAndBroadcast)
{
    UdpSocket socket;
    {
        NetnsScope inA(nsA);
        ASSERT_TRUE(inA.Entered());
        // The socket keeps A's namespace once the scope ends, so the sends below leave through A's
        // interface.
        ASSERT_TRUE(socket.Open("255.255.255.255", kPort, "10.201.0.1"));
    }
    struct Case
    {
        const char* destination;
        bool broadcast;
    };
    for (const Case& c : {Case{"10.201.0.2", false}, Case{"255.255.255.255", true}})
    {
        uint8_t datagram[kMaxBuiltFrame];
        const size_t n = BuildBVLCDatagram(c.broadcast, kWhoIs.data(), 8, datagram, sizeof datagram);
        ASSERT_EQ(socket.SendTo(c.destination, kPort, datagram, static_cast<int>(n)), static_cast<int>(n));
        Octets frame;
        // The first UDP/IPv4 frame to the BACnet port (IHL 5, as the kernel sends).
        auto isDatagram = [](const Octets& f)
        {
            // The size test comes first to keep the indexes in range: 14 + 20 + 8 = 42. Octets
            // 12-13 are the EtherType, 23 is the IP protocol (17, UDP) and 36-37 the destination
            // port, BA C0. The destination address is not looked at, so each datagram must be
            // taken before the next is sent.
            return f.size() >= 42 && f[12] == 0x08 && f[13] == 0 && f[14] == 0x45 && f[23] == 17 &&
                   f[36] == (kPort >> 8) && f[37] == (kPort & 0xFF);
        };
        ASSERT_TRUE(WaitForFrame(capB, isDatagram, frame)) << c.destination;
        const ReceivedFrame r = Parse(frame, filter);
        ASSERT_EQ(r.kind, FrameKind::BACnetIP) << c.destination << ": " << FrameFaultText(r.fault);
        EXPECT_EQ(ToHex(frame.data(), 6), c.broadcast ? "ff ff ff ff ff ff" : ToHex(macB, 6));
        EXPECT_EQ(ToHex(r.payload, r.payloadLength), ToHex(datagram, n));
        EXPECT_EQ(ToHex(r.sourceIP, 4), "0a c9 00 01");
        EXPECT_EQ(ToHex(r.sourceMAC, 6), ToHex(macA, 6));
        const BVLCNpdu npdu = NpduAfterBVLC(r.payload, r.payloadLength, 4, 12);
        ASSERT_EQ(npdu.fault, FrameFault::None);
        EXPECT_EQ(ToHex(npdu.npdu, npdu.length), ToHex(kWhoIs));
    }
}

TEST_F(NamespacePair, UdpFrameSentThroughTheCaptureLayerArrives)
{
    const Octets frame = SendFromA(MakeUdpFrame(UdpFromAToB()));
    const ReceivedFrame r = Parse(frame, filter);
    ASSERT_EQ(r.kind, FrameKind::BACnetIP) << FrameFaultText(r.fault);
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), "81 0a 00 0c 01 20 ff ff 00 ff 10 08");
}

// One malformed frame and the fault the parser must give for it; the name marks the failing row in
// messages.
struct HostileCase
{
    std::string name;
    Octets frame;
    FrameFault fault;
};

TEST_F(NamespacePair, HostileFramesAreDroppedWithTheirReason)
{
    auto cut = [](Octets frame, size_t length)
    {
        frame.resize(length);
        return frame;
    };
    auto udp = [this](auto change)
    {
        UdpFrameSpec spec = UdpFromAToB();
        change(spec);
        return MakeUdpFrame(spec);
    };
    auto llcLength = [this](uint16_t length)
    {
        Octets frame = EthernetFrame(macB);
        // Offset 12 follows the two 6-octet addresses. Only the length field changes; the frame
        // keeps its 60 octets.
        PutWord(frame, 12, length);
        return frame;
    };
    const UdpFrameSpec plain = UdpFromAToB();
    // Each row breaks one rule. The first keeps 46 octets, so 32 follow the Ethernet header where
    // the IP header claims 40. UDP lengths 200 and 9 both disagree with the real 8 + 12 = 20. LLC
    // length 1500 exceeds the 46 octets present, and 2 is less than the 3-octet LLC header.
    const std::vector<HostileCase> cases = {
        {"ip_cut_after_udp_header", cut(MakeUdpFrame(plain), 14 + 20 + 8 + 4),
         FrameFault::IPTotalLengthPastFrame},
        {"ip_cut_in_header", cut(MakeUdpFrame(plain), 14 + 12), FrameFault::IPHeaderCut},
        {"udp_length_too_long", udp([](UdpFrameSpec& s) { s.udpLength = 200; }),
         FrameFault::UDPLengthDisagrees},
        {"udp_length_too_short", udp([](UdpFrameSpec& s) { s.udpLength = 9; }),
         FrameFault::UDPLengthDisagrees},
        {"ip_length_too_long", udp([](UdpFrameSpec& s) { s.ipTotalLength = 1500; }),
         FrameFault::IPTotalLengthPastFrame},
        {"ip_fragment_without_data",
         udp(
             [](UdpFrameSpec& s)
             {
                 // 0x2000 is the more-fragments flag with offset 0, and a total length of 20 is
                 // the IP header alone, leaving no room for a UDP header.
                 s.fragment = 0x2000;
                 s.ipTotalLength = 20;
             }),
         FrameFault::IPTotalLengthTooSmall},
        {"llc_length_too_long", llcLength(1500), FrameFault::LLCLengthPastFrame},
        {"llc_length_below_header", llcLength(2), FrameFault::LLCLengthTooSmall},
    };
    for (const HostileCase& c : cases)
    {
        const Octets received = SendFromA(c.frame);
        // The frame must arrive at the length it was sent, or the fault found would not be the one
        // the row set up.
        ASSERT_EQ(received.size(), c.frame.size()) << c.name;
        const ReceivedFrame r = Parse(received, filter);
        EXPECT_EQ(r.kind, FrameKind::Malformed) << c.name;
        EXPECT_EQ(r.fault, c.fault) << c.name << ": " << FrameFaultText(r.fault);
        EXPECT_EQ(r.payload, nullptr) << c.name;
    }

    // A well-formed datagram whose BVLC length lies is dropped at the BVLC step.
    const Octets lying = SendFromA(udp([](UdpFrameSpec& s) { s.payload = Hex("81 0a 00 ff 01 20 ff ff"); }));
    const ReceivedFrame r = Parse(lying, filter);
    ASSERT_EQ(r.kind, FrameKind::BACnetIP);
    // The BVLC claims 255 octets where the datagram holds 8. The IP and UDP lengths are right, so
    // the parser still reports BACnet/IP.
    EXPECT_EQ(NpduAfterBVLC(r.payload, r.payloadLength, 4, 0x00ff).fault, FrameFault::BVLCLengthPastDatagram);
}

} // namespace

// The capture's kernel filter against the receive filters: every frame the
// driver hands upwards, dumps or logs passes it, for each choice of links;
// the adapter's other traffic does not.
#include "TestFrames.h"
#include "datalink/FrameParser.h"
#include "datalink/NetworkDrivers.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <random>

namespace
{

// Compiles the expression from CNetworkDrivers::CaptureFilter with libpcap and runs it over
// hand-made Ethernet frames, so the verdicts need no adapter. The same frames go to
// ParseReceivedNpdu with matching links; one the parser takes but the filter refuses is a failure,
// since the driver would never get to see it. The first test holds named frames against a table of
// verdicts, the second looks for disagreements among randomly altered ones. Offsets count from the
// Ethernet header: IPv4 starts at octet 14, and UDP at 34 behind a 20-octet IP header.
constexpr uint16_t kPort = 47820;
const uint8_t kOwnMAC[6] = {0x02, 0, 0, 0, 0, 0x0a};

// The filter compiled as the kernel gets it, run over frames in user space.
class CompiledFilter
{
  public:
    // The dead handle only gives the compiler a link type and a snapshot length; nothing is
    // captured. If either step fails m_compiled stays false, so a test asserts Compiled() before
    // it calls Passes().
    CompiledFilter(bool ip, bool ethernet, uint16_t port)
        : m_expression(CNetworkDrivers::CaptureFilter(ip, ethernet, port))
    {
        m_handle = pcap_open_dead(DLT_EN10MB, PacketCapture::kSnapLength);
        m_compiled = m_handle != nullptr &&
                     pcap_compile(m_handle, &m_program, m_expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) == 0;
    }
    ~CompiledFilter()
    {
        // The program is freed only if pcap_compile filled it, and the handle closed only if it
        // was opened, so a constructor that got half way is undone correctly.
        if (m_compiled)
            pcap_freecode(&m_program);
        if (m_handle != nullptr)
            pcap_close(m_handle);
    }
    // A copy would share the handle and the program's instructions, and both destructors would
    // free them.
    CompiledFilter(const CompiledFilter&) = delete;
    CompiledFilter& operator=(const CompiledFilter&) = delete;

    bool Compiled() const { return m_compiled; }
    std::string Error() const { return m_handle ? pcap_geterr(m_handle) : "no handle"; }
    const std::string& Expression() const { return m_expression; }

    // The frame as the capture reads it: at most the snapshot length of wireLength octets.
    bool Passes(const Octets& frame, uint32_t wireLength) const
    {
        // caplen bounds what the program may read: a load past it ends the run with a refusal, so
        // an expression has to accept a cut frame before it reaches for octets the frame lacks.
        // len is the value the expression's own length tests see.
        pcap_pkthdr header{};
        header.caplen = static_cast<uint32_t>(frame.size());
        header.len = wireLength;
        return pcap_offline_filter(&m_program, &header, frame.data()) != 0;
    }

  private:
    std::string m_expression;
    pcap_t* m_handle = nullptr;
    bpf_program m_program{};
    bool m_compiled = false;
};

// Takes the same switches as the CompiledFilter it is compared with, and the same port; a mismatch
// would make the two disagree for no fault of the expression.
ReceiveFilter Links(bool ip, bool ethernet)
{
    ReceiveFilter filter;
    std::memcpy(filter.ownMAC, kOwnMAC, 6);
    filter.bacnetPort = kPort;
    filter.ipEnabled = ip;
    filter.ethernetEnabled = ethernet;
    return filter;
}

// Whether the driver does anything with the frame: hands it upwards, dumps it,
// gives it to the reassembler or logs it.
bool DriverTakes(const Octets& frame, uint32_t wireLength, const ReceiveFilter& links)
{
    const ReceivedFrame r =
        ParseReceivedNpdu(frame.data(), static_cast<uint32_t>(frame.size()), wireLength, links);
    return r.kind != FrameKind::Ignored && r.fault != FrameFault::EthernetHeaderCut;
}

// The change runs last, after both ports are set to kPort, so a case overrides only what it is
// about. The payload's own length field, 00 08, matches its 8 octets.
Octets Udp(const std::function<void(UdpFrameSpec&)>& change)
{
    UdpFrameSpec spec;
    spec.payload = Hex("81 0b 00 08 01 00 10 08");
    spec.sourcePort = spec.destinationPort = kPort;
    change(spec);
    return MakeUdpFrame(spec);
}

Octets Cut(Octets frame, size_t length)
{
    frame.resize(length);
    return frame;
}

Octets Set(Octets frame, size_t at, uint8_t value)
{
    frame[at] = value;
    return frame;
}

// The length field 00 07 counts three LLC octets and the four of the NPDU. Zeros then pad the
// frame to 60 octets, the Ethernet minimum without its checksum, so the padding is not part of
// that length.
Octets Llc(const Octets& dsapSsapControl)
{
    Octets frame = Hex("ff ff ff ff ff ff 02 00 00 00 00 0b 00 07");
    frame.insert(frame.end(), dsapSsapControl.begin(), dsapSsapControl.end());
    for (uint8_t o : Hex("01 00 10 08"))
        frame.push_back(o);
    frame.resize(60);
    return frame;
}

struct FilterCase
{
    const char* name;
    Octets frame;
    bool ipPasses;           // with BACnet/IP alone
    bool ethernetPasses;     // with BACnet Ethernet alone
    uint32_t wireLength = 0; // 0: the frame's size
};

TEST(CaptureFilter, PassesBACnetFramesOfTheLinksInUseAndNothingElse)
{
    const Octets big = Udp([](UdpFrameSpec& s) { s.payload.assign(1400, 0x55); });
    // The UDP header and data make 8 + 1400 = 1408 octets, split into 600, 600 and 208. Only the
    // first piece carries the ports.
    const std::vector<Octets> fragments = Fragments(big, 600);
    const Octets jumbo = Udp([](UdpFrameSpec& s) { s.payload.assign(9000, 0x55); });
    ASSERT_EQ(fragments.size(), 3u);
    // Malformed or cut IPv4 frames are expected to pass, as the driver may log them. A later
    // fragment passes whatever its ports, because it has no UDP header to judge by. Header length
    // 0x4f means 15 * 4 = 60 octets, more than the 40 left after the cut, so that frame passes
    // even with protocol 6, while a whole TCP frame is refused.
    const std::vector<FilterCase> cases = {
        {"to_the_port", Udp([](UdpFrameSpec& s) { s.sourcePort = 50000; }), true, false},
        {"from_the_port", Udp([](UdpFrameSpec& s) { s.destinationPort = 50000; }), true, false},
        {"other_ports", Udp([](UdpFrameSpec& s) { s.sourcePort = s.destinationPort = 9; }), false, false},
        {"first_fragment", fragments[0], true, false},
        {"middle_fragment", fragments[1], true, false},
        {"last_fragment", fragments[2], true, false},
        {"fragment_of_other_ports",
         Fragments(Udp([](UdpFrameSpec& s) { s.sourcePort = s.destinationPort = 9; }), 8)[1], true, false},
        {"tcp_to_the_port", Set(Udp([](UdpFrameSpec&) {}), 23, 6), false, false},
        {"ip_header_cut", Cut(Udp([](UdpFrameSpec&) {}), 14 + 12), true, false},
        {"ip_version_6_in_an_ipv4_frame", Set(Udp([](UdpFrameSpec&) {}), 14, 0x65), true, false},
        {"ip_header_length_4", Set(Udp([](UdpFrameSpec&) {}), 14, 0x44), true, false},
        {"ip_header_past_the_frame", Cut(Set(Udp([](UdpFrameSpec&) {}), 14, 0x4f), 14 + 40), true, false},
        {"tcp_header_past_the_frame", Cut(Set(Set(Udp([](UdpFrameSpec&) {}), 14, 0x4f), 23, 6), 14 + 40),
         true, false},
        {"udp_header_cut", Cut(Udp([](UdpFrameSpec&) {}), 14 + 20 + 1), true, false},
        {"ip_length_past_the_frame", Udp([](UdpFrameSpec& s) { s.ipTotalLength = 1500; }), true, false},
        {"udp_length_disagrees", Udp([](UdpFrameSpec& s) { s.udpLength = 200; }), true, false},
        {"loopback_datagram_past_the_snapshot", Cut(jumbo, PacketCapture::kSnapLength), true, false,
         static_cast<uint32_t>(jumbo.size())},
        {"arp", Cut(Set(Set(Udp([](UdpFrameSpec&) {}), 12, 0x08), 13, 0x06), 42), false, false},
        {"ipv6", Set(Set(Udp([](UdpFrameSpec&) {}), 12, 0x86), 13, 0xdd), false, false},
        {"bacnet_llc", Llc(Hex("82 82 03")), false, true},
        {"other_llc", Llc(Hex("42 42 03")), false, false},
    };
    for (const auto& [ip, ethernet] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}})
    {
        const CompiledFilter filter(ip, ethernet, kPort);
        ASSERT_TRUE(filter.Compiled()) << filter.Expression() << ": " << filter.Error();
        for (const FilterCase& c : cases)
        {
            const uint32_t wire = c.wireLength ? c.wireLength : static_cast<uint32_t>(c.frame.size());
            // With both links on, the filter has to pass what either link alone would pass, so the
            // table needs no third column.
            const bool expected = (ip && c.ipPasses) || (ethernet && c.ethernetPasses);
            EXPECT_EQ(filter.Passes(c.frame, wire), expected)
                << c.name << " ip=" << ip << " ethernet=" << ethernet << "\n"
                << filter.Expression();
            // This holds in one direction only: a frame may pass the filter and still be ignored
            // by the driver, but not the reverse.
            if (DriverTakes(c.frame, wire, Links(ip, ethernet)))
            {
                EXPECT_TRUE(expected) << c.name << ": the driver takes it, the table says the filter refuses";
            }
        }
    }
    EXPECT_EQ(CNetworkDrivers::CaptureFilter(false, false, kPort), "");
}

// Frames bent at random from a few seeds: whatever the driver takes passes the
// filter, whichever links are on.
TEST(CaptureFilter, EveryFrameTheDriverTakesPasses)
{
    const Octets seeds[] = {
        Udp([](UdpFrameSpec&) {}),
        Udp([](UdpFrameSpec& s) { s.sourcePort = s.destinationPort = 9; }),
        Fragments(Udp([](UdpFrameSpec& s) { s.payload.assign(200, 1); }), 64)[1],
        Llc(Hex("82 82 03")),
        Set(Set(Udp([](UdpFrameSpec&) {}), 12, 0x86), 13, 0xdd),
    };
    // The octets the filters judge by: type or length, IPv4 version and header
    // length, lengths, fragment field, protocol, ports, the LLC header.
    const size_t hot[] = {12, 13, 14, 15, 16, 17, 20, 21, 23, 34, 35, 36, 37, 38, 39};
    // The fixed seed makes each run produce the same frames, so a failure can be repeated.
    std::mt19937 random(20261218);
    int taken[2] = {0, 0}; // frames the driver took, refused
    for (const auto& [ip, ethernet] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}})
    {
        const CompiledFilter filter(ip, ethernet, kPort);
        ASSERT_TRUE(filter.Compiled()) << filter.Error();
        const ReceiveFilter links = Links(ip, ethernet);
        for (int round = 0; round < 20000; ++round)
        {
            Octets frame = seeds[random() % std::size(seeds)];
            for (int bends = 1 + static_cast<int>(random() % 3); bends > 0; --bends)
            {
                // About half the bends hit an octet that decides a verdict; spread evenly, they
                // would mostly land in payload or padding and change nothing.
                const size_t at = random() % 2 ? hot[random() % std::size(hot)] : random() % frame.size();
                frame[std::min(at, frame.size() - 1)] = static_cast<uint8_t>(random());
            }
            // A quarter of the frames are cut to between 0 octets and one less than their size.
            // This comes after the bending, which divides by the frame's size and so needs a frame
            // that is not empty.
            if (random() % 4 == 0)
                frame.resize(random() % frame.size());
            // Taken after the cut, so the frame counts as short on the wire and not as truncated
            // by the snapshot.
            const uint32_t wire = static_cast<uint32_t>(frame.size());
            const bool takes = DriverTakes(frame, wire, links);
            ++taken[takes ? 0 : 1];
            if (takes && !filter.Passes(frame, wire))
                ADD_FAILURE() << "refused though the driver takes it (ip=" << ip << " ethernet=" << ethernet
                              << "): " << ToHex(frame);
        }
    }
    // Both kinds were made, so the check had something to judge.
    EXPECT_GT(taken[0], 1000);
    EXPECT_GT(taken[1], 1000);
}

} // namespace

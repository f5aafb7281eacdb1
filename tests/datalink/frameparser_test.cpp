// Receive filters and length checks of captured frames, with the outgoing framing.
#include "TestFrames.h"
#include "datalink/FrameBuilder.h"
#include "datalink/FrameParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace
{

// Frame pieces, joined with '|' for reading; Hex() skips the separators.
#define ETH_BCAST "ff ff ff ff ff ff 02 00 00 00 00 01 08 00"
// The destination is the MAC that FilterFor() sets as the station's own, so these frames pass the
// filter without being broadcast.
#define ETH_OWN "02 00 00 00 00 02 02 00 00 00 00 01 08 00"
// The total length 00 28 is 40: 20 octets of this header, 8 of UDP and 12 of BVLC_WHOIS. A row
// with a payload of another size needs its own header. Several malformed rows change a field and
// keep the checksum 64 34, and still expect the fault of the changed field.
#define IP_HDR "45 00 00 28 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff"
// Both ports are ba c0, the length 00 14 is 8 + 12 = 20, and a UDP checksum of zero means over
// IPv4 that none was computed.
#define UDP_HDR "ba c0 ba c0 00 14 00 00"
#define WHOIS_NPDU "01 20 ff ff 00 ff 10 08"
// The length 00 0c counts the 4 BVLC octets and the 8 of the NPDU.
#define BVLC_WHOIS "81 0b 00 0c " WHOIS_NPDU
// Fragments go to the reassembler with their IPv4 header, whatever their port.
#define LATER_FRAGMENT "45 00 00 28 00 00 00 b9 40 11 63 7b 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS
// The field 20 00 is the more-fragments flag with offset 0, so the real UDP header is here, and
// its destination port ba c1 would be ignored in a whole datagram. LATER_FRAGMENT has 00 b9, an
// offset of 185 units of 8 octets, or 1480; there the octets after the IPv4 header are
// mid-datagram data, whatever they look like.
#define FIRST_FRAGMENT                                                                                       \
    "45 00 00 28 00 00 20 00 40 11 44 34 0a c9 00 01 0a c9 00 ff|ba c0 ba c1 00 14 00 00|" BVLC_WHOIS
// Stops before the two octets at offset 12, unlike ETH_BCAST, so that each row can supply its own
// length field.
#define LLC_BCAST "ff ff ff ff ff ff 02 00 00 00 00 01"
// Brings 12 MAC octets, 2 of length, 3 of LLC and an 8-octet NPDU from 25 to the 60 of a minimum
// Ethernet frame without its check sequence.
#define PAD35                                                                                                \
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " \
    "00"

// Bit flags that FilterFor() tests one by one, so BOTH is IP | ETH and Links(0) stands for a
// station with no link enabled.
enum Links : uint8_t
{
    IP = 1,
    ETH = 2,
    BOTH = 3,
};

// One captured frame with the verdict expected for it. The payload text is compared only when the
// frame is accepted; for other verdicts the test wants a null pointer and does not look at this
// text.
struct ParseRow
{
    const char* name;
    const char* hex;
    Links links;
    FrameKind kind;
    FrameFault fault;
    const char* payload; // expected payload octets when accepted
    uint32_t wireLength; // 0: the captured length
};

// Rows print as their names in test listings.
void PrintTo(const ParseRow& row, std::ostream* os)
{
    *os << row.name;
}

using K = FrameKind;
using F = FrameFault;

// Each row runs through both table tests below. The length rows sit close to their limits: a total
// length of 00 1b is 27, one less than the 28 octets of the IPv4 and UDP headers, and 00 29 in a
// fragment asks for 41 octets where 40 follow the Ethernet header. In llc_length_one_past_frame
// the length 5 needs 3 LLC octets and 2 more, but only 1 is there. In ip_padded the total length
// 34 ends the datagram after 48 frame octets, so the last 12 are dropped as padding.
const ParseRow kRows[] = {
    // BACnet/IP
    {"ip_broadcast", ETH_BCAST "|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, IP, K::BACnetIP, F::None, BVLC_WHOIS,
     0},
    {"ip_to_own_mac", ETH_OWN "|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, BOTH, K::BACnetIP, F::None, BVLC_WHOIS,
     0},
    {"ip_padded",
     ETH_BCAST "|45 00 00 22 00 00 00 00 40 11 64 3a 0a c9 00 01 0a c9 00 ff|ba c0 ba c0 00 0e 00 00|"
               "81 0b 00 06 01 00|00 00 00 00 00 00 00 00 00 00 00 00",
     IP, K::BACnetIP, F::None, "81 0b 00 06 01 00", 0},
    {"ip_header_options",
     ETH_BCAST "|46 00 00 2c 00 00 00 00 40 11 63 30 0a c9 00 01 0a c9 00 ff 01 01 01 01|" UDP_HDR
               "|" BVLC_WHOIS,
     IP, K::BACnetIP, F::None, BVLC_WHOIS, 0},
    {"ip_other_station", "02 00 00 00 00 03 02 00 00 00 00 01 08 00|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, BOTH,
     K::Ignored, F::None, "", 0},
    {"ip_multicast_mac", "01 00 5e 00 00 01 02 00 00 00 00 01 08 00|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, BOTH,
     K::Ignored, F::None, "", 0},
    {"ip_other_port", ETH_BCAST "|" IP_HDR "|ba c0 ba c1 00 14 00 00|" BVLC_WHOIS, BOTH, K::Ignored, F::None,
     "", 0},
    {"ip_tcp",
     ETH_BCAST "|45 00 00 28 00 00 00 00 40 06 64 3f 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS, BOTH,
     K::Ignored, F::None, "", 0},
    {"ip_later_fragment", ETH_BCAST "|" LATER_FRAGMENT, IP, K::IPFragment, F::None, LATER_FRAGMENT, 0},
    {"ip_later_fragment_other_station", "02 00 00 00 00 03 02 00 00 00 00 01 08 00|" LATER_FRAGMENT, IP,
     K::Ignored, F::None, "", 0},
    {"ip_later_fragment_padded", ETH_BCAST "|" LATER_FRAGMENT "|00 00 00 00", IP, K::IPFragment, F::None,
     LATER_FRAGMENT, 0},
    {"ip_fragment_without_data",
     ETH_BCAST "|45 00 00 14 00 00 00 b9 40 11 63 7b 0a c9 00 01 0a c9 00 ff|" UDP_HDR, IP, K::Malformed,
     F::IPTotalLengthTooSmall, "", 0},
    {"ip_fragment_past_frame",
     ETH_BCAST "|45 00 00 29 00 00 00 b9 40 11 63 7b 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS, IP,
     K::Malformed, F::IPTotalLengthPastFrame, "", 0},
    {"ip_while_only_ethernet", ETH_BCAST "|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, ETH, K::Ignored, F::None, "",
     0},
    {"ip_while_no_link", ETH_BCAST "|" IP_HDR "|" UDP_HDR "|" BVLC_WHOIS, Links(0), K::Ignored, F::None, "",
     0},
    {"ip_first_fragment", ETH_BCAST "|" FIRST_FRAGMENT, IP, K::IPFragment, F::None, FIRST_FRAGMENT, 0},
    {"ip_total_length_past_frame",
     ETH_BCAST "|45 00 01 00 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS, IP,
     K::Malformed, F::IPTotalLengthPastFrame, "", 0},
    {"ip_total_length_below_headers",
     ETH_BCAST "|45 00 00 1b 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS, IP,
     K::Malformed, F::IPTotalLengthTooSmall, "", 0},
    {"ip_total_length_wraps",
     ETH_BCAST "|45 00 ff ff 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR "|" BVLC_WHOIS, IP,
     K::Malformed, F::IPTotalLengthPastFrame, "", 0},
    {"udp_length_too_long", ETH_BCAST "|" IP_HDR "|ba c0 ba c0 01 00 00 00|" BVLC_WHOIS, IP, K::Malformed,
     F::UDPLengthDisagrees, "", 0},
    {"udp_length_too_short", ETH_BCAST "|" IP_HDR "|ba c0 ba c0 00 04 00 00|" BVLC_WHOIS, IP, K::Malformed,
     F::UDPLengthDisagrees, "", 0},
    {"udp_length_zero", ETH_BCAST "|" IP_HDR "|ba c0 ba c0 00 00 00 00|" BVLC_WHOIS, IP, K::Malformed,
     F::UDPLengthDisagrees, "", 0},
    {"ip_header_length_16", ETH_BCAST "|44 00 00 28 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR,
     IP, K::Malformed, F::IPHeaderLengthTooSmall, "", 0},
    {"ip_header_length_past_frame",
     ETH_BCAST "|4f 00 00 28 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR, IP, K::Malformed,
     F::IPHeaderCut, "", 0},
    {"ip_version_6", ETH_BCAST "|65 00 00 28 00 00 00 00 40 11 64 34 0a c9 00 01 0a c9 00 ff|" UDP_HDR, IP,
     K::Malformed, F::IPNotVersion4, "", 0},
    {"ip_cut_in_header", ETH_BCAST "|45 00 00 28 00 00 00 00 40 11", IP, K::Malformed, F::IPHeaderCut, "", 0},
    {"udp_cut_in_header", ETH_BCAST "|" IP_HDR "|ba c0 ba", IP, K::Malformed, F::UDPHeaderCut, "", 0},
    {"ethernet_header_cut", "ff ff ff ff ff ff 02 00 00 00", BOTH, K::Malformed, F::EthernetHeaderCut, "", 0},
    // BACnet Ethernet
    {"llc_broadcast_padded", LLC_BCAST "|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::BACnetEthernet,
     F::None, WHOIS_NPDU, 0},
    {"llc_to_own_mac", "02 00 00 00 00 02 02 00 00 00 00 01|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, BOTH,
     K::BACnetEthernet, F::None, WHOIS_NPDU, 0},
    {"llc_empty_npdu", LLC_BCAST "|00 03|82 82 03|" PAD35, ETH, K::BACnetEthernet, F::None, "", 0},
    {"llc_unpadded", LLC_BCAST "|00 05|82 82 03|01 00", ETH, K::BACnetEthernet, F::None, "01 00", 0},
    {"llc_wire_1518", LLC_BCAST "|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::BACnetEthernet, F::None,
     WHOIS_NPDU, 1518},
    {"llc_wire_1519", LLC_BCAST "|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::Ignored, F::None, "", 1519},
    {"llc_other_station", "02 00 00 00 00 03 02 00 00 00 00 01|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, ETH,
     K::Ignored, F::None, "", 0},
    {"llc_other_sap", LLC_BCAST "|00 0b|42 42 03|" WHOIS_NPDU "|" PAD35, ETH, K::Ignored, F::None, "", 0},
    {"llc_while_only_ip", LLC_BCAST "|00 0b|82 82 03|" WHOIS_NPDU "|" PAD35, IP, K::Ignored, F::None, "", 0},
    {"llc_cut_in_header", LLC_BCAST "|00 0b|82 82", ETH, K::Ignored, F::None, "", 0},
    {"llc_length_below_header", LLC_BCAST "|00 02|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::Malformed,
     F::LLCLengthTooSmall, "", 0},
    {"llc_length_zero", LLC_BCAST "|00 00|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::Malformed,
     F::LLCLengthTooSmall, "", 0},
    {"llc_length_past_frame", LLC_BCAST "|01 f4|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::Malformed,
     F::LLCLengthPastFrame, "", 0},
    {"llc_length_one_past_frame", LLC_BCAST "|00 05|82 82 03|01", ETH, K::Malformed, F::LLCLengthPastFrame,
     "", 0},
    {"llc_length_is_ethertype", LLC_BCAST "|ff ff|82 82 03|" WHOIS_NPDU "|" PAD35, ETH, K::Malformed,
     F::LLCLengthPastFrame, "", 0},
};

// Builds the filter for the table rows. The program's own IPv4 address and directed broadcast keep
// their defaults here; the test of destination addresses fills them in itself.
ReceiveFilter FilterFor(Links links)
{
    ReceiveFilter filter;
    const uint8_t own[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::memcpy(filter.ownMAC, own, 6);
    // Matches the ports of UDP_HDR; a whole datagram to ba c1 must come out as Ignored.
    filter.bacnetPort = 0xBAC0;
    filter.ipEnabled = (links & IP) != 0;
    filter.ethernetEnabled = (links & ETH) != 0;
    return filter;
}

// Parses a copy of exactly `length` octets on the heap, so that any read
// past the end is caught by the address sanitizer.
struct Parsed
{
    // Owns the octets that the pointers in `result` refer to, so the two must stay together.
    // Moving a Parsed leaves the heap block where it is and the pointers remain valid.
    std::unique_ptr<uint8_t[]> copy;
    ReceivedFrame result;
};

// Here `length` is how much was captured and `wireLength` how long the frame was on the wire; the
// caller may make them differ. `length` must not exceed the size of `frame`, because that many
// octets are copied from it.
Parsed ParseCopy(const Octets& frame, size_t length, uint32_t wireLength, const ReceiveFilter& filter)
{
    // An empty capture still gets a block of one octet, while the parser is told a length of 0.
    Parsed parsed{std::make_unique<uint8_t[]>(length ? length : 1), {}};
    std::memcpy(parsed.copy.get(), frame.data(), length);
    // Parsing the copy rather than `frame` also lets the tests check pointers against copy.get(),
    // such as the source MAC at offset 6.
    parsed.result = ParseReceivedFrame(parsed.copy.get(), static_cast<uint32_t>(length), wireLength, filter);
    return parsed;
}

// These are the kinds that carry a payload. A new kind with a payload has to be added here, or the
// table tests would demand a null payload from it and skip its shorter captures.
bool Accepted(const ReceivedFrame& r)
{
    return r.kind == FrameKind::BACnetIP || r.kind == FrameKind::BACnetEthernet ||
           r.kind == FrameKind::IPFragment;
}

// Empty fixture that ties the two TEST_P bodies to the rows; the instantiation below runs every
// row through both.
class FrameParserTable : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(FrameParserTable, GivesTheExpectedVerdictAndPayload)
{
    const ParseRow& row = GetParam();
    const Octets frame = Hex(row.hex);
    // Lets a row claim a longer frame than it holds: llc_wire_1519 has 60 octets but is ignored
    // for its wire length, while the same octets with 1518 are accepted.
    const uint32_t wire = row.wireLength ? row.wireLength : static_cast<uint32_t>(frame.size());
    const Parsed parsed = ParseCopy(frame, frame.size(), wire, FilterFor(row.links));
    const ReceivedFrame& r = parsed.result;
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(r.fault, row.fault) << FrameFaultText(r.fault);
    // Branches on the verdict the parser gave, not on the one in the row. If they differ, the
    // check of `kind` above has already failed, and what follows still fits the actual result.
    if (!Accepted(r))
    {
        EXPECT_EQ(r.payload, nullptr);
        // A frame that cannot be read still names the station that sent it.
        if (r.kind == FrameKind::Malformed && frame.size() >= 14)
        {
            // The source MAC follows the 6 destination octets. The size condition leaves out
            // ethernet_header_cut, whose 10 octets end inside that address.
            EXPECT_EQ(r.sourceMAC, parsed.copy.get() + 6) << FrameFaultText(r.fault);
        }
        return;
    }
    // The expected text goes through Hex() and back because it may contain '|' separators, which
    // ToHex() does not produce.
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), ToHex(Hex(row.payload)));
    EXPECT_EQ(r.sourceMAC, parsed.copy.get() + 6);
    // The accepted IP rows, fragments included, all use the same IPv4 source. An Ethernet frame
    // has no such address, so its pointer must be null.
    if (r.kind != FrameKind::BACnetEthernet)
        EXPECT_EQ(ToHex(r.sourceIP, 4), "0a c9 00 01");
    else
        EXPECT_EQ(r.sourceIP, nullptr);
}

// Every shorter capture of an accepted frame is either refused or, where only
// padding was cut, gives the same payload; it is never read past its end.
TEST_P(FrameParserTable, ShorterCapturesAreRefusedOrUnchanged)
{
    const ParseRow& row = GetParam();
    const Octets frame = Hex(row.hex);
    const ReceiveFilter filter = FilterFor(row.links);
    // Uses the real frame size and not the row's wire length, so llc_wire_1519 is parsed here as
    // an ordinary 60-octet frame and its prefixes are tested too.
    const Parsed full = ParseCopy(frame, frame.size(), static_cast<uint32_t>(frame.size()), filter);
    // Covers the empty capture up to one octet less than the full frame. For llc_broadcast_padded
    // the NPDU ends at 14 + 11 = 25, so lengths 25 to 59 lose only padding and anything shorter
    // would lose NPDU octets.
    for (size_t length = 0; length < frame.size(); ++length)
    {
        // The wire length stays that of the full frame, as in a capture that was cut off; only the
        // captured length shrinks.
        const Parsed cut = ParseCopy(frame, length, static_cast<uint32_t>(frame.size()), filter);
        if (!Accepted(cut.result))
            continue;
        // Cutting octets off must not turn a refused frame into an accepted one.
        ASSERT_TRUE(Accepted(full.result)) << "prefix " << length;
        // The payload points into the copy, so the difference is its offset in the frame. Offset
        // plus length must stay within the captured octets.
        const size_t offset = static_cast<size_t>(cut.result.payload - cut.copy.get());
        EXPECT_LE(offset + cut.result.payloadLength, length) << "prefix " << length;
        // The two results point into different heap blocks, so their contents are compared and not
        // their pointers.
        EXPECT_EQ(ToHex(cut.result.payload, cut.result.payloadLength),
                  ToHex(full.result.payload, full.result.payloadLength))
            << "prefix " << length;
    }
}

// The row name becomes part of the test name. GoogleTest requires such names to be unique within
// the suite and made of letters, digits and underscores, which limits how new rows can be named.
INSTANTIATE_TEST_SUITE_P(Frames, FrameParserTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ParseRow>& info)
                         { return std::string(info.param.name); });

TEST(FrameParser, DestinationFilter)
{
    const uint8_t own[6] = {0x02, 0, 0, 0, 0, 0x02};
    const Octets broadcast = Hex("ff ff ff ff ff ff");
    // A second copy at another address, so that a match has to come from comparing octets.
    const Octets ownCopy(own, own + 6);
    const Octets other = Hex("02 00 00 00 00 03");
    EXPECT_TRUE(IsForStation(broadcast.data(), 6, own));
    EXPECT_TRUE(IsForStation(broadcast.data(), 1, own)); // the one-octet MS/TP broadcast
    EXPECT_TRUE(IsForStation(ownCopy.data(), 6, own));
    EXPECT_FALSE(IsForStation(other.data(), 6, own));
    EXPECT_FALSE(IsForStation(ownCopy.data(), 5, own)); // too short to compare, never over-read
    EXPECT_FALSE(IsForStation(nullptr, 6, own));
    EXPECT_FALSE(IsForStation(broadcast.data(), 0, own));
}

// A BACnet/IP datagram in a frame to the adapter's own MAC is taken when its IPv4
// destination is the program's own address or a broadcast it listens on; one to
// another address of the same adapter (another program, a second address) is
// not, whole or in fragments. A frame to the broadcast MAC is taken whatever its
// IPv4 destination: a device whose netmask is wrong broadcasts to another mask's
// broadcast address, and is found all the same.
TEST(FrameParser, DatagramsToAnotherIPAddressAreNotTaken)
{
    struct Row
    {
        const char* destinationMAC;
        const char* destination;
        // Goes into the frame specification as the IPv4 flags and offset field; 0x2000 is the
        // more-fragments flag with offset 0.
        uint16_t fragment;
        // When false, both the own address and the directed broadcast keep the filter's defaults.
        bool ownKnown;
        FrameKind kind;
    };
    const char* own = "02 00 00 00 00 02"; // the adapter's own MAC
    const char* all = "ff ff ff ff ff ff"; // the broadcast MAC
    const Row rows[] = {
        {own, "0a c9 00 05", 0, true, FrameKind::BACnetIP},        // the program's own address
        {own, "0a c9 00 ff", 0, true, FrameKind::BACnetIP},        // its subnet's directed broadcast
        {own, "ff ff ff ff", 0, true, FrameKind::BACnetIP},        // the all-ones broadcast
        {own, "0a c9 00 06", 0, true, FrameKind::Ignored},         // another address
        {own, "0a c9 01 ff", 0, true, FrameKind::Ignored},         // another subnet's broadcast
        {own, "0a c9 00 06", 0x2000, true, FrameKind::Ignored},    // a fragment to another address
        {own, "0a c9 00 05", 0x2000, true, FrameKind::IPFragment}, // a fragment to the program
        {own, "0a c9 00 06", 0, false, FrameKind::BACnetIP},       // own address unknown: every one
        {all, "0a c9 ff ff", 0, true, FrameKind::BACnetIP},        // a /16's broadcast beside a /24
        {all, "0a c9 00 7f", 0, true, FrameKind::BACnetIP},        // a /25's broadcast beside a /24
        {all, "0a c9 01 ff", 0, true, FrameKind::BACnetIP},        // another subnet's broadcast
        {all, "0a c9 ff ff", 0x2000, true, FrameKind::IPFragment}, // a fragment of one of them
    };
    for (const Row& row : rows)
    {
        UdpFrameSpec spec;
        spec.destinationMAC = Hex(row.destinationMAC);
        spec.destinationIP = Hex(row.destination);
        // The same payload for every row, so that only the MAC, the IPv4 destination, the fragment
        // field and the known address can change the verdict.
        spec.payload = Hex(BVLC_WHOIS);
        spec.fragment = row.fragment;
        const Octets frame = MakeUdpFrame(spec);
        ReceiveFilter filter = FilterFor(IP);
        if (row.ownKnown)
        {
            // The own address lies in a /24 whose broadcast ends in ff. The all-ones address is in
            // neither field, yet its row expects it to be accepted.
            std::memcpy(filter.ownIP, Hex("0a c9 00 05").data(), 4);
            std::memcpy(filter.directedBroadcast, Hex("0a c9 00 ff").data(), 4);
        }
        const Parsed parsed = ParseCopy(frame, frame.size(), static_cast<uint32_t>(frame.size()), filter);
        // The rows share one test, so the message has to identify the one that failed.
        EXPECT_EQ(parsed.result.kind, row.kind)
            << row.destinationMAC << " " << row.destination << " fragment " << row.fragment;
    }
}

TEST(FrameParser, EveryFaultHasItsOwnText)
{
    std::set<std::string> texts;
    // Walks the enumerators by number and so depends on them being consecutive and on this one
    // being the last. A fault added after it would go unchecked until the bound is moved.
    for (int f = 0; f <= static_cast<int>(FrameFault::BVLCFunctionWithoutNpdu); ++f)
    {
        const std::string text = FrameFaultText(static_cast<FrameFault>(f));
        EXPECT_NE(text, "unknown fault") << f;
        // insert() reports false in `second` when the text is already in the set, which catches
        // two faults sharing one wording.
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
}

// The BVLC step: the header octets and length come from the stack's decoder.
struct BVLCRow
{
    const char* name;
    uint16_t payloadLength;
    // The header size as the decoder reports it; 0 means that the datagram was not recognised as
    // BACnet/IP.
    uint16_t headerLength;
    // The length the datagram claims for itself, which may be smaller or larger than
    // payloadLength.
    uint16_t bvlcLength;
    FrameFault fault;
    // The offset and length are compared only for rows without a fault; the others must give a
    // null pointer and length 0.
    uint16_t npduOffset;
    uint16_t npduLength;
};

// An accepted row gives header length as offset and the rest of the BVLC length as NPDU: 11 - 4 =
// 7 in length_short_of_datagram, where the twelfth octet is left out. The order of the checks
// shows in header_past_datagram: header and length are both 14, which alone would mean no NPDU,
// but 14 exceeds the 12 octets present and that fault comes first.
const BVLCRow kBVLCRows[] = {
    {"original_broadcast", 12, 4, 12, F::None, 4, 8},
    {"forwarded_npdu", 22, 10, 22, F::None, 10, 12},
    {"header_only", 4, 4, 4, F::BVLCNoNpdu, 0, 0},
    {"forwarded_header_only", 10, 10, 10, F::BVLCNoNpdu, 0, 0},
    {"not_bacnet_ip", 12, 0, 12, F::BVLCNotBACnetIP, 0, 0},
    {"length_below_header", 12, 4, 3, F::BVLCLengthBelowHeader, 0, 0},
    {"length_zero_after_three_octets", 3, 4, 0, F::BVLCLengthBelowHeader, 0, 0},
    {"length_past_datagram", 12, 4, 13, F::BVLCLengthPastDatagram, 0, 0},
    {"length_short_of_datagram", 12, 4, 11, F::None, 4, 7},
    {"header_only_short_of_datagram", 12, 4, 4, F::BVLCNoNpdu, 0, 0},
    {"header_past_datagram", 12, 14, 14, F::BVLCLengthPastDatagram, 0, 0},
    {"length_wraps", 12, 4, 0xFFFF, F::BVLCLengthPastDatagram, 0, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BVLCRow.
void PrintTo(const BVLCRow& row, std::ostream* os)
{
    *os << row.name;
}

class NpduAfterBVLCTable : public ::testing::TestWithParam<BVLCRow>
{
};

TEST_P(NpduAfterBVLCTable, BoundsTheNpduByTheDatagram)
{
    const BVLCRow& row = GetParam();
    // The value of the filler is irrelevant, since the function receives header and BVLC length as
    // arguments and the test checks only pointer and length.
    const Octets payload(row.payloadLength, 0x5A);
    const BVLCNpdu r = NpduAfterBVLC(payload.data(), row.payloadLength, row.headerLength, row.bvlcLength);
    EXPECT_EQ(r.fault, row.fault);
    if (row.fault == F::None)
    {
        // Compares addresses: the NPDU is a view into the datagram, so it is usable only as long
        // as the datagram's buffer is.
        EXPECT_EQ(r.npdu, payload.data() + row.npduOffset);
        EXPECT_EQ(r.length, row.npduLength);
    }
    else
    {
        EXPECT_EQ(r.npdu, nullptr);
        EXPECT_EQ(r.length, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, NpduAfterBVLCTable, ::testing::ValuesIn(kBVLCRows),
                         [](const ::testing::TestParamInfo<BVLCRow>& info)
                         { return std::string(info.param.name); });

TEST(FrameParser, NpduAfterBVLCRefusesANullDatagram)
{
    // The numbers are those of the accepted original_broadcast row, so the null pointer alone
    // causes the refusal.
    EXPECT_EQ(NpduAfterBVLC(nullptr, 12, 4, 12).fault, F::BVLCNotBACnetIP);
}

// The whole receive path of a datagram, BVLC decoded by the stack: every BVLC
// function, and the source the NPDU is credited to (address and port). The
// datagrams come from another port than the one they go to.
constexpr uint16_t kSenderPort = 0xBAC2;
// The last two members have defaults, so a row that omits them expects the NPDU to be credited to
// the sender in the IP and UDP headers. The forwarded_npdu row overrides them with the address and
// port carried inside its BVLC header.
struct NpduRow
{
    const char* name;
    const char* bvlc;
    FrameFault fault;
    // Compared directly with ToHex() output, so it must be lower case with single spaces and no
    // '|'.
    const char* npdu;
    const char* source = "0a c9 00 01"; // the IP header's source
    uint16_t port = kSenderPort;        // the UDP header's source port
};

// The function decides before the length does: read_bdt_ack_length_past_datagram claims 255 octets
// in 8 and is still reported as a function without an NPDU. Octets after a result must not pass
// for an NPDU either. In forwarded_npdu the length 00 0e is 14: 4 header octets, 6 of original
// address and port, and 4 of NPDU. The forwarded rows that fail keep the sender of the IP header
// as their source.
const NpduRow kNpduRows[] = {
    {"original_unicast", "81 0a 00 08 01 00 10 08", F::None, "01 00 10 08"},
    {"original_broadcast", "81 0b 00 08 01 00 10 08", F::None, "01 00 10 08"},
    {"distribute_broadcast", "81 09 00 08 01 00 10 08", F::None, "01 00 10 08"},
    {"forwarded_npdu", "81 04 00 0e 0a c9 00 63 ba c1 01 00 10 08", F::None, "01 00 10 08", "0a c9 00 63",
     0xBAC1},
    {"bvlc_result", "81 00 00 06 00 00", F::BVLCFunctionWithoutNpdu, ""},
    {"bvlc_result_with_trailing_octets", "81 00 00 0a 00 30 01 00 10 08", F::BVLCFunctionWithoutNpdu, ""},
    {"write_bdt", "81 01 00 0e 0a c9 00 02 ba c0 ff ff ff ff", F::BVLCFunctionWithoutNpdu, ""},
    {"read_bdt", "81 02 00 04", F::BVLCFunctionWithoutNpdu, ""},
    {"read_bdt_ack_two_entries", "81 03 00 18 0a c9 00 02 ba c0 ff ff ff ff 0a ca 00 02 ba c0 ff ff ff ff",
     F::BVLCFunctionWithoutNpdu, ""},
    {"register_foreign_device", "81 05 00 06 00 3c", F::BVLCFunctionWithoutNpdu, ""},
    {"read_fdt", "81 06 00 04", F::BVLCFunctionWithoutNpdu, ""},
    {"read_fdt_ack_two_entries", "81 07 00 18 0a c9 00 05 ba c0 00 3c 00 4b 0a c9 00 06 ba c0 00 3c 00 10",
     F::BVLCFunctionWithoutNpdu, ""},
    {"delete_fdt_entry", "81 08 00 0a 0a c9 00 05 ba c0", F::BVLCFunctionWithoutNpdu, ""},
    {"read_bdt_ack_length_past_datagram", "81 03 00 ff 0a c9 00 02", F::BVLCFunctionWithoutNpdu, ""},
    {"original_broadcast_without_npdu", "81 0b 00 04", F::BVLCNoNpdu, ""},
    {"forwarded_without_npdu", "81 04 00 0a 0a c9 00 63 ba c0", F::BVLCNoNpdu, ""},
    {"cut_before_length", "81 0a", F::BVLCNotBACnetIP, ""},
    {"other_type", "01 0a 00 08 01 00 10 08", F::BVLCNotBACnetIP, ""},
    {"length_past_datagram", "81 0a 00 ff 01 00 10 08", F::BVLCLengthPastDatagram, ""},
    {"forwarded_length_past_datagram", "81 04 00 20 0a c9 00 63 ba c0 01 00 10 08", F::BVLCLengthPastDatagram,
     ""},
    {"forwarded_header_past_datagram", "81 04 00 08 0a c9 00 63", F::BVLCLengthBelowHeader, ""},
    {"length_cut_short", "81 0a 00", F::BVLCLengthBelowHeader, ""},
    {"length_below_header", "81 0a 00 02 01 00 10 08", F::BVLCLengthBelowHeader, ""},
    {"ipv6_type", "82 0a 00 08 01 00 10 08", F::BVLCLengthBelowHeader, ""},
    {"length_short_of_datagram", "81 0a 00 06 01 00 10 08", F::None, "01 00"},
};

void PrintTo(const NpduRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReceivedNpduTable : public ::testing::TestWithParam<NpduRow>
{
};

TEST_P(ReceivedNpduTable, GivesTheNpduOrTheReasonToDrop)
{
    const NpduRow& row = GetParam();
    UdpFrameSpec spec;
    spec.payload = Hex(row.bvlc);
    spec.sourcePort = kSenderPort;
    const Octets frame = MakeUdpFrame(spec);
    ReceiveFilter filter;
    filter.ipEnabled = true;
    const ReceivedFrame r = ParseReceivedNpdu(frame.data(), static_cast<uint32_t>(frame.size()),
                                              static_cast<uint32_t>(frame.size()), filter);
    // The kind remains BACnetIP even when the BVLC step finds a fault, so a caller has to look at
    // `fault` or the payload, not at the kind alone.
    EXPECT_EQ(r.kind, FrameKind::BACnetIP);
    EXPECT_EQ(r.fault, row.fault) << FrameFaultText(r.fault);
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), row.npdu);
    // Checked for dropped datagrams as well: the source must be filled in whether or not there is
    // an NPDU.
    EXPECT_EQ(ToHex(r.sourceIP, 4), row.source);
    EXPECT_EQ(r.sourcePort, row.port);
    if (row.fault != F::None)
    {
        // The text comparison above cannot tell a null payload from an empty one, so the pointer
        // is checked separately.
        EXPECT_EQ(r.payload, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, ReceivedNpduTable, ::testing::ValuesIn(kNpduRows),
                         [](const ::testing::TestParamInfo<NpduRow>& info)
                         { return std::string(info.param.name); });

TEST(FrameParser, ReceivedNpduLeavesOtherFramesToTheFilters)
{
    ReceiveFilter filter;
    filter.ethernetEnabled = true;
    // The length 00 07 is 3 LLC octets plus the 4 of the NPDU. There is no BVLC header in this
    // frame, and the NPDU must come through unchanged.
    const Octets llc = Hex("ff ff ff ff ff ff 02 00 00 00 00 01 00 07 82 82 03 01 00 10 08");
    const ReceivedFrame r = ParseReceivedNpdu(llc.data(), static_cast<uint32_t>(llc.size()),
                                              static_cast<uint32_t>(llc.size()), filter);
    EXPECT_EQ(r.kind, FrameKind::BACnetEthernet);
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), "01 00 10 08");
    // Ten octets end before the 14 of the Ethernet header are complete, and the verdict must pass
    // through this entry point as well.
    EXPECT_EQ(ParseReceivedNpdu(llc.data(), 10, 10, filter).kind, FrameKind::Malformed);
}

} // namespace

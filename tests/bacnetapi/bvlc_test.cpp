// BVLC header reader: header octets per function and refusal of anything that did not arrive.
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Feeds datagrams to the BVLC header reader and checks how many header octets it reports and which
// length it read. Decode returns 0 when it refuses, but bvlcLength may still hold the declared
// length, so the return value has to be looked at first. The table covers single datagrams, and
// the prefix test cuts one message at each shorter length. The object is for reading: Encode gives
// 0 and the dump is an empty element.
struct BvlcRow
{
    const char* name;
    const char* hex;
    uint16_t header; // 0: refused
    uint16_t bvlcLength;
};

void PrintTo(const BvlcRow& row, std::ostream* os)
{
    *os << row.name;
}

class BvlcDecodeTest : public testing::TestWithParam<BvlcRow>
{
};

TEST_P(BvlcDecodeTest, GivesHeaderOctets)
{
    const BvlcRow& row = GetParam();
    const Octets octets = Hex(row.hex);
    // The copy is made to the datagram's own size, so that reading further leaves the buffer and a
    // memory checker can report it.
    auto exact = ExactCopy(octets, octets.size());
    BACnetVirtualLinkLayer bvlc;
    EXPECT_EQ(bvlc.Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.header);
    EXPECT_EQ(bvlc.bvlcLength, row.bvlcLength);
    // Holds after successful decodes too, so IsValid does not tell whether a header was read.
    EXPECT_FALSE(bvlc.IsValid());
    EXPECT_LE(row.header, octets.size());
}

// Forwarded has 4 header octets plus a 6-octet address, so 10; ForwardedCut declares and delivers
// 9, one short. LengthBeyondDatagram declares 0x20 = 32 with only 6 octets there. A declared
// length of 2 still gives a header of 4, so a caller that subtracts the header from the length
// must compare them first.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, BvlcDecodeTest,
    testing::Values(
        BvlcRow{"OriginalUnicast", "81 0A 00 10 01 04 00 05 01 0C 0C 02 00 00 01 19", 4, 16},
        BvlcRow{"OriginalBroadcast", "81 0B 00 0C 01 20 FF FF 00 FF 10 08", 4, 12},
        BvlcRow{"Forwarded", "81 04 00 17 C0 A8 01 0A BA C0 01 20 FF FF 00 FF 10 00 C4 02 00 00 01", 10, 23},
        BvlcRow{"Result", "81 00 00 06 00 00", 6, 6},
        BvlcRow{"RegisterForeignDevice", "81 05 00 06 00 3C", 6, 6}, BvlcRow{"ReadBDT", "81 02 00 04", 4, 4},
        BvlcRow{"DeleteFDTEntry", "81 08 00 0A C0 A8 01 0A BA C0", 10, 10},
        BvlcRow{"UnknownFunction", "81 33 00 04", 4, 4}, BvlcRow{"IPv6", "82 01 02", 3, 0},
        BvlcRow{"NotBACnet", "80 0A 00 04", 0, 0}, BvlcRow{"TwoOctets", "81 0A", 0, 0},
        // Nothing beyond the octets that arrived is claimed: neither the header nor the declared length.
        BvlcRow{"LengthMissing", "81 0A 00", 0, 0}, BvlcRow{"TableAckCut", "81 03 00 04", 0, 4},
        BvlcRow{"ForwardedCut", "81 04 00 09 C0 A8 01 0A BA", 0, 9},
        BvlcRow{"LengthBeyondDatagram", "81 0A 00 20 01 00", 0, 32},
        BvlcRow{"LengthBelowHeaderLeftToCaller", "81 0A 00 02 01 00", 4, 2}),
    [](const testing::TestParamInfo<BvlcRow>& info) { return info.param.name; });

TEST(BvlcTest, ReadsOnlyAndDumpsEmpty)
{
    const Octets octets = Hex("81 0A 00 06 01 00");
    BACnetVirtualLinkLayer bvlc;
    ASSERT_EQ(bvlc.Decode(octets.data(), 6), 4);
    EXPECT_EQ(bvlc.bvlcType, 0x81);
    EXPECT_EQ(bvlc.bvlcFunction, 0x0A);
    uint8_t buf[16];
    EXPECT_EQ(bvlc.Encode(buf, sizeof buf), 0);
    EXPECT_EQ(Xml(bvlc, "bvlc"), "<bvlc/>");
    EXPECT_EQ(Xml(bvlc, nullptr), "<virtual_linklayer/>");
    EXPECT_EQ(bvlc.Decode(nullptr, 6), 0);

    BACnetVirtualLinkLayer copy;
    EXPECT_TRUE(copy.Assign(&bvlc));
    // Still 6 from the first decode: the call with null data before the copy changed nothing.
    EXPECT_EQ(copy.bvlcLength, 6);
    EXPECT_FALSE(copy.Assign(nullptr));
    copy.Reset();
    EXPECT_EQ(copy.bvlcType, 0);
    EXPECT_EQ(copy.bvlcLength, 0);
}

TEST(BvlcTest, EveryPrefixOfADatagramIsRefusedOrBounded)
{
    const Octets datagram = Hex("81 04 00 17 C0 A8 01 0A BA C0 01 20 FF FF 00 FF 10 00 C4 02 00 00 01");
    for (size_t n = 0; n < datagram.size(); ++n)
    {
        auto prefix = ExactCopy(datagram, n);
        BACnetVirtualLinkLayer bvlc;
        // The declared length 0x17 is 23 and n stops at 22, so even prefixes with all 10 header
        // octets are refused.
        EXPECT_EQ(bvlc.Decode(prefix.get(), static_cast<uint16_t>(n)), 0) << n;
    }
}

} // namespace

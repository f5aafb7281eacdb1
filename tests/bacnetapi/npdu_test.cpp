// Network-layer header: decode vectors, bounds, encode, setters, source address and XML dump.
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "bacnetapi/CBACnetAPINPDU.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks the codec of the network-layer header that precedes the application data. Table rows are
// decoded for the number of octets consumed and then cut short to test the bounds. The single
// tests use Decoded and Encoded to go between hex and objects, and cover fields, setters, exact
// buffer sizes and the XML dump. The control octet links them: its bits decide which parts are
// read or written, and setters change those bits together with the fields.
struct NpduRow
{
    const char* name;
    const char* hex;
    uint16_t consumed;         // 0: the decode fails
    bool optionalTail = false; // a shorter prefix is itself a whole header
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NpduRow; without
// it a failure prints the row's raw bytes.
void PrintTo(const NpduRow& row, std::ostream* os)
{
    *os << row.name;
}

class NpduDecodeTest : public testing::TestWithParam<NpduRow>
{
};

TEST_P(NpduDecodeTest, ConsumesHeaderWithinLength)
{
    const NpduRow& row = GetParam();
    const Octets octets = Hex(row.hex);
    auto exact = ExactCopy(octets, octets.size());
    CBACnetAPINPDU npdu;
    // The row without octets passes a null pointer and length 0, which must give 0 like any other
    // header that is too short.
    const uint16_t used =
        npdu.Decode(octets.empty() ? nullptr : exact.get(), static_cast<uint16_t>(octets.size()));
    EXPECT_EQ(used, row.consumed);
    EXPECT_LE(used, octets.size());
    EXPECT_EQ(npdu.IsValid(), row.consumed != 0);
    // Just the consumed octets are cut, not the data behind them: in PlainWithApdu that is 01 04
    // out of six octets. WhoIsRouterWithNetwork skips this because its first three octets, 01 80
    // 00, are a whole header.
    if (row.consumed != 0 && !row.optionalTail)
        ExpectEveryPrefixFails<CBACnetAPINPDU>(Octets(octets.begin(), octets.begin() + row.consumed));
}

// Control bit 20 announces a destination, 08 a source, 80 a network message and 04 an expected
// reply; 10 and 40 are refused. The hop count belongs to the destination but comes after the
// source. DestinationAndSource adds up as 2 for version and control, 4 for the destination, 5 for
// the source and 1 for the hop count: 12. A source address of 7 octets and a destination address
// of 8 are refused although the octets are there.
INSTANTIATE_TEST_SUITE_P(
    Headers, NpduDecodeTest,
    testing::Values(
        NpduRow{"Plain", "01 00", 2}, NpduRow{"ExpectingReply", "01 04", 2},
        NpduRow{"PlainWithApdu", "01 04 00 05 01 0C", 2}, NpduRow{"Version2", "02 00", 0},
        NpduRow{"Reserved4", "01 10", 0}, NpduRow{"Reserved6", "01 40", 0}, NpduRow{"OneOctet", "01", 0},
        NpduRow{"Empty", "", 0}, NpduRow{"BroadcastOnNetwork5", "01 20 00 05 00 FF", 6},
        NpduRow{"DestinationLength8", "01 20 00 05 08 01 02 03 04 05 06 07 08 FF", 0},
        NpduRow{"DestinationCut", "01 20 00 05 02 01", 0}, NpduRow{"HopCountMissing", "01 20 00 05 00", 0},
        NpduRow{"SourceLength0", "01 08 00 02 00", 5},
        NpduRow{"SourceLength7", "01 08 00 02 07 01 02 03 04 05 06 07", 0},
        NpduRow{"SourceBIP", "01 08 00 02 06 C0 A8 01 0A BA C0", 11},
        NpduRow{"SourceCut", "01 08 00 02 06 C0 A8 01", 0},
        NpduRow{"DestinationAndSource", "01 2C 00 07 01 05 00 02 02 00 7F FE", 12},
        NpduRow{"ProprietaryMessage", "01 80 80 01 04", 5}, NpduRow{"ProprietaryCut", "01 80 80 01", 0},
        NpduRow{"TypeMissing", "01 80", 0}, NpduRow{"IAmRouterOneNetwork", "01 80 01 00 0A", 5},
        // The fixed part of a network-layer message is measured against what arrived.
        NpduRow{"IAmRouterCut", "01 80 01", 0}, NpduRow{"RejectCut", "01 80 03 01 00", 0},
        NpduRow{"EstablishConnection", "01 80 08 00 0A 1E", 6},
        NpduRow{"WhoIsRouterNoNetwork", "01 80 00", 3},
        NpduRow{"WhoIsRouterWithNetwork", "01 80 00 00 07", 5, true},
        NpduRow{"InitializeRoutingTable", "01 80 06", 3}, NpduRow{"ReservedType", "01 80 0A", 3}),
    [](const testing::TestParamInfo<NpduRow>& info) { return info.param.name; });

CBACnetAPINPDU Decoded(const char* hex)
{
    const Octets octets = Hex(hex);
    CBACnetAPINPDU npdu;
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failure the
    // object is still returned, so later checks in the test may fail as well.
    EXPECT_NE(npdu.Decode(octets.data(), static_cast<uint16_t>(octets.size())), 0) << hex;
    return npdu;
}

std::string Encoded(CBACnetAPINPDU& npdu, uint16_t len = 64)
{
    // The length is both the size of the buffer and the limit given to Encode. When Encode refuses
    // and returns 0, the text is empty.
    std::vector<uint8_t> buf(len);
    return ToHex(buf.data(), npdu.Encode(buf.data(), len));
}

TEST(NpduTest, DecodesFields)
{
    CBACnetAPINPDU plain = Decoded("01 00");
    EXPECT_FALSE(plain.IsExpectingReply());
    EXPECT_TRUE(Decoded("01 04").IsExpectingReply());

    // 01 2C, then destination 01 02 with address 05, source 00 02 with address 00 7F, and hop
    // count FE. Networks are big-endian, so 01 02 is 258. Control 2C is 20 + 08 + 04, hence the
    // expected reply.
    CBACnetAPINPDU routed = Decoded("01 2C 01 02 01 05 00 02 02 00 7F FE");
    EXPECT_EQ(routed.destination_network, 258);
    EXPECT_EQ(routed.destination_address_length, 1);
    EXPECT_EQ(routed.destination_address[0], 0x05);
    EXPECT_EQ(routed.source_network, 2);
    EXPECT_EQ(routed.source_address_length, 2);
    EXPECT_EQ(routed.hop_count, 0xFE);
    EXPECT_TRUE(routed.IsExpectingReply());

    CBACnetAPINPDU proprietary = Decoded("01 80 80 01 04");
    EXPECT_EQ(proprietary.message_type, 0x80);
    // Message types from 80 up carry a vendor id behind the type: 01 04 is 260.
    EXPECT_EQ(proprietary.vendor_id, 260);

    CBACnetAPINPDU zeroSource = Decoded("01 08 00 02 00");
    EXPECT_EQ(zeroSource.source_network, 2);
    EXPECT_EQ(zeroSource.source_address_length, 0);
    EXPECT_EQ(zeroSource.GetSourceAddress(), 0u);
}

TEST(NpduTest, SourceAddressKeepsEveryOctet)
{
    // The octets are read as one big-endian number. Six of them fill 48 bits, so a 32-bit result
    // would lose the first two.
    EXPECT_EQ(Decoded("01 08 00 02 06 C0 A8 01 0A BA C0").GetSourceAddress(), 0xC0A8010ABAC0u);
    EXPECT_EQ(Decoded("01 08 00 02 02 00 7F").GetSourceAddress(), 127u);
    EXPECT_EQ(Decoded("01 08 00 02 01 2A").GetSourceAddress(), 42u);
    EXPECT_EQ(Decoded("01 08 00 02 05 01 02 03 04 05").GetSourceAddress(), 0x0102030405u);

    CBACnetAPINPDU notValid;
    const uint8_t address[] = {0xC0, 0xA8, 0x01, 0x0A, 0xBA, 0xC0};
    // The source is set, but no decode has made the header valid, and GetSourceAddress gives 0 for
    // a header that is not valid.
    notValid.SetSource(2, address, 6);
    EXPECT_EQ(notValid.GetSourceAddress(), 0u);
}

TEST(NpduTest, EncodesWhatDecodes)
{
    for (const char* hex : {"01 00", "01 04", "01 20 00 05 00 FF", "01 2C 00 07 01 05 00 02 02 00 7F FE",
                            "01 08 00 02 06 C0 A8 01 0A BA C0", "01 80 80 01 04", "01 80 01"})
    {
        const Octets octets = Hex(hex);
        CBACnetAPINPDU npdu;
        npdu.Decode(octets.data(), static_cast<uint16_t>(octets.size()));
        // 01 80 01 is too short to decode, so control and message type are set by hand. For the
        // other headers this changes nothing that is written: without control bit 80 the message
        // type is ignored.
        npdu.control = octets[1];
        npdu.message_type = octets.size() > 2 ? octets[2] : 0;
        if (std::string(hex) == "01 80 01")
            EXPECT_EQ(Encoded(npdu), "01 80 01") << "the content of a network message is never written";
        else
            EXPECT_EQ(Encoded(npdu), hex);
    }
    // A source of length 0 decodes but cannot be written.
    CBACnetAPINPDU zeroSource = Decoded("01 08 00 02 00");
    EXPECT_EQ(Encoded(zeroSource), "");
    // Any version is written as 1; fields of absent parts are ignored.
    CBACnetAPINPDU npdu;
    npdu.version = 7;
    npdu.destination_network = 9;
    // Just bit 04 is set, so the destination network 9 is left out. The object was never decoded,
    // which shows that Encode does not ask for a valid header.
    npdu.SetControlBits(0x04);
    EXPECT_EQ(Encoded(npdu), "01 04");
}

TEST(NpduTest, EncodeNeedsExactRoom)
{
    CBACnetAPINPDU npdu;
    const uint8_t mac[] = {0xC0, 0xA8, 0x01, 0x0A, 0xBA, 0xC0};
    // The arguments are hop count, network, address and length. The call sets control bit 20
    // itself, and SetControlBits adds 04 to it, giving 24.
    ASSERT_TRUE(npdu.SetDestination(255, 5, mac, 6));
    npdu.SetControlBits(0x04);
    EXPECT_EQ(npdu.control, 0x24);
    // 2 + 2 + 1 + 6 + 1 = 12 octets. With one octet less nothing is reported as written, not a
    // shortened header.
    EXPECT_EQ(Encoded(npdu, 12), "01 24 00 05 06 C0 A8 01 0A BA C0 FF");
    EXPECT_EQ(Encoded(npdu, 11), "");
    EXPECT_EQ(Encoded(npdu, 1), "");
    EXPECT_EQ(npdu.Encode(nullptr, 20), 0);
}

TEST(NpduTest, SettersFollowTheirRules)
{
    const uint8_t address[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CBACnetAPINPDU npdu = Decoded("01 20 00 05 00 FF");
    // Network 0 with no address takes the destination away by clearing its control bit. The old
    // network 5 and hop count FF stay in the fields, and the 7 is not stored.
    EXPECT_TRUE(npdu.SetDestination(7, 0, nullptr, 0));
    EXPECT_EQ(npdu.control, 0x00);
    EXPECT_EQ(npdu.hop_count, 0xFF);
    EXPECT_EQ(npdu.destination_network, 5);

    // An address alone is enough to set the destination bit, even with network 0.
    EXPECT_TRUE(npdu.SetDestination(255, 0, address, 1));
    EXPECT_EQ(npdu.control, 0x20);
    EXPECT_EQ(npdu.destination_network, 0);
    EXPECT_EQ(npdu.destination_address_length, 1);

    // Refused for its length of 8; the network still being 0 shows that nothing was stored before
    // the check. The source refuses 7 in the same way.
    EXPECT_FALSE(npdu.SetDestination(1, 9, address, 8));
    EXPECT_EQ(npdu.destination_network, 0);
    EXPECT_FALSE(npdu.SetSource(9, address, 7));
    EXPECT_EQ(npdu.source_network, 0);

    // Accepted and stored, but the source bit stays clear, as a source without an address can't be
    // encoded.
    EXPECT_TRUE(npdu.SetSource(9, nullptr, 0));
    EXPECT_EQ(npdu.source_network, 9);
    EXPECT_EQ(npdu.control & 0x08, 0);
    EXPECT_TRUE(npdu.SetSource(9, address, 2));
    EXPECT_EQ(npdu.control & 0x08, 0x08);
    EXPECT_EQ(npdu.IsValid(), true) << "setters leave the validity flag alone";
    npdu.Clear();
    EXPECT_FALSE(npdu.IsValid());
    EXPECT_EQ(npdu.control, 0);
    EXPECT_EQ(npdu.source_network, 0);
}

TEST(NpduTest, DumpsEveryField)
{
    CBACnetAPINPDU npdu = Decoded("01 20 01 02 00 FF");
    char buf[600];
    const int n = npdu.ToXML(buf, sizeof buf, "npdu");
    // Control, destination network and message type are in hex, the source network and hop count
    // in decimal. Addresses are padded to their full 7 and 6 octets, whatever their length.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
              "<npdu><api_npdu version='1' control='20' destination_network='0102' "
              "destination_address='00000000000000' destination_address_length='0' source_network='0' "
              "source_address='000000000000' source_address_length='0' hop_count='255' message_type='00' "
              "vendor_id='0' /></npdu>");
    const int bare = npdu.ToXML(buf, sizeof buf, nullptr);
    EXPECT_EQ(std::string(buf, 10), "<api_npdu ");
    // The wrapper is "<npdu>" with 6 characters and "</npdu>" with 7, together 13.
    EXPECT_EQ(bare, n - 13);
    // Every buffer too small gives 0.
    for (int len = 1; len <= n; ++len)
    {
        std::vector<char> small(static_cast<size_t>(len));
        EXPECT_EQ(npdu.ToXML(small.data(), len, "npdu"), 0) << len;
    }
    CBACnetAPINPDU blank;
    EXPECT_EQ(blank.ToXML(buf, sizeof buf, "npdu"), 7);
    EXPECT_STREQ(buf, "<npdu/>");
    EXPECT_EQ(blank.ToXML(buf, sizeof buf, nullptr), 11);
    EXPECT_STREQ(buf, "<api_npdu/>");
    EXPECT_EQ(blank.ToXML(nullptr, 10, "x"), 0);
}

} // namespace

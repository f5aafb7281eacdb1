// Framing of outgoing NPDUs: known answers, limits and the trip through the parser.
#include "TestFrames.h"
#include "datalink/FrameBuilder.h"
#include "datalink/FrameParser.h"

#include <gtest/gtest.h>

namespace
{

// Pins down the octets that the frame builders write into a caller's buffer and the lengths they
// return, then sends built Ethernet frames through the receive parser. Expected frames are spelled
// out in hex, so a change of header, length field or padding shows as a text difference. A refused
// input, such as an empty NPDU or a buffer too small, is expected to return 0. The tests share
// only constants and can run in any order.
const Octets kWhoIs = Hex("01 20 ff ff 00 ff 10 08");
const uint8_t kSource[6] = {0x02, 0, 0, 0, 0, 0x01};

TEST(FrameBuilder, EthernetBroadcastIsPaddedTo60Octets)
{
    uint8_t out[kMaxBuiltFrame];
    const size_t n = BuildEthernetFrame(nullptr, kSource, kWhoIs.data(), 8, out, sizeof out);
    // The length field 00 0b is 3 LLC octets + 8 of NPDU and leaves out the 35 zeros that fill 25
    // octets up to 60. The null destination comes out as the broadcast MAC.
    EXPECT_EQ(ToHex(out, n), ToHex(Hex("ff ff ff ff ff ff 02 00 00 00 00 01 00 0b 82 82 03 "
                                       "01 20 ff ff 00 ff 10 08 "
                                       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                       "00 00 00 00 00 00 00 00 00 00 00 00 00 00")));
}

TEST(FrameBuilder, EthernetUnicastAndLimits)
{
    const Octets dest = Hex("02 00 00 00 00 09");
    uint8_t out[kMaxBuiltFrame];
    Octets npdu(20, 0x11);
    // 17 + 20 = 37 octets, padded to 60.
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 20, out, sizeof out), 60u);
    EXPECT_EQ(ToHex(out, 17), "02 00 00 00 00 09 02 00 00 00 00 01 00 17 82 82 03");
    // One octet over the limit, so the refused 1498 call below still has real octets behind its
    // pointer.
    npdu.assign(1498, 0x22);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 1497, out, sizeof out), 1514u);
    EXPECT_EQ(ToHex(out + 12, 2), "05 dc");
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 1498, out, sizeof out), 0u);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 0, out, sizeof out), 0u);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, nullptr, 8, out, sizeof out), 0u);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), nullptr, npdu.data(), 8, out, sizeof out), 0u);
    // The unpadded 25 octets would fit in 59; the padded size of 60 decides.
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 8, out, 59), 0u);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 100, out, 116), 0u);
    EXPECT_EQ(BuildEthernetFrame(dest.data(), kSource, npdu.data(), 100, out, 117), 117u);
}

TEST(FrameBuilder, BVLCDatagrams)
{
    uint8_t out[kMaxBuiltFrame];
    size_t n = BuildBVLCDatagram(true, kWhoIs.data(), 8, out, sizeof out);
    EXPECT_EQ(ToHex(out, n), "81 0b 00 0c 01 20 ff ff 00 ff 10 08");
    n = BuildBVLCDatagram(false, kWhoIs.data(), 8, out, sizeof out);
    EXPECT_EQ(ToHex(out, n), "81 0a 00 0c 01 20 ff ff 00 ff 10 08");
    const Octets big(1498, 0x33);
    EXPECT_EQ(BuildBVLCDatagram(false, big.data(), 1497, out, sizeof out), 1501u);
    // 05 dd is 1501: the BVLC length counts its own 4 header octets as well as the 1497 of the
    // NPDU.
    EXPECT_EQ(ToHex(out, 4), "81 0a 05 dd");
    EXPECT_EQ(BuildBVLCDatagram(false, big.data(), 1498, out, sizeof out), 0u);
    EXPECT_EQ(BuildBVLCDatagram(false, big.data(), 0, out, sizeof out), 0u);
    EXPECT_EQ(BuildBVLCDatagram(false, nullptr, 8, out, sizeof out), 0u);
    EXPECT_EQ(BuildBVLCDatagram(false, big.data(), 8, out, 11), 0u);
}

// What the builder frames, the parser takes back to the same NPDU.
TEST(FrameBuilder, EthernetFramesParseBackToTheirNpdu)
{
    ReceiveFilter filter;
    const uint8_t own[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::copy(own, own + 6, filter.ownMAC);
    filter.ethernetEnabled = true;
    // 43 fills the 60 octets exactly (17 + 43) and 44 is the first length without padding. Below
    // that the parser must drop the padding by the length field.
    for (uint16_t length : {1, 8, 43, 44, 100, 1497})
    {
        const Octets npdu(length, static_cast<uint8_t>(length));
        uint8_t out[kMaxBuiltFrame];
        const size_t n = BuildEthernetFrame(own, kSource, npdu.data(), length, out, sizeof out);
        const ReceivedFrame r =
            ParseReceivedFrame(out, static_cast<uint32_t>(n), static_cast<uint32_t>(n), filter);
        ASSERT_EQ(r.kind, FrameKind::BACnetEthernet) << length;
        EXPECT_EQ(ToHex(r.payload, r.payloadLength), ToHex(npdu)) << length;
        EXPECT_EQ(ToHex(r.sourceMAC, 6), "02 00 00 00 00 01");
    }
}

} // namespace

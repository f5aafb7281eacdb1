// BVLC header reader: the header octets of each function, bounded by the octets that arrived.
#include "bacnetapi/BACnetVirtualLinkLayer.h"

#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"
#include "bacnetapi/ByteReader.h"

namespace HCWBACnetAPI
{

namespace
{

// Reads the link header at the start of a datagram and tells the caller how many octets to pass
// over to reach the NPDU. The type octet decides the path: IPv6 gives a fixed size, BACnet/IP goes
// on to the length field and a table of header sizes by function, and other types give 0. The
// fields are stored as they are read, so after a failure they may hold values from the rejected
// header; success shows in the return value.
constexpr uint16_t kBVLCHeaderOctets = 4;
constexpr uint16_t kIPv6HeaderOctets = 3;
constexpr const char* kTypeName = "virtual_linklayer";

// Octets in front of the NPDU (or of the end of the message) for the functions with extra fields;
// every other function has the plain four-octet header.
struct BVLCFunctionRow
{
    BVLCFunction function;
    uint16_t headerOctets;
};

// A forwarded NPDU has 10 because the four common octets are followed by the sender's IP address
// (4) and port (2).
constexpr BVLCFunctionRow kFunctionHeaders[] = {
    {kBVLCResult, 6},
    {kWriteBroadcastDistributionTable, 14},
    {kReadBroadcastDistributionTable, 4},
    {kReadBroadcastDistributionTableAck, 14},
    {kForwardedNPDU, 10},
    {kRegisterForeignDevice, 6},
    {kReadForeignDeviceTable, 4},
    {kReadForeignDeviceTableAck, 14},
    {kDeleteForeignDeviceTableEntry, 10},
};

uint16_t HeaderOctetsOf(uint8_t function)
{
    for (const BVLCFunctionRow& row : kFunctionHeaders)
        if (row.function == function)
            return row.headerOctets;
    // Functions without a row end here, such as kOriginalUnicastNPDU with 4.
    return kBVLCHeaderOctets;
}

uint16_t Fail(const char* text)
{
    BACnetTrace(text);
    return 0;
}

} // namespace

void BACnetVirtualLinkLayer::Reset()
{
    BACnetDataTypesBase::Reset();
    bvlcType = 0;
    bvlcFunction = 0;
    bvlcLength = 0;
}

int BACnetVirtualLinkLayer::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    // The length is unsigned and the writer takes an int, so larger values are capped to keep them
    // from turning negative.
    const int cap = len > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(len);
    const int n = WriteXMLEmptyElement(buf, cap, elementName, kTypeName);
    return n < 0 ? 0 : n;
}

uint16_t BACnetVirtualLinkLayer::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return Fail("BACnetVirtualLinkLayer::Decode - Invalid prameters");
    Reset();
    // Three octets cover the two reads below, whose results are therefore not checked.
    if (len < kIPv6HeaderOctets)
        return Fail("BACnetVirtualLinkLayer::Decode - Too short");
    ByteReader in(data, len);
    in.Get(bvlcType);
    in.Get(bvlcFunction);
    // Returns before the length is read, so bvlcLength stays 0 for IPv6.
    if (bvlcType == kBVLCTypeBACnetIPv6)
        return kIPv6HeaderOctets;
    if (bvlcType != kBVLCTypeBACnetIP)
        return Fail("BACnetVirtualLinkLayer::Decode - Not a BACnet/IP header");
    uint64_t length = 0;
    // Fails for a BACnet/IP header of exactly three octets, where only one is left for the length.
    if (!in.GetBigEndian(length, 2))
        return Fail("BACnetVirtualLinkLayer::Decode - BVLC length cut short");
    bvlcLength = static_cast<uint16_t>(length);
    // With 81 0A 00 0C and 12 octets received the result is 4; with only 10 received the announced
    // 12 is too long and the result is 0.
    const uint16_t header = HeaderOctetsOf(bvlcFunction);
    // Neither the header nor the message it announces may claim octets that did not arrive.
    if (header > len || bvlcLength > len)
        return Fail("BACnetVirtualLinkLayer::Decode - Longer than the octets received");
    return header;
}

uint16_t BACnetVirtualLinkLayer::Encode(uint8_t*, uint16_t)
{
    return Fail("BACnetVirtualLinkLayer::Encode - Not supported");
}

bool BACnetVirtualLinkLayer::Assign(const BACnetVirtualLinkLayer* source)
{
    if (!BACnetDataTypesBase::Assign(source))
        return false;
    bvlcType = source->bvlcType;
    bvlcFunction = source->bvlcFunction;
    bvlcLength = source->bvlcLength;
    return true;
}

int BACnetVirtualLinkLayer::GetTypeName(char* buf, int len) const
{
    const int n = FormatText(buf, len, "%s", kTypeName);
    return n < 0 ? 0 : n;
}

} // namespace HCWBACnetAPI

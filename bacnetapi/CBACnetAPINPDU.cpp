// Network-layer header: bounded decode, encode through one sink, source address and XML dump.
#include "bacnetapi/CBACnetAPINPDU.h"

#include <cstring>

#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"
#include "bacnetapi/ByteReader.h"
#include "bacnetapi/OctetSink.h"

namespace HCWBACnetAPI
{

namespace
{

// Decode refuses a header with another version. Encode writes this constant and not the version
// field, so a header that was only cleared (version 0) still goes out as version 1.
constexpr uint8_t kProtocolVersion = 1;

// Octets of the fixed part that follows the type octet of a standard network-layer message.
struct NetworkMessageRow
{
    NPDUMessageType type;
    uint8_t fixedOctets;
};

// Who-Is-Router-To-Network has no row because its two octets may be absent; StepOverNetworkMessage
// tests it on its own.
constexpr NetworkMessageRow kNetworkMessages[] = {
    {kIAmRouterToNetwork, 2},        {kICouldBeRouterToNetwork, 2},      {kRejectMessageToNetwork, 3},
    {kRouterBusyToNetwork, 2},       {kRouterAvailableToNetwork, 2},     {kInitializeRoutingTable, 0},
    {kInitializeRoutingTableAck, 0}, {kEstablishConnectionToNetwork, 3}, {kDisconnectConnectionToNetwork, 2},
};

// Lets a failing check trace its reason and return in one statement. 0 is free to mean failure
// because a header takes at least two octets.
uint16_t Fail(const char* text)
{
    BACnetTrace(text);
    return 0;
}

// Steps over the fixed part of a network-layer message; false when it runs past the octets given.
bool StepOverNetworkMessage(ByteReader& in, uint8_t type, uint16_t& vendorId)
{
    // From 0x80 up, a two-octet vendor identifier follows the type. vendorId is written only here,
    // so for other types the caller's value stays.
    if (type >= kFirstProprietaryMessage)
    {
        uint64_t vendor = 0;
        if (!in.GetBigEndian(vendor, 2))
            return false;
        vendorId = static_cast<uint16_t>(vendor);
        return true;
    }
    // The network number of a Who-Is-Router-To-Network is optional.
    if (type == kWhoIsRouterToNetwork)
        return in.Remaining() < 2 || in.Skip(2);
    // Type 0x03 steps over 3 octets and type 0x06 over none. The position then stands in front of
    // whatever follows the fixed part.
    for (const NetworkMessageRow& row : kNetworkMessages)
        if (row.type == type)
            return in.Skip(row.fixedOctets);
    return true; // reserved types carry nothing known
}

} // namespace

void CBACnetAPINPDU::Clear()
{
    valid = false;
    version = 0;
    control = 0;
    destination_network = 0;
    // The whole array is zeroed because ToXML prints all seven octets whatever
    // destination_address_length says.
    std::memset(destination_address, 0, sizeof destination_address);
    destination_address_length = 0;
    source_network = 0;
    std::memset(source_address, 0, sizeof source_address);
    source_address_length = 0;
    hop_count = 0;
    message_type = 0;
    vendor_id = 0;
}

bool CBACnetAPINPDU::HasBit(uint8_t bit) const
{
    return IsBitSet(control, bit);
}

bool CBACnetAPINPDU::IsExpectingReply() const
{
    return HasBit(kNPDUBitExpectingReply);
}

// Takes a mask, while HasBit takes a bit number: expecting reply is bit 2, so its mask is 0x04.
// Bits can be switched on here but not off. Encode goes by these bits, so a destination or source
// bit set this way needs its fields filled as well.
void CBACnetAPINPDU::SetControlBits(uint8_t bits)
{
    control = static_cast<uint8_t>(control | bits);
}

bool CBACnetAPINPDU::SetDestination(uint8_t hopCount, uint16_t network, const uint8_t* address,
                                    uint8_t addressLength)
{
    // Both tests come before the first assignment, so a refused call leaves the header as it was.
    if (addressLength > kMaxDestinationAddress || (addressLength > 0 && address == nullptr))
        return false;
    // Clearing drops only the bit; the old network, address and hop count stay in their fields and
    // Encode skips them. A nonzero network without an address goes on below and means a broadcast
    // on that network.
    if (network == 0 && addressLength == 0)
    {
        control = SetBit(control, kNPDUBitDestination, false);
        return true;
    }
    hop_count = hopCount;
    destination_network = network;
    destination_address_length = addressLength;
    if (addressLength > 0)
        std::memcpy(destination_address, address, addressLength);
    control = SetBit(control, kNPDUBitDestination, true);
    return true;
}

bool CBACnetAPINPDU::SetSource(uint16_t network, const uint8_t* address, uint8_t addressLength)
{
    if (addressLength > kMaxSourceAddress || (addressLength > 0 && address == nullptr))
        return false;
    source_network = network;
    source_address_length = addressLength;
    // Encode refuses a source with length 0, so the bit is switched on only together with an
    // address.
    if (addressLength > 0)
    {
        std::memcpy(source_address, address, addressLength);
        control = SetBit(control, kNPDUBitSource, true);
    }
    return true;
}

uint64_t CBACnetAPINPDU::GetSourceAddress() const
{
    // valid is set by a successful Decode and not by SetSource, so filling in a source does not by
    // itself make this return it.
    if (!valid || source_address_length == 0 || source_address_length > kMaxSourceAddress)
        return 0;
    uint64_t address = 0;
    // Octets 12 34 (hex) give 0x12, then 0x1234. Six octets need 48 bits and fit. Leading zeros
    // are lost: 00 05 and 05 both give 5, so compare source_address_length too where that matters.
    for (uint8_t i = 0; i < source_address_length; ++i)
        address = (address << 8) | source_address[i];
    return address;
}

// Reads the fields in wire order: version, control, destination, source, hop count, message type.
// The control bits decide which of them are present, and fields without their bit keep earlier
// values, so clear a reused object first, as CBACnetAPIResponce::Decode does. After a failure some
// fields may be filled, but valid stays false.
uint16_t CBACnetAPINPDU::Decode(const uint8_t* data, uint16_t len)
{
    valid = false;
    if (data == nullptr || len < 2)
        return Fail("CBACnetAPINPDU::Decode - Invalid prameters");
    ByteReader in(data, len);
    // The results of this read and the control read need no test, since len is at least 2.
    in.Get(version);
    if (version != kProtocolVersion)
        return Fail("CBACnetAPINPDU::Decode - Unknown protocol version");
    in.Get(control);
    if (HasBit(kNPDUBitReserved4) || HasBit(kNPDUBitReserved6))
        return Fail("CBACnetAPINPDU::Decode - Reserved control bit set");
    if (HasBit(kNPDUBitDestination))
    {
        uint64_t network = 0;
        if (!in.GetBigEndian(network, 2) || !in.Get(destination_address_length))
            return Fail("CBACnetAPINPDU::Decode - Destination cut short");
        destination_network = static_cast<uint16_t>(network);
        // The length comes from the message, so it must be checked against the array size before
        // Copy uses it.
        if (destination_address_length > kMaxDestinationAddress ||
            !in.Copy(destination_address, destination_address_length))
            return Fail("CBACnetAPINPDU::Decode - Invalid destination address");
    }
    if (HasBit(kNPDUBitSource))
    {
        uint64_t network = 0;
        if (!in.GetBigEndian(network, 2) || !in.Get(source_address_length))
            return Fail("CBACnetAPINPDU::Decode - Source cut short");
        source_network = static_cast<uint16_t>(network);
        std::memset(source_address, 0, sizeof source_address);
        if (source_address_length > kMaxSourceAddress || !in.Copy(source_address, source_address_length))
            return Fail("CBACnetAPINPDU::Decode - Invalid source address");
    }
    // The hop count belongs to the destination but stands behind the source. The octets 01 20 FF
    // FF 00 FF have bit 5 set: network 0xFFFF, address length 0, no source, hop count 255, and the
    // result is 6.
    if (HasBit(kNPDUBitDestination) && !in.Get(hop_count))
        return Fail("CBACnetAPINPDU::Decode - Hop count missing");
    if (HasBit(kNPDUBitNetworkMessage))
    {
        if (!in.Get(message_type) || !StepOverNetworkMessage(in, message_type, vendor_id))
            return Fail("CBACnetAPINPDU::Decode - Network-layer message cut short");
    }
    valid = true;
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t CBACnetAPINPDU::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len < 2)
        return Fail("CBACnetAPINPDU::Encode - Invalid prameters");
    const bool destination = HasBit(kNPDUBitDestination);
    const bool source = HasBit(kNPDUBitSource);
    if (destination && destination_address_length > kMaxDestinationAddress)
        return Fail("CBACnetAPINPDU::Encode - Destination address too long");
    // A destination may have length 0, which is a broadcast; a source may not, because it names
    // one station.
    if (source && (source_address_length == 0 || source_address_length > kMaxSourceAddress))
        return Fail("CBACnetAPINPDU::Encode - Invalid source address length");
    OctetSink out(buf, len);
    out.Put(kProtocolVersion);
    out.Put(control);
    if (destination)
    {
        out.PutBigEndian(destination_network, 2);
        out.Put(destination_address_length);
        out.Put(destination_address, destination_address_length);
    }
    if (source)
    {
        out.PutBigEndian(source_network, 2);
        out.Put(source_address_length);
        out.Put(source_address, source_address_length);
    }
    if (destination)
        out.Put(hop_count);
    if (HasBit(kNPDUBitNetworkMessage))
    {
        out.Put(message_type);
        if (message_type >= kFirstProprietaryMessage)
            out.PutBigEndian(vendor_id, 2);
    }
    // One test after the last write covers all the writes above. On failure buf may already hold
    // part of the header, so its content must not be used.
    if (out.Overflow())
        return Fail("CBACnetAPINPDU::Encode - Not enugh BYTES left in buffer");
    return static_cast<uint16_t>(out.Size());
}

int CBACnetAPINPDU::GetTypeName(char* buf, int len) const
{
    const int n = FormatText(buf, len, "api_npdu");
    return n < 0 ? 0 : n;
}

int CBACnetAPINPDU::ToXML(char* buf, int len, const char* elementName) const
{
    char typeName[16];
    if (buf == nullptr || len <= 0 || GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    if (!valid)
    {
        const int n = WriteXMLEmptyElement(buf, len, elementName, typeName);
        return n < 0 ? 0 : n;
    }
    const uint8_t* d = destination_address;
    const uint8_t* s = source_address;
    XMLDumpBuilder xml(buf, len);
    xml.Open(elementName);
    if (xml.Ok())
        xml.AddRequired(FormatText(
            xml.Cursor(), xml.Left(),
            "<api_npdu version='%d' control='%02X' destination_network='%04X' "
            "destination_address='%02X%02X%02X%02X%02X%02X%02X' destination_address_length='%d' "
            "source_network='%d' source_address='%02X%02X%02X%02X%02X%02X' source_address_length='%d' "
            "hop_count='%d' message_type='%02X' vendor_id='%d' />",
            version, control, destination_network, d[0], d[1], d[2], d[3], d[4], d[5], d[6],
            destination_address_length, source_network, s[0], s[1], s[2], s[3], s[4], s[5],
            source_address_length, hop_count, message_type, vendor_id));
    xml.Close(elementName);
    return xml.Result();
}

} // namespace HCWBACnetAPI

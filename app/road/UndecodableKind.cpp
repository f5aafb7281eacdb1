// What is wrong with a received message that cannot be decoded, and who sent it.
#include "app/road/UndecodableKind.h"

#include "bacnetapi/CBACnetAPINPDU.h"
#include "datalink/NetworkTypes.h"
#include "settings/RepeatLimit.h"

#include <algorithm>

using namespace HCWBACnetAPI;

namespace
{

// Both functions decode the NPDU header anew from the raw octets and turn what they find into a
// short text. UndecodableKind works from the outside in (length, version, header, network message,
// PDU type) and the first check that fits gives the text, so each check relies on those before it.
// UndecodableSender starts from the link sender and adds the routed one only from a header that
// decoded.
constexpr uint8_t kNetworkMessageBit = 0x80;
constexpr uint8_t kSourceBit = 0x08;
constexpr unsigned kLastPDUType = 7;
// The network message types whose fixed part the header's decoder knows.
constexpr unsigned kLastKnownNetworkMessage = 9;

const char* const kPDUNames[kLastPDUType + 1] = {"Confirmed-Request",
                                                 "Unconfirmed-Request",
                                                 "SimpleACK",
                                                 "ComplexACK",
                                                 "SegmentACK",
                                                 "Error",
                                                 "Reject",
                                                 "Abort"};

} // namespace

std::string UndecodableKind(const uint8_t* npdu, uint16_t length, uint16_t consumed)
{
    if (npdu == nullptr || length < 2)
        return "NPDU cut short";
    if (npdu[0] != 1)
        return "NPDU version other than 1";
    CBACnetAPINPDU header;
    const uint16_t headerLength = header.Decode(npdu, length);
    if (headerLength == 0)
        return "NPDU header cut short or malformed";
    if ((header.control & kNetworkMessageBit) != 0)
        return header.message_type <= kLastKnownNetworkMessage
                   ? "network message type " + std::to_string(header.message_type)
                   : "network message of an unknown type";
    if (headerLength >= length)
        return "no APDU";
    // The PDU type is the high four bits of the first APDU octet: 0x30 gives 3, "ComplexACK".
    // Values 8 to 15 have no entry in kPDUNames and must be turned away before the lookup.
    const unsigned type = npdu[headerLength] >> 4;
    if (type > kLastPDUType)
        return "unknown PDU type";
    const std::string name = kPDUNames[type];
    // Octets are left over only when the decode succeeded short of the end. 0 (it failed) and the
    // full length (decoded to the end, yet invalid) both get the text below.
    if (consumed > 0 && consumed < length)
        return name + " with octets past its end";
    return name + " cut short or malformed";
}

std::string UndecodableSender(int networkType, const uint8_t* ip, const uint8_t* mac, const uint8_t* npdu,
                              uint16_t length)
{
    std::string sender = FrameSenderText(ip, ip != nullptr ? BIPAddressPort(ip) : 0, mac,
                                         networkType == NETWORK_BACNET_MSTP ? 1 : 6);
    // Values read from a header that does not decode are noise, not a device.
    CBACnetAPINPDU header;
    // The length comes from the message, so it is capped at kMaxSourceAddress before the address
    // is read.
    if (npdu != nullptr && header.Decode(npdu, length) > 0 && (header.control & kSourceBit) != 0 &&
        header.source_address_length > 0)
        sender += RoutedSenderText(
            header.source_network, header.source_address,
            std::min<std::size_t>(header.source_address_length, CBACnetAPINPDU::kMaxSourceAddress));
    return sender;
}

// What is wrong with a received message that cannot be decoded.
#include "app/road/UndecodableKind.h"

#include "bacnetapi/CBACnetAPINPDU.h"

using namespace HCWBACnetAPI;

namespace
{

constexpr uint8_t kNetworkMessageBit = 0x80;
constexpr unsigned kLastPDUType = 7;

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
        return "NPDU version " + std::to_string(npdu[0]);
    CBACnetAPINPDU header;
    const uint16_t headerLength = header.Decode(npdu, length);
    if (headerLength == 0)
        return "NPDU header cut short or malformed";
    if ((header.control & kNetworkMessageBit) != 0)
        return "network message type " + std::to_string(header.message_type);
    if (headerLength >= length)
        return "no APDU";
    const unsigned type = npdu[headerLength] >> 4;
    if (type > kLastPDUType)
        return "unknown PDU type " + std::to_string(type);
    const std::string name = kPDUNames[type];
    if (consumed > 0 && consumed < length)
        return name + " with octets past its end";
    return name + " cut short or malformed";
}

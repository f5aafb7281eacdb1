// Receive filters of the capture links: Ethernet II/IPv4/UDP and 802.3/LLC frames
// checked against the captured length, giving the payload to hand upwards.
#include "datalink/FrameParser.h"

#include <cstring>

#include "bacnetapi/BACnetVirtualLinkLayer.h"

namespace
{

constexpr uint32_t kEthernetHeader = 14;     // destination, source, type or length
constexpr uint32_t kMaxEthernetFrame = 1518; // the longest frame on the wire
constexpr uint32_t kMinIPHeader = 20;
constexpr uint32_t kUDPHeader = 8;
constexpr uint8_t kProtocolUDP = 17;
constexpr uint8_t kLLC[3] = {0x82, 0x82, 0x03}; // DSAP, SSAP, UI
constexpr uint32_t kLLCHeader = sizeof kLLC;

struct FaultText
{
    FrameFault fault;
    const char* text;
};

constexpr FaultText kFaultTexts[] = {
    {FrameFault::None, "no fault"},
    {FrameFault::EthernetHeaderCut, "frame shorter than an Ethernet header"},
    {FrameFault::IPHeaderCut, "IPv4 header cut short"},
    {FrameFault::IPNotVersion4, "IP version is not 4"},
    {FrameFault::IPHeaderLengthTooSmall, "IPv4 header length below 20 octets"},
    {FrameFault::IPTotalLengthTooSmall, "IPv4 total length below its headers"},
    {FrameFault::IPTotalLengthPastFrame, "IPv4 total length runs past the captured frame"},
    {FrameFault::UDPHeaderCut, "UDP header cut short"},
    {FrameFault::UDPLengthDisagrees, "UDP length disagrees with the IPv4 length"},
    {FrameFault::LLCLengthTooSmall, "802.3 length below the LLC header"},
    {FrameFault::LLCLengthPastFrame, "802.3 length runs past the captured frame"},
    {FrameFault::BVLCNotBACnetIP, "not a BACnet/IP virtual-link header"},
    {FrameFault::BVLCLengthBelowHeader, "BVLC length below its header"},
    {FrameFault::BVLCLengthPastDatagram, "BVLC length runs past the UDP datagram"},
    {FrameFault::BVLCNoNpdu, "BVLC message carries no NPDU"},
    {FrameFault::BVLCFunctionWithoutNpdu, "BVLC function without an NPDU"},
};

// The BVLC functions that carry an NPDU.
bool CarriesNpdu(uint8_t function)
{
    using namespace HCWBACnetAPI;
    return function == kForwardedNPDU || function == kDistributeBroadcastToNetwork ||
           function == kOriginalUnicastNPDU || function == kOriginalBroadcastNPDU;
}

// Octets of a Forwarded-NPDU's header before the originating device's B/IP
// address: four octets of IPv4 address, then two of UDP port.
constexpr uint16_t kForwardedAddressOffset = 4;
constexpr uint16_t kForwardedPortOffset = kForwardedAddressOffset + 4;

uint16_t Word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

ReceivedFrame Verdict(FrameKind kind, FrameFault fault = FrameFault::None)
{
    ReceivedFrame result;
    result.kind = kind;
    result.fault = fault;
    return result;
}

ReceivedFrame Malformed(FrameFault fault)
{
    return Verdict(FrameKind::Malformed, fault);
}

constexpr uint8_t kNoIP[4] = {0, 0, 0, 0};
constexpr uint8_t kAllOnesIP[4] = {0xFF, 0xFF, 0xFF, 0xFF};

constexpr uint8_t kBroadcastMAC[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Whether a datagram to this IPv4 destination, in a frame to this MAC, was sent
// to the program. A frame to the broadcast MAC is taken whatever its IPv4
// destination: a device whose netmask is wrong broadcasts to another mask's
// broadcast address, and finding it is part of commissioning. A frame to the
// adapter's own MAC was sent to the program when its destination is the
// program's own address or a broadcast it listens on (all ones, or its
// subnet's); one to another address of the adapter was not.
bool SentToProgram(const uint8_t* destinationMAC, const uint8_t* destination, const ReceiveFilter& filter)
{
    if (std::memcmp(destinationMAC, kBroadcastMAC, 6) == 0 || std::memcmp(filter.ownIP, kNoIP, 4) == 0)
        return true;
    if (std::memcmp(destination, filter.ownIP, 4) == 0 || std::memcmp(destination, kAllOnesIP, 4) == 0)
        return true;
    return std::memcmp(filter.directedBroadcast, kNoIP, 4) != 0 &&
           std::memcmp(destination, filter.directedBroadcast, 4) == 0;
}

// Ethernet II frame of type IPv4: a UDP datagram to the BACnet/IP port.
ReceivedFrame ParseIPv4(const uint8_t* frame, uint32_t capturedLength, const ReceiveFilter& filter)
{
    const uint8_t* ip = frame + kEthernetHeader;
    const uint32_t available = capturedLength - kEthernetHeader;
    if (available < kMinIPHeader)
        return Malformed(FrameFault::IPHeaderCut);
    if ((ip[0] >> 4) != 4)
        return Malformed(FrameFault::IPNotVersion4);
    const uint32_t headerLength = (ip[0] & 0x0Fu) * 4u;
    if (headerLength < kMinIPHeader)
        return Malformed(FrameFault::IPHeaderLengthTooSmall);
    if (headerLength > available)
        return Malformed(FrameFault::IPHeaderCut);
    if (ip[9] != kProtocolUDP || !SentToProgram(frame, ip + 16, filter))
        return Verdict(FrameKind::Ignored);
    const uint32_t totalLength = Word(ip + 2);
    // Fragments go to the reassembler whole: only the first one holds the
    // UDP header, so the port is judged once the datagram is complete.
    if ((Word(ip + 6) & 0x3FFF) != 0)
    {
        if (totalLength <= headerLength)
            return Malformed(FrameFault::IPTotalLengthTooSmall);
        if (totalLength > available)
            return Malformed(FrameFault::IPTotalLengthPastFrame);
        ReceivedFrame result = Verdict(FrameKind::IPFragment);
        result.payload = ip;
        result.payloadLength = static_cast<uint16_t>(totalLength);
        result.sourceIP = ip + 12;
        result.sourceMAC = frame + 6;
        return result;
    }
    if (headerLength + kUDPHeader > available)
        return Malformed(FrameFault::UDPHeaderCut);
    const uint8_t* udp = ip + headerLength;
    if (Word(udp + 2) != filter.bacnetPort)
        return Verdict(FrameKind::Ignored);

    if (totalLength < headerLength + kUDPHeader)
        return Malformed(FrameFault::IPTotalLengthTooSmall);
    if (totalLength > available)
        return Malformed(FrameFault::IPTotalLengthPastFrame);
    const uint32_t udpLength = Word(udp + 4);
    if (udpLength != totalLength - headerLength)
        return Malformed(FrameFault::UDPLengthDisagrees);

    ReceivedFrame result = Verdict(FrameKind::BACnetIP);
    result.payload = udp + kUDPHeader;
    result.payloadLength = static_cast<uint16_t>(udpLength - kUDPHeader);
    result.sourceIP = ip + 12;
    result.sourcePort = Word(udp);
    result.sourceMAC = frame + 6;
    return result;
}

// 802.3 frame with the BACnet LLC header: the NPDU follows the LLC header.
ReceivedFrame ParseLLC(const uint8_t* frame, uint32_t capturedLength, uint32_t wireLength)
{
    if (wireLength > kMaxEthernetFrame || capturedLength < kEthernetHeader + kLLCHeader ||
        std::memcmp(frame + kEthernetHeader, kLLC, kLLCHeader) != 0)
        return Verdict(FrameKind::Ignored);
    // The length field counts the LLC header and the NPDU, not the padding.
    const uint32_t length = Word(frame + 12);
    if (length < kLLCHeader)
        return Malformed(FrameFault::LLCLengthTooSmall);
    if (length > capturedLength - kEthernetHeader)
        return Malformed(FrameFault::LLCLengthPastFrame);

    ReceivedFrame result = Verdict(FrameKind::BACnetEthernet);
    result.payload = frame + kEthernetHeader + kLLCHeader;
    result.payloadLength = static_cast<uint16_t>(length - kLLCHeader);
    result.sourceMAC = frame + 6;
    return result;
}

} // namespace

const char* FrameFaultText(FrameFault fault)
{
    for (const FaultText& entry : kFaultTexts)
    {
        if (entry.fault == fault)
            return entry.text;
    }
    return "unknown fault";
}

bool IsForStation(const uint8_t* destination, size_t count, const uint8_t ownMAC[6])
{
    if (destination == nullptr || count == 0)
        return false;
    bool broadcast = true;
    for (size_t i = 0; i < count && broadcast; ++i)
        broadcast = destination[i] == 0xFF;
    if (broadcast)
        return true;
    return count >= 6 && ownMAC != nullptr && std::memcmp(destination, ownMAC, 6) == 0;
}

ReceivedFrame ParseReceivedFrame(const uint8_t* frame, uint32_t capturedLength, uint32_t wireLength,
                                 const ReceiveFilter& filter)
{
    if (frame == nullptr || capturedLength < kEthernetHeader)
        return Malformed(FrameFault::EthernetHeaderCut);
    if (!IsForStation(frame, 6, filter.ownMAC))
        return Verdict(FrameKind::Ignored);
    ReceivedFrame result = Verdict(FrameKind::Ignored);
    // Any IPv4 frame belongs to the BACnet/IP test alone while that link is on.
    if (filter.ipEnabled && frame[12] == 0x08 && frame[13] == 0x00)
        result = ParseIPv4(frame, capturedLength, filter);
    else if (filter.ethernetEnabled)
        result = ParseLLC(frame, capturedLength, wireLength);
    // A frame that cannot be read is still told by the station that sent it.
    if (result.kind == FrameKind::Malformed && result.sourceMAC == nullptr)
        result.sourceMAC = frame + 6;
    return result;
}

BVLCNpdu NpduAfterBVLC(const uint8_t* payload, uint16_t payloadLength, uint16_t headerLength,
                       uint16_t bvlcLength)
{
    BVLCNpdu result;
    if (payload == nullptr || headerLength == 0)
        result.fault = FrameFault::BVLCNotBACnetIP;
    else if (bvlcLength < headerLength)
        result.fault = FrameFault::BVLCLengthBelowHeader;
    else if (bvlcLength > payloadLength)
        result.fault = FrameFault::BVLCLengthPastDatagram;
    else if (bvlcLength == headerLength)
        result.fault = FrameFault::BVLCNoNpdu;
    else
    {
        result.npdu = payload + headerLength;
        result.length = static_cast<uint16_t>(bvlcLength - headerLength);
    }
    return result;
}

ReceivedFrame ParseReceivedNpdu(const uint8_t* frame, uint32_t capturedLength, uint32_t wireLength,
                                const ReceiveFilter& filter)
{
    ReceivedFrame result = ParseReceivedFrame(frame, capturedLength, wireLength, filter);
    if (result.kind != FrameKind::BACnetIP)
        return result;
    // The NPDU functions are passed over by the header length the stack gives
    // for them, Forwarded-NPDU included.
    HCWBACnetAPI::BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(result.payload, result.payloadLength);
    const bool bacnetIP = bvlc.bvlcType == HCWBACnetAPI::kBVLCTypeBACnetIP;
    BVLCNpdu inside;
    if (bacnetIP && !CarriesNpdu(bvlc.bvlcFunction))
        inside.fault = FrameFault::BVLCFunctionWithoutNpdu;
    else if (bacnetIP && header == 0)
        // The stack refuses a header or a length past the octets that arrived
        // without saying which: a length within them is short of the header.
        inside.fault = bvlc.bvlcLength > result.payloadLength ? FrameFault::BVLCLengthPastDatagram
                                                              : FrameFault::BVLCLengthBelowHeader;
    else
        inside = NpduAfterBVLC(result.payload, result.payloadLength, header, bvlc.bvlcLength);
    if (bacnetIP)
        result.bvlcFunction = bvlc.bvlcFunction;
    if (bacnetIP && inside.fault == FrameFault::None && bvlc.bvlcFunction == HCWBACnetAPI::kForwardedNPDU)
    {
        result.sourceIP = result.payload + kForwardedAddressOffset;
        result.sourcePort = Word(result.payload + kForwardedPortOffset);
    }
    result.fault = inside.fault;
    result.payload = inside.npdu;
    result.payloadLength = inside.length;
    return result;
}

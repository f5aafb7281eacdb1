// Fuzz target: the receive filters of captured frames, the BVLC bounds step
// and the whole receive path with the stack's BVLC decoder (Ethernet/IPv4/UDP/
// BVLC and 802.3/LLC). The first input octet chooses the enabled links, the
// wire length and whether the program's own IPv4 address is known (then only
// datagrams to it or to a broadcast it listens on are taken). The B/IP address
// a Forwarded-NPDU names lies inside the frame, behind the BVLC header's first
// four octets and before the NPDU.
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "datalink/FrameBuilder.h"
#include "datalink/FrameParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// Reads every octet of a range so that the sanitizer sees any that lie
// outside the input.
unsigned Touch(const uint8_t* data, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

void CheckInside(const uint8_t* inner, size_t innerLength, const uint8_t* outer, size_t outerLength)
{
    if (inner < outer || inner + innerLength > outer + outerLength)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFF)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t* frame = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);

    ReceiveFilter filter;
    const uint8_t own[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::memcpy(filter.ownMAC, own, 6);
    filter.bacnetPort = 0xBAC0;
    filter.ipEnabled = (flags & 1) != 0;
    filter.ethernetEnabled = (flags & 2) != 0;
    const uint32_t wire = (flags & 4) ? length + (flags >> 3) * 64u : length;
    if (flags & 0x80)
    {
        const uint8_t ownIP[4] = {10, 201, 0, 5};
        const uint8_t directed[4] = {10, 201, 0, 255};
        std::memcpy(filter.ownIP, ownIP, 4);
        std::memcpy(filter.directedBroadcast, directed, 4);
    }

    const ReceivedFrame r = ParseReceivedFrame(frame, length, wire, filter);
    volatile unsigned sink = 0;
    if (r.kind == FrameKind::BACnetIP || r.kind == FrameKind::BACnetEthernet)
    {
        CheckInside(r.payload, r.payloadLength, frame, length);
        CheckInside(r.sourceMAC, 6, frame, length);
        sink = sink + Touch(r.payload, r.payloadLength);
    }
    if (r.kind == FrameKind::BACnetIP)
    {
        CheckInside(r.sourceIP, 4, frame, length);
        // Header octets and BVLC length stand for whatever the stack's decoder
        // reports; the step must bound the NPDU by the datagram regardless.
        const uint16_t header = static_cast<uint16_t>((flags >> 3) * 2);
        const uint16_t bvlcLength =
            r.payloadLength >= 4 ? static_cast<uint16_t>(r.payload[2] << 8 | r.payload[3]) : 0;
        const BVLCNpdu npdu = NpduAfterBVLC(r.payload, r.payloadLength, header, bvlcLength);
        if (npdu.fault == FrameFault::None)
        {
            CheckInside(npdu.npdu, npdu.length, r.payload, r.payloadLength);
            sink = sink + Touch(npdu.npdu, npdu.length);
        }
    }

    // The driver's own path: whatever it keeps lies inside the frame.
    const ReceivedFrame npdu = ParseReceivedNpdu(frame, length, wire, filter);
    if (npdu.kind != r.kind)
        __builtin_trap();
    if ((npdu.kind == FrameKind::BACnetIP || npdu.kind == FrameKind::BACnetEthernet) &&
        npdu.fault == FrameFault::None)
    {
        CheckInside(npdu.payload, npdu.payloadLength, r.payload, r.payloadLength);
        sink = sink + Touch(npdu.payload, npdu.payloadLength);
    }
    else if (npdu.payload != nullptr && npdu.kind == FrameKind::BACnetIP)
        __builtin_trap();
    // The B/IP address handed up with the NPDU: a Forwarded-NPDU's names the
    // originating device in six octets of the BVLC header; any other keeps the
    // datagram's own source.
    if (npdu.kind == FrameKind::BACnetIP && npdu.fault == FrameFault::None)
    {
        if (npdu.bvlcFunction == HCWBACnetAPI::kForwardedNPDU)
        {
            CheckInside(npdu.sourceIP, 6, frame, length);
            if (npdu.sourceIP < r.payload + 4 || npdu.sourceIP + 6 > npdu.payload ||
                npdu.sourcePort != (npdu.sourceIP[4] << 8 | npdu.sourceIP[5]))
                __builtin_trap();
        }
        else if (npdu.sourceIP != r.sourceIP || npdu.sourcePort != r.sourcePort)
            __builtin_trap();
    }

    // Framing the input as an NPDU and parsing it back gives the same octets.
    uint8_t built[kMaxBuiltFrame];
    const size_t n = BuildEthernetFrame(own, own, frame, static_cast<uint16_t>(length > 0xFFFF ? 0 : length),
                                        built, sizeof built);
    if (n != 0)
    {
        filter.ethernetEnabled = true;
        const ReceivedFrame back =
            ParseReceivedFrame(built, static_cast<uint32_t>(n), static_cast<uint32_t>(n), filter);
        if (back.kind != FrameKind::BACnetEthernet || back.payloadLength != length ||
            std::memcmp(back.payload, frame, length) != 0)
            __builtin_trap();
    }
    return 0;
}

// Framing of outgoing NPDUs: the BACnet/IP datagram and the padded 802.3/LLC frame.
#include "datalink/FrameBuilder.h"

#include <cstring>

namespace
{

// Both builders work the same way: compute the finished size, let Fits refuse bad arguments before
// out is touched, then write the header fields at fixed offsets and copy the NPDU behind them. The
// return value is the number of octets to send, with 0 as the only sign of failure. No state is
// kept between calls.
constexpr uint8_t kBVLLTypeBACnetIP = 0x81;
constexpr uint8_t kOriginalUnicastNpdu = 0x0A;
constexpr uint8_t kOriginalBroadcastNpdu = 0x0B;
constexpr size_t kBVLCHeader = 4;
constexpr uint8_t kLLC[3] = {0x82, 0x82, 0x03};
constexpr size_t kEthernetHeader = 14;

bool Fits(const uint8_t* npdu, uint16_t length, const uint8_t* out, size_t outSize, size_t needed)
{
    return npdu != nullptr && out != nullptr && length >= 1 && length <= kMaxLinkNpdu && outSize >= needed;
}

void PutWord(uint8_t* at, size_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

} // namespace

size_t BuildBVLCDatagram(bool broadcast, const uint8_t* npdu, uint16_t length, uint8_t* out, size_t outSize)
{
    const size_t total = kBVLCHeader + length;
    if (!Fits(npdu, length, out, outSize, total))
        return 0;
    out[0] = kBVLLTypeBACnetIP;
    out[1] = broadcast ? kOriginalBroadcastNpdu : kOriginalUnicastNpdu;
    // The BVLC length counts its own four octets: an NPDU of 10 octets gives 14, written as 00 0E.
    PutWord(out + 2, total);
    std::memmove(out + kBVLCHeader, npdu, length);
    return total;
}

size_t BuildEthernetFrame(const uint8_t* destinationMAC, const uint8_t sourceMAC[6], const uint8_t* npdu,
                          uint16_t length, uint8_t* out, size_t outSize)
{
    const size_t used = kEthernetHeader + sizeof kLLC + length;
    // An NPDU of 10 octets uses 14 + 3 + 10 = 27, so total becomes 60 and out must have room for
    // the padding too.
    const size_t total = used < kMinEthernetFrame ? kMinEthernetFrame : used;
    if (sourceMAC == nullptr || !Fits(npdu, length, out, outSize, total))
        return 0;
    if (destinationMAC != nullptr)
        std::memcpy(out, destinationMAC, 6);
    else
        std::memset(out, 0xFF, 6);
    std::memcpy(out + 6, sourceMAC, 6);
    // The padding is left out of the length, which lets the receiver find the NPDU's end.
    PutWord(out + 12, sizeof kLLC + length);
    std::memcpy(out + kEthernetHeader, kLLC, sizeof kLLC);
    std::memmove(out + kEthernetHeader + sizeof kLLC, npdu, length);
    std::memset(out + used, 0, total - used);
    return total;
}

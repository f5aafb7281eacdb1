// Framing of outgoing NPDUs: the BACnet/IP datagram and the padded 802.3/LLC frame.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest NPDU either capture link sends.
constexpr uint16_t kMaxLinkNpdu = 1497;
// The shortest Ethernet frame without its checksum; shorter frames are padded.
constexpr size_t kMinEthernetFrame = 60;
// Room for the longest frame of either builder.
constexpr size_t kMaxBuiltFrame = 14 + 3 + kMaxLinkNpdu;

// Writes the BVLC header (Original-Unicast-NPDU, or Original-Broadcast-NPDU
// when broadcast) and the NPDU into out. The datagram's length, or 0 when the
// NPDU is null, empty or longer than kMaxLinkNpdu, or out is too small.
size_t BuildBVLCDatagram(bool broadcast, const uint8_t* npdu, uint16_t length, uint8_t* out, size_t outSize);

// Writes an 802.3 frame from sourceMAC to destinationMAC (all-ones when null)
// with the BACnet LLC header and the NPDU, zero-padded to 60 octets. The
// frame's length, or 0 on the same faults as above.
size_t BuildEthernetFrame(const uint8_t* destinationMAC, const uint8_t sourceMAC[6], const uint8_t* npdu,
                          uint16_t length, uint8_t* out, size_t outSize);

// Types shared by the data links and the user interface: the link codes and
// the callbacks through which received NPDUs and idle time are handed on.
#pragma once

#include <cstdint>

#include "mstp/MSTPTypes.h" // MSTPFrameCallback, CMSTP_Send_Frame

// The data link of a device, a tree item or a send.
enum NetworkType : uint8_t
{
    NETWORK_BACNET_IP = 0,
    NETWORK_BACNET_ETHERNET = 1,
    NETWORK_ALL = 2, // every enabled link when sending; not determined in the tree
    NETWORK_BACNET_MSTP = 3,
};

// The maximum-APDU code a confirmed request claims on a link: what one frame
// carries. A classic MS/TP frame holds at most 501 octets, so 480 (code 3)
// there; 1476 (code 5) on BACnet/IP and Ethernet. A request sent on every
// link claims what the smallest enabled one carries.
constexpr uint8_t kMaxAPDUCodeMSTP = 3;
constexpr uint8_t kMaxAPDUCodeLAN = 5;
inline uint8_t MaxAPDUCodeForLink(int networkType, bool mstpEnabled)
{
    const bool mstp = networkType == NETWORK_BACNET_MSTP || (networkType == NETWORK_ALL && mstpEnabled);
    return mstp ? kMaxAPDUCodeMSTP : kMaxAPDUCodeLAN;
}

// Receives one NPDU: the caller's context, the link (a NetworkType), the
// NPDU octets and their count, the sender's B/IP address (BACnet/IP only, else
// null: six octets, the IPv4 address and then the UDP port in network order)
// and its MAC (six octets on BACnet/IP and Ethernet, the one-octet station on
// MS/TP). The pointers are valid only during the call.
typedef void (*NetworkReceiveCallback)(void* context, int networkType, const uint8_t* npdu, uint16_t length,
                                       const uint8_t* sourceIP, const uint8_t* sourceMAC);

// Called while the links work so that the window stays painted; the result is
// ignored.
typedef int (*IdleCallback)();

// Called each time the capture opens on the adapter afresh (start-up, a
// reconnect after the settings changed): what was read of the adapter before
// may have changed meanwhile.
typedef void (*ConnectedCallback)();

// Called before the MS/TP line opens on another adapter than before: the
// stations heard on the one before are others there.
typedef void (*SerialLineCallback)();

// The octets of a B/IP address: four of IPv4 address, two of UDP port.
constexpr int kBIPAddressLength = 6;
// The UDP port of a six-octet B/IP address.
inline uint16_t BIPAddressPort(const uint8_t* address)
{
    return static_cast<uint16_t>(address[4] << 8 | address[5]);
}

// Where a confirmed request built from a record goes: to one device, or to every
// device of a link or network. The request road, Write, Refresh and the monitor
// list all ask this one rule.
#pragma once

#include <cstdint>

class BACnetTreeObject;

// Why a confirmed request to a broadcast destination was not sent.
inline constexpr const char* kAddressUnknownText =
    "the device's address is not known: use Who-Is or enter its address";

// Every octet is 0xFF: the broadcast address of BACnet/IP (255.255.255.255), of
// BACnet Ethernet (FF:FF:FF:FF:FF:FF) and of MS/TP (FF).
bool AllOnes(const uint8_t* octets, int count);

// True when a request to the record would reach every device of its link or of a
// network rather than one device: no address on its link (or no link at all), the
// link's broadcast address, the global broadcast network, or a remote network
// without the device's station address.
bool IsBroadcastDestination(const BACnetTreeObject& object);

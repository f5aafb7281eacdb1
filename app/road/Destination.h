// Where a confirmed request built from a record goes: to one device, or to every
// device of a link or network. The request road, Write, Refresh and the monitor
// list all ask this one rule.
#pragma once

#include <cstdint>

class BACnetTreeObject;

// Why a confirmed request to a broadcast destination was not sent.
inline constexpr const char* kAddressUnknownText =
    "the device's address is not known: use Who-Is or enter its address";

// The error of an operator's request whose device did not answer a Who-Is.
inline constexpr const char* kDeviceNotFoundText = "Device not found";

// Every octet is 0xFF: the broadcast address of BACnet/IP (255.255.255.255), of
// BACnet Ethernet (FF:FF:FF:FF:FF:FF) and of MS/TP (FF).
bool AllOnes(const uint8_t* octets, int count);

// Whether the four octets name no one device of BACnet/IP: 255.255.255.255, the
// directed broadcast of the adapter the link uses (from its address and netmask),
// or 0.0.0.0, which is no address at all.
bool IsNotOneIPDevice(const uint8_t* ip);

// True when a request to the record would not reach exactly one device: no address
// on its link (or no link at all), an IP address that names no one device (above),
// the link's broadcast address, the global broadcast network, or a remote network
// without the device's station address.
bool IsBroadcastDestination(const BACnetTreeObject& object);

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

// The UDP port a BACnet/IP request to the record goes to, and so the one its answer
// comes from: the port of the record's B/IP address, else the settings' BACnet/IP port.
uint16_t RequestPort(const BACnetTreeObject& object);

// Forgets the adapter's directed broadcast, so that it is read again at its next
// use: the links call it whenever they connect, as the adapter's address or
// netmask may have changed meanwhile (a new DHCP lease, a link that came up later,
// an adapter that had no IPv4 address before).
void ForgetAdapterDirectedBroadcast();

// Tests: the function that reads an adapter's directed broadcast, with the
// arguments of GetAdapterIPv4Broadcast (null: that function again).
using AdapterBroadcastReader = bool (*)(const char* adapterName, const uint8_t* own, uint8_t broadcast[4]);
void SetAdapterBroadcastReader(AdapterBroadcastReader reader);

// True when a request to the record would not reach exactly one device: no address
// on its link (or no link at all), an IP address that names no one device (above),
// the link's broadcast address, the global broadcast network, or a remote network
// without the device's station address.
bool IsBroadcastDestination(const BACnetTreeObject& object);

// The network adapters' own addresses: IPv4 address and MAC, read with getifaddrs.
#pragma once

#include <cstdint>

// Reads the adapter's current six-octet MAC address into mac. False, with mac
// untouched, when the adapter is unknown or has no six-octet hardware address.
bool GetAdapterMACAddress(const char* adapterName, uint8_t mac[6]);

// Reads the first IPv4 address of the adapter into address (network order
// octets). False, with address untouched, when the adapter has none.
bool GetAdapterIPv4Address(const char* adapterName, uint8_t address[4]);

// Reads the directed broadcast address (the address with every host bit set) of
// the adapter's IPv4 address `own` (the first one when own is null) into
// broadcast. False, with broadcast untouched, when the adapter has no such address.
bool GetAdapterIPv4Broadcast(const char* adapterName, const uint8_t* own, uint8_t broadcast[4]);

// Copies the first IPv4 address of the first capture adapter whose name
// contains the fragment. False, with address untouched, when there is none.
bool GetAdapterIPAddress(const char* nameFragment, uint8_t address[4]);

// The network adapters' own addresses (IPv4 address and MAC, read with
// getifaddrs) and whether an adapter can carry frames now.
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

// Whether an adapter can carry frames: up with a carrier, taken down, up without
// a carrier (no cable, or the other end off), or not known to the system's
// interface flags (no such interface, or one the flags do not describe).
enum class AdapterState
{
    Running,
    Down,
    NoCarrier,
    Unknown,
};
// Reads the adapter's interface flags (IFF_UP, IFF_RUNNING) in the calling
// thread's network namespace: one ioctl, cheap enough to ask every second.
AdapterState GetAdapterState(const char* adapterName);
// Why an adapter in that state carries no frames, for the operator; "" for
// Running and Unknown.
const char* AdapterStateText(AdapterState state);

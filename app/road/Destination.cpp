// The one broadcast rule of the request road.
#include "app/road/Destination.h"

#include "app/tree/TreeObject.h"
#include "datalink/NetworkTypes.h"
#include "platform/NetInterfaces.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace
{

// Tells whether a record's address picks out one device or would reach several.
// IsBroadcastDestination checks the link address by network type, then the remote network; for
// BACnet/IP it asks IsNotOneIPDevice, which needs the adapter's directed broadcast. That value is
// cached in g_directed and read again when the adapter or address in the settings changes, or
// after ForgetAdapterDirectedBroadcast or SetAdapterBroadcastReader marks it stale.
constexpr uint16_t kGlobalBroadcastNetwork = 65535;

AdapterBroadcastReader g_readBroadcast = &GetAdapterIPv4Broadcast;

// The directed broadcast of the adapter the settings name, as read at its first use
// after the links connected or the adapter or its address in the settings changed;
// none when the adapter had no IPv4 address then.
struct DirectedBroadcastCache
{
    bool stale = true;
    std::string adapter;
    std::string address;
    bool known = false;
    std::array<uint8_t, 4> broadcast{};
};
DirectedBroadcastCache g_directed;

const uint8_t* AdapterDirectedBroadcast()
{
    DirectedBroadcastCache& cache = g_directed;
    const std::string nowAdapter(
        theSettings.csSelectedDeviceName,
        strnlen(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName));
    const std::string nowAddress(
        theSettings.csSelectedDeviceAddress,
        strnlen(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress));
    // A failed read is cached too, with known false, so the adapter is not asked again for each
    // request. A new netmask alone goes unnoticed here until the stale flag is set.
    if (cache.stale || nowAdapter != cache.adapter || nowAddress != cache.address)
    {
        cache.stale = false;
        cache.adapter = nowAdapter;
        cache.address = nowAddress;
        unsigned a[4];
        char rest;
        uint8_t own[4];
        // The final %c must find nothing: four numbers give 4, a character after them gives 5, and
        // three numbers give 3. %3u accepts 999, hence the range checks.
        const bool hasOwn =
            std::sscanf(cache.address.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &rest) == 4 &&
            a[0] < 256 && a[1] < 256 && a[2] < 256 && a[3] < 256;
        for (int i = 0; i < 4; ++i)
            own[i] = hasOwn ? static_cast<uint8_t>(a[i]) : 0;
        // The settings' address where the adapter still has it, else its first one.
        const char* adapter = cache.adapter.c_str();
        cache.known = (hasOwn && g_readBroadcast(adapter, own, cache.broadcast.data())) ||
                      g_readBroadcast(adapter, nullptr, cache.broadcast.data());
    }
    return cache.known ? cache.broadcast.data() : nullptr;
}

} // namespace

void ForgetAdapterDirectedBroadcast()
{
    g_directed.stale = true;
}

void SetAdapterBroadcastReader(AdapterBroadcastReader reader)
{
    g_readBroadcast = reader != nullptr ? reader : &GetAdapterIPv4Broadcast;
    // The cached value came from the previous reader.
    g_directed.stale = true;
}

bool AllOnes(const uint8_t* octets, int count)
{
    return std::all_of(octets, octets + count, [](uint8_t o) { return o == 0xFF; });
}

bool IsNotOneIPDevice(const uint8_t* ip)
{
    static constexpr uint8_t kNoAddress[4] = {0, 0, 0, 0};
    if (ip == nullptr || AllOnes(ip, 4) || std::memcmp(ip, kNoAddress, 4) == 0)
        return true;
    const uint8_t* directed = AdapterDirectedBroadcast();
    return directed != nullptr && std::memcmp(ip, directed, 4) == 0;
}

uint16_t RequestPort(const BACnetTreeObject& object)
{
    const uint16_t port = object.IPPort();
    return port != 0 ? port : theSettings.bacnet_port;
}

bool IsBroadcastDestination(const BACnetTreeObject& object)
{
    // Stays true for a network type without a case below.
    bool linkBroadcast = true;
    switch (object.networkType)
    {
    case NETWORK_BACNET_IP:
        linkBroadcast = IsNotOneIPDevice(object.ip);
        break;
    case NETWORK_BACNET_ETHERNET:
        linkBroadcast = object.mac == nullptr || AllOnes(object.mac, 6);
        break;
    case NETWORK_BACNET_MSTP:
        linkBroadcast = object.mac == nullptr || AllOnes(object.mac, 1);
        break;
    default:
        break; // every enabled link
    }
    // Network 0 is the local link and needs no station address. Network 5 with sadrLength 0 means
    // every station there; with sadrLength 1 it names one.
    const bool remoteBroadcast =
        object.network == kGlobalBroadcastNetwork || (object.network != 0 && object.sadrLength == 0);
    return linkBroadcast || remoteBroadcast;
}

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

constexpr uint16_t kGlobalBroadcastNetwork = 65535;

// The directed broadcast of the adapter the settings name, read again only when
// the adapter or its address in the settings change; none when it has no IPv4
// address.
const uint8_t* AdapterDirectedBroadcast()
{
    static std::string adapter;
    static std::string address;
    static bool known = false;
    static std::array<uint8_t, 4> broadcast{};
    const std::string nowAdapter(
        theSettings.csSelectedDeviceName,
        strnlen(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName));
    const std::string nowAddress(
        theSettings.csSelectedDeviceAddress,
        strnlen(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress));
    if (nowAdapter != adapter || nowAddress != address)
    {
        adapter = nowAdapter;
        address = nowAddress;
        unsigned a[4];
        char rest;
        uint8_t own[4];
        const bool hasOwn =
            std::sscanf(address.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &rest) == 4 &&
            a[0] < 256 && a[1] < 256 && a[2] < 256 && a[3] < 256;
        for (int i = 0; i < 4; ++i)
            own[i] = static_cast<uint8_t>(a[i]);
        // The settings' address where the adapter still has it, else its first one.
        known = (hasOwn && GetAdapterIPv4Broadcast(adapter.c_str(), own, broadcast.data())) ||
                GetAdapterIPv4Broadcast(adapter.c_str(), nullptr, broadcast.data());
    }
    return known ? broadcast.data() : nullptr;
}

} // namespace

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

bool IsBroadcastDestination(const BACnetTreeObject& object)
{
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
    const bool remoteBroadcast =
        object.network == kGlobalBroadcastNetwork || (object.network != 0 && object.sadrLength == 0);
    return linkBroadcast || remoteBroadcast;
}

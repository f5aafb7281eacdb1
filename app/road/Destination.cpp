// The one broadcast rule of the request road.
#include "app/road/Destination.h"

#include "app/tree/TreeObject.h"
#include "datalink/NetworkTypes.h"

#include <algorithm>

namespace
{

constexpr uint16_t kGlobalBroadcastNetwork = 65535;

} // namespace

bool AllOnes(const uint8_t* octets, int count)
{
    return std::all_of(octets, octets + count, [](uint8_t o) { return o == 0xFF; });
}

bool IsBroadcastDestination(const BACnetTreeObject& object)
{
    bool linkBroadcast = true;
    switch (object.networkType)
    {
    case NETWORK_BACNET_IP:
        linkBroadcast = object.ip == nullptr || AllOnes(object.ip, 4);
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

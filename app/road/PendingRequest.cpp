// PendingRequest: arming the slot and matching answers to it.
#include "app/road/PendingRequest.h"

#include "datalink/NetworkTypes.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint16_t kGlobalBroadcastNetwork = 65535;
constexpr uint8_t kMSTPBroadcastStation = 0xFF;

bool AllOnes(const uint8_t* octets, int count)
{
    return std::all_of(octets, octets + count, [](uint8_t o) { return o == 0xFF; });
}

} // namespace

void PendingRequest::Set(uint8_t invokeId, const BACnetTreeObject* object)
{
    m_invokeId = invokeId;
    m_makesItems = false;
    m_object.Reset();
    if (object != nullptr)
        m_object.CopyFrom(object);
    m_replyLength = 0;
    std::memset(m_reply, 0, sizeof m_reply);
}

bool PendingRequest::IsFrom(const Source& source) const
{
    const BACnetTreeObject& to = m_object;
    // Where the request went: the address on its link, or a broadcast.
    const uint8_t* address = nullptr;
    int addressLength = 0;
    switch (to.networkType)
    {
    case NETWORK_BACNET_IP:
        address = to.ip;
        addressLength = 4;
        break;
    case NETWORK_BACNET_ETHERNET:
        address = to.mac != nullptr && !AllOnes(to.mac, 6) ? to.mac : nullptr;
        addressLength = 6;
        break;
    case NETWORK_BACNET_MSTP:
        address = to.mac != nullptr && to.mac[0] != kMSTPBroadcastStation ? to.mac : nullptr;
        addressLength = 1;
        break;
    default:
        return true; // every enabled link, broadcast
    }
    const bool remoteBroadcast =
        to.network == kGlobalBroadcastNetwork || (to.network != 0 && to.sadrLength == 0);
    if (address == nullptr || remoteBroadcast)
        return true;

    if (source.networkType != to.networkType)
        return false;
    const uint8_t* from = to.networkType == NETWORK_BACNET_IP ? source.ip : source.mac;
    if (from == nullptr || std::memcmp(from, address, static_cast<size_t>(addressLength)) != 0)
        return false;
    if (source.network != to.network)
        return false;
    if (to.sadrLength > 0)
        return source.sadr != nullptr && source.sadrLength == to.sadrLength &&
               std::memcmp(source.sadr, to.sadr, to.sadrLength) == 0;
    return true;
}

bool PendingRequest::StoreReply(uint8_t invokeId, const uint8_t* octets, uint16_t length,
                                const Source& source)
{
    if (!IsInvokeID(invokeId) || octets == nullptr || length < 1 || length > kMaxReply || !IsFrom(source))
        return false;
    std::memcpy(m_reply, octets, length);
    m_replyLength = length;
    return true;
}

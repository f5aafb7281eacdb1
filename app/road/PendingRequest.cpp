// PendingRequest: arming the slot and matching answers to it.
#include "app/road/PendingRequest.h"

#include "app/road/Destination.h"
#include "datalink/NetworkTypes.h"

#include <cstring>

void PendingRequest::Set(uint8_t invokeId, const BACnetTreeObject* object)
{
    m_invokeId = invokeId;
    m_armed = true;
    m_kind = Kind::Read;
    m_written.clear();
    m_makesItems = false;
    m_object.Reset();
    if (object != nullptr)
        m_object.CopyFrom(object);
    m_replyLength = 0;
    std::memset(m_reply, 0, sizeof m_reply);
}

bool PendingRequest::IsFrom(const BACnetTreeObject& to, const Source& source)
{
    // An answer does not name its device: one to a request that went to every
    // device (of a link or a network) could come from any of them, and is placed
    // under none.
    if (IsBroadcastDestination(to))
        return false;
    const uint8_t* address = to.networkType == NETWORK_BACNET_IP ? to.ip : to.mac;
    const int addressLength =
        to.networkType == NETWORK_BACNET_IP ? 4 : (to.networkType == NETWORK_BACNET_ETHERNET ? 6 : 1);

    if (source.networkType != to.networkType)
        return false;
    const uint8_t* from = to.networkType == NETWORK_BACNET_IP ? source.ip : source.mac;
    if (from == nullptr || std::memcmp(from, address, static_cast<size_t>(addressLength)) != 0)
        return false;
    // Another port of the same host is another device.
    if (to.networkType == NETWORK_BACNET_IP && BIPAddressPort(source.ip) != RequestPort(to))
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

PendingRequest::GivenUp PendingRequest::GiveUp()
{
    m_armed = false;
    return GivenUp{m_invokeId, m_kind, m_object, m_written};
}

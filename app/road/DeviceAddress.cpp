// The address texts of the error list and the comparison of two records' addresses.
#include "app/road/DeviceAddress.h"

#include "app/road/Destination.h"
#include "app/tree/TreeObject.h"
#include "app/tree/TreeText.h"
#include "datalink/NetworkTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The octets in hexadecimal, two digits each, joined by the separator.
std::string HexText(const uint8_t* octets, int count, char separator)
{
    std::string text;
    char hex[4];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02X", octets[i]);
        if (i > 0)
            text += separator;
        text += hex;
    }
    return text;
}

} // namespace

std::string DeviceAddressText(const BACnetTreeObject& record)
{
    std::string text;
    if (record.networkType == NETWORK_BACNET_IP && record.ip != nullptr)
        text = "IP " + BIPAddressText(record.ip, record.IPPort());
    else if (record.networkType == NETWORK_BACNET_ETHERNET && record.mac != nullptr)
        text = "MAC " + HexText(record.mac, 6, ':');
    else if (record.networkType == NETWORK_BACNET_MSTP && record.mac != nullptr)
        text = "MAC " + HexText(record.mac, 1, ':');
    else
        text = "no address";
    if (record.network != 0)
        text += ", network " + std::to_string(record.network);
    if (record.sadrLength > 0)
        text += ", station " +
                HexText(record.sadr, std::min<int>(record.sadrLength, BACnetTreeObject::kAddressSize), '-');
    return text;
}

PendingRequest::Source SourceOfRecord(const BACnetTreeObject& record)
{
    PendingRequest::Source source;
    source.networkType = record.networkType;
    source.network = record.network;
    source.sadr = record.sadrLength > 0 ? record.sadr : nullptr;
    source.sadrLength =
        static_cast<uint8_t>(std::min<int>(record.sadrLength, BACnetTreeObject::kAddressSize));
    source.ip = record.ip;
    source.mac = record.mac;
    return source;
}

bool IsAtAddressOf(const BACnetTreeObject& heard, const BACnetTreeObject& at)
{
    PendingRequest sentTo;
    sentTo.Set(0, &at);
    // A sender's B/IP address always names its port; a record's port 0 stands for the
    // settings' port, so it is written out before the two are compared.
    BACnetTreeObject from;
    from.CopyFrom(&heard);
    if (from.ip != nullptr)
        from.SetIPPort(RequestPort(heard));
    return sentTo.IsFrom(SourceOfRecord(from));
}

void TakeDeviceAddress(BACnetTreeObject& record, const BACnetTreeObject& device)
{
    std::memcpy(record.ipAddress, device.ipAddress, sizeof record.ipAddress);
    record.ip = device.ip != nullptr ? record.ipAddress : nullptr;
    std::memcpy(record.macAddress, device.macAddress, sizeof record.macAddress);
    record.mac = device.mac != nullptr ? record.macAddress : nullptr;
    std::memcpy(record.sadr, device.sadr, sizeof record.sadr);
    record.sadrLength = device.sadrLength;
}

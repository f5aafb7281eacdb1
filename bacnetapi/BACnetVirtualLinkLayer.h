// BACnet Virtual Link Control header of a BACnet/IP datagram (ASHRAE 135 Annex J): read only,
// to find where the NPDU begins.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"

namespace HCWBACnetAPI
{

// BVLC type octets and functions (Annex J.2).
enum BVLCType : uint8_t
{
    kBVLCTypeBACnetIP = 0x81,
    kBVLCTypeBACnetIPv6 = 0x82,
};

enum BVLCFunction : uint8_t
{
    kBVLCResult = 0x00,
    kWriteBroadcastDistributionTable = 0x01,
    kReadBroadcastDistributionTable = 0x02,
    kReadBroadcastDistributionTableAck = 0x03,
    kForwardedNPDU = 0x04,
    kRegisterForeignDevice = 0x05,
    kReadForeignDeviceTable = 0x06,
    kReadForeignDeviceTableAck = 0x07,
    kDeleteForeignDeviceTableEntry = 0x08,
    kDistributeBroadcastToNetwork = 0x09,
    kOriginalUnicastNPDU = 0x0A,
    kOriginalBroadcastNPDU = 0x0B,
};

class BACnetVirtualLinkLayer : public BACnetDataTypesBase
{
  public:
    BACnetVirtualLinkLayer() { BACnetVirtualLinkLayer::Reset(); }

    // Slot 0: the base reset and the three header fields 0.
    void Reset() override;
    // Slot 2: always the empty element (a header object never becomes valid).
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Slot 3: the header octets to pass over to reach the NPDU; 0 when the octets are not a BACnet/IP
    // header, or when the header or the declared BVLC length runs beyond the len octets that arrived.
    // The object stays not valid.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Slot 4: the class only reads; writes nothing and returns 0.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetVirtualLinkLayer* source);
    int GetTypeName(char* buf, int len) const;

    uint8_t bvlcType = 0;
    uint8_t bvlcFunction = 0;
    uint16_t bvlcLength = 0;
};

} // namespace HCWBACnetAPI

// Parameters of the unconfirmed discovery services (ASHRAE 135 clause 16.9, 16.10): Who-Is, I-Am,
// Who-Has and I-Have.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetPropertyIds.h"

namespace HCWBACnetAPI
{

// Who-Is-Request ::= SEQUENCE {
//     deviceInstanceRangeLowLimit  [0] Unsigned (0..4194303) OPTIONAL,
//     deviceInstanceRangeHighLimit [1] Unsigned (0..4194303) OPTIONAL }
class BACnetWhoIsRequest : public BACnetDataTypesBase
{
  public:
    BACnetWhoIsRequest() { BACnetWhoIsRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0 and 1 go to their limits, other context tags are passed over by their tag octets;
    // an application tag or a header cut short fails. Never reads at or beyond len.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The low limit when it holds a value, then the high limit (which must hold one).
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Refuses a limit above 4194303 (nothing changed); the limits are not compared.
    bool Set(uint32_t lowLimit, uint32_t highLimit);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT device_instance_range_low_limit;
    BACnetPrimitiveUINT device_instance_range_high_limit;
};

// I-Am-Request ::= SEQUENCE {
//     iAmDeviceIdentifier BACnetObjectIdentifier, maxAPDULengthAccepted Unsigned,
//     segmentationSupported BACnetSegmentation, vendorID Unsigned16 }
class BACnetIAmRequest : public BACnetDataTypesBase
{
  public:
    BACnetIAmRequest() { BACnetIAmRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Application tags 12, 2 (first: maximum APDU, later: vendor), 9; other application tags are
    // passed over by their header; a context tag fails.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The four members in order; a member without a value fails.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetIAmRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier i_am_device_identifier;
    BACnetPrimitiveUINT max_apdu_length_accepted;
    BACnetPrimitiveENUM segmentation_supported;
    BACnetPrimitiveUINT vendor_id;
};

// Who-Has-Request ::= SEQUENCE {
//     limits SEQUENCE { deviceInstanceRangeLowLimit [0] Unsigned, deviceInstanceRangeHighLimit [1] Unsigned }
//         OPTIONAL,
//     object CHOICE { objectIdentifier [2] BACnetObjectIdentifier, objectName [3] CharacterString } }
class BACnetWhoHasRequest : public BACnetDataTypesBase
{
  public:
    BACnetWhoHasRequest() { BACnetWhoHasRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..3; a header that runs past the end ends the decode successfully there.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetWhoHasRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT device_instance_range_low_limit;
    BACnetPrimitiveUINT device_instance_range_high_limit;
    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPrimitiveCharSTRING object_name;
};

// I-Have-Request ::= SEQUENCE {
//     deviceIdentifier BACnetObjectIdentifier, objectIdentifier BACnetObjectIdentifier,
//     objectName CharacterString }
class BACnetIHaveRequest : public BACnetDataTypesBase
{
  public:
    BACnetIHaveRequest() { BACnetIHaveRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Application tag 12 the first time is the device, later the object (the last wins); tag 7 the name.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetIHaveRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier device_identifier;
    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPrimitiveCharSTRING object_name;
};

} // namespace HCWBACnetAPI

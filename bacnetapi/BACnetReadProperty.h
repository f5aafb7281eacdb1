// Parameters of the ReadProperty service (ASHRAE 135 clause 15.5): the request and its acknowledgement.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

namespace HCWBACnetAPI
{

// ReadProperty-Request ::= SEQUENCE {
//     objectIdentifier   [0] BACnetObjectIdentifier,
//     propertyIdentifier [1] BACnetPropertyIdentifier,
//     propertyArrayIndex [2] Unsigned OPTIONAL }
class BACnetReadPropertyRequest : public BACnetDataTypesBase
{
  public:
    BACnetReadPropertyRequest() { BACnetReadPropertyRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..2 in any order; anything else fails. Takes all len octets.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // The object and the property, whose whole number is kept. False for a null identifier or one out of
    // range (the property is then left as it was).
    bool Set(const BACnetPrimitiveObjectIdentifier* object, uint32_t property);
    // As above, with an array index that is then encoded.
    bool Set(const BACnetPrimitiveObjectIdentifier* object, uint32_t property, uint32_t arrayIndex);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    BACnetPropertyIdentifier propertyIdentifier;
    BACnetPrimitiveUINT propertyArrayIndex;
};

// ReadProperty-ACK ::= SEQUENCE {
//     objectIdentifier   [0] BACnetObjectIdentifier,
//     propertyIdentifier [1] BACnetPropertyIdentifier,
//     propertyArrayIndex [2] Unsigned OPTIONAL,
//     propertyValue      [3] ABSTRACT-SYNTAX.&Type }
class BACnetReadPropertyAck : public BACnetDataTypesBase
{
  public:
    BACnetReadPropertyAck() { BACnetReadPropertyAck::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..3; other context tags are passed over by their header alone.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Copies the members; the value shares the source's elements.
    bool Assign(const BACnetReadPropertyAck* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    BACnetPropertyIdentifier propertyIdentifier;
    BACnetPrimitiveUINT propertyArrayIndex;
    BACnetAbstractSyntaxType propertyValue;
};

} // namespace HCWBACnetAPI

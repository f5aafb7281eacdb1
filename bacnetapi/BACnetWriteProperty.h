// Parameters of the WriteProperty service (ASHRAE 135 clause 15.9) and the property value record
// (BACnetPropertyValue, clause 21) that other services list.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

namespace HCWBACnetAPI
{

// WriteProperty-Request ::= SEQUENCE {
//     objectIdentifier   [0] BACnetObjectIdentifier,
//     propertyIdentifier [1] BACnetPropertyIdentifier,
//     propertyArrayIndex [2] Unsigned OPTIONAL,
//     propertyValue      [3] ABSTRACT-SYNTAX.&Type,
//     priority           [4] Unsigned (1..16) OPTIONAL }
class BACnetWritePropertyRequest : public BACnetDataTypesBase
{
  public:
    BACnetWritePropertyRequest() { BACnetWritePropertyRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..4 in any order while at least two octets remain.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The property identifier is written with its whole number; the priority is always written.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // All five members in turn (the value shares the given value's elements); valid and true when each
    // was taken. A null argument is refused.
    bool Set(const BACnetPrimitiveObjectIdentifier* objectIdentifier,
             const BACnetPrimitiveENUM* propertyIdentifier, const BACnetPrimitiveUINT* arrayIndex,
             const BACnetPrimitiveUINT* writePriority, const BACnetAbstractSyntaxType* value);
    bool Assign(const BACnetWritePropertyRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveUINT property_array_index;
    BACnetAbstractSyntaxType property_value;
    BACnetPrimitiveUINT priority;
};

// BACnetPropertyValue ::= SEQUENCE {
//     propertyIdentifier [0] BACnetPropertyIdentifier,
//     propertyArrayIndex [1] Unsigned OPTIONAL,
//     value              [2] ABSTRACT-SYNTAX.&Type,
//     priority           [3] Unsigned (1..16) OPTIONAL }
class BACnetPropertyValue : public BACnetDataTypesBase
{
  public:
    BACnetPropertyValue() { BACnetPropertyValue::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // One property value: stops, without taking it, at a closing tag or at the context tag 0 that starts
    // the next value of a list.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetPropertyValue* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveUINT property_array_index;
    BACnetAbstractSyntaxType value;
    BACnetPrimitiveUINT priority;
};

} // namespace HCWBACnetAPI

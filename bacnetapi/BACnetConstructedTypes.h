// Constructed types that services and PDUs share: BACnetAddress, BACnetDateTime,
// BACnetDeviceObjectPropertyReference and BACnetError (ASHRAE 135 clause 21).
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{

// BACnetAddress ::= SEQUENCE { network-number Unsigned16, mac-address OCTET STRING }
// Decode reads the opening tag before and the closing tag after the two values; Encode writes neither.
class BACnetAddress : public BACnetDataTypesBase
{
  public:
    BACnetAddress() { BACnetAddress::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Set(BACnetPrimitiveUINT networkNumber, BACnetPrimitiveOctSTRING macAddress);
    bool Assign(const BACnetAddress* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT network_number;
    BACnetPrimitiveOctSTRING mac_address;
};

// BACnetDateTime ::= SEQUENCE { date Date, time Time }
class BACnetDateTime : public BACnetDataTypesBase
{
  public:
    BACnetDateTime() { BACnetDateTime::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetDateTime* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveDATE date;
    BACnetPrimitiveTIME time;
};

// BACnetDeviceObjectPropertyReference ::= SEQUENCE { object-identifier [0], property-identifier [1],
// property-array-index [2] OPTIONAL, device-identifier [3] OPTIONAL }
// Decode reads the members up to and including the closing tag behind them; Encode writes no closing tag.
class BACnetDeviceObjectPropertyReference : public BACnetDataTypesBase
{
  public:
    BACnetDeviceObjectPropertyReference() { BACnetDeviceObjectPropertyReference::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetDeviceObjectPropertyReference* source);
    int GetTypeName(char* buf, int len) const;

    // Declared order (array index first) is the order of construction, reset and copy.
    BACnetPrimitiveUINT property_array_index;
    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveObjectIdentifier device_identifier;
};

// BACnetError ::= SEQUENCE { error-class ENUMERATED, error-code ENUMERATED }
class BACnetError : public BACnetDataTypesBase
{
  public:
    BACnetError() { BACnetError::Reset(); }
    BACnetError(uint8_t errorClass, uint8_t errorCode)
    {
        BACnetError::Reset();
        Set(errorClass, errorCode);
    }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Set(uint8_t errorClass, uint8_t errorCode);
    bool Assign(const BACnetError* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveENUM error_class;
    BACnetPrimitiveENUM error_code;
};

} // namespace HCWBACnetAPI

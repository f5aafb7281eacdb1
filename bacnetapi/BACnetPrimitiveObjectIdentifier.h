// Object identifier primitive value (ASHRAE 135 clause 20.2.14): object type and instance number.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

class BACnetPrimitiveObjectIdentifier : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveObjectIdentifier() { BACnetPrimitiveObjectIdentifier::Reset(); }
    BACnetPrimitiveObjectIdentifier(uint32_t newObjectType, uint32_t newInstance);
    BACnetPrimitiveObjectIdentifier(const BACnetPrimitiveObjectIdentifier&) = default;
    BACnetPrimitiveObjectIdentifier& operator=(const BACnetPrimitiveObjectIdentifier&) = default;

    void Reset() override;
    // Its own dump with the object_type and instance_number attributes.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // The content is read as an Unsigned of any tag, 1..4 octets.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Refuses an identifier that is not valid and a buffer below 5 octets.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // The object type's name followed by the instance in parentheses.
    int ToString(char* buf, int len) override;

    // Refuses a type above 1023 or an instance above 4194302 (nothing changed).
    bool Set(uint32_t newObjectType, uint32_t newInstance);
    bool Assign(const BACnetPrimitiveObjectIdentifier* source);

    uint32_t objectType = 0;
    uint32_t instance = 0;
};

} // namespace HCWBACnetAPI

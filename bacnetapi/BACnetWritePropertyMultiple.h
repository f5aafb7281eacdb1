// Parameters of the WritePropertyMultiple service (ASHRAE 135 clause 15.10): write access specifications
// of property values.
#pragma once

#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetWriteProperty.h"

namespace HCWBACnetAPI
{

// WriteAccessSpecification ::= SEQUENCE {
//     objectIdentifier [0] BACnetObjectIdentifier,
//     listOfProperties [1] SEQUENCE OF BACnetPropertyValue }
class BACnetWriteAccessSpecification : public BACnetDataTypesBase
{
  public:
    static constexpr int32_t kMaxProperties = 10;

    BACnetWriteAccessSpecification() { BACnetWriteAccessSpecification::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Through the closing tag of the list; more than 10 property values, or a list not closed, fail.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetWriteAccessSpecification* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier object_identifier;
    // The property values in use, first ones first; count is their number.
    int32_t count = 0;
    std::vector<BACnetPropertyValue> list_of_properties;
};

// WritePropertyMultiple-Request ::= SEQUENCE OF WriteAccessSpecification
class BACnetWritePropertyMultipleRequest : public BACnetDataTypesBase
{
  public:
    static constexpr int32_t kMaxSpecifications = 10;

    BACnetWritePropertyMultipleRequest() { BACnetWritePropertyMultipleRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Stops after 10 specifications, leaving the rest unconsumed.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // 0 for a request without specifications.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetWritePropertyMultipleRequest* source);
    int GetTypeName(char* buf, int len) const;

    int32_t count = 0;
    std::vector<BACnetWriteAccessSpecification> list_of_specifications;
};

} // namespace HCWBACnetAPI

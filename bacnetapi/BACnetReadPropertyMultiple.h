// Parameters of the ReadPropertyMultiple request (ASHRAE 135 clause 15.7): read access specifications
// of property references.
#pragma once

#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

namespace HCWBACnetAPI
{

// BACnetPropertyReference ::= SEQUENCE {
//     propertyIdentifier [0] BACnetPropertyIdentifier,
//     propertyArrayIndex [1] Unsigned OPTIONAL }
class BACnetPropertyReference : public BACnetDataTypesBase
{
  public:
    BACnetPropertyReference() { BACnetPropertyReference::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // The property identifier and, when a context tag 1 follows, its array index.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetPropertyReference* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPropertyIdentifier propertyIdentifier;
    BACnetPrimitiveUINT propertyArrayIndex;
};

// ReadAccessSpecification ::= SEQUENCE {
//     objectIdentifier         [0] BACnetObjectIdentifier,
//     listOfPropertyReferences [1] SEQUENCE OF BACnetPropertyReference }
class BACnetReadAccessSpecification : public BACnetDataTypesBase
{
  public:
    static constexpr uint8_t kMaxReferences = 100;

    BACnetReadAccessSpecification() { BACnetReadAccessSpecification::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Ends with the closing tag of the reference list; a list that is not closed, or holds more than
    // 100 references, fails.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Adds a reference to the property (its whole number); true when it is already there, false when
    // the list is full.
    bool Add(uint32_t property);
    bool Assign(const BACnetReadAccessSpecification* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    // The references in use, first ones first; count is their number.
    std::vector<BACnetPropertyReference> listOfPropertyReferences;
    uint8_t count = 0;
};

// ReadPropertyMultiple-Request ::= SEQUENCE OF ReadAccessSpecification
class BACnetReadPropertyMultipleRequest : public BACnetDataTypesBase
{
  public:
    static constexpr uint8_t kMaxSpecifications = 100;

    BACnetReadPropertyMultipleRequest() { BACnetReadPropertyMultipleRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Stops after 100 specifications (the result is then below len).
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // 0 for a request without specifications.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Adds one property (its whole number) of one object, to the object's specification when it has one.
    bool Add(const BACnetPrimitiveObjectIdentifier* object, uint32_t property);
    bool Assign(const BACnetReadPropertyMultipleRequest* source);

    std::vector<BACnetReadAccessSpecification> listOfReadAccessSpecs;
    uint8_t count = 0;
};

} // namespace HCWBACnetAPI

// Parameters of the ReadPropertyMultiple (and ReadPropertyConditional) acknowledgement (ASHRAE 135
// clauses 15.7 and 15.6): read access results of property values or access errors, as many as arrive.
#pragma once

#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

namespace HCWBACnetAPI
{

// One element of listOfResults:
//     propertyIdentifier [2] BACnetPropertyIdentifier,
//     propertyArrayIndex [3] Unsigned OPTIONAL,
//     readResult CHOICE { propertyValue [4] ABSTRACT-SYNTAX.&Type, propertyAccessError [5] Error }
// A plain record: the read access result decodes it.
class BACnetReadAccessResultStack
{
  public:
    static constexpr int32_t kValueChoice = 0;
    static constexpr int32_t kErrorChoice = 1;

    BACnetReadAccessResultStack() { Reset(); }

    void Reset();
    // Copies every member, the choice too; the value shares the source's elements.
    bool Assign(const BACnetReadAccessResultStack* source);
    uint16_t Encode(uint8_t* buf, uint16_t len);
    int ToXML(char* buf, int len, const char* elementName);

    BACnetPropertyIdentifier propertyIdentifier;
    BACnetPrimitiveUINT propertyArrayIndex;
    int32_t readResultChoice = kValueChoice;
    BACnetAbstractSyntaxType propertyValue;
    BACnetError propertyAccessError;
};

// ReadAccessResult ::= SEQUENCE {
//     objectIdentifier [0] BACnetObjectIdentifier,
//     listOfResults    [1] SEQUENCE OF { ... } OPTIONAL }
class BACnetReadAccessResult : public BACnetDataTypesBase
{
  public:
    BACnetReadAccessResult() { BACnetReadAccessResult::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Through the closing tag of its list of results, holding every property result the list carries.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    uint16_t GetResultCount() const { return count; }
    bool Assign(const BACnetReadAccessResult* source);

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    uint16_t count = 0;
    // The property results, first ones first; count is their number.
    std::vector<BACnetReadAccessResultStack> listOfResults;

  private:
    // The entries of the list of results, up to its closing tag.
    bool DecodeResults(const uint8_t* data, uint16_t len, uint16_t& pos);
};

// ReadPropertyMultiple-ACK ::= SEQUENCE OF ReadAccessResult
class BACnetReadPropertyConditionalAck : public BACnetDataTypesBase
{
  public:
    BACnetReadPropertyConditionalAck() { BACnetReadPropertyConditionalAck::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Every read access result the octets carry.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // 0 for an acknowledgement without results.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    uint16_t GetResultCount() const { return count; }

    uint16_t count = 0;
    std::vector<BACnetReadAccessResult> listOfReadAccessResults;
};

// ReadPropertyConditional-Request: carried without parameters; it never decodes or encodes.
class BACnetReadPropertyConditionalRequest : public BACnetDataTypesBase
{
  public:
    void Reset() override { BACnetDataTypesBase::Reset(); }
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    int GetTypeName(char* buf, int len) const;
};

} // namespace HCWBACnetAPI

// Parameters of the ReadRange service (ASHRAE 135 clause 15.8): the request and its acknowledgement.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

// ReadRange-Request ::= SEQUENCE {
//     objectIdentifier   [0] BACnetObjectIdentifier,
//     propertyIdentifier [1] BACnetPropertyIdentifier,
//     propertyArrayIndex [2] Unsigned OPTIONAL,
//     range CHOICE {
//         byPosition       [3] SEQUENCE { referenceIndex Unsigned, count INTEGER },
//         bySequenceNumber [6] SEQUENCE { referenceIndex Unsigned, count INTEGER },
//         byTime           [7] SEQUENCE { referenceTime BACnetDateTime, count INTEGER } } OPTIONAL }
// Decoded only: a request cannot be encoded.
class BACnetReadRangeRequest : public BACnetDataTypesBase
{
  public:
    BACnetReadRangeRequest() { BACnetReadRangeRequest::Reset(); }

    void Reset() override;
    // The members in declared order; members not carried write their empty elements.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Members in any order; a closing tag at this level ends the request in front of it.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Always 0.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetReadRangeRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveUINT property_array_index;
    BACnetPrimitiveUINT reference_index;
    BACnetPrimitiveINT count;
    BACnetDateTime reference_time;

  private:
    // The range whose opening tag is at the position; false when it is incomplete or malformed.
    bool ReadRange(DecodeCursor& at, uint8_t form);
};

// ReadRange-ACK ::= SEQUENCE {
//     objectIdentifier    [0] BACnetObjectIdentifier,
//     propertyIdentifier  [1] BACnetPropertyIdentifier,
//     propertyArrayIndex  [2] Unsigned OPTIONAL,
//     resultFlags         [3] BACnetResultFlags,
//     itemCount           [4] Unsigned,
//     itemData            [5] SEQUENCE OF ABSTRACT-SYNTAX.&Type,
//     firstSequenceNumber [6] Unsigned32 OPTIONAL }
class BACnetReadRangeAck : public BACnetDataTypesBase
{
  public:
    BACnetReadRangeAck() { BACnetReadRangeAck::Reset(); }

    void Reset() override;
    // Written whether or not the acknowledgement is valid; members not valid write their empty elements.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..6 in any order; closing tags numbered 7 or more are stepped over. No octets fail.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The array index and first sequence number only when valid; every other member must be valid.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Every member but item_data.
    bool Assign(const BACnetReadRangeAck* source);
    // The members in wire order, the array index and first sequence number optional.
    std::array<ContextMemberRow, 7> Rows();

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPrimitiveENUM property_identifier;
    BACnetPrimitiveUINT property_array_index;
    BACnetPrimitiveBitSTRING result_flags;
    BACnetPrimitiveUINT item_count;
    BACnetAbstractSyntaxType item_data;
    BACnetPrimitiveUINT first_sequence_number;
};

} // namespace HCWBACnetAPI

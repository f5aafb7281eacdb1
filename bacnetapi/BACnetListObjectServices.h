// Parameters of the services that change lists and objects (ASHRAE 135 clauses 15.1, 15.2, 15.3, 15.4):
// AddListElement, RemoveListElement, CreateObject and DeleteObject requests.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetApplicationMembers.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetServiceMembers.h"
#include "bacnetapi/BACnetWriteProperty.h"

namespace HCWBACnetAPI
{

// AddListElement-Request ::= SEQUENCE {
//     objectIdentifier   [0] BACnetObjectIdentifier,
//     propertyIdentifier [1] BACnetPropertyIdentifier,
//     propertyArrayIndex [2] Unsigned OPTIONAL,
//     listOfElements     [3] ABSTRACT-SYNTAX.&Type }
// Context tags 0..3 in any order, none required; a closing tag at this level fails.
class BACnetAddListElementRequest : public BACnetTableService<BACnetAddListElementRequest>
{
  public:
    static constexpr const char* kTypeName = "add_list_element_request";
    static constexpr const char* kClassName = "BACnetAddListElementRequest";
    static constexpr bool kClosingEnds = false;

    BACnetAddListElementRequest() { BACnetAddListElementRequest::Reset(); }

    // The list shares the source's elements.
    bool Assign(const BACnetAddListElementRequest* source);
    std::array<ContextMemberRow, 4> Rows();

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveUINT property_arrayIndex;
    BACnetAbstractSyntaxType list_of_elements;
};

// RemoveListElement-Request: the same sequence as AddListElement-Request. A closing tag at this level ends
// the request in front of it.
class BACnetRemoveListElementRequest : public BACnetNonEmptyTableService<BACnetRemoveListElementRequest>
{
  public:
    static constexpr const char* kTypeName = "remove_list_element_request";
    static constexpr const char* kClassName = "BACnetRemoveListElementRequest";
    static constexpr bool kClosingEnds = true;

    BACnetRemoveListElementRequest() { BACnetRemoveListElementRequest::Reset(); }

    bool Assign(const BACnetRemoveListElementRequest* source);
    std::array<ContextMemberRow, 4> Rows();

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPropertyIdentifier property_identifier;
    BACnetPrimitiveUINT propertyArrayIndex;
    BACnetAbstractSyntaxType list_of_elements;
};

// CreateObject-Request ::= SEQUENCE {
//     objectSpecifier [0] CHOICE { objectType [0] BACnetObjectType,
//                                  objectIdentifier [1] BACnetObjectIdentifier },
//     listOfInitialValues [1] SEQUENCE OF BACnetPropertyValue OPTIONAL }
class BACnetCreateObjectRequest : public BACnetDataTypesBase
{
  public:
    static constexpr int kMaxInitialValues = 10;
    // Values of object_specifier_choice.
    static constexpr int32_t kByObjectType = 0;
    static constexpr int32_t kByObjectIdentifier = 1;
    static constexpr int32_t kNoObjectSpecifier = -1;

    BACnetCreateObjectRequest() { BACnetCreateObjectRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // An empty specifier (opening tag 0 directly followed by its closing tag) is taken as no specifier.
    // More than ten initial values fail.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // A count of initial values outside 0..10 fails.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetCreateObjectRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPropertyValue list_of_initial_values[kMaxInitialValues];
    int32_t object_specifier_choice = kNoObjectSpecifier;
    BACnetObjectType object_type;
    BACnetPrimitiveObjectIdentifier object_identifier;
    int32_t initial_value_count = 0;

  private:
    bool InitialValueCountValid() const
    {
        return initial_value_count >= 0 && initial_value_count <= kMaxInitialValues;
    }
};

// DeleteObject-Request ::= SEQUENCE { objectIdentifier BACnetObjectIdentifier }
class BACnetDeleteObjectRequest : public BACnetDataTypesBase
{
  public:
    BACnetDeleteObjectRequest() { BACnetDeleteObjectRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // The identifier alone; octets after it are left unread.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetDeleteObjectRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier object_identifier;
};

} // namespace HCWBACnetAPI

// AddListElement, RemoveListElement, CreateObject and DeleteObject requests: bounded decodes, encodes, dumps.
#include "bacnetapi/BACnetListObjectServices.h"

#include "bacnetapi/BACnetContextMemberTable.h"
#include "bacnetapi/BACnetElementXML.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

enum ListElementTag : uint8_t
{
    kLEObject = 0,
    kLEProperty = 1,
    kLEArrayIndex = 2,
    kLEList = 3,
};

enum CreateObjectTag : uint8_t
{
    kCOSpecifier = 0,
    kCOInitialValues = 1,
    kCOObjectType = 0,
    kCOObjectIdentifier = 1,
};

// The members the two list-element requests share, under the names each class gives them.
struct ListElementMembers
{
    BACnetPrimitiveObjectIdentifier& object;
    BACnetPropertyIdentifier& property;
    BACnetPrimitiveUINT& arrayIndex;
    BACnetAbstractSyntaxType& list;
};

// Octets consumed (the request then valid), 0 on failure. The caller has reset the request.
uint16_t DecodeListElement(BACnetDataTypesBase& request, const ListElementMembers& m, const uint8_t* data,
                           uint16_t len, ClosingTagRule rule, const char* failure)
{
    if (data == nullptr || len == 0)
        return ServiceFail(failure);
    MemberReader in(data, len);
    if (!ReadContextMembers(in,
                            {{kLEObject, &m.object},
                             {kLEProperty, &m.property},
                             {kLEArrayIndex, &m.arrayIndex},
                             {kLEList, &m.list, true}},
                            rule) ||
        in.Consumed() == 0)
        return ServiceFail(failure);
    request.valid = true;
    return in.Consumed();
}

uint16_t EncodeListElement(const ListElementMembers& m, uint8_t* buf, uint16_t len, const char* failure)
{
    if (buf == nullptr || len == 0)
        return ServiceFail(failure);
    MemberWriter out(buf, len);
    out.ContextMember(m.object, kLEObject);
    out.ContextMember(m.property, kLEProperty);
    if (m.arrayIndex.IsValid())
        out.ContextMember(m.arrayIndex, kLEArrayIndex);
    out.ContextMember(m.list, kLEList);
    return out.Result();
}

int ListElementXML(const ListElementMembers& m, char* buf, uint32_t len, const char* elementName,
                   const char* typeName, bool isValid, const char* arrayIndexName)
{
    return WriteConstructedXML(buf, len, elementName, typeName, isValid,
                               [&](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, m.object, "object_identifier");
                                   AddMemberXML(xml, m.property, "property_identifier");
                                   if (m.arrayIndex.IsValid())
                                       AddMemberXML(xml, m.arrayIndex, arrayIndexName);
                                   AddMemberXML(xml, m.list, "list_of_elements");
                               });
}

// The base copy, then each member in declared order; false at the first that fails.
template <class Request>
bool AssignListElement(Request& to, const Request* from, BACnetPrimitiveUINT Request::*arrayIndex)
{
    return to.BACnetDataTypesBase::Assign(from) && to.object_identifier.Assign(&from->object_identifier) &&
           to.property_identifier.Assign(&from->property_identifier) &&
           (to.*arrayIndex).Assign(&(from->*arrayIndex)) && to.list_of_elements.Assign(&from->list_of_elements);
}

} // namespace

// ---- AddListElement ----

void BACnetAddListElementRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    property_arrayIndex.Reset();
    list_of_elements.Reset();
}

int BACnetAddListElementRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "add_list_element_request");
}

bool BACnetAddListElementRequest::Assign(const BACnetAddListElementRequest* source)
{
    return AssignListElement(*this, source, &BACnetAddListElementRequest::property_arrayIndex);
}

uint16_t BACnetAddListElementRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data != nullptr && len != 0)
        Reset();
    return DecodeListElement(*this, {object_identifier, property_identifier, property_arrayIndex, list_of_elements},
                             data, len, ClosingTagRule::Fails,
                             "BACnetAddListElementRequest::Decode - Could not decode");
}

uint16_t BACnetAddListElementRequest::Encode(uint8_t* buf, uint16_t len)
{
    return EncodeListElement({object_identifier, property_identifier, property_arrayIndex, list_of_elements}, buf,
                             len, "BACnetAddListElementRequest::Encode - Could not encode");
}

int BACnetAddListElementRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return ListElementXML({object_identifier, property_identifier, property_arrayIndex, list_of_elements}, buf,
                          len, elementName, "add_list_element_request", valid, "property_arrayIndex");
}

// ---- RemoveListElement ----

void BACnetRemoveListElementRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    propertyArrayIndex.Reset();
    list_of_elements.Reset();
}

int BACnetRemoveListElementRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "remove_list_element_request");
}

bool BACnetRemoveListElementRequest::Assign(const BACnetRemoveListElementRequest* source)
{
    return AssignListElement(*this, source, &BACnetRemoveListElementRequest::propertyArrayIndex);
}

uint16_t BACnetRemoveListElementRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data != nullptr && len != 0)
        Reset();
    return DecodeListElement(*this, {object_identifier, property_identifier, propertyArrayIndex, list_of_elements},
                             data, len, ClosingTagRule::EndsList,
                             "BACnetRemoveListElementRequest::Decode - Could not decode");
}

uint16_t BACnetRemoveListElementRequest::Encode(uint8_t* buf, uint16_t len)
{
    return EncodeListElement({object_identifier, property_identifier, propertyArrayIndex, list_of_elements}, buf,
                             len, "BACnetRemoveListElementRequest::Encode - Could not encode");
}

int BACnetRemoveListElementRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return ListElementXML({object_identifier, property_identifier, propertyArrayIndex, list_of_elements}, buf,
                          len, elementName, "remove_list_element_request", valid, "propertyArrayIndex");
}

// ---- CreateObject ----

void BACnetCreateObjectRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    object_type.Reset();
    for (BACnetPropertyValue& value : list_of_initial_values)
        value.Reset();
    initial_value_count = 0;
    object_specifier_choice = kNoObjectSpecifier;
}

int BACnetCreateObjectRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "create_object_request");
}

bool BACnetCreateObjectRequest::Assign(const BACnetCreateObjectRequest* source)
{
    if (!BACnetDataTypesBase::Assign(source) || !object_identifier.Assign(&source->object_identifier) ||
        !object_type.Assign(&source->object_type) || !source->InitialValueCountValid())
        return false;
    object_specifier_choice = source->object_specifier_choice;
    initial_value_count = source->initial_value_count;
    for (int i = 0; i < initial_value_count; ++i)
        if (!list_of_initial_values[i].Assign(&source->list_of_initial_values[i]))
            return false;
    return true;
}

uint16_t BACnetCreateObjectRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetCreateObjectRequest::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    if (!in.SkipOpeningTag())
        return ServiceFail("BACnetCreateObjectRequest::Decode - No object specifier");
    // The specifier's closing tag is looked for first: an empty specifier names no object.
    TagHeader tag;
    if (!in.PeekTag(tag))
        return ServiceFail("BACnetCreateObjectRequest::Decode - Object specifier cut short");
    if (!IsClosingTag(tag) && (tag.tagNumber == kCOObjectType || tag.tagNumber == kCOObjectIdentifier))
    {
        const bool byType = tag.tagNumber == kCOObjectType;
        if (!ReadPlainMember(in, byType ? static_cast<BACnetDataTypesBase&>(object_type) : object_identifier))
            return ServiceFail("BACnetCreateObjectRequest::Decode - Could not decode the object specifier");
        object_specifier_choice = byType ? kByObjectType : kByObjectIdentifier;
    }
    if (!in.SkipClosingTag())
        return ServiceFail("BACnetCreateObjectRequest::Decode - Object specifier not closed");
    if (!in.AtEnd())
    {
        if (!in.SkipOpeningTag())
            return ServiceFail("BACnetCreateObjectRequest::Decode - Initial values not opened");
        while (!in.AtEnd() && initial_value_count < kMaxInitialValues)
        {
            if (!in.PeekTag(tag))
                return ServiceFail("BACnetCreateObjectRequest::Decode - Invalid tag");
            if (IsClosingTag(tag))
                break;
            if (!in.Decode(list_of_initial_values[initial_value_count]))
                return ServiceFail("BACnetCreateObjectRequest::Decode - Could not decode an initial value");
            ++initial_value_count;
        }
        if (!in.SkipClosingTag())
            return ServiceFail("BACnetCreateObjectRequest::Decode - Initial values not closed");
    }
    valid = true;
    return in.Consumed();
}

uint16_t BACnetCreateObjectRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0 || !InitialValueCountValid())
        return ServiceFail("BACnetCreateObjectRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.OpeningTag(kCOSpecifier);
    if (object_specifier_choice == kByObjectType)
        out.ContextMember(object_type, kCOObjectType);
    else if (object_specifier_choice == kByObjectIdentifier)
        out.ContextMember(object_identifier, kCOObjectIdentifier);
    out.ClosingTag(kCOSpecifier);
    if (initial_value_count > 0)
    {
        out.OpeningTag(kCOInitialValues);
        for (int i = 0; i < initial_value_count; ++i)
            out.Member(list_of_initial_values[i]);
        out.ClosingTag(kCOInitialValues);
    }
    return out.Result();
}

int BACnetCreateObjectRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // An empty specifier and no initial values leave the type element empty.
    if (!valid || !InitialValueCountValid())
        return WriteNotValidXML(buf, len, elementName, "create_object_request");
    return WriteElementXML(buf, len, elementName, "create_object_request",
                           [this](XMLDumpBuilder& xml)
                           {
                               if (object_specifier_choice == kByObjectType)
                                   AddMemberXML(xml, object_type, "object_type");
                               else if (object_specifier_choice == kByObjectIdentifier)
                                   AddMemberXML(xml, object_identifier, "object_identifier");
                               for (int i = 0; i < initial_value_count; ++i)
                                   AddMemberXML(xml, list_of_initial_values[i], "list_of_initial_values");
                           });
}

// ---- DeleteObject ----

void BACnetDeleteObjectRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
}

int BACnetDeleteObjectRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "delete_object_request");
}

bool BACnetDeleteObjectRequest::Assign(const BACnetDeleteObjectRequest* source)
{
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier);
}

uint16_t BACnetDeleteObjectRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetDeleteObjectRequest::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    if (!ReadPlainMember(in, object_identifier))
        return ServiceFail("BACnetDeleteObjectRequest::Decode - Could not decode object identifier");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetDeleteObjectRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetDeleteObjectRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    ApplicationMember(out, object_identifier, kAppTagObjectIdentifier);
    return out.Result();
}

int BACnetDeleteObjectRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "delete_object_request", valid,
                               {{&object_identifier, "object_identifier"}});
}

} // namespace HCWBACnetAPI

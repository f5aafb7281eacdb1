// WriteProperty request and property value record: bounded decode walks, encodes and dumps.
#include "bacnetapi/BACnetWriteProperty.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Converts a WriteProperty request and a single property value between octets, member objects and
// XML. Both decoders walk over context tags and use the tag number as an index into an array of
// member pointers, so the enumerators are wire tags and array positions at once. They differ in
// where they stop: the request reads on towards the end of its octets, while a property value ends
// at a closing tag or at the next property identifier, which lets an owner decode several in a
// row. The encoders write the members in ascending tag order.
enum WritePropertyTag : uint8_t
{
    kWPObject = 0,
    kWPProperty = 1,
    kWPArrayIndex = 2,
    kWPValue = 3,
    kWPPriority = 4,
};

// There is no object identifier here, so each number is one lower than its counterpart in the
// request: the priority is 3, not 4. The two sets cannot be exchanged.
enum PropertyValueTag : uint8_t
{
    kPVProperty = 0,
    kPVArrayIndex = 1,
    kPVValue = 2,
    kPVPriority = 3,
};

} // namespace

// ---- WriteProperty request ----

void BACnetWritePropertyRequest::Reset()
{
    // The optional members have to be cleared too, because Encode decides by their validity
    // whether to write them.
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    property_array_index.Reset();
    property_value.Reset();
    priority.Reset();
}

bool BACnetWritePropertyRequest::Set(const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                     const BACnetPrimitiveENUM* propertyIdentifier,
                                     const BACnetPrimitiveUINT* arrayIndex,
                                     const BACnetPrimitiveUINT* writePriority,
                                     const BACnetAbstractSyntaxType* value)
{
    // The five null tests come first, so no pointer is followed unless all are set; a null leaves
    // the members untouched and only clears valid. If a later Set fails, the members before it
    // already hold the new values.
    valid = objectIdentifier != nullptr && propertyIdentifier != nullptr && arrayIndex != nullptr &&
            writePriority != nullptr && value != nullptr &&
            object_identifier.Set(objectIdentifier->objectType, objectIdentifier->instance) &&
            property_identifier.Set(propertyIdentifier->value) &&
            property_array_index.Set(arrayIndex->value) && property_value.Set(value) &&
            priority.Set(writePriority->value);
    return valid;
}

bool BACnetWritePropertyRequest::Assign(const BACnetWritePropertyRequest* source)
{
    // Stops at the first member that fails, with the earlier ones already replaced.
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier) &&
           property_identifier.Assign(&source->property_identifier) &&
           property_array_index.Assign(&source->property_array_index) &&
           property_value.Assign(&source->property_value) && priority.Assign(&source->priority);
}

int BACnetWritePropertyRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "write_property_request");
}

int BACnetWritePropertyRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "write_property_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   // All five members are handed to the dump without a validity
                                   // test, unlike the optional ones of a property value.
                                   AddMemberXML(xml, object_identifier, "object_identifier");
                                   AddMemberXML(xml, property_identifier, "property_identifier");
                                   AddMemberXML(xml, property_array_index, "property_array_index");
                                   AddMemberXML(xml, property_value, "property_value");
                                   AddMemberXML(xml, priority, "priority");
                               });
}

uint16_t BACnetWritePropertyRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetWritePropertyRequest::Decode - Invalid prameters");
    Reset();
    // The order has to match WritePropertyTag: tag 3 selects property_value.
    BACnetDataTypesBase* const members[] = {&object_identifier, &property_identifier, &property_array_index,
                                            &property_value, &priority};
    uint16_t pos = 0;
    // Runs while at least two octets are left, so a single leftover octet is neither read nor
    // counted: with len 10 and pos 9 the result is 9. The sum is computed as an int and cannot
    // wrap at 65535.
    while (pos + 1 < len)
    {
        BACnetTag tag;
        // The upper bound also protects the array access below, where tag 5 would be past the end.
        // Tags may come in any order, and one that comes twice is decoded into the same member
        // again.
        if (PeekTag(data, len, pos, tag) == 0 || !IsContextTag(tag) || tag.tagNumber > kWPPriority)
            return ServiceFail("BACnetWritePropertyRequest::Decode - Invalid tag");
        // Moves pos behind the member; nothing else in the loop advances it.
        if (!DecodeMemberAt(*members[tag.tagNumber], data, len, pos))
            return ServiceFail("BACnetWritePropertyRequest::Decode - Could not decode member");
    }
    valid = true;
    return pos;
}

uint16_t BACnetWritePropertyRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetWritePropertyRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(object_identifier, kWPObject);
    out.ContextMember(property_identifier, kWPProperty);
    // Without an array index the tags written are 0, 1, 3 and 4. A receiver sees from the missing
    // tag 2 that the whole property is meant.
    if (property_array_index.IsValid())
        out.ContextMember(property_array_index, kWPArrayIndex);
    out.ContextMember(property_value, kWPValue);
    out.ContextMember(priority, kWPPriority);
    return out.Result();
}

// ---- property value ----

void BACnetPropertyValue::Reset()
{
    BACnetDataTypesBase::Reset();
    property_identifier.Reset();
    property_array_index.Reset();
    value.Reset();
    priority.Reset();
}

bool BACnetPropertyValue::Assign(const BACnetPropertyValue* source)
{
    // Copies in member order and gives up at the first failure, leaving the rest as it was.
    return BACnetDataTypesBase::Assign(source) && property_identifier.Assign(&source->property_identifier) &&
           property_array_index.Assign(&source->property_array_index) && value.Assign(&source->value) &&
           priority.Assign(&source->priority);
}

int BACnetPropertyValue::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "property_value");
}

int BACnetPropertyValue::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "property_value", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, property_identifier, "property_identifier");
                                   // Optional members appear in the dump only when they are
                                   // present, matching what Encode writes.
                                   if (property_array_index.IsValid())
                                       AddMemberXML(xml, property_array_index, "property_array_index");
                                   AddMemberXML(xml, value, "value");
                                   if (priority.IsValid())
                                       AddMemberXML(xml, priority, "priority");
                               });
}

uint16_t BACnetPropertyValue::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetPropertyValue::Decode - Invalid prameters");
    Reset();
    // Indexed by PropertyValueTag, so both have to change together.
    BACnetDataTypesBase* const members[] = {&property_identifier, &property_array_index, &value, &priority};
    // Tells this value's own tag 0 from that of the next one. In 09 55 2E 44 (four octets) 2F 09
    // 1C the first 09 sets the flag and the second ends the loop, so the result is 9 and the
    // caller can start the next value there.
    bool propertySeen = false;
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        if (PeekTag(data, len, pos, tag) == 0)
            return ServiceFail("BACnetPropertyValue::Decode - Invalid tag");
        // A closing tag, or the property identifier of the next value, ends this one.
        if (tag.IsClosingTag() || (propertySeen && IsContextTag(tag) && tag.tagNumber == kPVProperty))
            break;
        // Closing tags have to be dealt with before this test, since they are context tags as well
        // and their number could be taken for a member. The bound keeps the index inside the
        // array.
        if (!IsContextTag(tag) || tag.tagNumber > kPVPriority)
            return ServiceFail("BACnetPropertyValue::Decode - Invalid tag");
        // Updated after the end test above, as otherwise the first property identifier would end
        // its own value.
        propertySeen = propertySeen || tag.tagNumber == kPVProperty;
        if (!DecodeMemberAt(*members[tag.tagNumber], data, len, pos))
            return ServiceFail("BACnetPropertyValue::Decode - Could not decode member");
    }
    // A closing tag right at the start ends the loop with nothing read. The result is then 0 and
    // the value is not valid, although no failure is traced.
    valid = pos > 0;
    return pos;
}

uint16_t BACnetPropertyValue::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetPropertyValue::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(property_identifier, kPVProperty);
    // The array index and the priority are each left out when not valid, so a plain value is
    // written with tags 0 and 2 alone.
    if (property_array_index.IsValid())
        out.ContextMember(property_array_index, kPVArrayIndex);
    out.ContextMember(value, kPVValue);
    if (priority.IsValid())
        out.ContextMember(priority, kPVPriority);
    return out.Result();
}

} // namespace HCWBACnetAPI

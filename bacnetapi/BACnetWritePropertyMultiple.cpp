// WritePropertyMultiple request: bounded decode of its specifications and property values, encodes, dumps.
#include "bacnetapi/BACnetWritePropertyMultiple.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns a WritePropertyMultiple request from octets into nested objects and back, and copies and
// dumps those objects. The request's Decode builds one specification at a time from the current
// position; the specification takes its object identifier, then the property values between
// opening and closing tag 1, and the position moves on by what was consumed. Encode and ToXML walk
// the vectors, while count bounds the decode loops, so code that fills a list by hand must keep
// the two in step.
constexpr uint8_t kObjectTag = 0;
constexpr uint8_t kListTag = 1;

} // namespace

// ---- write access specification ----

void BACnetWriteAccessSpecification::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    list_of_properties.clear();
    // Has to go back to zero together with the vector: Decode loops while count is below
    // kMaxProperties, so a stale 10 would make the next decode take no values.
    count = 0;
}

bool BACnetWriteAccessSpecification::Assign(const BACnetWriteAccessSpecification* source)
{
    // The base copy runs first, and its failure ends the call before a member of source is
    // touched. If either check fails, the list and count here keep their old contents.
    if (!BACnetDataTypesBase::Assign(source) || !object_identifier.Assign(&source->object_identifier))
        return false;
    list_of_properties = source->list_of_properties;
    count = source->count;
    return true;
}

int BACnetWriteAccessSpecification::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "write_access_specification");
}

int BACnetWriteAccessSpecification::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "write_access_specification", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, object_identifier, "object_identifier");
                                   for (BACnetPropertyValue& value : list_of_properties)
                                       AddMemberXML(xml, value, "list_of_properties");
                               });
}

// Example: 0C and four octets of object identifier move pos to 5, the opening tag 1E to 6, the
// value 09 55 2E 44 xx xx xx xx 2F to 15, and the closing tag 1F makes the result 16.
uint16_t BACnetWriteAccessSpecification::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetWriteAccessSpecification::Decode - Invalid prameters");
    Reset();
    uint16_t pos = 0;
    BACnetTag tag;
    if (PeekTag(data, len, pos, tag) == 0)
        return ServiceFail("BACnetWriteAccessSpecification::Decode - Invalid tag");
    if (IsContextTag(tag) && tag.tagNumber == kObjectTag &&
        !DecodeMemberAt(object_identifier, data, len, pos))
        return ServiceFail("BACnetWriteAccessSpecification::Decode - Could not decode object_identifier");
    const uint16_t opening = PeekTag(data, len, pos, tag);
    if (opening == 0 || !tag.IsOpeningTag() || tag.tagNumber != kListTag)
        return ServiceFail("BACnetWriteAccessSpecification::Decode - List not opened");
    pos = static_cast<uint16_t>(pos + opening);
    // Ends at the closing tag, at the end of the data or after ten values. An empty list, 1E
    // directly followed by 1F, leaves at once with count 0 and is accepted.
    while (pos < len && count < kMaxProperties)
    {
        if (PeekTag(data, len, pos, tag) == 0)
            return ServiceFail("BACnetWriteAccessSpecification::Decode - Invalid tag");
        if (IsClosingTag(tag, kListTag))
            break;
        BACnetPropertyValue value;
        if (!DecodeMemberAt(value, data, len, pos))
            return ServiceFail("BACnetWriteAccessSpecification::Decode - Could not decode property value");
        list_of_properties.push_back(value);
        ++count;
    }
    // Peeks again because the loop has three ways out. After exactly ten values the closing tag is
    // found here; with an eleventh, its first tag is found instead and the decode fails, as it
    // does when the data ran out.
    const uint16_t closing = PeekTag(data, len, pos, tag);
    if (closing == 0 || !IsClosingTag(tag, kListTag))
        return ServiceFail("BACnetWriteAccessSpecification::Decode - List not closed");
    // Set only once the closing tag is confirmed. A failure further up leaves the values taken so
    // far in the list, so callers must go by the result and not by count.
    valid = true;
    return static_cast<uint16_t>(pos + closing);
}

uint16_t BACnetWriteAccessSpecification::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetWriteAccessSpecification::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(object_identifier, kObjectTag);
    out.OpeningTag(kListTag);
    // The values stand one after another without separators; a decoder tells them apart by the
    // context tag 0 that starts the next one.
    for (BACnetPropertyValue& value : list_of_properties)
        out.Member(value);
    out.ClosingTag(kListTag);
    return out.Result();
}

// ---- request ----

void BACnetWritePropertyMultipleRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    list_of_specifications.clear();
    count = 0;
}

bool BACnetWritePropertyMultipleRequest::Assign(const BACnetWritePropertyMultipleRequest* source)
{
    if (!BACnetDataTypesBase::Assign(source))
        return false;
    list_of_specifications = source->list_of_specifications;
    count = source->count;
    return true;
}

int BACnetWritePropertyMultipleRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "write_property_multiple_request");
}

int BACnetWritePropertyMultipleRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "write_property_multiple_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   for (BACnetWriteAccessSpecification& access : list_of_specifications)
                                       AddMemberXML(xml, access, "list_of_properties");
                               });
}

uint16_t BACnetWritePropertyMultipleRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetWritePropertyMultipleRequest::Decode - Invalid prameters");
    Reset();
    BACnetTag tag;
    if (PeekTag(data, len, 0, tag) == 0)
        return ServiceFail("BACnetWritePropertyMultipleRequest::Decode - Invalid tag");
    uint16_t pos = 0;
    // An eleventh specification is not an error, unlike an eleventh property value: the loop ends,
    // the request is valid and the result is the offset of the eleventh. A caller that needs the
    // whole message must compare the result with len.
    while (pos < len && count < kMaxSpecifications)
    {
        BACnetWriteAccessSpecification access;
        if (!DecodeMemberAt(access, data, len, pos))
            return ServiceFail("BACnetWritePropertyMultipleRequest::Decode - Could not decode specification");
        list_of_specifications.push_back(access);
        ++count;
    }
    valid = true;
    return pos;
}

uint16_t BACnetWritePropertyMultipleRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0 || list_of_specifications.empty())
        return ServiceFail("BACnetWritePropertyMultipleRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Specifications follow each other with no enclosing tag, which is why Decode runs to the end
    // of the data instead of looking for a closing tag.
    for (BACnetWriteAccessSpecification& access : list_of_specifications)
        out.Member(access);
    return out.Result();
}

} // namespace HCWBACnetAPI

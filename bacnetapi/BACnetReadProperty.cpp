// ReadProperty request and acknowledgement: context-tag walks bounded by the octets given, encodes, dumps.
#include "bacnetapi/BACnetReadProperty.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Moves a ReadProperty request and its acknowledgement between octets, members and an XML dump.
// Both decoders clear the object, then peek at one tag at a time and use its number as an index
// into an array of members, so the members may come in any order. The chosen member decodes from
// the same position and moves it on. valid is set only once the walk has ended without an error.
// The encoders write in ascending tag order and skip an array index that is not valid.
constexpr uint8_t kObjectTag = 0;
constexpr uint8_t kPropertyTag = 1;
constexpr uint8_t kArrayIndexTag = 2;
constexpr uint8_t kValueTag = 3;

} // namespace

// ---- request ----

void BACnetReadPropertyRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    objectIdentifier.Reset();
    propertyArrayIndex.Reset();
    propertyIdentifier.Reset();
}

// Leaves propertyArrayIndex alone: an index from an earlier decode or three-argument call stays
// and is encoded again, so call Reset before reusing a request for a whole property.
bool BACnetReadPropertyRequest::Set(const BACnetPrimitiveObjectIdentifier* object, uint32_t property)
{
    // The wildcard device instance, which a device answers as its own, is no instance
    // an identifier can be set to: it is written in once the type is set.
    constexpr uint32_t kDeviceType = 8;
    constexpr uint32_t kWildcardInstance = 4194303;
    // For type 8 with instance 4194303 the identifier is first set as type 8, instance 0, and the
    // real instance is written afterwards. With any other type, 4194303 goes to the identifier's
    // Set as it is and is judged there.
    const bool wildcard =
        object != nullptr && object->objectType == kDeviceType && object->instance == kWildcardInstance;
    if (object == nullptr || !objectIdentifier.Set(object->objectType, wildcard ? 0 : object->instance))
        return false;
    // Has to follow the Set call, which would otherwise leave instance 0 in place.
    if (wildcard)
        objectIdentifier.instance = kWildcardInstance;
    propertyIdentifier.Set(property);
    return true;
}

bool BACnetReadPropertyRequest::Set(const BACnetPrimitiveObjectIdentifier* object, uint32_t property,
                                    uint32_t arrayIndex)
{
    // The index is set only after the object was accepted, so a refused call leaves the old index
    // as it was.
    if (!Set(object, property))
        return false;
    propertyArrayIndex.Set(arrayIndex);
    return true;
}

int BACnetReadPropertyRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "read_property_request");
}

int BACnetReadPropertyRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "read_property_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, objectIdentifier, "object_identifier");
                                   AddMemberXML(xml, propertyIdentifier, "property_identifier");
                                   if (propertyArrayIndex.IsValid())
                                       AddMemberXML(xml, propertyArrayIndex, "property_array_index");
                               });
}

uint16_t BACnetReadPropertyRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetReadPropertyRequest::Decode - Invalid prameters");
    Reset();
    // The position in this array is the context tag number, so the order must stay 0, 1, 2 as in
    // the request's definition; Reset names the members in another order.
    BACnetDataTypesBase* const members[] = {&objectIdentifier, &propertyIdentifier, &propertyArrayIndex};
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        // Peeking leaves pos in front of the tag, because the member decodes its own header along
        // with its content.
        if (PeekTag(data, len, pos, tag) == 0)
            return ServiceFail("BACnetReadPropertyRequest::Decode - Can not decode BACnet tag.");
        // Guards the array access below. The class test matters as much as the range: an
        // application tag with number 2 would otherwise be taken for the array index.
        if (!IsContextTag(tag) || tag.tagNumber > kArrayIndexTag)
            return ServiceFail("BACnetReadPropertyRequest::Decode - Invalid tag");
        if (!DecodeMemberAt(*members[tag.tagNumber], data, len, pos))
            return ServiceFail("BACnetReadPropertyRequest::Decode - Could not decode member");
    }
    // Tells that the walk used up all len octets without an error, not that each member was among
    // them; whether one arrived has to be asked of the member.
    valid = true;
    return pos;
}

uint16_t BACnetReadPropertyRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadPropertyRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(objectIdentifier, kObjectTag);
    out.ContextMember(propertyIdentifier, kPropertyTag);
    if (propertyArrayIndex.IsValid())
        out.ContextMember(propertyArrayIndex, kArrayIndexTag);
    return out.Result();
}

// ---- acknowledgement ----

void BACnetReadPropertyAck::Reset()
{
    BACnetDataTypesBase::Reset();
    objectIdentifier.Reset();
    propertyIdentifier.Reset();
    propertyArrayIndex.Reset();
    propertyValue.Reset();
}

bool BACnetReadPropertyAck::Assign(const BACnetReadPropertyAck* source)
{
    // As in any such chain, the first failure ends the copy, leaving this object a mix of new and
    // old members.
    return BACnetDataTypesBase::Assign(source) && objectIdentifier.Assign(&source->objectIdentifier) &&
           propertyIdentifier.Assign(&source->propertyIdentifier) &&
           propertyArrayIndex.Assign(&source->propertyArrayIndex) &&
           propertyValue.Assign(&source->propertyValue);
}

int BACnetReadPropertyAck::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "read_property_ack");
}

int BACnetReadPropertyAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "read_property_ack", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, objectIdentifier, "object_identifier");
                                   AddMemberXML(xml, propertyIdentifier, nullptr);
                                   // Handed over without the validity test that the request's dump
                                   // makes.
                                   AddMemberXML(xml, propertyArrayIndex, "property_array_index");
                                   AddMemberXML(xml, propertyValue, "property_value");
                               });
}

uint16_t BACnetReadPropertyAck::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetReadPropertyAck: Invalid prameters ");
    Reset();
    BACnetDataTypesBase* const members[] = {&objectIdentifier, &propertyIdentifier, &propertyArrayIndex,
                                            &propertyValue};
    // Runs parallel to members: both are indexed by the tag number, so an entry added or moved in
    // one needs the same change in the other.
    const char* const failures[] = {
        "BACnetReadPropertyAck: objectIdentifier.Decode", "BACnetReadPropertyAck: propertyIdentifier.Decode",
        "BACnetReadPropertyAck: propertyArrayIndex.Decode", "BACnetReadPropertyAck: propertyValue.Decode"};
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        const uint16_t header = PeekTag(data, len, pos, tag);
        if (header == 0)
            return ServiceFail("BACnetReadPropertyAck: Invalid tag");
        if (!IsContextTag(tag))
            return ServiceFail("BACnetReadPropertyAck: Invalid format");
        if (tag.tagNumber > kValueTag)
        {
            BACnetTrace("BACnetReadPropertyAck: Unknow tag");
            // header cannot be 0 here, so each skipped tag moves pos forward and the walk comes to
            // an end.
            pos = static_cast<uint16_t>(pos + header);
        }
        else if (!DecodeMemberAt(*members[tag.tagNumber], data, len, pos))
            return ServiceFail(failures[tag.tagNumber]);
    }
    // Reached also for len 0, where the walk never starts and the result is 0.
    valid = true;
    return pos;
}

uint16_t BACnetReadPropertyAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadPropertyAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(objectIdentifier, kObjectTag);
    out.ContextMember(propertyIdentifier, kPropertyTag);
    if (propertyArrayIndex.IsValid())
        out.ContextMember(propertyArrayIndex, kArrayIndexTag);
    // Written without a validity test, unlike the index, since the value is not optional in an
    // acknowledgement.
    out.ContextMember(propertyValue, kValueTag);
    return out.Result();
}

} // namespace HCWBACnetAPI

// ReadRange request and acknowledgement: bounded decode walks, the acknowledgement's encode, dumps.
#include "bacnetapi/BACnetReadRange.h"

#include "bacnetapi/BACnetContextMemberTable.h"
#include "bacnetapi/BACnetElementXML.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

enum ReadRangeTag : uint8_t
{
    kRRObject = 0,
    kRRProperty = 1,
    kRRArrayIndex = 2,
    kRRByPosition = 3,
    kRRBySequenceNumber = 6,
    kRRByTime = 7,
};

enum ReadRangeAckTag : uint8_t
{
    kRAObject = 0,
    kRAProperty = 1,
    kRAArrayIndex = 2,
    kRAResultFlags = 3,
    kRAItemCount = 4,
    kRAItemData = 5,
    kRAFirstSequence = 6,
};

} // namespace

// ---- request ----

void BACnetReadRangeRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    property_array_index.Reset();
    reference_index.Reset();
    count.Reset();
    reference_time.Reset();
}

int BACnetReadRangeRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "read_range_request");
}

bool BACnetReadRangeRequest::Assign(const BACnetReadRangeRequest* source)
{
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier) &&
           property_identifier.Assign(&source->property_identifier) &&
           property_array_index.Assign(&source->property_array_index) &&
           reference_index.Assign(&source->reference_index) && count.Assign(&source->count) &&
           reference_time.Assign(&source->reference_time);
}

bool BACnetReadRangeRequest::ReadRange(MemberReader& in, bool byTime)
{
    if (!in.SkipOpeningTag())
        return false;
    if (!ReadPlainMember(in, byTime ? static_cast<BACnetDataTypesBase&>(reference_time) : reference_index))
        return false;
    // A range without its count ends the request at the closing tag.
    TagHeader tag;
    if (in.PeekTag(tag) && IsClosingTag(tag))
        return true;
    return ReadPlainMember(in, count) && in.SkipClosingTag();
}

uint16_t BACnetReadRangeRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeRequest::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    while (!in.AtEnd())
    {
        TagHeader tag;
        if (!in.PeekTag(tag) || !tag.contextSpecific)
            return ServiceFail("BACnetReadRangeRequest::Decode - Invalid tag");
        if (IsClosingTag(tag))
            break;
        bool ok = false;
        switch (tag.tagNumber)
        {
        case kRRObject:
            ok = ReadPlainMember(in, object_identifier);
            break;
        case kRRProperty:
            ok = ReadPlainMember(in, property_identifier);
            break;
        case kRRArrayIndex:
            ok = ReadPlainMember(in, property_array_index);
            break;
        case kRRByPosition:
        case kRRBySequenceNumber:
        case kRRByTime:
            ok = ReadRange(in, tag.tagNumber == kRRByTime);
            break;
        default:
            break;
        }
        if (!ok)
            return ServiceFail("BACnetReadRangeRequest::Decode - Could not decode member");
    }
    if (in.Consumed() == 0)
        return ServiceFail("BACnetReadRangeRequest::Decode - Nothing before the closing tag");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetReadRangeRequest::Encode(uint8_t*, uint16_t)
{
    return ServiceFail("BACnetReadRangeRequest::Encode - A ReadRange request is not encoded");
}

int BACnetReadRangeRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "read_range_request", valid,
                               {{&object_identifier, "object_identifier"},
                                {&property_identifier, "property_identifier"},
                                {&property_array_index, "property_array_index"},
                                {&reference_index, "reference_index"},
                                {&count, "count"},
                                {&reference_time, "reference_time"}});
}

// ---- acknowledgement ----

void BACnetReadRangeAck::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    property_array_index.Reset();
    result_flags.Reset();
    item_count.Reset();
    item_data.Reset();
    first_sequence_number.Reset();
}

bool BACnetReadRangeAck::Assign(const BACnetReadRangeAck* source)
{
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier) &&
           property_identifier.Assign(&source->property_identifier) &&
           property_array_index.Assign(&source->property_array_index) &&
           result_flags.Assign(&source->result_flags) && item_count.Assign(&source->item_count) &&
           first_sequence_number.Assign(&source->first_sequence_number);
}

uint16_t BACnetReadRangeAck::Decode(const uint8_t* data, uint16_t len)
{
    // No octets are no acknowledgement.
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeAck::Decode - Invalid prameters");
    Reset();
    BACnetDataTypesBase* const members[] = {&object_identifier, &property_identifier, &property_array_index,
                                            &result_flags,      &item_count,          &item_data,
                                            &first_sequence_number};
    MemberReader in(data, len);
    while (!in.AtEnd())
    {
        TagHeader tag;
        if (!in.PeekTag(tag) || !tag.contextSpecific)
            return ServiceFail("BACnetReadRangeAck::Decode - Invalid tag");
        if (tag.tagNumber > kRAFirstSequence)
        {
            if (!IsClosingTag(tag) || !in.SkipClosingTag())
                return ServiceFail("BACnetReadRangeAck::Decode - Unknown tag");
            continue;
        }
        const bool enclosed = tag.tagNumber == kRAItemData;
        if (IsClosingTag(tag) || enclosed != IsOpeningTag(tag) || !in.Decode(*members[tag.tagNumber]))
            return ServiceFail("BACnetReadRangeAck::Decode - Could not decode member");
    }
    valid = true;
    return in.Consumed();
}

uint16_t BACnetReadRangeAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(object_identifier, kRAObject);
    out.ContextMember(property_identifier, kRAProperty);
    if (property_array_index.IsValid())
        out.ContextMember(property_array_index, kRAArrayIndex);
    out.ContextMember(result_flags, kRAResultFlags);
    out.ContextMember(item_count, kRAItemCount);
    out.ContextMember(item_data, kRAItemData);
    if (first_sequence_number.IsValid())
        out.ContextMember(first_sequence_number, kRAFirstSequence);
    return out.Result();
}

int BACnetReadRangeAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteElementXML(buf, len, elementName, "read_range_ack",
                           [this](XMLDumpBuilder& xml)
                           {
                               AddMemberXML(xml, object_identifier, "object_identifier");
                               AddMemberXML(xml, property_identifier, "property_identifier");
                               AddMemberXML(xml, property_array_index, "property_array_index");
                               AddMemberXML(xml, result_flags, "result_flags");
                               AddMemberXML(xml, item_count, "item_count");
                               AddMemberXML(xml, item_data, "item_data");
                               AddMemberXML(xml, first_sequence_number, "first_sequence_number");
                           });
}

} // namespace HCWBACnetAPI

// BACnetTimeStamp: decode by the choice tag, encode and dump of the first valid member.
#include "bacnetapi/BACnetTimeStamp.h"

#include "bacnetapi/BACnetMemberCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns a time stamp into octets and XML, and octets back into one of three member objects. Decode
// clears all the members and fills the one that the leading context tag selects. Encode and ToXML
// do not look at that tag again: they take the first valid member in the order time, sequence
// number, date-time. Code that fills members by hand therefore has to leave the earlier ones
// reset, because a valid time hides a valid date-time.
enum TimeStampChoice : uint8_t
{
    kChoiceTime = 0,
    kChoiceSequenceNumber = 1,
    kChoiceDateTime = 2,
};

} // namespace

void BACnetTimeStamp::Reset()
{
    BACnetDataTypesBase::Reset();
    time.Reset();
    sequence_number.Reset();
    date_time.Reset();
}

bool BACnetTimeStamp::Assign(const BACnetTimeStamp* source)
{
    // The chain stops at the first failure, so members before it already hold the new contents and
    // those after it keep the old.
    return BACnetDataTypesBase::Assign(source) && time.Assign(&source->time) &&
           sequence_number.Assign(&source->sequence_number) && date_time.Assign(&source->date_time);
}

int BACnetTimeStamp::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "time_stamp");
}

uint16_t BACnetTimeStamp::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetTimeStamp::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    TagHeader tag;
    if (!in.PeekTag(tag))
        return TraceFailure("BACnetTimeStamp::Decode - Could not extract BACnet Tag");
    bool decoded = false;
    switch (tag.tagNumber)
    {
    case kChoiceTime:
        decoded = in.Decode(time);
        break;
    case kChoiceSequenceNumber:
        decoded = in.Decode(sequence_number);
        break;
    case kChoiceDateTime:
        // The date-time is a pair of application-tagged values inside tags 2. Octets 2E, A4 with
        // four date octets, B4 with four time octets and 2F consume 12; without the 2F the result
        // is 11.
        if (in.SkipOpeningTag() && !in.PeekTag(tag))
            return TraceFailure("BACnetTimeStamp::Decode - Could not extract BACnet Tag");
        decoded = in.Decode(date_time);
        if (decoded)
            in.SkipClosingTag(); // a missing closing tag is tolerated
        break;
    default:
        return TraceFailure("BACnetTimeStamp::Decode - Unknown choice");
    }
    if (!decoded)
        return TraceFailure("BACnetTimeStamp::Decode - Could not decode member");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetTimeStamp::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    // The members are tested here, not the valid flag, so a stamp filled member by member can be
    // encoded.
    if (time.IsValid())
    {
        out.ContextMember(time, kChoiceTime);
    }
    else if (sequence_number.IsValid())
    {
        out.ContextMember(sequence_number, kChoiceSequenceNumber);
    }
    else if (date_time.IsValid())
    {
        // A date-time consists of two values, so it needs an enclosing tag pair, where the other
        // two choices carry their context tag directly.
        out.OpeningTag(kChoiceDateTime);
        out.Member(date_time);
        out.ClosingTag(kChoiceDateTime);
    }
    else
    {
        // With no valid member there is no choice tag to write.
        out.Refuse();
    }
    return out.Result();
}

int BACnetTimeStamp::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "time_stamp", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   if (time.IsValid())
                                       AddMemberXML(xml, time, "time");
                                   else if (sequence_number.IsValid())
                                       AddMemberXML(xml, sequence_number, "sequence_number");
                                   else if (date_time.IsValid())
                                       AddMemberXML(xml, date_time, "date_time");
                               });
}

} // namespace HCWBACnetAPI

// ReadRange request and acknowledgement: bounded decode walks, the acknowledgement's encode, dumps.
#include "bacnetapi/BACnetReadRange.h"

#include "bacnetapi/BACnetApplicationMembers.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Decodes ReadRange requests and acknowledgements by walking their context tags, and encodes
// acknowledgements only. Both decoders hand DecodeContextLoop a table that ties tag numbers to
// members, plus a handler for tags the table does not cover: the range forms in the request,
// high-numbered tags in the acknowledgement. The acknowledgement builds its table in Rows and uses
// it for decoding, encoding and dumping alike, so a change there reaches all three. Each decoder
// resets its object first and sets valid only after the whole walk has succeeded.
enum ReadRangeTag : uint8_t
{
    kRRObject = 0,
    kRRProperty = 1,
    kRRArrayIndex = 2,
    kRRByPosition = 3,
    kRRBySequenceNumber = 6,
    kRRByTime = 7,
};

// Kept apart from the request's tags because the numbers from 3 on mean different things: 6 opens
// a range by sequence number in a request but carries the first sequence number here. Decode also
// relies on kRAFirstSequence being the highest member number.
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

// The && chain stops at the first copy that fails, so the members after it keep their old values.
bool BACnetReadRangeRequest::Assign(const BACnetReadRangeRequest* source)
{
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier) &&
           property_identifier.Assign(&source->property_identifier) &&
           property_array_index.Assign(&source->property_array_index) &&
           reference_index.Assign(&source->reference_index) && count.Assign(&source->count) &&
           reference_time.Assign(&source->reference_time);
}

// Reads what stands between the opening and closing tag of one range form: a reference, then a
// count. The members inside carry application tags, not context tags, which is why the table of
// the request cannot describe them.
bool BACnetReadRangeRequest::ReadRange(DecodeCursor& at, uint8_t form)
{
    // Form 7 reads its reference into reference_time, while forms 3 and 6 share reference_index.
    // The cast to the base class gives both branches of the choice one common type.
    if (!at.SkipOpening(form) ||
        !DecodeApplicationMember(at, form == kRRByTime ? static_cast<BACnetDataTypesBase&>(reference_time)
                                                       : reference_index))
        return false;
    // A range without its count ends the request at the closing tag.
    BACnetTag tag;
    // The count then stays as Reset left it, and this closing tag is not consumed here.
    if (at.Peek(tag) != 0 && tag.IsClosingTag())
        return true;
    // Once a count is there, the closing tag must follow it directly and carry the number of the
    // form that was opened.
    return DecodeApplicationMember(at, count) && at.SkipClosing(form);
}

// Empty input is refused up front and leaves the earlier contents untouched, since Reset comes
// after the check.
uint16_t BACnetReadRangeRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeRequest::Decode - Invalid prameters");
    Reset();
    // The rows point into this object, so Reset must not come after the walk and the table is of
    // use only during this call.
    const ContextMemberRow rows[] = {{kRRObject, &object_identifier, "object_identifier"},
                                     {kRRProperty, &property_identifier, "property_identifier"},
                                     {kRRArrayIndex, &property_array_index, "property_array_index"}};
    // The three range forms; the earlier by-time forms (tags 4 and 5) have no row, so they fail.
    const auto range = [this](const BACnetTag& tag, DecodeCursor& cursor)
    {
        // NotMine says that the tag is no range form and leaves it to the rows: tag 1 is answered
        // this way, while tag 6 goes on to ReadRange with form 6.
        if (tag.tagNumber != kRRByPosition && tag.tagNumber != kRRBySequenceNumber &&
            tag.tagNumber != kRRByTime)
            return TagOutcome::NotMine;
        // A range that was opened but cannot be read is Failed, not NotMine, so a broken range is
        // told apart from a tag that belongs elsewhere.
        return ReadRange(cursor, tag.tagNumber) ? TagOutcome::Taken : TagOutcome::Failed;
    };
    DecodeCursor at{data, len, 0};
    if (!DecodeContextLoop(at, rows, {}, range))
        return ServiceFail("BACnetReadRangeRequest::Decode - Could not decode member");
    // A closing tag as the very first one ends the walk without an error and without a member
    // read. Without this test the request would become valid while the return value 0 says it
    // failed.
    if (at.pos == 0)
        return ServiceFail("BACnetReadRangeRequest::Decode - Nothing before the closing tag");
    valid = true;
    return at.pos;
}

// Fails whatever the arguments are, and leaves the buffer untouched.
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

// The order of the rows is the order in which Encode hands over the members, so it follows the tag
// numbers 0 to 6. The two rows marked true are the members the standard makes optional, the array
// index and the first sequence number. The table holds pointers into this object and is made anew
// for each call, so it must not outlive the object.
std::array<ContextMemberRow, 7> BACnetReadRangeAck::Rows()
{
    return {{{kRAObject, &object_identifier, "object_identifier"},
             {kRAProperty, &property_identifier, "property_identifier"},
             {kRAArrayIndex, &property_array_index, "property_array_index", true},
             {kRAResultFlags, &result_flags, "result_flags"},
             {kRAItemCount, &item_count, "item_count"},
             {kRAItemData, &item_data, "item_data", false, MemberForm::Enclosing},
             {kRAFirstSequence, &first_sequence_number, "first_sequence_number", true}}};
}

uint16_t BACnetReadRangeAck::Decode(const uint8_t* data, uint16_t len)
{
    // No octets are no acknowledgement.
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeAck::Decode - Invalid prameters");
    Reset();
    // Closing tags numbered 7 or more are stepped over; any other tag of those numbers fails. A closing tag
    // of a member's number goes to that member, which refuses it.
    const auto beyondMembers = [](const BACnetTag& tag, DecodeCursor& cursor)
    {
        // Numbers 0 to 6 have a row and are left to the table. A new member with a higher number
        // would need this bound raised as well, or its tag would fail here before being read.
        if (tag.tagNumber <= kRAFirstSequence)
            return TagOutcome::NotMine;
        return tag.IsClosingTag() && cursor.SkipClosing(tag.tagNumber) ? TagOutcome::Taken
                                                                       : TagOutcome::Failed;
    };
    DecodeCursor at{data, len, 0};
    // With closingEnds off, a closing tag does not end the walk as it does in the request, which
    // is how beyondMembers gets to see one. The table returned by Rows is a temporary that lives
    // until this call has finished.
    if (!DecodeContextLoop(at, Rows(), {.closingEnds = false}, beyondMembers))
        return ServiceFail("BACnetReadRangeAck::Decode - Could not decode member");
    valid = true;
    return at.pos;
}

uint16_t BACnetReadRangeAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadRangeAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // The members go out by the same table that Decode reads with, so tag numbers and forms agree
    // in both directions.
    EncodeContextRows(out, Rows());
    return out.Result();
}

int BACnetReadRangeAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // Every member, valid or not: members not valid write their empty elements.
    return WriteElementsXML(buf, len, elementName, "read_range_ack",
                            [this](XMLDumpBuilder& xml)
                            {
                                for (const ContextMemberRow& row : Rows())
                                    AddMemberXML(xml, *row.member, row.elementName);
                            });
}

} // namespace HCWBACnetAPI

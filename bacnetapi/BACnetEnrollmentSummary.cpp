// GetEnrollmentSummary: the filter groups of the request, the enrollment list of the acknowledgement.
#include "bacnetapi/BACnetEnrollmentSummary.h"

namespace HCWBACnetAPI
{

namespace
{

// Converts the GetEnrollmentSummary request and its acknowledgement between member objects,
// application-layer octets and XML. Both Decode methods reset the object, walk the octets with a
// DecodeCursor and set valid only once everything has been read, while both Encode methods pass
// members to a MemberWriter and return its Result. The request's enumerated filters are groups
// with one member per value, so dumping and encoding look for the first valid member. The
// acknowledgement is a flat run of application-tagged values, and Decode splits it into
// enrollments by tag number and position.
constexpr uint8_t kAcknowledgmentFilterTag = 0;
constexpr uint8_t kEventStateFilterTag = 2;
constexpr uint8_t kPriorityFilterTag = 4;
constexpr uint8_t kAppTagObjectIdentifierNumber = 12;
constexpr uint8_t kAppTagEnumeratedNumber = 9;
constexpr uint8_t kAppTagUnsignedNumber = 2;

// AddChoiceXML takes the name at the index of the valid member, so both arrays must keep the order
// of AcknowledgmentFilter() and EventStateFilter(). For example, fault is index 1 in the event
// state group and in kEventStateNames; reordering just one of them would dump a value under the
// wrong name.
constexpr const char* kAcknowledgmentNames[] = {"all_a", "acked", "not_acked"};
constexpr const char* kEventStateNames[] = {"offnormal", "fault", "normal", "all_b", "active"};

// The first valid member of a group under its own element name; required groups fail the dump when empty.
void AddChoiceXML(XMLDumpBuilder& xml, EnumChoiceGroup group, const char* const* names, bool required)
{
    // Returning at the first valid member means a group adds at most one element, even if several
    // members are valid.
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i]->IsValid())
            return AddMemberXML(xml, *group[i], names[i]);
    // A length of 0 is what the ToXML methods return on failure, so adding it as a required piece
    // fails the whole dump.
    if (required)
        xml.AddRequired(0);
}

} // namespace

// ---- request ----

void BACnetGetEnrollmentSummaryRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    // A member missing from this table would keep its value when the object is decoded again. If
    // all_a stayed valid from an earlier request, it would still be found ahead of a newly decoded
    // acked, because the first valid member of the group wins.
    BACnetDataTypesBase* const members[] = {&event_type_filter,
                                            &all_a,
                                            &acked,
                                            &not_acked,
                                            &enrollment_filter,
                                            &offnormal,
                                            &fault,
                                            &normal,
                                            &all_b,
                                            &active,
                                            &min_priority,
                                            &max_priority,
                                            &notification_classFilter};
    for (BACnetDataTypesBase* member : members)
        member->Reset();
}

bool BACnetGetEnrollmentSummaryRequest::Assign(const BACnetGetEnrollmentSummaryRequest* source)
{
    // The base Assign runs first, and its failure ends the method before any member of source is
    // read.
    if (!BACnetDataTypesBase::Assign(source) || !event_type_filter.Assign(&source->event_type_filter))
        return false;
    // The chain stops at the first failure, so the members before it already hold the new values
    // while the later ones keep the old. As source is const, its groups come from the const
    // overloads, which list the members in the same order.
    return AssignChoiceGroup(AcknowledgmentFilter(), source->AcknowledgmentFilter()) &&
           enrollment_filter.Assign(&source->enrollment_filter) &&
           AssignChoiceGroup(EventStateFilter(), source->EventStateFilter()) &&
           min_priority.Assign(&source->min_priority) && max_priority.Assign(&source->max_priority) &&
           notification_classFilter.Assign(&source->notification_classFilter);
}

int BACnetGetEnrollmentSummaryRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "get_enrollment_summary_request");
}

int BACnetGetEnrollmentSummaryRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(
        buf, len, elementName, "get_enrollment_summary_request", valid,
        [this](XMLDumpBuilder& xml)
        {
            // The acknowledgment filter is the one choice the request must have, so an empty group
            // fails the dump here, whereas an empty event state group below is simply left out.
            AddChoiceXML(xml, AcknowledgmentFilter(), kAcknowledgmentNames, true);
            const ContextMemberRow filter[] = {{1, &enrollment_filter, "enrollment_filter", true}};
            AddContextRowsXML(xml, filter);
            AddChoiceXML(xml, EventStateFilter(), kEventStateNames, false);
            // The dump does not follow tag order. Tags 0 and 1 here are those of the bounds inside
            // the priority filter, which are written directly without an element for the filter
            // around them.
            const ContextMemberRow rest[] = {
                {3, &event_type_filter, "event_type_filter", true},
                {0, &min_priority, "min_priority", true},
                {1, &max_priority, "max_priority", true},
                {5, &notification_classFilter, "notification_classFilter", true}};
            AddContextRowsXML(xml, rest);
        });
}

// Reads the octets of context tag 4, with the cursor still on the opening tag. The bounds must
// come in order, minimum first: 4E 09 0A 19 C8 4F gives a minimum of 10 and a maximum of 200.
bool BACnetGetEnrollmentSummaryRequest::DecodePriorityFilter(DecodeCursor& at)
{
    const ContextMemberRow bounds[] = {{0, &min_priority, "min_priority"},
                                       {1, &max_priority, "max_priority"}};
    if (!at.SkipOpening(kPriorityFilterTag) || !DecodeContextRow(bounds[0], at))
        return false;
    // A filter holding only a minimum: its closing tag ends the request.
    BACnetTag tag;
    // Peek reads the next tag without moving the cursor, so a maximum that follows can still be
    // decoded from its own tag. On the early return the closing tag stays unread.
    if (at.Peek(tag) != 0 && tag.IsClosingTag())
        return true;
    return DecodeContextRow(bounds[1], at) && at.SkipClosing(kPriorityFilterTag);
}

uint16_t BACnetGetEnrollmentSummaryRequest::Decode(const uint8_t* data, uint16_t len)
{
    // This check stands before Reset, so a call without octets does not clear the members.
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetGetEnrollmentSummaryRequest::Decode - Invalid prameters");
    Reset();
    // Tags 1, 3 and 5 each fill a single member and can be described by rows. Tags 0, 2 and 4
    // stand for a choice or a nested sequence and are handled by the function passed to the loop.
    const ContextMemberRow rows[] = {
        {1, &enrollment_filter, "enrollment_filter", true, MemberForm::Enclosing},
        {3, &event_type_filter, "event_type_filter", true},
        {5, &notification_classFilter, "notification_classFilter", true}};
    DecodeCursor at{data, len, 0};
    const bool ok = DecodeContextLoop(at, rows, {},
                                      [this](const BACnetTag& tag, DecodeCursor& cursor)
                                      {
                                          bool taken = false;
                                          if (tag.tagNumber == kAcknowledgmentFilterTag)
                                              taken = DecodeEnumChoice(AcknowledgmentFilter(), false, cursor);
                                          else if (tag.tagNumber == kEventStateFilterTag)
                                              taken = DecodeEnumChoice(EventStateFilter(), false, cursor);
                                          else if (tag.tagNumber == kPriorityFilterTag)
                                              taken = DecodePriorityFilter(cursor);
                                          else
                                              return TagOutcome::NotMine;
                                          // NotMine hands an unknown tag back to the loop, while
                                          // Failed makes the decode fail because a known filter
                                          // could not be read.
                                          return taken ? TagOutcome::Taken : TagOutcome::Failed;
                                      });
    if (!ok)
        return ServiceFail("BACnetGetEnrollmentSummaryRequest::Decode - Could not decode member");
    // Reached only after the whole loop has succeeded. After a failure, members decoded before the
    // bad one may still be filled, so valid has to be checked before they are used.
    valid = true;
    return at.pos;
}

uint16_t BACnetGetEnrollmentSummaryRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetGetEnrollmentSummaryRequest::Encode - Invalid prameters");
    // Checked before the writer exists, so a request without its required filter fails with
    // nothing written to buf.
    BACnetPrimitiveENUM* acknowledgment = FirstValidChoice(AcknowledgmentFilter());
    if (acknowledgment == nullptr)
        return ServiceFail("BACnetGetEnrollmentSummaryRequest::Encode - No acknowledgment filter");
    // The members go out in ascending tag order, 0 to 5. That is why the rows are split into
    // several small arrays, with the choice and the priority filter between them. No single write
    // is checked here; the outcome is what out.Result() returns at the end.
    MemberWriter out(buf, len);
    out.ContextMember(*acknowledgment, kAcknowledgmentFilterTag);
    const ContextMemberRow filter[] = {
        {1, &enrollment_filter, "enrollment_filter", true, MemberForm::Enclosing}};
    EncodeContextRows(out, filter);
    if (BACnetPrimitiveENUM* state = FirstValidChoice(EventStateFilter()))
        out.ContextMember(*state, kEventStateFilterTag);
    const ContextMemberRow type[] = {{3, &event_type_filter, "event_type_filter", true}};
    EncodeContextRows(out, type);
    // With just one bound valid the whole filter is left out, so a request decoded with only a
    // minimum encodes without tag 4.
    if (min_priority.IsValid() && max_priority.IsValid())
    {
        out.OpeningTag(kPriorityFilterTag);
        // The numbers 0 and 1 count within the enclosing tag 4, so they do not clash with the
        // filters tagged 0 and 1 outside it.
        out.ContextMember(min_priority, 0);
        out.ContextMember(max_priority, 1);
        out.ClosingTag(kPriorityFilterTag);
    }
    const ContextMemberRow classFilter[] = {{5, &notification_classFilter, "notification_classFilter", true}};
    EncodeContextRows(out, classFilter);
    return out.Result();
}

// ---- enrollment ----

BACnetGetEnrollmentSummaryAckStack::BACnetGetEnrollmentSummaryAckStack()
{
    // A new enrollment has to start with no valid member, because the acknowledgement's Decode
    // tests objectIdentifier to see whether an enrollment is already under way.
    objectIdentifier.Reset();
    eventType.Reset();
    eventState.Reset();
    priority.Reset();
    notificationClass.Reset();
}

bool BACnetGetEnrollmentSummaryAckStack::Assign(const BACnetGetEnrollmentSummaryAckStack& source)
{
    // Stops at the first member that fails, leaving the earlier ones already copied.
    return objectIdentifier.Assign(&source.objectIdentifier) && eventType.Assign(&source.eventType) &&
           eventState.Assign(&source.eventState) && priority.Assign(&source.priority) &&
           notificationClass.Assign(&source.notificationClass);
}

int BACnetGetEnrollmentSummaryAckStack::ToXML(char* buf, int len, const char* elementName)
{
    // A negative length becomes 0 before the cast; otherwise -1 would turn into 4294967295 and
    // pass for a huge buffer.
    return WriteElementsXML(buf, len < 0 ? 0 : static_cast<uint32_t>(len), elementName,
                            "get_enrollment_summary_ack_stack",
                            [this](XMLDumpBuilder& xml)
                            {
                                AddMemberXML(xml, objectIdentifier, "objectIdentifier");
                                AddMemberXML(xml, eventType, "eventType");
                                AddMemberXML(xml, eventState, "eventState");
                                AddMemberXML(xml, priority, "priority");
                                AddMemberXML(xml, notificationClass, "notificationClass");
                            });
}

// ---- acknowledgement ----

void BACnetGetEnrollmentSummaryAck::Reset()
{
    BACnetDataTypesBase::Reset();
    list_of_enrollment_summaries.clear();
}

bool BACnetGetEnrollmentSummaryAck::Assign(const BACnetGetEnrollmentSummaryAck* source)
{
    // The source list is read only after the base Assign has succeeded.
    return BACnetDataTypesBase::Assign(source) &&
           AssignList(list_of_enrollment_summaries, source->list_of_enrollment_summaries);
}

int BACnetGetEnrollmentSummaryAck::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "get_enrollment_summary_ack");
}

int BACnetGetEnrollmentSummaryAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteContainerXML(buf, len, elementName, "get_enrollment_summary_ack", valid,
                             [this](XMLDumpBuilder& xml)
                             {
                                 // Each enrollment writes itself straight into the space left in
                                 // the builder, and the returned length moves the builder on. An
                                 // enrollment that returns 0 fails the dump, and the Ok test then
                                 // skips the remaining ones.
                                 for (BACnetGetEnrollmentSummaryAckStack& enrollment :
                                      list_of_enrollment_summaries)
                                     if (xml.Ok())
                                         xml.AddRequired(enrollment.ToXML(xml.Cursor(), xml.Left(), nullptr));
                             });
}

uint16_t BACnetGetEnrollmentSummaryAck::Decode(const uint8_t* data, uint16_t len)
{
    // Only a null pointer is refused; a length of 0 goes on, as it stands for an empty list.
    if (data == nullptr)
        return ServiceFail("BACnetGetEnrollmentSummaryAck::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    BACnetGetEnrollmentSummaryAckStack current;
    bool begun = false;
    bool enumeratedSeen = false;
    bool unsignedSeen = false;
    // Nothing on the wire brackets an enrollment, so a new one starts at each object identifier.
    // The tags 12 9 9 2 2 12 9 9 2 give two enrollments, the second without a notification class.
    while (!at.AtEnd())
    {
        BACnetTag tag;
        if (at.Peek(tag) == 0 || IsContextTag(tag))
            return ServiceFail("BACnetGetEnrollmentSummaryAck::Decode - Invalid tag");
        // Stays null for an application tag other than 12, 9 or 2, which fails the decode below.
        BACnetDataTypesBase* member = nullptr;
        if (tag.tagNumber == kAppTagObjectIdentifierNumber)
        {
            if (current.objectIdentifier.IsValid())
            {
                list_of_enrollment_summaries.push_back(current);
                current = BACnetGetEnrollmentSummaryAckStack();
                // Both flags must restart with the enrollment. One without a notification class
                // ends with unsignedSeen true, and the next priority would otherwise land in
                // notificationClass.
                enumeratedSeen = unsignedSeen = false;
            }
            member = &current.objectIdentifier;
        }
        else if (tag.tagNumber == kAppTagEnumeratedNumber)
        {
            // The event type and event state share tag 9, so only their order tells them apart:
            // the first is the type, the second the state. The flag flips each time, so a third
            // would overwrite the type.
            member = enumeratedSeen ? &current.eventState : &current.eventType;
            enumeratedSeen = !enumeratedSeen;
        }
        else if (tag.tagNumber == kAppTagUnsignedNumber)
        {
            member = unsignedSeen ? &current.notificationClass : &current.priority;
            unsignedSeen = !unsignedSeen;
        }
        if (member == nullptr || !at.Decode(*member))
            return ServiceFail("BACnetGetEnrollmentSummaryAck::Decode - Could not decode member");
        begun = true;
    }
    // The last enrollment has no identifier after it to push it, so it is added here. Without the
    // begun test, an empty input would produce one blank enrollment.
    if (begun)
        list_of_enrollment_summaries.push_back(current);
    // No octets: a valid acknowledgement of no enrollments.
    valid = true;
    return at.pos;
}

uint16_t BACnetGetEnrollmentSummaryAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetGetEnrollmentSummaryAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    for (BACnetGetEnrollmentSummaryAckStack& enrollment : list_of_enrollment_summaries)
    {
        // This order is what Decode relies on: type before state and priority before class, since
        // each pair shares a tag number.
        ApplicationMember(out, enrollment.objectIdentifier, kAppTagObjectIdentifierNumber);
        ApplicationMember(out, enrollment.eventType, kAppTagEnumeratedNumber);
        ApplicationMember(out, enrollment.eventState, kAppTagEnumeratedNumber);
        ApplicationMember(out, enrollment.priority, kAppTagUnsignedNumber);
        // The class is optional and may be skipped because it comes last; the next object
        // identifier still starts a new enrollment. The four members before it are written without
        // such a test.
        if (enrollment.notificationClass.IsValid())
            ApplicationMember(out, enrollment.notificationClass, kAppTagUnsignedNumber);
    }
    return out.Result();
}

} // namespace HCWBACnetAPI

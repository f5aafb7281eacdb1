// Alarm and life-safety services: member tables, the summary lists of the acknowledgements, encodes and
// dumps.
#include "bacnetapi/BACnetAlarmServices.h"

namespace HCWBACnetAPI
{

namespace
{

// Converts alarm and event summaries, alarm acknowledgements and life-safety operations between
// octets, member objects and XML dumps. AcknowledgeAlarm and LifeSafetyOperation supply just a row
// table and a copy, and their table service base does the rest. The other messages are coded by
// hand: Decode resets the object, moves one DecodeCursor through the octets and sets valid last,
// while Encode sends its members through one MemberWriter and returns its result. Both
// acknowledgements build their lists alike: a summary under construction is stored when the next
// object identifier arrives, and the last one after the loop.
constexpr uint8_t kAppTagObjectIdentifierNumber = 12;
constexpr uint8_t kAppTagEnumeratedNumber = 9;
constexpr uint8_t kAppTagBitStringNumber = 8;
constexpr uint8_t kListOfSummariesTag = 0;
constexpr uint8_t kMoreEventsTag = 1;
constexpr uint8_t kTimeStampsTag = 3;
constexpr uint8_t kPrioritiesTag = 6;

} // namespace

// ---- AcknowledgeAlarm ----

std::array<ContextMemberRow, 6> BACnetAcknowledgeAlarmRequest::Rows()
{
    // The first value of a row is its context tag number and the fourth says whether the member
    // may be absent. A time stamp is a choice that brings a tag of its own, so it is Wrapped
    // between an opening and a closing tag. The pointers lead into this object, so the table must
    // not outlive it.
    return {{
        {0, &acknowledging_process_identifier, "acknowledging_process_identifier"},
        {1, &event_object_identifier, "event_object_identifier"},
        {2, &event_state_acknowledged, "event_state_acknowledged"},
        {3, &time_stamp, "time_stamp", false, MemberForm::Wrapped},
        {4, &acknowledgment_source, "acknowledgment_source"},
        {5, &time_of_acknowledgment, "time_of_acknowledgment", false, MemberForm::Wrapped},
    }};
}

// The chain stops at the first failure, which leaves the members before it already overwritten. A
// caller that gets false must not use the target as either the old or the new request.
bool BACnetAcknowledgeAlarmRequest::Assign(const BACnetAcknowledgeAlarmRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           acknowledging_process_identifier.Assign(&source->acknowledging_process_identifier) &&
           event_object_identifier.Assign(&source->event_object_identifier) &&
           event_state_acknowledged.Assign(&source->event_state_acknowledged) &&
           time_stamp.Assign(&source->time_stamp) &&
           acknowledgment_source.Assign(&source->acknowledgment_source) &&
           time_of_acknowledgment.Assign(&source->time_of_acknowledgment);
}

// ---- GetAlarmSummary acknowledgement ----

bool BACnetGetAlarmSummaryAckStack::Assign(const BACnetGetAlarmSummaryAckStack& source)
{
    return object_identifier.Assign(&source.object_identifier) && alarm_state.Assign(&source.alarm_state) &&
           acknowledged_transitions.Assign(&source.acknowledged_transitions);
}

// One valid member is enough. Decode asks this after its loop, so a trailing summary with some
// members absent is still stored, while an untouched one is not.
bool BACnetGetAlarmSummaryAckStack::IsBegun() const
{
    return object_identifier.IsValid() || alarm_state.IsValid() || acknowledged_transitions.IsValid();
}

void BACnetGetAlarmSummaryAckStack::AddXML(XMLDumpBuilder& xml)
{
    AddMemberXML(xml, object_identifier, "object_identifier");
    AddMemberXML(xml, alarm_state, "alarm_state");
    AddMemberXML(xml, acknowledged_transitions, "acknowledged_transitions");
}

// The list has to be emptied too, because Decode appends to it: a second decode into the same
// object would otherwise add to the summaries of the first.
void BACnetGetAlarmSummaryAck::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    alarm_state.Reset();
    acknowledged_transitions.Reset();
    list_of_alarm_summaries.clear();
}

// The three single members and the list are copied independently, so the target keeps any
// difference between them that the source has.
bool BACnetGetAlarmSummaryAck::Assign(const BACnetGetAlarmSummaryAck* source)
{
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier) &&
           alarm_state.Assign(&source->alarm_state) &&
           acknowledged_transitions.Assign(&source->acknowledged_transitions) &&
           AssignList(list_of_alarm_summaries, source->list_of_alarm_summaries);
}

int BACnetGetAlarmSummaryAck::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "get_alarm_summary_ack");
}

int BACnetGetAlarmSummaryAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // The dump is built from the list alone. Values set only in the three single members do not
    // appear in it.
    return WriteContainerXML(buf, len, elementName, "get_alarm_summary_ack", valid,
                             [this](XMLDumpBuilder& xml)
                             {
                                 for (BACnetGetAlarmSummaryAckStack& summary : list_of_alarm_summaries)
                                     summary.AddXML(xml);
                             });
}

// A length of 0 is accepted, unlike in the GetEventInformation decodes, because an acknowledgement
// of no alarms has no octets. A null pointer is refused before Reset, so the object then keeps its
// earlier content.
uint16_t BACnetGetAlarmSummaryAck::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetGetAlarmSummaryAck::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    BACnetGetAlarmSummaryAckStack current;
    while (!at.AtEnd())
    {
        BACnetTag tag;
        // Summaries follow each other without enclosing tags, so a context tag, opening and
        // closing ones included, cannot belong here and ends the decode.
        if (at.Peek(tag) == 0 || IsContextTag(tag))
            return ServiceFail("BACnetGetAlarmSummaryAck::Decode - Invalid tag");
        // Stays null for a tag number that is none of the three, which the check below turns into
        // a failure.
        BACnetDataTypesBase* member = nullptr;
        if (tag.tagNumber == kAppTagObjectIdentifierNumber)
        {
            // Nothing but a second identifier marks the border between summaries. With the tags
            // 12, 9, 8, 12, 9, 8 the second 12 finds a valid identifier, stores the first summary
            // and starts another, which is stored after the loop: two entries. The first 12 finds
            // none and stores nothing.
            if (current.object_identifier.IsValid())
            {
                list_of_alarm_summaries.push_back(current);
                // Starting from a fresh summary keeps the state and transitions of the previous
                // alarm from showing up in one that omits them.
                current = BACnetGetAlarmSummaryAckStack();
            }
            member = &current.object_identifier;
        }
        else if (tag.tagNumber == kAppTagEnumeratedNumber)
            member = &current.alarm_state;
        else if (tag.tagNumber == kAppTagBitStringNumber)
            member = &current.acknowledged_transitions;
        // On failure the summaries stored so far remain in the list, but valid is not set, so
        // callers must check it before using them.
        if (member == nullptr || !at.Decode(*member))
            return ServiceFail("BACnetGetAlarmSummaryAck::Decode - Could not decode member");
    }
    // No identifier follows the last summary to push it, so it is stored here. For an empty
    // message nothing has begun and the list stays empty.
    if (current.IsBegun())
        list_of_alarm_summaries.push_back(current);
    // The three members hold the last summary.
    if (!list_of_alarm_summaries.empty())
    {
        const BACnetGetAlarmSummaryAckStack& last = list_of_alarm_summaries.back();
        object_identifier = last.object_identifier;
        alarm_state = last.alarm_state;
        acknowledged_transitions = last.acknowledged_transitions;
    }
    // No octets: a valid acknowledgement of no alarms.
    valid = true;
    // For an empty message this is 0, the same value a failure returns; only valid tells the two
    // apart.
    return at.pos;
}

uint16_t BACnetGetAlarmSummaryAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetGetAlarmSummaryAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Shared by the list and the single-summary case. The identifier must go first, since Decode
    // takes it as the start of a summary.
    const auto write = [&out](BACnetGetAlarmSummaryAckStack& s)
    {
        ApplicationMember(out, s.object_identifier, kAppTagObjectIdentifierNumber);
        ApplicationMember(out, s.alarm_state, kAppTagEnumeratedNumber);
        ApplicationMember(out, s.acknowledged_transitions, kAppTagBitStringNumber);
    };
    // Lets a caller fill just the three members without building a list. Once the list has an
    // entry, changes to those members no longer affect the octets.
    if (list_of_alarm_summaries.empty())
    {
        BACnetGetAlarmSummaryAckStack only;
        only.object_identifier = object_identifier;
        only.alarm_state = alarm_state;
        only.acknowledged_transitions = acknowledged_transitions;
        write(only);
    }
    for (BACnetGetAlarmSummaryAckStack& summary : list_of_alarm_summaries)
        write(summary);
    // The single writes are not checked on the way, so this result is the only report of whether
    // everything was written.
    return out.Result();
}

// ---- GetEventInformation request ----

void BACnetGetEventInformationRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    last_received_object_identifier.Reset();
}

bool BACnetGetEventInformationRequest::Assign(const BACnetGetEventInformationRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           last_received_object_identifier.Assign(&source->last_received_object_identifier);
}

int BACnetGetEventInformationRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "get_event_information_request");
}

int BACnetGetEventInformationRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // The identifier is marked optional because the request may leave it out. The table is local
    // and needs to live only for the call below.
    const ContextMemberRow rows[] = {
        {0, &last_received_object_identifier, "last_received_object_identifier", true}};
    return WriteContextRowsXML(buf, len, elementName, "get_event_information_request", valid, rows);
}

uint16_t BACnetGetEventInformationRequest::Decode(const uint8_t* data, uint16_t len)
{
    // At least one octet is needed. The test comes before Reset, so after a refusal the object
    // still holds what it held before, valid included.
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetGetEventInformationRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!at.Decode(last_received_object_identifier))
        return ServiceFail("BACnetGetEventInformationRequest::Decode - Could not decode member");
    valid = true;
    return at.pos;
}

uint16_t BACnetGetEventInformationRequest::Encode(uint8_t* buf, uint16_t len)
{
    // The identifier is the sole parameter, so without it there is nothing to encode. The caller
    // sees 0 for this as well as for an unusable buffer.
    if (buf == nullptr || len == 0 || !last_received_object_identifier.IsValid())
        return ServiceFail("BACnetGetEventInformationRequest::Encode - Nothing to write");
    MemberWriter out(buf, len);
    out.ContextMember(last_received_object_identifier, 0);
    return out.Result();
}

// ---- event summary ----

BACnetGetEventInformationAckStack::BACnetGetEventInformationAckStack()
{
    // The rows reach just the five singly tagged members; the two arrays are not in the table and
    // need the loop below.
    for (const ContextMemberRow& row : Rows())
        row.member->Reset();
    for (int i = 0; i < 3; ++i)
    {
        eventTimeStamps[i].Reset();
        eventPriorities[i].Reset();
    }
}

std::array<ContextMemberRow, 5> BACnetGetEventInformationAckStack::Rows()
{
    // Tags 3 and 6 are left out because each encloses three values, which DecodeSummaries and
    // Encode handle themselves. The order matters: Encode writes the first three rows, then the
    // time stamps, then the rest, so a row inserted near the front would shift that split.
    return {{
        {0, &objectIdentifier, "objectIdentifier"},
        {1, &eventState, "eventState"},
        {2, &acknowledgedTransitions, "acknowledgedTransitions"},
        {4, &notifyType, "notifyType"},
        {5, &eventEnable, "eventEnable"},
    }};
}

// Copies member by member and stops at the first failure, so false can mean a half-copied summary.
bool BACnetGetEventInformationAckStack::Assign(const BACnetGetEventInformationAckStack& source)
{
    if (!objectIdentifier.Assign(&source.objectIdentifier) || !eventState.Assign(&source.eventState) ||
        !acknowledgedTransitions.Assign(&source.acknowledgedTransitions) ||
        !notifyType.Assign(&source.notifyType) || !eventEnable.Assign(&source.eventEnable))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!eventTimeStamps[i].Assign(&source.eventTimeStamps[i]) ||
            !eventPriorities[i].Assign(&source.eventPriorities[i]))
            return false;
    return true;
}

int BACnetGetEventInformationAckStack::ToXML(char* buf, int len, const char* elementName)
{
    // A negative length is turned into 0 before the cast; -1 would otherwise become 4294967295 and
    // pass for a huge buffer.
    return WriteElementsXML(buf, len < 0 ? 0 : static_cast<uint32_t>(len), elementName,
                            "get_event_informationack_stack",
                            [this](XMLDumpBuilder& xml)
                            {
                                AddMemberXML(xml, objectIdentifier, "objectIdentifier");
                                AddMemberXML(xml, eventState, "eventState");
                                AddMemberXML(xml, acknowledgedTransitions, "acknowledgedTransitions");
                                // The index goes into the element name so that the three values
                                // can be told apart in the dump.
                                AddMemberXML(xml, eventTimeStamps[0], "eventTimeStamps_0");
                                AddMemberXML(xml, eventTimeStamps[1], "eventTimeStamps_1");
                                AddMemberXML(xml, eventTimeStamps[2], "eventTimeStamps_2");
                                AddMemberXML(xml, notifyType, "notifyType");
                                AddMemberXML(xml, eventEnable, "eventEnable");
                                AddMemberXML(xml, eventPriorities[0], "eventPriorities_0");
                                AddMemberXML(xml, eventPriorities[1], "eventPriorities_1");
                                AddMemberXML(xml, eventPriorities[2], "eventPriorities_2");
                            });
}

// ---- GetEventInformation acknowledgement ----

void BACnetGetEventInformationAck::Reset()
{
    BACnetDataTypesBase::Reset();
    list_of_event_summaries.clear();
    more_events.Reset();
}

bool BACnetGetEventInformationAck::Assign(const BACnetGetEventInformationAck* source)
{
    // The flag is copied before the list, so a failure there leaves the old list in place.
    return BACnetDataTypesBase::Assign(source) && more_events.Assign(&source->more_events) &&
           AssignList(list_of_event_summaries, source->list_of_event_summaries);
}

int BACnetGetEventInformationAck::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "get_event_information_ack");
}

int BACnetGetEventInformationAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteElementsXML(buf, len, elementName, "get_event_information_ack",
                            [this](XMLDumpBuilder& xml)
                            {
                                AddMemberXML(xml, more_events, "more_events");
                                // Each summary writes itself directly into the room left in the
                                // same buffer. Ok() is asked before each one so that nothing more
                                // is written after a piece has failed.
                                for (BACnetGetEventInformationAckStack& summary : list_of_event_summaries)
                                    if (xml.Ok())
                                        xml.AddRequired(summary.ToXML(xml.Cursor(), xml.Left(), nullptr));
                            });
}

// Expects the cursor just behind the opening tag of the list and, on success, leaves it behind the
// closing tag. On failure, summaries already completed stay in the list.
bool BACnetGetEventInformationAck::DecodeSummaries(DecodeCursor& at)
{
    BACnetGetEventInformationAckStack current;
    // Tells an empty list from one with a summary still under construction, so that no blank entry
    // is stored for the former.
    bool begun = false;
    const std::array<ContextMemberRow, 5> rows = current.Rows();
    // Has to see a tag before the rows do: by the time a row has decoded a new identifier, the
    // previous summary would already be overwritten.
    const auto handler = [this, &current, &begun](const BACnetTag& tag, DecodeCursor& cursor)
    {
        begun = true;
        // The first identifier finds none in current and stores nothing. The second, as in 0, 1,
        // 2, 3, 4, 5, 6, 0, finds one, so the finished summary is saved first.
        if (tag.tagNumber == 0 && !tag.IsOpeningTag() && current.objectIdentifier.IsValid())
        {
            // The object identifier of the next summary.
            list_of_event_summaries.push_back(current);
            current = BACnetGetEventInformationAckStack();
        }
        // A plain member goes back to the rows. That includes an identifier that has just started
        // a new summary, since only its tag has been looked at so far.
        if (!tag.IsOpeningTag() || (tag.tagNumber != kTimeStampsTag && tag.tagNumber != kPrioritiesTag))
            return TagOutcome::NotMine;
        bool ok = cursor.SkipOpening(tag.tagNumber);
        // Both lists hold exactly three values, so one loop serves them. The cast gives the two
        // branches a common type, as the time stamp and the unsigned value are different classes.
        for (int i = 0; i < 3 && ok; ++i)
            ok = cursor.Decode(tag.tagNumber == kTimeStampsTag
                                   ? static_cast<BACnetDataTypesBase&>(current.eventTimeStamps[i])
                                   : current.eventPriorities[i]);
        // A fourth value would stand where the closing tag belongs and so fails the decode.
        return ok && cursor.SkipClosing(tag.tagNumber) ? TagOutcome::Taken : TagOutcome::Failed;
    };
    // The rows point into current, which the handler refills in place.
    if (!DecodeContextLoop(at, rows, {}, handler) || !at.SkipClosing(kListOfSummariesTag))
        return false;
    // The closing tag ends the list without another identifier, so the last summary is stored
    // here.
    if (begun)
        list_of_event_summaries.push_back(current);
    return true;
}

uint16_t BACnetGetEventInformationAck::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetGetEventInformationAck::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!at.SkipOpening(kListOfSummariesTag) || !DecodeSummaries(at))
        return ServiceFail("BACnetGetEventInformationAck::Decode - Could not decode the event summaries");
    // The row is not marked optional, so a message that ends after the list fails.
    const ContextMemberRow more = {kMoreEventsTag, &more_events, "more_events"};
    if (!DecodeContextRow(more, at))
        return ServiceFail("BACnetGetEventInformationAck::Decode - Could not decode moreEvents");
    valid = true;
    // Octets behind moreEvents are neither read nor counted; a caller that cares compares this
    // with len.
    return at.pos;
}

uint16_t BACnetGetEventInformationAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetGetEventInformationAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Written for an empty list too, because Decode insists on the pair of tags even with nothing
    // between them.
    out.OpeningTag(kListOfSummariesTag);
    for (BACnetGetEventInformationAckStack& summary : list_of_event_summaries)
    {
        const std::array<ContextMemberRow, 5> rows = summary.Rows();
        // The table is split so that the tags go out in ascending order: 0 to 2 here, 3 by hand, 4
        // and 5 from the rest of the table, then 6 by hand.
        EncodeContextRows(out, ContextMemberTable(rows).first(3));
        out.OpeningTag(kTimeStampsTag);
        for (BACnetTimeStamp& stamp : summary.eventTimeStamps)
            out.Member(stamp);
        out.ClosingTag(kTimeStampsTag);
        EncodeContextRows(out, ContextMemberTable(rows).subspan(3));
        out.OpeningTag(kPrioritiesTag);
        // Inside the enclosing tag the priorities have no context number, so each goes out under
        // the application tag for unsigned values. The time stamps above bring their own tags.
        for (BACnetPrimitiveUINT& priority : summary.eventPriorities)
            ApplicationMember(out, priority, kAppTagUnsigned);
        out.ClosingTag(kPrioritiesTag);
    }
    out.ClosingTag(kListOfSummariesTag);
    out.ContextMember(more_events, kMoreEventsTag);
    return out.Result();
}

// ---- LifeSafetyOperation ----

std::array<ContextMemberRow, 4> BACnetLifeSafetyOperationRequest::Rows()
{
    // Only the object identifier may be absent; the other three rows are required. As in the other
    // tables, the pointers refer to this object.
    return {{
        {0, &requesting_process_identifier, "requesting_process_identifier"},
        {1, &requesting_source, "requesting_source"},
        {2, &request, "request"},
        {3, &object_identifier, "object_identifier", true},
    }};
}

bool BACnetLifeSafetyOperationRequest::Assign(const BACnetLifeSafetyOperationRequest* source)
{
    // The base is copied first and source's members are touched only if that succeeds; a later
    // failure leaves a partial copy.
    return BACnetDataTypesBase::Assign(source) &&
           requesting_process_identifier.Assign(&source->requesting_process_identifier) &&
           requesting_source.Assign(&source->requesting_source) && request.Assign(&source->request) &&
           object_identifier.Assign(&source->object_identifier);
}

} // namespace HCWBACnetAPI

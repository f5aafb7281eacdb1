// Event notifications: one member table serves the decode loop, the writer and the dump of both services.
#include "bacnetapi/BACnetEventNotification.h"

namespace HCWBACnetAPI
{

// Decodes, encodes, copies and dumps the thirteen event notification parameters that the confirmed
// and unconfirmed requests share. Rows ties each context tag to a member of this object, its XML
// name, whether it is optional and its form; Reset, Decode, Encode and ToXML all walk that table.
// It is built anew on each call because the rows point into this object. AssignMembers names the
// members by hand, so a new member has to be added there as well as here.
std::array<ContextMemberRow, 13> BACnetEventNotificationBase::Rows()
{
    return {{
        {0, &process_identifier, "process_identifier"},
        {1, &initiating_device_identifier, "initiating_device_identifier"},
        {2, &event_object_identifier, "event_object_identifier"},
        {3, &time_stamp, "time_stamp", false, MemberForm::Wrapped},
        {4, &notification_class, "notification_class"},
        {5, &priority, "priority"},
        {6, &event_type, "event_type"},
        {7, &message_text, "message_text", true},
        {8, &notifyType, "notifyType"},
        {9, &ackRequired, "ackRequired", true},
        {10, &fromState, "fromState", true},
        {11, &toState, "toState"},
        {12, &eventValues, "eventValues", true, MemberForm::Enclosing},
    }};
}

void BACnetEventNotificationBase::Reset()
{
    BACnetDataTypesBase::Reset();
    for (const ContextMemberRow& row : Rows())
        row.member->Reset();
}

bool BACnetEventNotificationBase::AssignMembers(const BACnetEventNotificationBase* source)
{
    // The base copy comes first, as its result decides whether s is dereferenced at all. The chain
    // stops at the first failure, which leaves the earlier members already overwritten.
    const BACnetEventNotificationBase* s = source;
    return BACnetDataTypesBase::Assign(s) && process_identifier.Assign(&s->process_identifier) &&
           initiating_device_identifier.Assign(&s->initiating_device_identifier) &&
           event_object_identifier.Assign(&s->event_object_identifier) && time_stamp.Assign(&s->time_stamp) &&
           notification_class.Assign(&s->notification_class) && priority.Assign(&s->priority) &&
           event_type.Assign(&s->event_type) && message_text.Assign(&s->message_text) &&
           notifyType.Assign(&s->notifyType) && ackRequired.Assign(&s->ackRequired) &&
           fromState.Assign(&s->fromState) && toState.Assign(&s->toState) &&
           eventValues.Assign(&s->eventValues);
}

int BACnetEventNotificationBase::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteContextRowsXML(buf, len, elementName, TypeName(), valid, Rows());
}

uint16_t BACnetEventNotificationBase::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetEventNotification::Decode - Invalid prameters");
    // Missing members are not reported, so without this reset a reused object would still show
    // values from its last message. It also clears valid, which returns only after the whole loop
    // succeeds.
    Reset();
    DecodeCursor at{data, len, 0};
    if (!DecodeContextLoop(at, Rows()))
        return ServiceFail("BACnetEventNotification::Decode - Could not decode member");
    valid = true;
    return at.pos;
}

uint16_t BACnetEventNotificationBase::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetEventNotification::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    EncodeContextRows(out, Rows());
    return out.Result();
}

} // namespace HCWBACnetAPI

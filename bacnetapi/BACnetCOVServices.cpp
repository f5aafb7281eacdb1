// COV services: member tables, the value-list walks of the notifications, encodes and dumps.
#include "bacnetapi/BACnetCOVServices.h"

namespace HCWBACnetAPI
{

namespace
{

// Decodes, encodes, copies and dumps the COV subscriptions and notifications. The subscriptions
// supply only member tables and copy routines to their template base. The notifications share a
// base class that reads members 0 to 3 through a table and handles the value list, tag 4, in code
// of its own, filling a fixed array and its count. Decode must reset the object first, because
// list entries are appended at count. The confirmed and unconfirmed forms differ in who consumes
// the list's closing tag and in which entries are encoded.
constexpr uint8_t kListOfValuesTag = 4;

} // namespace

// ---- SubscribeCOV ----

std::array<ContextMemberRow, 4> BACnetSubscribeCOVRequest::Rows()
{
    // The number is the context tag on the wire and the trailing true marks an optional member.
    // The pointers refer to this object, so a table must not outlive it or be used for a copy.
    return {{
        {0, &subscriber_process_identifier, "subscriber_process_identifier"},
        {1, &monitored_object_identifier, "monitored_object_identifier"},
        {2, &issue_confirmed_notifications, "issue_confirmed_notifications", true},
        {3, &lifetime, "lifetime", true},
    }};
}

bool BACnetSubscribeCOVRequest::Assign(const BACnetSubscribeCOVRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           subscriber_process_identifier.Assign(&source->subscriber_process_identifier) &&
           monitored_object_identifier.Assign(&source->monitored_object_identifier) &&
           issue_confirmed_notifications.Assign(&source->issue_confirmed_notifications) &&
           lifetime.Assign(&source->lifetime);
}

// ---- SubscribeCOVProperty ----

std::array<ContextMemberRow, 6> BACnetSubscribeCOVPropertyRequest::Rows()
{
    // The property reference is itself a sequence, so it is wrapped in an opening and a closing
    // tag 4 instead of carrying a single context tag. Property 85 without an array index is 4E 09
    // 55 4F: opening tag 4, context tag 0 with one octet, the value, closing tag 4.
    return {{
        {0, &subscriber_process_identifier, "subscriber_process_identifier"},
        {1, &monitored_object_identifier, "monitored_object_identifier"},
        {2, &issue_confirmed_notifications, "issue_confirmed_notifications", true},
        {3, &lifetime, "lifetime", true},
        {4, &monitored_property_identifier, "monitored_property_identifier", false, MemberForm::Wrapped},
        {5, &cov_increment, "cov_increment", true},
    }};
}

bool BACnetSubscribeCOVPropertyRequest::Assign(const BACnetSubscribeCOVPropertyRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           subscriber_process_identifier.Assign(&source->subscriber_process_identifier) &&
           monitored_object_identifier.Assign(&source->monitored_object_identifier) &&
           issue_confirmed_notifications.Assign(&source->issue_confirmed_notifications) &&
           lifetime.Assign(&source->lifetime) &&
           monitored_property_identifier.Assign(&source->monitored_property_identifier) &&
           cov_increment.Assign(&source->cov_increment);
}

// ---- COV notifications ----

std::array<ContextMemberRow, 4> BACnetCOVNotificationBase::Rows()
{
    // The list of values, tag 4, has no row because it repeats; DecodeMembers, EncodeMembers,
    // Reset and ToXML each treat it separately.
    return {{
        {0, &subscriber_process_identifier, "subscriber_process_identifier"},
        {1, &initiating_device_identifier, "initiating_device_identifier"},
        {2, &monitored_object_identifier, "monitored_object_identifier"},
        {3, &time_remaining, "time_remaining"},
    }};
}

void BACnetCOVNotificationBase::Reset()
{
    BACnetDataTypesBase::Reset();
    for (const ContextMemberRow& row : Rows())
        row.member->Reset();
    // All slots are reset, not just the first count, so a slot reused by a later decode holds
    // nothing from an earlier notification.
    for (BACnetPropertyValue& entry : list_of_values)
        entry.Reset();
    count = 0;
}

// Copies all ten slots whatever the source's count is. The count comes last, so after a failure
// this object has its old count but may already hold some of the source's members.
bool BACnetCOVNotificationBase::AssignMembers(const BACnetCOVNotificationBase* source)
{
    if (!BACnetDataTypesBase::Assign(source) ||
        !subscriber_process_identifier.Assign(&source->subscriber_process_identifier) ||
        !initiating_device_identifier.Assign(&source->initiating_device_identifier) ||
        !monitored_object_identifier.Assign(&source->monitored_object_identifier) ||
        !time_remaining.Assign(&source->time_remaining))
        return false;
    for (int32_t i = 0; i < kMaxValues; ++i)
        if (!list_of_values[i].Assign(&source->list_of_values[i]))
            return false;
    count = source->count;
    return true;
}

int BACnetCOVNotificationBase::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, TypeName(), valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddContextRowsXML(xml, Rows());
                                   // The count is a public field, so the second bound keeps the
                                   // loop inside the array if a caller sets it above ten. Entries
                                   // all use the same element name.
                                   for (int32_t i = 0; i < count && i < kMaxValues; ++i)
                                       AddMemberXML(xml, list_of_values[i], "list_of_values");
                               });
}

// Returns true in three cases: at the closing tag, at the end of the data and with a full array.
// The caller finds out which by trying to consume the closing tag. An empty list meets its closing
// tag at once and leaves count unchanged.
bool BACnetCOVNotificationBase::DecodeValues(DecodeCursor& at)
{
    while (!at.AtEnd() && count < kMaxValues)
    {
        BACnetTag tag;
        if (at.Peek(tag) == 0)
            return false;
        // Each entry is decoded whole, so a closing tag seen between entries belongs to the list.
        // It stays unread for the caller.
        if (tag.IsClosingTag())
            return true;
        if (!at.Decode(list_of_values[count]))
            return false;
        // Counted only after a successful decode, so a failed entry never falls within the first
        // count.
        ++count;
    }
    return true;
}

bool BACnetCOVNotificationBase::DecodeMembers(DecodeCursor& at, bool unconfirmed)
{
    return DecodeContextLoop(at, Rows(), {},
                             [this, unconfirmed](const BACnetTag& tag, DecodeCursor& cursor)
                             {
                                 // This test precedes the tag test, so once ten values are stored
                                 // it stops the loop at whatever tag comes next, including members
                                 // 0 to 3.
                                 if (unconfirmed && count >= kMaxValues)
                                     return TagOutcome::Stop;
                                 if (tag.tagNumber != kListOfValuesTag)
                                     return TagOutcome::NotMine;
                                 // The unconfirmed form consumes the closing tag here, so the loop
                                 // can go on to members behind the list. The confirmed form leaves
                                 // it unread; it then ends the loop and Decode consumes it.
                                 const bool ok = cursor.SkipOpening(kListOfValuesTag) &&
                                                 DecodeValues(cursor) &&
                                                 (!unconfirmed || cursor.SkipClosing(kListOfValuesTag));
                                 return ok ? TagOutcome::Taken : TagOutcome::Failed;
                             });
}

uint16_t BACnetCOVNotificationBase::EncodeMembers(uint8_t* buf, uint16_t len, bool validOnly)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetCOVNotification::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    EncodeContextRows(out, Rows());
    // The tag pair is written even for an empty list, as 4E 4F, because the confirmed Decode
    // insists on a closed list.
    out.OpeningTag(kListOfValuesTag);
    // With count 3 and an invalid second entry, validOnly writes two entries; without it all three
    // are handed to the writer.
    for (int32_t i = 0; i < count && i < kMaxValues; ++i)
        if (!validOnly || list_of_values[i].IsValid())
            out.Member(list_of_values[i]);
    out.ClosingTag(kListOfValuesTag);
    return out.Result();
}

uint16_t BACnetConfirmedCOVNotificationRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetConfirmedCOVNotificationRequest::Decode - Invalid prameters");
    // Sets count back to 0; without this, decoding into a used object would append to the old
    // list.
    Reset();
    DecodeCursor at{data, len, 0};
    if (!DecodeMembers(at, false))
        return ServiceFail("BACnetConfirmedCOVNotificationRequest::Decode - Could not decode member");
    // The list's closing tag ended the loop: a notification without a closed list fails.
    if (!at.SkipClosing(kListOfValuesTag))
        return ServiceFail("BACnetConfirmedCOVNotificationRequest::Decode - List of values not closed");
    valid = true;
    return at.pos;
}

uint16_t BACnetConfirmedCOVNotificationRequest::Encode(uint8_t* buf, uint16_t len)
{
    // Invalid entries are left out of the confirmed form.
    return EncodeMembers(buf, len, true);
}

int BACnetConfirmedCOVNotificationRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, TypeName());
}

uint16_t BACnetUnconfirmedCOVNotificationRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetUnconfirmedCOVNotificationRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!DecodeMembers(at, true))
        return ServiceFail("BACnetUnconfirmedCOVNotificationRequest::Decode - Could not decode member");
    // No closing tag is checked here, unlike in the confirmed form: DecodeMembers has already
    // consumed it if there was a list.
    valid = true;
    return at.pos;
}

uint16_t BACnetUnconfirmedCOVNotificationRequest::Encode(uint8_t* buf, uint16_t len)
{
    // Entries are not filtered by validity, so the caller must fill each of the first count
    // entries.
    return EncodeMembers(buf, len, false);
}

int BACnetUnconfirmedCOVNotificationRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, TypeName());
}

} // namespace HCWBACnetAPI

// VT-Open, VT-Close and VT-Data requests: fixed sequences of application-tagged members.
#include "bacnetapi/BACnetVTServices.h"

#include "bacnetapi/BACnetApplicationMembers.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Decode of a request that is the members one behind the other: the request reset first and valid after.
uint16_t DecodeSequence(BACnetDataTypesBase& request, const uint8_t* data, uint16_t len,
                        std::initializer_list<BACnetDataTypesBase*> members, const char* failure)
{
    // The arguments are checked before the reset, so null or empty data leaves the request as it
    // was. A failure further on leaves it reset and perhaps partly filled.
    if (data == nullptr || len == 0)
        return ServiceFail(failure);
    request.Reset();
    DecodeCursor at{data, len, 0};
    // The pointers are followed in list order, so a caller's list has to name the members in the
    // order they have on the wire.
    if (!DecodeApplicationSequence(at, members))
        return ServiceFail(failure);
    request.valid = true;
    // This is the position behind the last member, which may be less than len.
    return at.pos;
}

// Pairs a member with the application tag it is written under. The order of the rows is the order
// of the octets.
struct ApplicationMemberRow
{
    BACnetDataTypesBase* member;
    uint8_t applicationTag;
};

uint16_t WriteSequence(uint8_t* buf, uint16_t len, std::initializer_list<ApplicationMemberRow> members)
{
    if (buf == nullptr || len == 0)
        return 0;
    MemberWriter out(buf, len);
    // No member is checked on its own in this loop; the outcome is asked for once, from Result,
    // after the last row.
    for (const ApplicationMemberRow& row : members)
        ApplicationMember(out, *row.member, row.applicationTag);
    return out.Result();
}

} // namespace

// ---- VT-Open ----

void BACnetVTOpenRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    vt_class.Reset();
    local_vt_session_identifier.Reset();
}

int BACnetVTOpenRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "vt_open_request");
}

bool BACnetVTOpenRequest::Assign(const BACnetVTOpenRequest* source)
{
    // Members are copied in turn up to the first failure, so a false result can leave this request
    // partly overwritten.
    return BACnetDataTypesBase::Assign(source) && vt_class.Assign(&source->vt_class) &&
           local_vt_session_identifier.Assign(&source->local_vt_session_identifier);
}

uint16_t BACnetVTOpenRequest::Decode(const uint8_t* data, uint16_t len)
{
    // The octets 91 01 21 05 give class 1 and session identifier 5, and the result is 4.
    return DecodeSequence(*this, data, len, {&vt_class, &local_vt_session_identifier},
                          "BACnetVTOpenRequest::Decode - Could not decode member");
}

uint16_t BACnetVTOpenRequest::Encode(uint8_t* buf, uint16_t len)
{
    // Same order as in Decode. Each tag has to suit the type of its member, since the receiver
    // tells the members apart by position and tag alone.
    return WriteSequence(buf, len,
                         {{&vt_class, kAppTagEnumerated}, {&local_vt_session_identifier, kAppTagUnsigned}});
}

int BACnetVTOpenRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(
        buf, len, elementName, "vt_open_request", valid,
        {{&vt_class, "vt_class"}, {&local_vt_session_identifier, "local_vt_session_identifier"}});
}

// ---- VT-Close ----

void BACnetVTCloseRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    // The whole array is reset, not just the entries in use, so nothing of an earlier, longer list
    // stays behind.
    for (BACnetPrimitiveUINT& session : list_of_remote_vt_session_identifiers)
        session.Reset();
    session_count = 0;
}

int BACnetVTCloseRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "vt_close_request");
}

bool BACnetVTCloseRequest::Assign(const BACnetVTCloseRequest* source)
{
    // The count is a public field, so it is checked before it bounds the copy loop; a larger one
    // would index past both arrays.
    if (!BACnetDataTypesBase::Assign(source) || source->session_count > kMaxSessions)
        return false;
    session_count = source->session_count;
    // Only the entries in use are copied. Those beyond the new count keep their old contents,
    // which Encode and ToXML do not reach because they stop at session_count.
    for (uint16_t i = 0; i < session_count; ++i)
        if (!list_of_remote_vt_session_identifiers[i].Assign(
                &source->list_of_remote_vt_session_identifiers[i]))
            return false;
    return true;
}

uint16_t BACnetVTCloseRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetVTCloseRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    // The first identifier is decoded outside the loop because the list may not be empty: a
    // different tag here is a failure, while in the loop it just ends the list.
    if (!DecodeApplicationMember(at, list_of_remote_vt_session_identifiers[0]))
        return ServiceFail("BACnetVTCloseRequest::Decode - Could not decode a session identifier");
    session_count = 1;
    // Every further identifier of the list is kept; the list ends at the first tag that is not one.
    BACnetTag tag;
    // A Peek result of 0 means that no further tag can be read, and this also ends the list. The
    // octets 21 01 21 02 give a session_count of 2 and a result of 4.
    while (at.Peek(tag) != 0 && !IsContextTag(tag) && tag.tagNumber == kAppTagUnsigned)
    {
        // Tested before the entry is touched, as index 256 lies past the array. A list of 256
        // identifiers is accepted; one more fails the whole request instead of being cut off.
        if (session_count == kMaxSessions)
            return ServiceFail("BACnetVTCloseRequest::Decode - Too many session identifiers");
        if (!at.Decode(list_of_remote_vt_session_identifiers[session_count]))
            return ServiceFail("BACnetVTCloseRequest::Decode - Could not decode a session identifier");
        ++session_count;
    }
    // Reached only when the whole list was read. After a failure in the loop the entries read so
    // far remain, but the request is not marked valid.
    valid = true;
    return at.pos;
}

uint16_t BACnetVTCloseRequest::Encode(uint8_t* buf, uint16_t len)
{
    // The count decides here, not the valid flag, so a caller can fill entries, set session_count
    // and encode. The upper bound keeps the loop below inside the array.
    if (buf == nullptr || len == 0 || session_count == 0 || session_count > kMaxSessions)
        return ServiceFail("BACnetVTCloseRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    for (uint16_t i = 0; i < session_count; ++i)
        ApplicationMember(out, list_of_remote_vt_session_identifiers[i], kAppTagUnsigned);
    return out.Result();
}

int BACnetVTCloseRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "vt_close_request",
                               valid && session_count <= kMaxSessions,
                               [this](XMLDumpBuilder& xml)
                               {
                                   for (uint16_t i = 0; i < session_count; ++i)
                                       AddMemberXML(xml, list_of_remote_vt_session_identifiers[i],
                                                    "list_of_remote_vt_session_identifiers");
                               });
}

// ---- VT-Data ----

void BACnetVTDataRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    vt_session_identifier.Reset();
    vt_new_data.Reset();
    vt_data_flag.Reset();
}

int BACnetVTDataRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "vt_data_request");
}

bool BACnetVTDataRequest::Assign(const BACnetVTDataRequest* source)
{
    // As in the other requests, the first member that fails ends the copy and the later ones keep
    // their contents.
    return BACnetDataTypesBase::Assign(source) &&
           vt_session_identifier.Assign(&source->vt_session_identifier) &&
           vt_new_data.Assign(&source->vt_new_data) && vt_data_flag.Assign(&source->vt_data_flag);
}

uint16_t BACnetVTDataRequest::Decode(const uint8_t* data, uint16_t len)
{
    // The octets 21 05 62 48 69 21 00 give session 5, the two data octets 48 69 and flag 0, and
    // the result is 7.
    return DecodeSequence(*this, data, len, {&vt_session_identifier, &vt_new_data, &vt_data_flag},
                          "BACnetVTDataRequest::Decode - Could not decode member");
}

uint16_t BACnetVTDataRequest::Encode(uint8_t* buf, uint16_t len)
{
    // The rows repeat the member order of Decode; a change to one list has to be made in the other
    // too.
    return WriteSequence(buf, len,
                         {{&vt_session_identifier, kAppTagUnsigned},
                          {&vt_new_data, kAppTagOctetString},
                          {&vt_data_flag, kAppTagUnsigned}});
}

int BACnetVTDataRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "vt_data_request", valid,
                               {{&vt_session_identifier, "vt_session_identifier"},
                                {&vt_new_data, "vt_new_data"},
                                {&vt_data_flag, "vt_data_flag"}});
}

} // namespace HCWBACnetAPI

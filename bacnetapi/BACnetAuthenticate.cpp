// Authenticate and RequestKey requests: bounded decodes, encodes, dumps with the password masked.
#include "bacnetapi/BACnetAuthenticate.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Converts Authenticate and RequestKey requests to octets and back and dumps them as XML. The
// Authenticate class supplies only a copy routine and a table tying each context tag to its
// member; its template base works from that table. RequestKey members carry no context tags, so
// Decode walks them in a fixed order with one shared cursor, and Encode must write the same order.
// Decode sets the valid flag only after the last member was read.
enum AuthenticateTag : uint8_t
{
    kAuRandom = 0,
    kAuInvokeId = 1,
    kAuName = 2,
    kAuPassword = 3,
    kAuEnciphered = 4,
};

// An address as its two bare application values; the address is valid once both are read.
bool ReadBareAddress(DecodeCursor& at, BACnetAddress& address)
{
    // On failure the address keeps its earlier valid flag, so the caller has to reset it
    // beforehand.
    if (!DecodeApplicationSequence(at, {&address.network_number, &address.mac_address}))
        return false;
    // BACnetAddress::Decode expects enclosing tags and is bypassed here, so the flag it would set
    // is set by hand.
    address.valid = true;
    return true;
}

void WriteBareAddress(MemberWriter& out, BACnetAddress& address)
{
    ApplicationMember(out, address.network_number, kAppTagUnsigned);
    ApplicationMember(out, address.mac_address, kAppTagOctetString);
}

} // namespace

// ---- Authenticate ----

std::array<ContextMemberRow, 5> BACnetAuthenticateRequest::Rows()
{
    // A true in fourth place marks a member the request may omit; only the random number lacks it.
    // The values are positional, so the password row must name its form to reach the last flag,
    // which masks the value in the dump.
    return {{{kAuRandom, &pseudo_random_number, "pseudo_random_number"},
             {kAuInvokeId, &expected_invoke_id, "expected_invoke_id", true},
             {kAuName, &operator_name, "operator_name", true},
             {kAuPassword, &operator_password, "operator_password", true, MemberForm::Tagged, true},
             {kAuEnciphered, &start_snciphered_session, "start_snciphered_session", true}}};
}

bool BACnetAuthenticateRequest::Assign(const BACnetAuthenticateRequest* source)
{
    // The base goes first and && stops at the first failure, so no member is touched if the base
    // refuses the source. A later failure leaves the earlier members already copied.
    return BACnetDataTypesBase::Assign(source) &&
           pseudo_random_number.Assign(&source->pseudo_random_number) &&
           expected_invoke_id.Assign(&source->expected_invoke_id) &&
           operator_name.Assign(&source->operator_name) &&
           operator_password.Assign(&source->operator_password) &&
           start_snciphered_session.Assign(&source->start_snciphered_session);
}

// ---- RequestKey ----

void BACnetRequestKeyRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    requesting_device_identifier.Reset();
    requesting_device_address.Reset();
    remote_device_identifier.Reset();
    remote_device_address.Reset();
}

int BACnetRequestKeyRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "request_key_request");
}

bool BACnetRequestKeyRequest::Assign(const BACnetRequestKeyRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           requesting_device_identifier.Assign(&source->requesting_device_identifier) &&
           requesting_device_address.Assign(&source->requesting_device_address) &&
           remote_device_identifier.Assign(&source->remote_device_identifier) &&
           remote_device_address.Assign(&source->remote_device_address);
}

uint16_t BACnetRequestKeyRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetRequestKeyRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    // Evaluation stops at the first member that fails, since the position of the next one depends
    // on it. Members read before that keep their new values, but valid is not set.
    if (!DecodeApplicationMember(at, requesting_device_identifier) ||
        !ReadBareAddress(at, requesting_device_address) ||
        !DecodeApplicationMember(at, remote_device_identifier) || !ReadBareAddress(at, remote_device_address))
        return ServiceFail("BACnetRequestKeyRequest::Decode - Could not decode member");
    valid = true;
    // The cursor started at 0, so its position is the number of octets used, which may be less
    // than len.
    return at.pos;
}

uint16_t BACnetRequestKeyRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetRequestKeyRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    ApplicationMember(out, requesting_device_identifier, kAppTagObjectIdentifier);
    WriteBareAddress(out, requesting_device_address);
    ApplicationMember(out, remote_device_identifier, kAppTagObjectIdentifier);
    WriteBareAddress(out, remote_device_address);
    return out.Result();
}

int BACnetRequestKeyRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "request_key_request", valid,
                               {{&requesting_device_identifier, "requesting_device_identifier"},
                                {&requesting_device_address, "requesting_device_address"},
                                {&remote_device_identifier, "remote_device_identifier"},
                                {&remote_device_address, "remote_device_address"}});
}

} // namespace HCWBACnetAPI

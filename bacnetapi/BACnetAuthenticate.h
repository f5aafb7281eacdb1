// Parameters of the Authenticate and RequestKey services (ASHRAE 135 clauses 24.1, 24.2).
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetApplicationMembers.h"
#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{

// Authenticate-Request ::= SEQUENCE {
//     pseudoRandomNumber     [0] Unsigned32,
//     expectedInvokeID       [1] Unsigned8 OPTIONAL,
//     operatorName           [2] CharacterString OPTIONAL,
//     operatorPassword       [3] CharacterString (SIZE(1..20)) OPTIONAL,
//     startEncipheredSession [4] BOOLEAN OPTIONAL }
// Context tags 0..4 in any order; a closing tag at this level ends the request in front of it. The
// password's element holds the mask, never the password.
class BACnetAuthenticateRequest : public BACnetNonEmptyTableService<BACnetAuthenticateRequest>
{
  public:
    static constexpr const char* kTypeName = "authenticate_request";
    static constexpr const char* kClassName = "BACnetAuthenticateRequest";
    static constexpr bool kClosingEnds = true;

    BACnetAuthenticateRequest() { BACnetAuthenticateRequest::Reset(); }

    bool Assign(const BACnetAuthenticateRequest* source);
    std::array<ContextMemberRow, 5> Rows();

    BACnetPrimitiveUINT pseudo_random_number;
    BACnetPrimitiveUINT expected_invoke_id;
    BACnetPrimitiveCharSTRING operator_name;
    BACnetPrimitiveCharSTRING operator_password;
    BACnetPrimitiveBOOL start_snciphered_session;
};

// RequestKey-Request ::= SEQUENCE {
//     requestingDeviceIdentifier BACnetObjectIdentifier,
//     requestingDeviceAddress    BACnetAddress,
//     remoteDeviceIdentifier     BACnetObjectIdentifier,
//     remoteDeviceAddress        BACnetAddress }
// The addresses are their two application-tagged values, without enclosing tags.
class BACnetRequestKeyRequest : public BACnetDataTypesBase
{
  public:
    BACnetRequestKeyRequest() { BACnetRequestKeyRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // The four members in order; octets after them are left unread.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetRequestKeyRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier requesting_device_identifier;
    BACnetAddress requesting_device_address;
    BACnetPrimitiveObjectIdentifier remote_device_identifier;
    BACnetAddress remote_device_address;
};

} // namespace HCWBACnetAPI

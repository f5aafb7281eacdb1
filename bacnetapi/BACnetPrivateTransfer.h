// Parameters of the private transfer services (ASHRAE 135 clauses 16.2, 16.3): the confirmed and
// unconfirmed private transfer requests.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

// ConfirmedPrivateTransfer-Request and UnconfirmedPrivateTransfer-Request ::= SEQUENCE {
//     vendorID          [0] Unsigned,
//     serviceNumber     [1] Unsigned,
//     serviceParameters [2] ABSTRACT-SYNTAX.&Type OPTIONAL }
// The members and codec both requests share; each request names its own type.
class BACnetPrivateTransferParameters : public BACnetDataTypesBase
{
  public:
    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..2 in any order; a closing tag at this level ends the request in front of it.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The parameters only when they hold at least one element.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT vendor_id;
    BACnetPrimitiveUINT service_number;
    BACnetAbstractSyntaxType service_parameters;

  protected:
    explicit BACnetPrivateTransferParameters(const char* type) : typeName(type)
    {
        BACnetPrivateTransferParameters::Reset();
    }
    // The base copy, then every member; the parameters share the source's elements.
    bool AssignParameters(const BACnetPrivateTransferParameters* source);

  private:
    const char* typeName;
};

class BACnetConfirmedPrivateTransferRequest : public BACnetPrivateTransferParameters
{
  public:
    BACnetConfirmedPrivateTransferRequest()
        : BACnetPrivateTransferParameters("confirmed_private_transfer_request")
    {
    }
    bool Assign(const BACnetConfirmedPrivateTransferRequest* source) { return AssignParameters(source); }
};

class BACnetUnconfirmedPrivateTransferRequest : public BACnetPrivateTransferParameters
{
  public:
    BACnetUnconfirmedPrivateTransferRequest()
        : BACnetPrivateTransferParameters("unconfirmed_private_transfer_request")
    {
    }
    bool Assign(const BACnetUnconfirmedPrivateTransferRequest* source) { return AssignParameters(source); }
};

} // namespace HCWBACnetAPI

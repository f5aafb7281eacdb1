// Confirmed and unconfirmed private transfer requests: bounded decode walk, encode, dump.
#include "bacnetapi/BACnetPrivateTransfer.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Encodes, decodes and dumps the private transfer parameters that the confirmed and unconfirmed
// requests share; the two differ only in the type name they pass to the constructor. Decode clears
// the object, lets a table of rows match context tags to members, and sets valid last. Encode
// writes the members in ascending tag order. Both directions use these tag numbers, so changing
// one alters what is sent and what is accepted for both requests.
enum PrivateTransferTag : uint8_t
{
    kPTVendor = 0,
    kPTService = 1,
    kPTParameters = 2,
};

} // namespace

void BACnetPrivateTransferParameters::Reset()
{
    BACnetDataTypesBase::Reset();
    vendor_id.Reset();
    service_number.Reset();
    service_parameters.Reset();
}

int BACnetPrivateTransferParameters::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, typeName);
}

bool BACnetPrivateTransferParameters::AssignParameters(const BACnetPrivateTransferParameters* source)
{
    // The chain stops at the first copy that fails, so after false the earlier members already
    // hold the source's values and the later ones their old values.
    return BACnetDataTypesBase::Assign(source) && vendor_id.Assign(&source->vendor_id) &&
           service_number.Assign(&source->service_number) &&
           service_parameters.Assign(&source->service_parameters);
}

uint16_t BACnetPrivateTransferParameters::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetPrivateTransfer::Decode - Invalid prameters");
    // An optional member that is missing from data is never touched below, so without this a value
    // from an earlier decode would pass for a received one.
    Reset();
    const ContextMemberRow rows[] = {
        {kPTVendor, &vendor_id, "vendor_id"},
        {kPTService, &service_number, "service_number"},
        {kPTParameters, &service_parameters, "service_parameters", false, MemberForm::Enclosing}};
    DecodeCursor at{data, len, 0};
    // If a closing tag stands right at the start, the loop ends without an error but with pos
    // still 0; no member was read, so that counts as a failure too.
    if (!DecodeContextLoop(at, rows) || at.pos == 0)
        return ServiceFail("BACnetPrivateTransfer::Decode - Could not decode");
    valid = true;
    return at.pos;
}

uint16_t BACnetPrivateTransferParameters::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetPrivateTransfer::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(vendor_id, kPTVendor);
    out.ContextMember(service_number, kPTService);
    if (service_parameters.GetCount() > 0 && service_parameters.IsValueValid())
        out.ContextMember(service_parameters, kPTParameters);
    return out.Result();
}

int BACnetPrivateTransferParameters::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, typeName, valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, vendor_id, "vendor_id");
                                   AddMemberXML(xml, service_number, "service_number");
                                   if (service_parameters.IsValueValid())
                                       AddMemberXML(xml, service_parameters, "service_parameters");
                               });
}

} // namespace HCWBACnetAPI

// The request builder: network header and APDU of each request the program sends, with invoke ids.
#include "bacnetapi/CBACnetAPI.h"

#include "bacnetapi/BACnetMemberCodec.h"
#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

// Builds outgoing messages, a network header followed by an APDU, in the caller's buffer and
// returns their length, or 0 on failure. The confirmed builders fill a heap-allocated request and
// pass it to EncodeConfirmed, which writes the header, wraps the request in a PDU and uses up an
// invoke id; Who-Is and I-Am do their own wrapping and carry no invoke id. Sizes are clamped to
// maxAPDU, which covers header and APDU together. The same object owns the local device, which
// SetLocalDevice can replace.
constexpr uint32_t kWhoIsHighestInstance = 4194303;
// The BACnetSegmentation value for a device that neither sends nor receives segments. IAm refuses
// segmented = true, so this is the one value it announces.
constexpr uint32_t kNoSegmentation = 3;

// Write priorities: 0 asks for none, 1..16 are the slots of a commandable property.
constexpr uint32_t kNoWritePriority = 0;
constexpr uint32_t kLowestWritePriority = 16;

// A WriteProperty request that leaves its priority out, so the device writes at its own default (slot 16
// of a commandable property). The priority is the last member: everything before it is written as usual.
class WritePropertyWithoutPriority final : public BACnetWritePropertyRequest
{
  public:
    // Reached through the virtual call when the PDU encodes its request, so EncodeConfirmed needs
    // no special case. It does not look at the valid flag; WriteProperty judges the members
    // itself.
    uint16_t Encode(uint8_t* buf, uint16_t len) override
    {
        if (buf == nullptr || len == 0)
            return 0;
        MemberWriter out(buf, len);
        out.ContextMember(object_identifier, 0);
        out.ContextMember(property_identifier, 1);
        if (property_array_index.IsValid())
            out.ContextMember(property_array_index, 2);
        out.ContextMember(property_value, 3);
        return out.Result();
    }
};

} // namespace

// The device is created in the initializer because Reset() loads the defaults into it.
CBACnetAPI::CBACnetAPI() : localDevice(new BACnetObjectDevice())
{
    Reset();
}

CBACnetAPI::~CBACnetAPI()
{
    // Must come before the delete, since Reset() still uses the device.
    Reset();
    delete localDevice;
}

// Also reloads the defaults of an adopted device, so property values set on it earlier have to be
// set again. The code given to SetMaxAPDUAccepted is kept.
void CBACnetAPI::Reset()
{
    SetInvokeID(0);
    SetMaxAPDU(kDefaultMaxMessage);
    message.Clear();
    if (localDevice != nullptr)
        localDevice->LoadDefaults();
}

bool CBACnetAPI::SetLocalDevice(BACnetObjectDevice* device)
{
    // A refused device leaves the API with the one it had, so the responder never loses its device.
    if (device == nullptr || !device->HasRequiredProperties())
    {
        BACnetTrace("CBACnetAPI::SetLocalDevice - Device refused");
        return false;
    }
    // Handing in the device already held is a success that changes nothing; without this test it
    // would be deleted and then kept. After a real replacement, pointers obtained from
    // GetLocalDevice() dangle.
    if (device != localDevice)
    {
        delete localDevice;
        localDevice = device;
    }
    return true;
}

uint16_t CBACnetAPI::BuildNPDU(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                               uint8_t stationAddressLength, bool expectingReply, bool withDestination)
{
    if (buf == nullptr || size == 0)
        return 0;
    CBACnetAPINPDU header;
    if (expectingReply)
        header.SetControlBits(1u << kNPDUBitExpectingReply);
    // Network 0 without a station address means the local network, and the header then carries no
    // destination. A network with address length 0 addresses a broadcast on that network.
    if (withDestination && (network != 0 || stationAddressLength != 0))
    {
        // The order matters: length and pointer are checked before SetDestination gets to read the
        // address.
        if (stationAddressLength > CBACnetAPINPDU::kMaxDestinationAddress ||
            (stationAddressLength != 0 && stationAddress == nullptr) ||
            !header.SetDestination(255, network, stationAddress, stationAddressLength))
        {
            BACnetTrace("CBACnetAPI::BuildNPDU - Invalid destination");
            return 0;
        }
    }
    return header.Encode(buf, size);
}

uint16_t CBACnetAPI::EncodeConfirmed(uint8_t* buf, uint16_t size, uint16_t network,
                                     const uint8_t* stationAddress, uint8_t stationAddressLength,
                                     uint8_t serviceChoice, BACnetDataTypesBase* request)
{
    // Clamped before the header is written, so the header counts against the limit: a size of 2000
    // becomes 1497, and a two-octet header leaves 1495 for the APDU.
    size = Clamp(size);
    const uint16_t headerLength =
        BuildNPDU(buf, size, network, stationAddress, stationAddressLength, true, true);
    if (headerLength == 0)
    {
        // No PDU has taken the request yet, so it is freed here; callers must not touch it after
        // this call, whatever the result.
        delete request;
        return 0;
    }
    CBACnetConfirmedRequestPDU pdu;
    pdu.Set(invokeID, serviceChoice, request); // the PDU owns the request from here on
    // A code, not an octet count: 5 stands for 1476 octets.
    pdu.max_apdu_length_accepted = maxAPDUAccepted;
    // Advances before the encoding, so an APDU that does not fit still uses up its id, while a
    // failed header does not. The eight-bit counter wraps from 255 to 0.
    ++invokeID;
    const uint16_t apduLength = pdu.Encode(buf + headerLength, static_cast<uint16_t>(size - headerLength));
    return apduLength == 0 ? 0 : static_cast<uint16_t>(headerLength + apduLength);
}

uint16_t CBACnetAPI::ReadProperty(uint8_t* buf, uint16_t size, uint16_t network,
                                  const uint8_t* stationAddress, uint8_t stationAddressLength,
                                  const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                  uint32_t propertyIdentifier, bool hasArrayIndex, uint32_t arrayIndex)
{
    if (buf == nullptr || size == 0 || objectIdentifier == nullptr)
        return 0;
    auto* request = new BACnetReadPropertyRequest();
    // A separate flag is needed because index 0 is meaningful: it asks for the number of elements.
    if (hasArrayIndex)
        request->Set(objectIdentifier, propertyIdentifier, arrayIndex);
    else
        request->Set(objectIdentifier, propertyIdentifier);
    return EncodeConfirmed(buf, size, network, stationAddress, stationAddressLength, kServiceReadProperty,
                           request);
}

uint16_t CBACnetAPI::ReadPropertyMultiple(uint8_t* buf, uint16_t size, uint16_t network,
                                          const uint8_t* stationAddress, uint8_t stationAddressLength,
                                          const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                          uint32_t propertyIdentifier)
{
    if (buf == nullptr || size == 0 || objectIdentifier == nullptr)
        return 0;
    auto* request = new BACnetReadPropertyMultipleRequest();
    request->Add(objectIdentifier, propertyIdentifier);
    return EncodeConfirmed(buf, size, network, stationAddress, stationAddressLength,
                           kServiceReadPropertyMultiple, request);
}

uint16_t CBACnetAPI::WriteProperty(uint8_t* buf, uint16_t size, uint16_t network,
                                   const uint8_t* stationAddress, uint8_t stationAddressLength,
                                   const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                   uint32_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                                   uint32_t priority)
{
    if (buf == nullptr || size == 0 || objectIdentifier == nullptr || value == nullptr ||
        value->GetCount() == 0)
        return 0;
    const bool withPriority = priority != kNoWritePriority;
    BACnetWritePropertyRequest* request =
        withPriority ? new BACnetWritePropertyRequest() : new WritePropertyWithoutPriority();
    // A priority outside 1..16 is refused like any other member the request cannot take.
    const bool priorityTaken =
        !withPriority || (priority <= kLowestWritePriority && request->priority.Set(priority));
    // Stops at the first member refused. With priority 17, priorityTaken is false, so the value is
    // not set and the build ends in 0.
    const bool taken =
        request->object_identifier.Set(objectIdentifier->objectType, objectIdentifier->instance) &&
        request->property_identifier.Set(propertyIdentifier) && priorityTaken &&
        request->property_value.Set(value);
    request->SetValid(taken);
    // The invoke id is taken once the header is written, also when the request was refused.
    const uint16_t written = EncodeConfirmed(buf, size, network, stationAddress, stationAddressLength,
                                             kServiceWriteProperty, request);
    // The request is already freed at this point, hence the local flag. Octets may have been
    // written for a refused request, and the 0 tells the caller not to send them.
    return taken ? written : 0;
}

uint16_t CBACnetAPI::WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit,
                           uint16_t network)
{
    return WhoIs(buf, size, lowLimit, highLimit, network, nullptr, 0);
}

uint16_t CBACnetAPI::WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit,
                           uint16_t network, const uint8_t* stationAddress, uint8_t stationAddressLength)
{
    if (buf == nullptr || size == 0)
        return 0;
    size = Clamp(size);
    const uint16_t headerLength =
        BuildNPDU(buf, size, network, stationAddress, stationAddressLength, false, true);
    if (headerLength == 0)
        return 0;
    CBACnetUnconfirmedRequestPDU pdu;
    pdu.service_choice = kServiceWhoIs;
    // The full range 0..4194303 (22 bits of instance) is sent as a Who-Is without limits, which
    // every device answers. Limits such as 100..100 or 0..0 need the request object.
    if (lowLimit != 0 || highLimit != kWhoIsHighestInstance)
    {
        auto* request = new BACnetWhoIsRequest();
        // Handed over before Set() so that the early return below frees it along with the PDU.
        pdu.service_request = request; // owned by the PDU
        if (!request->Set(lowLimit, highLimit))
            return 0;
    }
    const uint16_t apduLength = pdu.Encode(buf + headerLength, static_cast<uint16_t>(size - headerLength));
    return apduLength == 0 ? 0 : static_cast<uint16_t>(headerLength + apduLength);
}

uint16_t CBACnetAPI::IAm(uint8_t* buf, uint16_t size, const BACnetPrimitiveObjectIdentifier* deviceIdentifier,
                         uint16_t vendorId, uint16_t maxAPDULengthAccepted, bool segmented)
{
    if (buf == nullptr || size == 0 || deviceIdentifier == nullptr || segmented)
        return 0;
    size = Clamp(size);
    // No destination is asked for, so the header is the plain local one and the I-Am stays on the
    // local network unless the caller's link sends it further.
    const uint16_t headerLength = BuildNPDU(buf, size, 0, nullptr, 0, false, false);
    if (headerLength == 0)
        return 0;
    CBACnetUnconfirmedRequestPDU pdu;
    pdu.service_choice = kServiceIAm;
    auto* request = new BACnetIAmRequest();
    pdu.service_request = request; // owned by the PDU
    if (!request->i_am_device_identifier.Set(deviceIdentifier->objectType, deviceIdentifier->instance) ||
        !request->max_apdu_length_accepted.Set(maxAPDULengthAccepted) ||
        !request->segmentation_supported.Set(kNoSegmentation) || !request->vendor_id.Set(vendorId))
        return 0;
    // The members were set one by one, so the request as a whole is marked valid only after all
    // four were taken.
    request->SetValid(true);
    const uint16_t apduLength = pdu.Encode(buf + headerLength, static_cast<uint16_t>(size - headerLength));
    return apduLength == 0 ? 0 : static_cast<uint16_t>(headerLength + apduLength);
}

} // namespace HCWBACnetAPI

// Flat entry point of the stack: builds requests from plain numbers and lets the local device answer.
#include "bacnetapi/HCWBACnetApiWraper.h"

namespace HCWBACnetAPI
{

HCWBACnetApiWraper::HCWBACnetApiWraper()
{
    using Identity = HCWBACnetApiWraperIdentity;
    // Starting the counter at 0 makes GetLastInvokeID return -1 until a request has advanced it.
    api.SetInvokeID(0);
    auto* device = new BACnetObjectDevice();
    device->SetIdentity(Identity::kDeviceInstance, Identity::kObjectName, Identity::kNetworkNumber);
    device->SetVersions(Identity::kModelName, Identity::kFirmwareRevision,
                        Identity::kApplicationSoftwareVersion);
    device->SetVendor(QUARROW_VENDOR_ID, Identity::kVendorName);
    // On success the API owns the device and localDevice merely borrows it, so the destructor does
    // not delete it. On refusal the device is still ours and is deleted at once.
    if (api.SetLocalDevice(device))
        localDevice = device;
    else
        delete device; // keeps the API's own device, which answers in its place
    if (localDevice == nullptr)
        localDevice = api.GetLocalDevice();
}

HCWBACnetApiWraper::~HCWBACnetApiWraper()
{
    api.Reset();
    lastMessage.Clear();
}

bool HCWBACnetApiWraper::SetLocalProperty(uint16_t propertyIdentifier, BACnetAbstractSyntaxType* value)
{
    // Ownership is taken on failure too: the value is deleted when there is no device, so the
    // caller must not use or delete it after the call, whatever the result.
    if (value == nullptr || localDevice == nullptr)
    {
        delete value;
        return false;
    }
    return localDevice->SetProperty(propertyIdentifier, value);
}

bool HCWBACnetApiWraper::Decode(const uint8_t* npdu, uint16_t length, uint8_t* invokeId)
{
    // Success is read from the message's own valid flag afterwards. The invoke id is stored even
    // when the decode failed, so the return value has to be tested first.
    lastMessage.Decode(npdu, length);
    if (invokeId != nullptr)
        *invokeId = static_cast<uint8_t>(lastMessage.GetInvokeID());
    return lastMessage.IsValid();
}

uint16_t HCWBACnetApiWraper::HandleRequest(uint8_t* buf, uint16_t size)
{
    // The message stays stored after the answer, so a second call without a new Decode works on
    // the same request again.
    return lastMessage.IsValid() ? api.HandleRequest(buf, size, &lastMessage) : 0;
}

uint16_t HCWBACnetApiWraper::ReadProperty(uint8_t* buf, uint16_t size, uint16_t network,
                                          const uint8_t* stationAddress, uint8_t stationAddressLength,
                                          uint32_t objectType, uint32_t instance, uint16_t propertyIdentifier,
                                          bool hasArrayIndex, uint16_t arrayIndex, uint8_t* invokeId)
{
    const BACnetPrimitiveObjectIdentifier object(objectType, instance);
    // An identifier that is not valid ends the call before the API is reached, leaving invokeId
    // unwritten.
    if (!object.IsValid())
        return 0;
    const uint16_t written = api.ReadProperty(buf, size, network, stationAddress, stationAddressLength,
                                              &object, propertyIdentifier, hasArrayIndex, arrayIndex);
    // The counter has already moved past the id just used: a counter of 5 gives 4, and a counter
    // of 0 wraps to 255 in the cast.
    if (invokeId != nullptr)
        *invokeId = static_cast<uint8_t>(api.GetInvokeID() - 1);
    return written;
}

uint16_t HCWBACnetApiWraper::ReadPropertyMultiple(uint8_t* buf, uint16_t size, uint16_t network,
                                                  const uint8_t* stationAddress, uint8_t stationAddressLength,
                                                  uint32_t objectType, uint32_t instance,
                                                  uint16_t propertyIdentifier)
{
    const BACnetPrimitiveObjectIdentifier object(objectType, instance);
    if (!object.IsValid())
        return 0;
    // No invoke id is handed out here; a caller who must match the reply asks GetLastInvokeID
    // before building another request.
    return api.ReadPropertyMultiple(buf, size, network, stationAddress, stationAddressLength, &object,
                                    propertyIdentifier);
}

uint16_t HCWBACnetApiWraper::WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit,
                                   uint16_t network)
{
    // Who-Is is an unconfirmed request, so there is no invoke id to return.
    return api.WhoIs(buf, size, lowLimit, highLimit, network);
}

uint16_t HCWBACnetApiWraper::WriteProperty(uint8_t* buf, uint16_t size, uint16_t network,
                                           const uint8_t* stationAddress, uint8_t stationAddressLength,
                                           uint32_t objectType, uint32_t instance,
                                           uint16_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                                           uint32_t priority)
{
    if (value == nullptr)
        return 0;
    const BACnetPrimitiveObjectIdentifier object(objectType, instance);
    if (!object.IsValid())
        return 0;
    // Without a station address the length is forced to 0, so a stray length never describes
    // octets that are not there.
    return api.WriteProperty(buf, size, network, stationAddress,
                             stationAddress != nullptr ? stationAddressLength : 0, &object,
                             propertyIdentifier, value, priority);
}

int HCWBACnetApiWraper::ToXML(const uint8_t* npdu, uint16_t length, char* buf, int size)
{
    // A local message is used so that a dump made between Decode and HandleRequest does not change
    // which request gets answered.
    CBACnetAPIResponce decoded;
    decoded.Decode(npdu, length);
    return decoded.IsValid() ? decoded.ToXML(buf, size, nullptr) : 0;
}

} // namespace HCWBACnetAPI

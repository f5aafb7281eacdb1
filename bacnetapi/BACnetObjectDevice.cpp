// The program's own Device object: default properties, required-property check, object list and children.
#include "bacnetapi/BACnetObjectDevice.h"

#include <cstring>

#include "bacnetapi/BACnetTrace.h"

#ifndef QUARROW_VENDOR_ID
// Builds the device's stored properties, changes its identity, vendor and version texts, and
// answers lookups over the device and its child objects. LoadDefaults fills the store, the Set
// methods then replace single values, and HasRequiredProperties has to run afterwards to make the
// device valid. Service checks read the stored bit string, so they follow whatever value is stored
// at that moment. The object list is not stored: GetProperty builds it on request from the
// device's own identifier and those of its children. FindObject searches the same set of objects.
#define QUARROW_VENDOR_ID 0
#endif

namespace HCWBACnetAPI
{

namespace
{

// The object list is left out on purpose: HasProperty looks at stored values, and that list is
// built only when asked for. An identifier added here also needs a default in LoadDefaults, or a
// fresh device fails the check.
constexpr uint16_t kRequiredProperties[] = {
    kPropApplicationSoftwareVersion,
    kPropApduTimeout,
    kPropDatabaseRevision,
    kPropFirmwareRevision,
    kPropMaxApduLengthAccepted,
    kPropModelName,
    kPropNumberOfApduRetries,
    kPropObjectIdentifier,
    kPropObjectName,
    kPropObjectType,
    kPropProtocolVersion,
    kPropProtocolRevision,
    kPropProtocolServicesSupported,
    kPropProtocolObjectTypesSupported,
    kPropVendorName,
    kPropVendorIdentifier,
};

// Bit numbers of protocol_services_supported.
constexpr int kServicesSupportedBits = 40;
constexpr uint32_t kWildcardDeviceType = 8;
// The largest number that fits the 22-bit instance part of an object identifier (0x3FFFFF).
constexpr uint32_t kWildcardDeviceInstance = 4194303;
// Each number must stay below kServicesSupportedBits. Bits 26 and 34 announce unconfirmed
// services, so ServiceBitOfConfirmedChoice never yields them.
constexpr int kServiceBitsSet[] = {12, 14, 15, 26,
                                   34}; // readProperty, readPropertyMultiple, writeProperty, i-Am, who-Is
constexpr int kObjectTypesSupportedBits = 24;
constexpr int kObjectTypeBitsSet[] = {0, 1, 2, 3, 4, 5, 8, 13, 14, 19};

// The bit of protocol_services_supported that stands for a confirmed service choice, -1 for none.
// Choices 0..25 have bits of the same number; the later confirmed services sit among the
// unconfirmed ones in the bit string.
int ServiceBitOfConfirmedChoice(uint8_t service)
{
    // Indexed by choice minus 26: choice 26 gives bit 35, choice 27 gives bit 37.
    static constexpr int kLater[] = {
        35, 37, 38, 39}; // readRange, lifeSafetyOperation, subscribeCOVProperty, getEventInformation
    if (service <= 25)
        return service;
    // Choices up to 25 have already returned, so the unsigned subtraction cannot wrap. Choice 29
    // gives index 3 and bit 39; choice 30 gives index 4, which is past the table, and ends in -1.
    if (service - 26u < std::size(kLater))
        return kLater[service - 26];
    return -1;
}

// N is deduced from the array, so lists of different lengths need no separate count. The caller
// owns the result; here it goes straight into SetProperty, which takes it over.
template <size_t N> BACnetPrimitiveBitSTRING* NewBitString(int bitCount, const int (&setBits)[N])
{
    // One array element per bit, not packed. The zero fill leaves bits not listed at 0, and bit
    // numbers must stay below 64.
    int32_t bits[64] = {};
    for (int bit : setBits)
        bits[bit] = 1;
    return new BACnetPrimitiveBitSTRING(bits, static_cast<uint16_t>(bitCount));
}

// Needs a non-null text whose length fits 16 bits. The Set methods therefore test their pointers
// before calling it.
BACnetPrimitiveCharSTRING* NewText(const char* text)
{
    return new BACnetPrimitiveCharSTRING(text, static_cast<uint16_t>(std::strlen(text)));
}

// A missing identifier matches nothing, not even another missing one, so objects without an
// identifier are never found by comparison.
bool SameIdentifier(const BACnetPrimitiveObjectIdentifier* a, const BACnetPrimitiveObjectIdentifier* b)
{
    return a != nullptr && b != nullptr && a->objectType == b->objectType && a->instance == b->instance;
}

} // namespace

bool BACnetObjectDevice::LoadDefaults()
{
    // Empties only the property store; the children and the network number stay as they are.
    Clear();
    SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(kObjectTypeDevice, 1));
    SetProperty(kPropObjectName, NewText("Device"));
    SetProperty(kPropObjectType, new BACnetPrimitiveENUM(kObjectTypeDevice));
    SetProperty(kPropSystemStatus, new BACnetPrimitiveENUM(1));
    SetProperty(kPropVendorName, NewText("Halvorn Control Works"));
    SetProperty(kPropVendorIdentifier, new BACnetPrimitiveUINT(QUARROW_VENDOR_ID));
    SetProperty(kPropModelName, NewText("HCW BACnet API"));
    SetProperty(kPropFirmwareRevision, NewText("v1"));
    SetProperty(kPropApplicationSoftwareVersion, NewText("v1"));
    SetProperty(kPropProtocolVersion, new BACnetPrimitiveUINT(1));
    SetProperty(kPropProtocolRevision, new BACnetPrimitiveUINT(4));
    SetProperty(kPropProtocolServicesSupported, NewBitString(kServicesSupportedBits, kServiceBitsSet));
    SetProperty(kPropProtocolObjectTypesSupported,
                NewBitString(kObjectTypesSupportedBits, kObjectTypeBitsSet));
    // Uses the shared constant so that the announced length and the accepted length cannot drift
    // apart.
    SetProperty(kPropMaxApduLengthAccepted, new BACnetPrimitiveUINT(kMaxAPDULengthAccepted));
    SetProperty(kPropSegmentationSupported, new BACnetPrimitiveENUM(3));
    SetProperty(kPropApduTimeout, new BACnetPrimitiveUINT(3000));
    SetProperty(kPropNumberOfApduRetries, new BACnetPrimitiveUINT(3));
    SetProperty(kPropDatabaseRevision, new BACnetPrimitiveUINT(1));
    SetProperty(kPropLocation, NewText("unknown"));
    // Only the outcome of this last store is returned. HasRequiredProperties is the way to find
    // out whether the earlier ones hold values.
    return SetProperty(kPropDescription, NewText("unknown"));
}

bool BACnetObjectDevice::HasRequiredProperties()
{
    // Cleared first, so the early return at the first missing property leaves the device not valid
    // even if it was valid before.
    valid = false;
    for (uint16_t property : kRequiredProperties)
    {
        if (!HasProperty(property))
            return false;
    }
    valid = true;
    return true;
}

// With the defaults, choice 12 maps to bit 12 and gives 1, choice 26 maps to bit 35 and gives 0,
// and choice 30 has no bit and gives 0.
int BACnetObjectDevice::IsServiceSupported(uint8_t service)
{
    const BACnetPrimitiveBitSTRING* services = GetPrimitiveBitSTRING(kPropProtocolServicesSupported);
    const int bit = ServiceBitOfConfirmedChoice(service);
    // The stored bit string can be replaced by a shorter one, so the bit is checked against its
    // actual count before the array is read.
    if (services == nullptr || bit < 0 || bit >= services->count)
        return 0;
    return services->bits[bit] != 0 ? 1 : 0;
}

bool BACnetObjectDevice::SetIdentity(uint32_t deviceInstance, const char* objectName,
                                     uint16_t newNetworkNumber)
{
    // Tested before anything is written, so a null name leaves the network number and both
    // properties unchanged.
    if (objectName == nullptr)
        return false;
    networkNumber = newNetworkNumber;
    SetProperty(kPropObjectName, NewText(objectName));
    SetProperty(kPropObjectIdentifier,
                new BACnetPrimitiveObjectIdentifier(kObjectTypeDevice, deviceInstance));
    return true;
}

bool BACnetObjectDevice::SetVendor(uint32_t vendorIdentifier, const char* vendorName)
{
    if (vendorName == nullptr)
        return false;
    SetProperty(kPropVendorIdentifier, new BACnetPrimitiveUINT(vendorIdentifier));
    SetProperty(kPropVendorName, NewText(vendorName));
    return true;
}

bool BACnetObjectDevice::SetVersions(const char* modelName, const char* firmwareRevision,
                                     const char* applicationSoftwareVersion)
{
    // All three texts are tested before the first store, so the versions are replaced together or
    // not at all.
    if (modelName == nullptr || firmwareRevision == nullptr || applicationSoftwareVersion == nullptr)
        return false;
    SetProperty(kPropModelName, NewText(modelName));
    SetProperty(kPropFirmwareRevision, NewText(firmwareRevision));
    SetProperty(kPropApplicationSoftwareVersion, NewText(applicationSoftwareVersion));
    return true;
}

// This overload differs from the base's in parameter type and does not override it. A call through
// a base pointer or with a 16-bit argument reaches the base's version, which gives null for the
// object list. Callers must release the result for the object list only; other values remain the
// device's.
BACnetAbstractSyntaxType* BACnetObjectDevice::GetProperty(uint32_t propertyIdentifier)
{
    if (propertyIdentifier != kPropObjectList)
        return BACnetObjectBase::GetProperty(static_cast<uint16_t>(propertyIdentifier));
    // Checked before the list is allocated, so the failure path has nothing to release.
    const BACnetPrimitiveObjectIdentifier* own = GetPrimitiveObjectIdentifier(kPropObjectIdentifier);
    if (own == nullptr)
    {
        BACnetTrace("BACnetObjectDevice::GetProperty - No object identifier");
        return nullptr;
    }
    auto* list = new BACnetAbstractSyntaxType();
    // The list gets copies, so releasing it leaves the stored identifiers untouched. The device
    // comes first, then the children in index order.
    list->Insert(new BACnetPrimitiveObjectIdentifier(*own), kAppTagObjectIdentifier);
    for (const linked_ptr<objectHandlerData>& record : childObjects)
    {
        // A slot can hold no object, for example after SetObject with null.
        if (!record || !record->object)
            continue;
        const BACnetPrimitiveObjectIdentifier* id =
            record->object->GetPrimitiveObjectIdentifier(kPropObjectIdentifier);
        if (id != nullptr)
            list->Insert(new BACnetPrimitiveObjectIdentifier(*id), kAppTagObjectIdentifier);
    }
    return list;
}

// The device's own identifier is tried first, then the wildcard, then the children. The returned
// object stays owned by the device. If two children share an identifier, the one with the lower
// index is found.
BACnetObjectBase* BACnetObjectDevice::FindObject(const BACnetPrimitiveObjectIdentifier* objectIdentifier)
{
    if (objectIdentifier == nullptr)
        return nullptr;
    if (SameIdentifier(GetPrimitiveObjectIdentifier(kPropObjectIdentifier), objectIdentifier))
        return this;
    // The wildcard device instance names the device that answers, whichever it is.
    if (objectIdentifier->objectType == kWildcardDeviceType &&
        objectIdentifier->instance == kWildcardDeviceInstance)
        return this;
    for (const linked_ptr<objectHandlerData>& record : childObjects)
    {
        if (record && record->object &&
            SameIdentifier(record->object->GetPrimitiveObjectIdentifier(kPropObjectIdentifier),
                           objectIdentifier))
            return record->object.get();
    }
    return nullptr;
}

// The new child's index is the count before the call. Identifiers are not compared with those
// already present.
bool BACnetObjectDevice::AddObject(BACnetObjectBase* object, uint8_t flag)
{
    childObjects.emplace_back(new objectHandlerData(flag, linked_ptr<BACnetObjectBase>(object)));
    return true;
}

// Null means either an index out of range or a slot without an object. The device keeps ownership.
BACnetObjectBase* BACnetObjectDevice::GetObject(int index)
{
    return IsObjectIndexValid(index) ? childObjects[static_cast<size_t>(index)]->object.get() : nullptr;
}

// 0 is also the answer for an invalid index; IsObjectIndexValid tells the two cases apart.
uint8_t BACnetObjectDevice::GetObjectFlag(int index)
{
    return IsObjectIndexValid(index) ? childObjects[static_cast<size_t>(index)]->flag : 0;
}

bool BACnetObjectDevice::SetObject(BACnetObjectBase* object, uint8_t flag, int index)
{
    // On this return the caller still owns object.
    if (!IsObjectIndexValid(index))
        return false;
    objectHandlerData& record = *childObjects[static_cast<size_t>(index)];
    // The slot lets go of its former object. Passing null empties the slot without shifting the
    // indexes of later children.
    record.object.reset(object);
    record.flag = flag;
    return true;
}

} // namespace HCWBACnetAPI

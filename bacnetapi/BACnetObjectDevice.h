// The program's own Device object: its default properties, its identity setters and its child objects.
#pragma once

#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetObjectBase.h"

namespace HCWBACnetAPI
{

// The largest APDU that BACnet/IP carries; the device accepts and announces this length.
constexpr uint16_t kMaxAPDULengthAccepted = 1476;

// One child object of the device with a flag the device keeps for its owner.
struct objectHandlerData
{
    objectHandlerData(uint8_t newFlag, const linked_ptr<BACnetObjectBase>& newObject)
    {
        object = newObject;
        flag = newFlag;
    }

    uint8_t flag = 0;
    linked_ptr<BACnetObjectBase> object;
};

class BACnetObjectDevice : public BACnetObjectBase
{
  public:
    BACnetObjectDevice() { LoadDefaults(); }
    ~BACnetObjectDevice() override { childObjects.clear(); }

    // Every stored value released, then the default properties; not valid afterwards.
    bool LoadDefaults();
    // Sets valid when every required property holds a value.
    bool HasRequiredProperties();
    // 1 when the device supports the confirmed service of that choice, else 0.
    int IsServiceSupported(uint8_t service);

    bool SetIdentity(uint32_t deviceInstance, const char* objectName, uint16_t newNetworkNumber);
    bool SetVendor(uint32_t vendorIdentifier, const char* vendorName);
    bool SetVersions(const char* modelName, const char* firmwareRevision,
                     const char* applicationSoftwareVersion);

    // As the base's, except that the object list (76) is built anew from the device and its children and
    // belongs to the caller.
    BACnetAbstractSyntaxType* GetProperty(uint32_t propertyIdentifier);
    // The base's stored-value access stays reachable with a 16-bit identifier.
    using BACnetObjectBase::GetProperty;
    // The device or the child with that identifier, null for none.
    BACnetObjectBase* FindObject(const BACnetPrimitiveObjectIdentifier* objectIdentifier);

    // Takes ownership of object.
    bool AddObject(BACnetObjectBase* object, uint8_t flag);
    uint16_t GetObjectCount() const { return static_cast<uint16_t>(childObjects.size()); }
    bool IsObjectIndexValid(int index) const { return index >= 0 && index < GetObjectCount(); }
    BACnetObjectBase* GetObject(int index);
    uint8_t GetObjectFlag(int index);
    // Replaces the child at index (ownership taken only when the index is valid).
    bool SetObject(BACnetObjectBase* object, uint8_t flag, int index);

    uint16_t networkNumber = 0;
    std::vector<linked_ptr<objectHandlerData>> childObjects;
};

} // namespace HCWBACnetAPI

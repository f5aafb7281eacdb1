// One BACnet object held in memory: its property values, each stored under its property identifier.
#pragma once

#include <cstdint>
#include <map>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/CBACnetBase.h"
#include "bacnetapi/linked_ptr.h"

namespace HCWBACnetAPI
{

// Property identifiers the object model treats specially.
enum BACnetObjectProperty : uint16_t
{
    kPropApduTimeout = 11,
    kPropApplicationSoftwareVersion = 12,
    kPropDescription = 28,
    kPropFirmwareRevision = 44,
    kPropLocation = 58,
    kPropMaxApduLengthAccepted = 62,
    kPropModelName = 70,
    kPropNumberOfApduRetries = 73,
    kPropObjectIdentifier = 75,
    kPropObjectList = 76,
    kPropObjectName = 77,
    kPropObjectType = 79,
    kPropAll = 8,
    kPropOptional = 80,
    kPropPresentValue = 85,
    kPropProtocolObjectTypesSupported = 96,
    kPropProtocolServicesSupported = 97,
    kPropProtocolVersion = 98,
    kPropRequired = 105,
    kPropSegmentationSupported = 107,
    kPropSystemStatus = 112,
    kPropVendorIdentifier = 120,
    kPropVendorName = 121,
    kPropProtocolRevision = 139,
    kPropDatabaseRevision = 155,
};

// The object type number of a Device object.
constexpr uint32_t kObjectTypeDevice = 8;

class BACnetObjectBase : public CBACnetBase
{
  public:
    BACnetObjectBase() { Clear(); }
    BACnetObjectBase(const BACnetObjectBase&) = delete;
    BACnetObjectBase& operator=(const BACnetObjectBase&) = delete;
    virtual ~BACnetObjectBase() { Clear(); }

    // Each stores the primitive (ownership taken, null refused) as the only element of a new value.
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveUINT* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveTIME* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveREAL* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveDOUBLE* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveOctSTRING* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveObjectIdentifier* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveINT* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveENUM* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveDATE* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveCharSTRING* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveBOOL* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveBitSTRING* value);
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetPrimitiveNULL* value);
    // Stores value under the identifier; the object owns value whatever the result (a refused value is
    // deleted, and what was stored before stays).
    virtual bool SetProperty(uint16_t propertyIdentifier, BACnetAbstractSyntaxType* value);
    // The stored value (kept by the object), null for none and for the list identifiers and object list.
    virtual BACnetAbstractSyntaxType* GetProperty(uint16_t propertyIdentifier);

    // Element 0 of the stored value as that primitive, null unless it has that data type and is valid.
    virtual BACnetPrimitiveNULL* GetPrimitiveNULL(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveBitSTRING* GetPrimitiveBitSTRING(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveBOOL* GetPrimitiveBOOL(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveCharSTRING* GetPrimitiveCharSTRING(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveDATE* GetPrimitiveDATE(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveENUM* GetPrimitiveENUM(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveINT* GetPrimitiveINT(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveObjectIdentifier* GetPrimitiveObjectIdentifier(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveOctSTRING* GetPrimitiveOctSTRING(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveDOUBLE* GetPrimitiveDOUBLE(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveREAL* GetPrimitiveREAL(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveTIME* GetPrimitiveTIME(uint16_t propertyIdentifier);
    virtual BACnetPrimitiveUINT* GetPrimitiveUINT(uint16_t propertyIdentifier);

    // Not valid; every stored value released.
    void Clear();
    // A value is stored and all its elements are valid.
    bool HasProperty(uint16_t propertyIdentifier);

    std::map<uint16_t, linked_ptr<BACnetAbstractSyntaxType>> properties;

  private:
    // Wraps primitive (may be null) into a new value of dataType and stores it.
    bool StorePrimitive(uint16_t propertyIdentifier, BACnetPrimitiveBase* primitive, uint8_t dataType);
};

} // namespace HCWBACnetAPI

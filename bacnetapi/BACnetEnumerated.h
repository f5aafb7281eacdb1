// Enumerated value classes: an Enumerated value that knows its enumeration's XML type
// name and dumps its value with a name, one class per enumeration.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetEnumTables.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"

namespace HCWBACnetAPI
{

class CBACnetEnumeratedBase : public BACnetPrimitiveENUM
{
  public:
    CBACnetEnumeratedBase() = default;
    CBACnetEnumeratedBase(const CBACnetEnumeratedBase&) = default;
    CBACnetEnumeratedBase& operator=(const CBACnetEnumeratedBase&) = default;

    // Slot 2: the enumeration's type element around the primitive_enum dump of the value
    // and a "name" element with GetValueName.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Slot 6: the enumeration's XML type name.
    virtual int GetTypeName(char* buf, int len) const = 0;

    // The value's text (the virtual ToString); 0 for a null buffer or len 0.
    int GetValueName(char* buf, int len);
};

// An enumerated class named after the table of its enumeration, whose XML type it writes.
template <const BACnetEnumTable& Table> class CBACnetEnumerated : public CBACnetEnumeratedBase
{
  public:
    int GetTypeName(char* buf, int len) const override
    {
        return FormatText(buf, len, "%s", Table.XmlTypeName());
    }
};

// The members of the services and constructed types.
using BACnetEventState = CBACnetEnumerated<BACnetEventStateNames>;
using BACnetEventType = CBACnetEnumerated<BACnetEventTypeNames>;
using BACnetLifeSafetyMode = CBACnetEnumerated<BACnetLifeSafetyModeNames>;
using BACnetLifeSafetyOperation = CBACnetEnumerated<BACnetLifeSafetyOperationNames>;
using BACnetLifeSafetyState = CBACnetEnumerated<BACnetLifeSafetyStateNames>;
using BACnetObjectType = CBACnetEnumerated<BACnetObjectTypeNames>;
using BACnetStatusFlags = CBACnetEnumerated<BACnetStatusFlagsNames>;
using BACnetVTClass = CBACnetEnumerated<BACnetVTClassNames>;

// The further enumerations.
using BACnetAbortReason = CBACnetEnumerated<BACnetAbortReasonNames>;
using BACnetConfirmedServiceChoice = CBACnetEnumerated<BACnetConfirmedServiceChoiceNames>;
using BACnetDaysOfWeek = CBACnetEnumerated<BACnetDaysOfWeekNames>;
using BACnetDeviceStatus = CBACnetEnumerated<BACnetDeviceStatusNames>;
using BACnetEngineeringUnits = CBACnetEnumerated<BACnetEngineeringUnitsNames>;
using BACnetErrorChoice = CBACnetEnumerated<BACnetErrorChoiceNames>;
using BACnetErrorCode = CBACnetEnumerated<BACnetErrorCodeNames>;
using BACnetEventTransitionBits = CBACnetEnumerated<BACnetEventTransitionBitsNames>;
using BACnetLimitEnable = CBACnetEnumerated<BACnetLimitEnableNames>;
using BACnetLogStatus = CBACnetEnumerated<BACnetLogStatusNames>;
using BACnetMaintenance = CBACnetEnumerated<BACnetMaintenanceNames>;
using BACnetObjectTypesSupported = CBACnetEnumerated<BACnetObjectTypesSupportedNames>;
using BACnetPDUType = CBACnetEnumerated<BACnetPDUTypeNames>;
using BACnetProgramError = CBACnetEnumerated<BACnetProgramErrorNames>;
using BACnetRejectReason = CBACnetEnumerated<BACnetRejectReasonNames>;
using BACnetReliability = CBACnetEnumerated<BACnetReliabilityNames>;
using BACnetResultFlags = CBACnetEnumerated<BACnetResultFlagsNames>;
using BACnetSegmentation = CBACnetEnumerated<BACnetSegmentationNames>;
using BACnetServiceAckChoice = CBACnetEnumerated<BACnetServiceAckChoiceNames>;
using BACnetServicesSupported = CBACnetEnumerated<BACnetServicesSupportedNames>;
using BACnetSilencedState = CBACnetEnumerated<BACnetSilencedStateNames>;
using BACnetUnconfirmedServiceChoice = CBACnetEnumerated<BACnetUnconfirmedServiceChoiceNames>;

// A property identifier: its text is the property's name, and its Reset keeps the value.
class BACnetPropertyIdentifier : public CBACnetEnumerated<BACnetPropertyIdentifierNames>
{
  public:
    BACnetPropertyIdentifier() { BACnetPropertyIdentifier::Reset(); }
    explicit BACnetPropertyIdentifier(uint32_t propertyId)
    {
        BACnetPropertyIdentifier::Reset();
        Set(propertyId);
    }
    BACnetPropertyIdentifier(const BACnetPropertyIdentifier&) = default;
    BACnetPropertyIdentifier& operator=(const BACnetPropertyIdentifier&) = default;

    // Slot 0: not valid, encoding tag (application, 0); value and application type stay.
    void Reset() override { BACnetDataTypesBase::Reset(); }
    // Slot 5: the name of the property (low 16 bits of the value); 0 when not valid.
    int ToString(char* buf, int len) override;
};

// Notify types and property states are held in plain Enumerated values; these are their
// operations on such a value.
struct BACnetPlainEnumeratedOperations
{
    static void Reset(BACnetPrimitiveENUM& value) { value.Reset(); }
    // Copies validity, encoding tag, application type and value; false for a null source.
    static bool Assign(BACnetPrimitiveENUM& value, const BACnetPrimitiveENUM* source)
    {
        return value.Assign(source);
    }
    // Lengths beyond 16 bits are clamped to 65535, never wrapped to a shorter buffer.
    static uint16_t Decode(BACnetPrimitiveENUM& value, const uint8_t* data, uint32_t len);
    static uint16_t Encode(BACnetPrimitiveENUM& value, uint8_t* buf, uint32_t len);
};
struct BACnetNotifyType : BACnetPlainEnumeratedOperations
{
};
struct BACnetPropertyStates : BACnetPlainEnumeratedOperations
{
};

} // namespace HCWBACnetAPI

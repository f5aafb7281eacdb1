// BACnetNotificationParameters: the event values of an event notification (ASHRAE 135 clause 21), one
// variant per kind of event algorithm, held side by side.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceMembers.h"
#include "bacnetapi/BACnetWriteProperty.h"

namespace HCWBACnetAPI
{

// BACnetNotificationParameters ::= CHOICE {
//     change-of-bitstring [0], change-of-state [1], change-of-value [2], command-failure [3],
//     floating-limit [4], out-of-range [5], complex-event-type [6], change-of-life-safety [8],
//     extended [9], buffer-ready [10], unsigned-range [11] }
// Written between opening and closing tags of its own encoding tag number. The variant in use is the
// first whose members are valid, in the order of the variant numbers. The extended variant's two
// members are held but no layout is read or written for them.
class BACnetNotificationParameters : public BACnetDataTypesBase
{
  public:
    BACnetNotificationParameters() { BACnetNotificationParameters::Reset(); }

    void Reset() override;
    // Each member under its own name.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // From the enclosing opening tag through the enclosing closing tag.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetNotificationParameters* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveBitSTRING referenced_bitstring;
    BACnetStatusFlags bitstring_status_flags;
    BACnetPrimitiveENUM new_state;
    BACnetStatusFlags state_status_flags;
    BACnetStatusFlags value_status_flags;
    BACnetPrimitiveBitSTRING changed_bits;
    BACnetPrimitiveREAL changed_value;
    BACnetAbstractSyntaxType command_value;
    BACnetStatusFlags command_status_flags;
    BACnetAbstractSyntaxType feedback_value;
    BACnetPrimitiveREAL reference_value;
    BACnetStatusFlags limit_status_flags;
    BACnetPrimitiveREAL setpoint_value;
    BACnetPrimitiveREAL error_limit;
    BACnetPrimitiveREAL exceeding_value;
    BACnetStatusFlags range_status_flags;
    BACnetPrimitiveREAL deadband;
    BACnetPrimitiveREAL exceeded_limit;
    BACnetPropertyValue complex_property_value;
    BACnetLifeSafetyState life_safety_new_state;
    BACnetLifeSafetyMode new_mode;
    BACnetStatusFlags life_safety_status_flags;
    BACnetLifeSafetyOperation operation_expected;
    BACnetPrimitiveUINT extended_vendor_id;
    BACnetPrimitiveUINT extended_event_type;
    BACnetDeviceObjectPropertyReference buffer_property;
    BACnetPrimitiveUINT previous_notification;
    BACnetPrimitiveUINT current_notification;
    BACnetPrimitiveUINT unsigned_exceeding_value;
    BACnetStatusFlags unsigned_status_flags;
    BACnetPrimitiveUINT unsigned_exceeded_limit;

    // The variant numbers.
    enum Variant : uint8_t
    {
        kChangeOfBitstring = 0,
        kChangeOfState = 1,
        kChangeOfValue = 2,
        kCommandFailure = 3,
        kFloatingLimit = 4,
        kOutOfRange = 5,
        kComplexEventType = 6,
        kChangeOfLifeSafety = 8,
        kBufferReady = 10,
        kUnsignedRange = 11,
        kNoVariant = 0xFF,
    };
    // The variant that Encode and ToXML write, kNoVariant when none is in use.
    uint8_t VariantInUse() const;

  private:
    // The fields of one variant inside its opening and closing tag. For change of value, the new value
    // inside opening and closing tag 0 comes before these rows.
    struct VariantLayout
    {
        uint8_t number;
        std::array<ContextMemberRow, 4> rows;
        uint8_t count;

        ContextMemberTable Rows() const { return ContextMemberTable(rows.data(), count); }
    };
    std::array<VariantLayout, 10> Layouts();
    // Every member in declared order, for Reset.
    std::array<BACnetDataTypesBase*, 31> Members();
    // The new value of a change of value, the first valid of changed_bits and changed_value (null when none).
    BACnetDataTypesBase* ChangedValue();
};

} // namespace HCWBACnetAPI

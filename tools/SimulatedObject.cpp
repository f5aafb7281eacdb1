// Objects of the simulated device: their common properties and the write rules of a real controller.
#include "tools/SimulatedObject.h"

#include <cmath>
#include <string>

using namespace HCWBACnetAPI;

namespace
{

// Properties the write rules and the common properties use.
enum : uint16_t
{
    kPropEventState = 36,
    kPropNumberOfStates = 74,
    kPropOutOfService = 81,
    kPropPriorityArray = 87,
    kPropRelinquishDefault = 104,
    kPropStatusFlags = 111,
};

// Error classes and codes of a refused write.
enum : uint8_t
{
    kClassProperty = 2,
    kClassServices = 5,
};
enum : uint8_t
{
    kCodeInvalidDataType = 9,
    kCodeUnknownProperty = 32,
    kCodeValueOutOfRange = 37,
    kCodeWriteAccessDenied = 40,
    kCodePropertyIsNotAnArray = 50,
    kCodeParameterOutOfRange = 80,
};

constexpr int kStatusFlagCount = 4; // in alarm, fault, overridden, out of service
// Counted from 0 in the order listed above, so out of service is the fourth and last bit.
constexpr int kStatusFlagOutOfService = 3;

SimulatedObject::WriteResult Refused(uint8_t errorClass, uint8_t errorCode)
{
    return {false, errorClass, errorCode};
}

BACnetPrimitiveCharSTRING* Text(const std::string& text)
{
    return new BACnetPrimitiveCharSTRING(text.c_str(), static_cast<uint16_t>(text.size()));
}

BACnetPrimitiveBitSTRING* StatusFlags(bool outOfService)
{
    // The zeroed array keeps in alarm, fault and overridden at 0; only the out-of-service bit ever
    // varies here.
    int32_t flags[kStatusFlagCount] = {};
    flags[kStatusFlagOutOfService] = outOfService ? 1 : 0;
    return new BACnetPrimitiveBitSTRING(flags, kStatusFlagCount);
}

} // namespace

// An object without a present value is never commandable, whatever the caller passes, so the later
// code need not handle that pairing. A prefix "AV-" with instance 3 gives the name "AV-3" and the
// description "Simulated AV-3".
SimulatedObject::SimulatedObject(uint32_t type, uint32_t instance, const char* prefix, Value newKind,
                                 bool isCommandable, double initial)
    : kind(newKind), commandable(isCommandable && newKind != Value::None)
{
    const std::string name = std::string(prefix) + std::to_string(instance);
    SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(type, instance));
    SetProperty(kPropObjectName, Text(name));
    SetProperty(kPropObjectType, new BACnetPrimitiveENUM(type));
    SetProperty(kPropDescription, Text("Simulated " + name));
    SetProperty(kPropStatusFlags, StatusFlags(false));
    SetProperty(kPropEventState, new BACnetPrimitiveENUM(0));
    if (kind == Value::None)
        return;
    SetProperty(kPropOutOfService, new BACnetPrimitiveBOOL(0));
    Slot value;
    value.inUse = true;
    value.real = static_cast<float>(initial);
    // Both fields are filled and the kind decides which is read. Converting a negative double to
    // unsigned is undefined, hence the 0; a fraction is cut, so 2.7 becomes 2.
    value.number = static_cast<uint32_t>(initial < 0 ? 0 : initial);
    if (!commandable)
    {
        StorePresentValue(value);
        return;
    }
    // Must be set before Publish(): all slots are still empty, so the first present value comes
    // from this default.
    relinquishDefault = value;
    SetProperty(kPropRelinquishDefault,
                new BACnetAbstractSyntaxType(NewPrimitive(relinquishDefault), DataType()));
    Publish();
}

// The checks run from general to specific, and the first that fails decides the error: unknown
// property, read-only property, array index, then data type. A write to the priority array of a
// commandable object is thus refused as access denied, since that property exists but isn't
// writable.
SimulatedObject::WriteResult SimulatedObject::Write(const BACnetWritePropertyRequest& request)
{
    const uint32_t property = request.property_identifier.value;
    // The range test comes before the cast. Otherwise 65617 would be cut to 81, be found as
    // out_of_service and be answered with access denied instead of unknown property.
    if (property > 0xFFFF || GetProperty(static_cast<uint16_t>(property)) == nullptr)
        return Refused(kClassProperty, kCodeUnknownProperty);
    if (property != kPropPresentValue && property != kPropOutOfService)
        return Refused(kClassProperty, kCodeWriteAccessDenied);
    if (request.property_array_index.IsValid())
        return Refused(kClassProperty, kCodePropertyIsNotAnArray);
    const BACnetAbstractSyntaxType& value = request.property_value;
    // Exactly one element is required, because the later steps look only at element 0.
    if (value.GetCount() != 1 || !value.IsValueValid())
        return Refused(kClassProperty, kCodeInvalidDataType);
    return property == kPropOutOfService ? WriteOutOfService(value) : WritePresentValue(request);
}

SimulatedObject::WriteResult SimulatedObject::WriteOutOfService(const BACnetAbstractSyntaxType& value)
{
    const BACnetPrimitiveBOOL* flag = value.GetPrimitiveBOOL(0);
    if (flag == nullptr)
        return Refused(kClassProperty, kCodeInvalidDataType);
    const bool outOfService = flag->value != 0;
    SetProperty(kPropOutOfService, new BACnetPrimitiveBOOL(outOfService ? 1 : 0));
    // Status flags repeat the out-of-service state, so both properties change together. The
    // present value is left alone: what was written to an input while out of service stays after
    // it returns to service.
    SetProperty(kPropStatusFlags, StatusFlags(outOfService));
    return {true, 0, 0};
}

SimulatedObject::WriteResult SimulatedObject::WritePresentValue(const BACnetWritePropertyRequest& request)
{
    // An input (and any object that is not commanded) follows its process unless out of service.
    if (!commandable && !IsOutOfService())
        return Refused(kClassProperty, kCodeWriteAccessDenied);
    const BACnetAbstractSyntaxType& value = request.property_value;
    // NULL has to be recognised before TakeValue(), which would refuse it as a wrong data type.
    const bool relinquish = value.IsDataType(kAppTagNull, 0);
    if (relinquish && !commandable)
        return Refused(kClassProperty, kCodeInvalidDataType);
    // Starts empty, and stays so for a relinquish; storing it below is what clears the commanded
    // slot.
    Slot slot;
    if (!relinquish)
    {
        const WriteResult taken = TakeValue(value, slot);
        if (!taken.accepted)
            return taken;
    }
    // Without a priority array the value is stored directly, and a priority in the request is not
    // looked at.
    if (!commandable)
    {
        StorePresentValue(slot);
        return {true, 0, 0};
    }
    // Without a priority the write commands the lowest one.
    uint32_t priority = kPrioritySlots;
    if (request.priority.IsValid())
        priority = request.priority.value;
    // Guards the index below. As the value was checked first, a request with both a bad value and
    // a bad priority reports the value.
    if (priority < 1 || priority > kPrioritySlots)
        return Refused(kClassServices, kCodeParameterOutOfRange);
    // Priority 8 lands in slots[7]. The whole slot is replaced, so the last write at a priority
    // wins.
    slots[priority - 1] = slot;
    Publish();
    return {true, 0, 0};
}

// Data types must match exactly, with no conversion: an Unsigned sent to a REAL object is refused.
// The slot is meaningful only when the result is accepted.
SimulatedObject::WriteResult SimulatedObject::TakeValue(const BACnetAbstractSyntaxType& value, Slot& slot)
{
    slot.inUse = true;
    switch (kind)
    {
    case Value::Real:
    {
        const BACnetPrimitiveREAL* real = value.GetPrimitiveREAL(0);
        if (real == nullptr)
            return Refused(kClassProperty, kCodeInvalidDataType);
        // NaN and infinities have the right type but are no usable value, so they count as out of
        // range.
        if (!std::isfinite(real->value))
            return Refused(kClassProperty, kCodeValueOutOfRange);
        slot.real = real->value;
        return {true, 0, 0};
    }
    case Value::Binary:
    {
        const BACnetPrimitiveENUM* state = value.GetPrimitiveENUM(0);
        if (state == nullptr)
            return Refused(kClassProperty, kCodeInvalidDataType);
        if (state->value > 1)
            return Refused(kClassProperty, kCodeValueOutOfRange);
        slot.number = state->value;
        return {true, 0, 0};
    }
    case Value::MultiState:
    {
        const BACnetPrimitiveUINT* state = value.GetPrimitiveUINT(0);
        if (state == nullptr)
            return Refused(kClassProperty, kCodeInvalidDataType);
        const BACnetPrimitiveUINT* states = GetPrimitiveUINT(kPropNumberOfStates);
        // With number_of_states 3, the values 1 to 3 pass and 0 and 4 are refused. If the object
        // lacks that property, only the lower bound applies.
        if (state->value < 1 || (states != nullptr && state->value > states->value))
            return Refused(kClassProperty, kCodeValueOutOfRange);
        slot.number = state->value;
        return {true, 0, 0};
    }
    case Value::None:
        break;
    }
    return Refused(kClassProperty, kCodeWriteAccessDenied);
}

// Must agree with the primitive NewPrimitive() creates for the same kind, as the two are stored
// together.
uint8_t SimulatedObject::DataType() const
{
    switch (kind)
    {
    case Value::Real:
        return kAppTagReal;
    case Value::Binary:
        return kAppTagEnumerated;
    case Value::MultiState:
        return kAppTagUnsigned;
    case Value::None:
        break;
    }
    return kAppTagNull;
}

// Allocates on each call, so the present value and the priority array never share a primitive even
// when they show the same slot.
BACnetPrimitiveBase* SimulatedObject::NewPrimitive(const Slot& slot) const
{
    if (!slot.inUse || kind == Value::None)
    {
        auto* empty = new BACnetPrimitiveNULL();
        empty->SetValid(true);
        return empty;
    }
    if (kind == Value::Real)
        return new BACnetPrimitiveREAL(slot.real);
    if (kind == Value::Binary)
        return new BACnetPrimitiveENUM(slot.number);
    return new BACnetPrimitiveUINT(slot.number);
}

void SimulatedObject::StorePresentValue(const Slot& value)
{
    SetProperty(kPropPresentValue, new BACnetAbstractSyntaxType(NewPrimitive(value), DataType()));
}

// Rebuilds both properties from the slots, so it must follow every slot change. With 50 in slot 8,
// 20 in slot 16 and default 0, the present value is 50; relinquishing 8 gives 20, then
// relinquishing 16 gives 0.
void SimulatedObject::Publish()
{
    auto* priorityArray = new BACnetAbstractSyntaxType();
    const Slot* active = &relinquishDefault;
    for (const Slot& slot : slots)
    {
        // Only the first slot in use matches, since active no longer points to the default
        // afterwards. The loop still runs on, because the array needs all 16 entries.
        if (slot.inUse && active == &relinquishDefault)
            active = &slot;
        // An empty slot is tagged NULL rather than with the object's type, matching the NULL
        // primitive made for it.
        priorityArray->Insert(NewPrimitive(slot),
                              slot.inUse ? DataType() : static_cast<uint8_t>(kAppTagNull));
    }
    SetProperty(kPropPriorityArray, priorityArray);
    StorePresentValue(*active);
}

// A missing property counts as in service, which keeps the present value of an object that isn't
// commandable closed to writes.
bool SimulatedObject::IsOutOfService()
{
    const BACnetPrimitiveBOOL* flag = GetPrimitiveBOOL(kPropOutOfService);
    return flag != nullptr && flag->value != 0;
}

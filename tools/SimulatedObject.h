// An object of the simulated device that takes WriteProperty as a real controller does: a commandable
// present value follows a 16-slot priority array, an input's present value is writable only while the
// object is out of service, and a value of the wrong kind or range is refused with the matching error.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetObjectBase.h"
#include "bacnetapi/BACnetWriteProperty.h"

class SimulatedObject : public HCWBACnetAPI::BACnetObjectBase
{
  public:
    // What the present value holds, which decides what a write may carry.
    enum class Value
    {
        None,       // no present value (a trend log)
        Real,       // REAL (analog objects, a schedule)
        Binary,     // ENUMERATED 0 (inactive) or 1 (active)
        MultiState, // Unsigned 1..number_of_states
    };

    // The outcome of a write: accepted, or refused with this error class and code.
    struct WriteResult
    {
        bool accepted = false;
        uint8_t errorClass = 0;
        uint8_t errorCode = 0;
    };

    static constexpr int kPrioritySlots = 16;

    // Identifier, "<prefix><instance>" as name, type, description, status flags, event state and, for an
    // object with a present value, out_of_service FALSE and the present value. A commandable object also
    // gets its priority array (every slot empty) and its relinquish default, both set to initial.
    SimulatedObject(uint32_t type, uint32_t instance, const char* prefix, Value kind, bool commandable,
                    double initial);

    // Applies a WriteProperty to this object. Writable are present_value and out_of_service; a write
    // without priority commands slot 16, a NULL relinquishes its slot.
    WriteResult Write(const HCWBACnetAPI::BACnetWritePropertyRequest& request);

    bool IsCommandable() const { return commandable; }

  private:
    // One value of the present value's kind; a slot not in use is empty.
    struct Slot
    {
        bool inUse = false;
        float real = 0.0f;
        uint32_t number = 0;
    };

    // The present value written: checks its data type and range against the object's kind.
    WriteResult TakeValue(const HCWBACnetAPI::BACnetAbstractSyntaxType& value, Slot& slot);
    WriteResult WritePresentValue(const HCWBACnetAPI::BACnetWritePropertyRequest& request);
    WriteResult WriteOutOfService(const HCWBACnetAPI::BACnetAbstractSyntaxType& value);
    // A new primitive holding the slot's value (a valid NULL for an empty slot).
    HCWBACnetAPI::BACnetPrimitiveBase* NewPrimitive(const Slot& slot) const;
    uint8_t DataType() const;
    // Stores the present value: the highest-priority slot in use, else the relinquish default; and the
    // priority array that shows the slots.
    void Publish();
    void StorePresentValue(const Slot& value);
    bool IsOutOfService();

    Value kind;
    bool commandable;
    std::array<Slot, kPrioritySlots> slots{};
    Slot relinquishDefault;
};

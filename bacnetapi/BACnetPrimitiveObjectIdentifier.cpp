// Object identifier value: type in the top 10 bits, instance in the low 22 bits of four octets.
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

#include <iterator>

#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

namespace
{

// The largest value that ten bits hold.
constexpr uint32_t kMaxObjectType = 1023;
// One below the 22-bit maximum 4194303. Set refuses that last number, but Decode can still deliver
// it and Encode writes it back unchanged.
constexpr uint32_t kMaxSettableInstance = 4194302;
constexpr uint32_t kInstanceMask = 0x3FFFFF;
constexpr unsigned kTypeShift = 22;

// Display names of the object types, by type number (capitals and underscores as shown to the operator).
constexpr const char* kObjectTypeText[] = {
    "Analog_input",
    "Analog output",
    "Analog value",
    "Binary input",
    "Binary_output",
    "Binary value",
    "Calendar",
    "Command",
    "Device",
    "Event enrollment",
    "File",
    "Group",
    "Loop",
    "Multi state input",
    "Multi state output",
    "Notification class",
    "Program",
    "Schedule",
    "Averaging",
    "Multi state value",
    "Trend_log",
    "Life safety point",
    "Life safety zone",
    "Accumulator",
    "Pulse converter",
};

constexpr BACnetPrimitiveBase::EncodeTexts kObjectIdEncode = {
    "BACnetPrimitiveObjectIdentifier::Encode - Invalid prameters",
    "BACnetPrimitiveObjectIdentifier::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveObjectIdentifier::Encode - Not enugh BYTES left in buffer",
};

} // namespace

// Reset runs first, so when Set refuses the arguments the object stays at type 0, instance 0, not
// valid, with its application tag in place.
BACnetPrimitiveObjectIdentifier::BACnetPrimitiveObjectIdentifier(uint32_t newObjectType, uint32_t newInstance)
{
    BACnetPrimitiveObjectIdentifier::Reset();
    Set(newObjectType, newInstance);
}

void BACnetPrimitiveObjectIdentifier::Reset()
{
    // Set also marks the object valid, so it must come before the base Reset, which takes that
    // back. In the reverse order a reset identifier would count as valid.
    Set(0, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagObjectIdentifier);
}

bool BACnetPrimitiveObjectIdentifier::Set(uint32_t newObjectType, uint32_t newInstance)
{
    // Both numbers are checked before either is stored, so a refusal never leaves a new type
    // beside an old instance.
    if (newObjectType > kMaxObjectType || newInstance > kMaxSettableInstance)
        return false;
    objectType = newObjectType;
    instance = newInstance;
    valid = true;
    return true;
}

bool BACnetPrimitiveObjectIdentifier::Assign(const BACnetPrimitiveObjectIdentifier* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveObjectIdentifier::Decode(const uint8_t* data, uint16_t len)
{
    Reset();
    // A temporary Unsigned does the reading, so its length rules apply here and this object's own
    // tag state is not involved.
    BACnetPrimitiveUINT number;
    const uint16_t used = number.Decode(data, len);
    if (used == 0)
        return Fail("BACnetPrimitiveObjectIdentifier: PrimitiveUINT.Decode");
    // Device 1234 arrives as 0x020004D2: the mask leaves 0x4D2, which is 1234, and the shift by 22
    // gives type 8.
    instance = number.value & kInstanceMask;
    objectType = number.value >> kTypeShift;
    valid = true;
    return used;
}

uint16_t BACnetPrimitiveObjectIdentifier::Encode(uint8_t* buf, uint16_t len)
{
    // The least buffer is one tag octet and four content octets.
    if (!valid || len < 5)
        return Fail(kObjectIdEncode.invalidParameters);
    // The packed number is sent in four octets even when it is small, so type 0 instance 1 goes
    // out as 00 00 00 01.
    const uint32_t packed = (objectType << kTypeShift) | (instance & kInstanceMask);
    return EncodeValue(buf, len, kObjectIdEncode, 4,
                       [packed](OctetSink& out) { out.PutBigEndian(packed, 4); });
}

int BACnetPrimitiveObjectIdentifier::ToString(char* buf, int len)
{
    if (!valid)
        return 0;
    // Types from 25 upward have no name in the table and get the fallback text; they are still
    // valid and keep their instance in the output.
    const char* name =
        objectType < std::size(kObjectTypeText) ? kObjectTypeText[objectType] : "Not an ASHRAE defined value";
    return FormatText(buf, len, "%s (%d)", name, static_cast<int>(instance));
}

int BACnetPrimitiveObjectIdentifier::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // The fixed text has 63 characters and each number at most 11, so the longest opening, 85
    // characters and the terminator, fits.
    char opening[112];
    FormatText(opening, sizeof opening, "<primitive_object_identifier object_type='%d' instance_number='%d'>",
               static_cast<int>(objectType), static_cast<int>(instance));
    return WriteValueXML(buf, len, elementName, "primitive_object_identifier", valid, opening,
                         [this](char* out, int left) { return ToString(out, left); });
}

} // namespace HCWBACnetAPI

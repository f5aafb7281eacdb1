// Property lists and property data types of the standard object types 0 to 30.
#include "bacnetapi/BACnetPropertyDictionary.h"

#include <array>
#include <cstring>
#include <vector>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

namespace
{

// Answers from constant tables which properties an object type has and which simple application
// type a property is written in. GetObjectPropertyList marks an object type's rows in two flag
// arrays and copies out the requested one or their union. GetPropertyDataType picks a row by
// object type and searches its four lists in turn. The tables hold vectors and are built during
// static initialization, so code that runs in another file's static initializers must not rely on
// them yet. Afterwards they are only read.
constexpr uint16_t kListAll = 8;
constexpr uint16_t kListOptional = 80;
constexpr uint16_t kListRequired = 105;
// Sizes kObjectTypes and is the bound both public functions test the object type against. Raising
// it without adding rows compiles and leaves the new types with empty lists.
constexpr uint16_t kLastStandardType = 30;

struct ObjectTypeProperties
{
    std::vector<uint16_t> required; // besides object_identifier, object_name and object_type
    std::vector<uint16_t> optional;
};

// Indexed by object type; type 26 has no entry of its own. Present value (85) is required of every
// type that has one.
const ObjectTypeProperties kObjectTypes[kLastStandardType + 1] = {
    /* 0 analog_input */ {{36, 85}, {31, 65, 69, 81, 103, 111, 117, 118, 168}},
    /* 1 analog_output */ {{36, 81, 85, 87, 104, 111, 117}, {28, 31, 65, 69, 103, 106, 168}},
    /* 2 analog_value */ {{36, 81, 85, 111, 117}, {28, 87, 103, 104, 168}},
    /* 3 binary_input */ {{36, 81, 84, 85, 111}, {28, 31, 103, 168}},
    /* 4 binary_output */ {{36, 81, 84, 85, 87, 104, 111}, {28, 31, 66, 67, 103, 168}},
    /* 5 binary_value */ {{36, 81, 85, 111}, {28, 66, 67, 87, 103, 104, 168}},
    /* 6 calendar */ {{23, 85}, {28, 168}},
    /* 7 command */ {{2, 9, 47}, {3, 28, 168}},
    /* 8 device */
    {{12, 30, 44, 62, 70, 73, 76, 96, 97, 98, 107, 112, 120, 121, 139, 155}, {10, 28, 55, 58, 168}},
    /* 9 event_enrollment */ {{0, 35, 36, 37, 72, 78, 83, 130}, {28, 168}},
    /* 10 file */ {{41, 43, 71, 99}, {28, 168}},
    /* 11 group */ {{53, 85}, {28, 168}},
    /* 12 loop */
    {{2, 19, 20, 21, 36, 60, 81, 82, 85, 88, 108, 109, 111}, {14, 28, 61, 68, 103, 118, 168}},
    /* 13 multi_state_input */ {{36, 74, 81, 85, 111}, {28, 31, 110, 168}},
    /* 14 multi_state_output */ {{36, 74, 81, 85, 87, 104, 111}, {28, 31, 103, 110, 168}},
    /* 15 notification_class */ {{1, 17, 86, 102}, {28, 168}},
    /* 16 program */ {{81, 92, 111}, {28, 29, 48, 91, 100, 103, 168}},
    /* 17 schedule */ {{32, 54, 81, 85, 88, 111, 174}, {28, 168}},
    /* 18 averaging */ {{146}, {28, 168}},
    /* 19 multi_state_value */ {{36, 74, 81, 85, 111}, {28, 87, 104, 110}},
    /* 20 trend_log */ {{36, 111, 126, 131, 145, 197}, {28, 103, 127, 128, 168, 205}},
    /* 21 life_safety_point */ {{36, 81, 85, 111, 161, 163, 175}, {28, 31, 158, 159, 162, 168}},
    /* 22 life_safety_zone */ {{36, 81, 85, 111, 161, 163, 165, 175}, {28, 31, 158, 159, 168}},
    /* 23 accumulator */ {{36, 65, 81, 85, 111, 117, 187}, {28, 31, 103, 168, 183, 185}},
    /* 24 pulse_converter */ {{36, 81, 85, 111, 117, 177, 188, 189}, {28, 103, 168, 181}},
    /* 25 event_log */ {{36, 111, 126, 131, 144, 145}, {28, 103, 168}},
    /* 26 */ {{}, {}},
    /* 27 trend_log_multiple */ {{36, 111, 126, 131, 132, 141, 144, 197}, {28, 103, 137, 168, 205}},
    /* 28 load_control */ {{36, 85, 111, 212, 214, 220}, {28, 103, 168, 215}},
    /* 29 structured_view */ {{208, 211}, {28, 168, 207, 210}},
    /* 30 access_door */ {{36, 81, 85, 87, 103, 104, 111, 227, 229, 230}, {28, 158, 168, 228, 232, 234, 235}},
};

// One row of the data-type table: the properties written in each simple application type.
struct DataTypeRow
{
    std::vector<uint16_t> boolean;
    std::vector<uint16_t> unsignedInt;
    std::vector<uint16_t> real;
    std::vector<uint16_t> characterString;
};

const DataTypeRow kAnalogInput{{81}, {17, 113, 118}, {22, 25, 45, 59, 65, 69, 85, 106}, {28, 31, 77, 168}};
const DataTypeRow kAnalogOutput{{81}, {17, 113}, {22, 25, 45, 59, 65, 69, 85, 104, 106}, {28, 31, 77}};
const DataTypeRow kAnalogValue{{81}, {17, 113}, {22, 25, 45, 59, 85, 104}, {28, 77, 168}};
const DataTypeRow kBinary{{81}, {15, 17, 33, 66, 67, 113}, {}, {4, 28, 46, 77, 168}};
// The same property can differ by row: 85 is unsigned here, real in the analog rows, and in no
// list of the binary row, so object type 3 with property 85 yields 0.
const DataTypeRow kMultiState{{81}, {17, 74, 85, 104, 113}, {}, {28, 77, 168}};
// Serves every type without a row of its own, so a data type is no proof that the object has the
// property: type 10 with property 81 yields boolean, though kObjectTypes lists no 81 for it.
const DataTypeRow kOther{{81}, {74}, {}, {28, 77, 168}};

const DataTypeRow& RowOf(uint16_t objectType)
{
    switch (objectType)
    {
    case 0:
        return kAnalogInput;
    case 1:
        return kAnalogOutput;
    case 2:
        return kAnalogValue;
    case 3:
    case 4:
    case 5:
        return kBinary;
    case 13:
    case 14:
    case 19:
        return kMultiState;
    default:
        return kOther;
    }
}

bool Lists(const std::vector<uint16_t>& properties, uint16_t property)
{
    for (uint16_t listed : properties)
    {
        if (listed == property)
            return true;
    }
    return false;
}

// The number is used as an index without a check, so each property in the tables must stay below
// kPropertyListSize. A number listed twice does no harm.
void Mark(std::array<uint8_t, kPropertyListSize>& list, const std::vector<uint16_t>& properties)
{
    for (uint16_t property : properties)
        list[property] = 1;
}

} // namespace

bool GetObjectPropertyList(uint16_t listIdentifier, uint16_t objectType, uint8_t* flags, uint16_t size)
{
    // Both refusals come before the first write, which is what keeps the caller's buffer untouched
    // when the result is false.
    if (flags == nullptr || size < kPropertyListSize)
        return false;
    if (listIdentifier != kListRequired && listIdentifier != kListOptional && listIdentifier != kListAll)
        return false;
    std::array<uint8_t, kPropertyListSize> required{};
    std::array<uint8_t, kPropertyListSize> optional{};
    // Marked outside the range test, so type 26 and types above 30 still get these three: object
    // type 200 with list 105 succeeds and flags just 75, 77 and 79.
    Mark(required, {75, 77, 79});
    if (objectType <= kLastStandardType)
    {
        Mark(required, kObjectTypes[objectType].required);
        Mark(optional, kObjectTypes[objectType].optional);
    }
    // Exactly kPropertyListSize octets are written; a larger buffer keeps its remaining contents.
    for (uint16_t id = 0; id < kPropertyListSize; ++id)
    {
        // For object type 6, list 105 flags 23, 75, 77, 79 and 85, list 80 flags 28 and 168, and
        // list 8 flags all seven.
        if (listIdentifier == kListRequired)
            flags[id] = required[id];
        else if (listIdentifier == kListOptional)
            flags[id] = optional[id];
        else
            flags[id] = required[id] != 0 ? required[id] : optional[id];
    }
    return true;
}

uint16_t GetPropertyDataType(uint16_t objectType, uint16_t propertyIdentifier)
{
    if (objectType > kLastStandardType || propertyIdentifier >= kPropertyListSize)
        return 0;
    // Answered ahead of the rows because the identifier has the same type for every object and
    // none of the four lists could express it.
    if (propertyIdentifier == 75)
        return kAppTagObjectIdentifier;
    const DataTypeRow& row = RowOf(objectType);
    // No number stands in two lists of one row today; if one did, the earlier test would win. Type
    // 13 with property 85 goes to kMultiState, misses the boolean list and is found in the
    // unsigned one.
    if (Lists(row.boolean, propertyIdentifier))
        return kAppTagBoolean;
    if (Lists(row.unsignedInt, propertyIdentifier))
        return kAppTagUnsigned;
    if (Lists(row.real, propertyIdentifier))
        return kAppTagReal;
    if (Lists(row.characterString, propertyIdentifier))
        return kAppTagCharacterString;
    // Reached for known properties as well: 79 is required of every type but stands in no row. So
    // 0 means that no type is recorded, not that the object lacks the property.
    return 0;
}

} // namespace HCWBACnetAPI

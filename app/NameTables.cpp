// Vocabularies of the request dialogs over the stack's name tables.
#include "app/NameTables.h"

#include "platform/ui/Control.h"

#include <cstdio>

// Supplies the request dialogs with their word lists and with a default data type for a property.
// The three tables point at rows held by the BACnet stack, so they rely on those rows staying in
// place. FillListFromTable walks such a table up to its row without a name and adds each row to a
// combo box as NameTableRowText words it. DefaultDataType works apart from the tables, from a
// short rule list of its own.
const NameTableRow* const ObjectTypeNameTable = HCWBACnetAPI::BACnetObjectTypeNames.StoredRows().data();
const NameTableRow* const PropertyNameTable = HCWBACnetAPI::BACnetPropertyIdentifierNames.StoredRows().data();
const NameTableRow* const ApplicationTagNameTable =
    HCWBACnetAPI::BACnetApplicationTagDisplayNames.StoredRows().data();

// BACnet gives a fixed use to priorities 1, 2, 5, 6 and 8; the others carry only their number.
const char* const PriorityNames[16] = {
    "01 - Manual Life Safety",
    "02 - Automatic Life Safety",
    "03",
    "04",
    "05 - Critical Equipment Control",
    "06 - Minimum On Off",
    "07",
    "08 - Manual Operator",
    "09",
    "10",
    "11",
    "12",
    "13",
    "14",
    "15",
    "16",
};

namespace
{

enum : uint16_t
{
    // These are BACnet's own application tag numbers and are returned to callers as they are, so
    // they must not be renumbered.
    kTagUnsigned = 2,
    kTagReal = 4,
    kTagCharacterString = 7,
    kTagEnumerated = 9,
    kTagObjectIdentifier = 12,
};

// Object types and property identifiers named by the rules below.
enum : uint16_t
{
    kAnalogInput = 0,
    kAnalogOutput = 1,
    kAnalogValue = 2,
    kBinaryInput = 3,
    kBinaryOutput = 4,
    kBinaryValue = 5,
    kMultiStateInput = 13,
    kMultiStateOutput = 14,
    kMultiStateValue = 19,
    // Property identifiers start here; their numbering is separate from that of the object types
    // above.
    kDescription = 28,
    kDeviceType = 31,
    kObjectIdentifier = 75,
    kObjectName = 77,
    kPresentValue = 85,
};

struct DataTypeRule
{
    uint16_t objectType;
    uint16_t propertyId;
    uint16_t tag;
};

// The type of a present value depends on the object: real for analog, enumerated for binary,
// unsigned for multi-state. Each pair occurs once, so the order of the rules does not matter.
constexpr DataTypeRule kDataTypeRules[] = {
    {kAnalogInput, kDescription, kTagCharacterString},
    {kAnalogInput, kDeviceType, kTagCharacterString},
    {kAnalogInput, kObjectName, kTagCharacterString},
    {kAnalogInput, kObjectIdentifier, kTagObjectIdentifier},
    {kAnalogInput, kPresentValue, kTagReal},
    {kAnalogOutput, kPresentValue, kTagReal},
    {kAnalogValue, kPresentValue, kTagReal},
    {kBinaryInput, kPresentValue, kTagEnumerated},
    {kBinaryOutput, kPresentValue, kTagEnumerated},
    {kBinaryValue, kPresentValue, kTagEnumerated},
    {kMultiStateInput, kPresentValue, kTagUnsigned},
    {kMultiStateOutput, kPresentValue, kTagUnsigned},
    {kMultiStateValue, kPresentValue, kTagUnsigned},
};

} // namespace

uint16_t DefaultDataType(uint16_t propertyId, uint16_t objectType)
{
    for (const DataTypeRule& rule : kDataTypeRules)
        if (rule.objectType == objectType && rule.propertyId == propertyId)
            return rule.tag;
    // The fallback looks the same as a matched unsigned rule, so callers cannot tell that no rule
    // applied.
    return kTagUnsigned;
}

std::string NameTableRowText(const NameTableRow& row)
{
    char text[160];
    // A text too long for the buffer is cut at 159 characters, losing its end, the number first.
    std::snprintf(text, sizeof text, "%s (%d)", row.name ? row.name : "", static_cast<int>(row.value));
    return text;
}

void FillListFromTable(ui::ComboBox& list, const NameTableRow* table, std::optional<uint32_t> preselect)
{
    // A null table adds nothing.
    for (const NameTableRow* row = table; row && row->name; ++row)
    {
        // The list's own index is used for the selection, not a row count.
        const int index = list.AddString(NameTableRowText(*row));
        if (preselect && row->value == *preselect)
            list.SetCurSel(index);
    }
}

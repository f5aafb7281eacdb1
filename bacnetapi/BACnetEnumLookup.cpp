// Name conversions of the BACnet enumerations over their value-name tables.
#include "bacnetapi/BACnetEnumLookup.h"

#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetXMLWriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace HCWBACnetAPI
{

// Translates between the numbers and names of BACnet enumerations by searching tables of
// value-name rows. The table's Find methods return a row or null, and shared functions turn that
// into a number or text: a name that is not found gives 0, which cannot be told from a row whose
// value is 0. Macros generate the public functions of each enumeration on top of these shared
// ones. Object types, property identifiers and a few others are written out because their types,
// matching or fall-back text differ.
const BACnetEnumRow* BACnetEnumTable::FindValue(uint32_t value) const
{
    for (const BACnetEnumRow& row : Rows())
    {
        if (row.value == value)
            return &row;
    }
    return nullptr;
}

const BACnetEnumRow* BACnetEnumTable::FindName(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // A text such as "trend_log_multiple" or "binary_output: 3 (analog_input sensor)"
    // names the longest row that it starts with, not an earlier, shorter name inside it.
    const BACnetEnumRow* best = nullptr;
    // Starting at 0 with a strict comparison means an empty name never matches here and the
    // earlier of two equally long matches stays. For "trend_log_multiple", the row trend_log
    // matches with 9 characters and trend_log_multiple with 18, so the longer one wins whatever
    // the table order.
    std::size_t bestLength = 0;
    for (const BACnetEnumRow& row : Rows())
    {
        const std::size_t length = std::strlen(row.name);
        if (length > bestLength && std::strncmp(text, row.name, length) == 0)
        {
            best = &row;
            bestLength = length;
        }
    }
    if (best != nullptr)
        return best;
    // Otherwise the name may stand anywhere in the text.
    for (const BACnetEnumRow& row : Rows())
    {
        // This pass takes the first match in table order, not the longest. For the text "the
        // trend_log_multiple", whichever of trend_log and trend_log_multiple stands earlier in the
        // table is returned, so row order matters here.
        if (std::strstr(text, row.name) != nullptr)
            return &row;
    }
    return nullptr;
}

// Matches the whole text, case included. Unlike FindName, it finds nothing when the name has extra
// text before or after it.
const BACnetEnumRow* BACnetEnumTable::FindExactName(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    for (const BACnetEnumRow& row : Rows())
    {
        if (std::strcmp(text, row.name) == 0)
            return &row;
    }
    return nullptr;
}

uint32_t BACnetEnumFromString(const BACnetEnumTable& table, const char* text)
{
    // A null text needs no check of its own, since FindName answers it with null and the result
    // becomes 0.
    const BACnetEnumRow* row = table.FindName(text);
    return row != nullptr ? row->value : 0;
}

int BACnetEnumToString(const BACnetEnumTable& table, uint32_t value, char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return 0;
    const BACnetEnumRow* row = table.FindValue(value);
    // An unknown value is not a failure: the undefined-value text is written in place of a name.
    // Passing the name through "%s" keeps a percent sign in it from being read as a format.
    return FormatText(buf, len, "%s", row != nullptr ? row->name : kBACnetUndefinedValueText);
}

int BACnetEnumBitToString(const BACnetEnumTable& table, uint16_t bit, char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return 0;
    // The bit number is looked up as a row's value, so a bit table lists bit positions, not masks.
    const BACnetEnumRow* row = table.FindValue(bit);
    const char* name = row != nullptr ? row->name : kBACnetUnknownBitText;
    const std::size_t length = std::strlen(name);
    // The name is written whole or not at all, and buf stays untouched when it does not fit. The 8
    // characters of "in_alarm" need a len of at least 9, for the terminator.
    if (length + 1 > static_cast<std::size_t>(len))
        return 0;
    std::memcpy(buf, name, length + 1);
    return static_cast<int>(length);
}

// Lists every bit as its name and state, for example "in_alarm (1), fault (0), ", with the
// separator also after the last one. The naming function is passed in so that all bit families
// share this loop.
int BACnetEnumBitsToString(int (*bitName)(uint16_t, char*, int), const BACnetPrimitiveBitSTRING* bits,
                           char* buf, int len)
{
    if (bitName == nullptr || bits == nullptr || buf == nullptr || len <= 0)
        return 0;
    // Never past the bit storage, whatever the count says.
    const std::size_t count = std::min<std::size_t>(bits->count, std::size(bits->bits));
    int used = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Starts empty because bitName may write nothing, as BACnetEnumBitToString does when a
        // name does not fit. The bit is then listed without a name instead of with leftover
        // characters.
        char name[100] = "";
        bitName(static_cast<uint16_t>(i), name, sizeof name);
        char piece[100];
        const int pieceLength =
            FormatText(piece, sizeof piece, "%s (%d), ", name, bits->bits[i] != 0 ? 1 : 0);
        // The extra 1 reserves room for the final terminator. "in_alarm (1), " is 14 characters
        // long, so at least 15 must be left.
        if (pieceLength <= 0 || pieceLength + 1 > len - used)
            return 0;
        std::memcpy(buf + used, piece, static_cast<std::size_t>(pieceLength));
        used += pieceLength;
    }
    // The pieces are copied without a terminator, and this single one closes the text after the
    // last. When the loop gives up with 0, buf is not a finished string. A bit string without bits
    // gives an empty text and also returns 0.
    buf[used] = '\0';
    return used;
}

// The families: each is the shared conversion over its own table.
#define BACNET_NAME_CONVERSIONS(Enum, Table)                                                                 \
    uint32_t Enum##FromString(const char* text)                                                              \
    {                                                                                                        \
        return BACnetEnumFromString(Table, text);                                                            \
    }                                                                                                        \
    int Enum##ToString(uint32_t value, char* buf, int len)                                                   \
    {                                                                                                        \
        return BACnetEnumToString(Table, value, buf, len);                                                   \
    }
// A bit-name family: the names of single bits, and of every bit of a bit string.
#define BACNET_BITS_TO_STRING(Enum)                                                                          \
    int Enum##BitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len)                         \
    {                                                                                                        \
        return BACnetEnumBitsToString(Enum##BitToString, bits, buf, len);                                    \
    }
// The table name is formed by adding Names to the enumeration's name, so a bit table must be named
// that way. BACNET_NAME_CONVERSIONS takes its table as an argument instead, which lets
// BACnetApplicationTag use its display names.
#define BACNET_BIT_NAMES(Enum)                                                                               \
    int Enum##BitToString(uint16_t bit, char* buf, int len)                                                  \
    {                                                                                                        \
        return BACnetEnumBitToString(Enum##Names, bit, buf, len);                                            \
    }                                                                                                        \
    BACNET_BITS_TO_STRING(Enum)
// A family whose bits are named like its values.
#define BACNET_BIT_NAMES_AS_VALUES(Enum)                                                                     \
    int Enum##BitToString(uint16_t bit, char* buf, int len)                                                  \
    {                                                                                                        \
        return Enum##ToString(bit, buf, len);                                                                \
    }                                                                                                        \
    BACNET_BITS_TO_STRING(Enum)

// Each line defines the functions of one enumeration. BACNET_BIT_NAMES_AS_VALUES calls the
// enumeration's ToString, so it also needs a BACNET_NAME_CONVERSIONS line, as
// BACnetObjectTypesSupported and BACnetServicesSupported have. In those two, an unknown bit reads
// as the undefined-value text, not the unknown-bit text.
BACNET_NAME_CONVERSIONS(BACnetAbortReason, BACnetAbortReasonNames)
BACNET_NAME_CONVERSIONS(BACnetTagClass, BACnetTagClassNames)
BACNET_NAME_CONVERSIONS(BACnetPDUType, BACnetPDUTypeNames)
BACNET_NAME_CONVERSIONS(BACnetApplicationTag, BACnetApplicationTagDisplayNames)
BACNET_NAME_CONVERSIONS(BACnetConfirmedServiceChoice, BACnetConfirmedServiceChoiceNames)
BACNET_BIT_NAMES(BACnetDaysOfWeek)
BACNET_NAME_CONVERSIONS(BACnetDeviceStatus, BACnetDeviceStatusNames)
BACNET_NAME_CONVERSIONS(BACnetEngineeringUnits, BACnetEngineeringUnitsNames)
BACNET_NAME_CONVERSIONS(BACnetErrorChoice, BACnetErrorChoiceNames)
BACNET_NAME_CONVERSIONS(BACnetErrorClass, BACnetErrorClassNames)
BACNET_NAME_CONVERSIONS(BACnetErrorCode, BACnetErrorCodeNames)
BACNET_NAME_CONVERSIONS(BACnetEventState, BACnetEventStateNames)
BACNET_BIT_NAMES(BACnetEventTransitionBits)
BACNET_NAME_CONVERSIONS(BACnetEventType, BACnetEventTypeNames)
BACNET_NAME_CONVERSIONS(BACnetLifeSafetyMode, BACnetLifeSafetyModeNames)
BACNET_NAME_CONVERSIONS(BACnetLifeSafetyOperation, BACnetLifeSafetyOperationNames)
BACNET_NAME_CONVERSIONS(BACnetLifeSafetyState, BACnetLifeSafetyStateNames)
BACNET_BIT_NAMES(BACnetLimitEnable)
BACNET_BIT_NAMES(BACnetLogStatus)
BACNET_NAME_CONVERSIONS(BACnetMaintenance, BACnetMaintenanceNames)
BACNET_NAME_CONVERSIONS(BACnetNotifyType, BACnetNotifyTypeNames)
BACNET_NAME_CONVERSIONS(BACnetObjectTypesSupported, BACnetObjectTypesSupportedNames)
BACNET_BIT_NAMES_AS_VALUES(BACnetObjectTypesSupported)
BACNET_NAME_CONVERSIONS(BACnetProgramError, BACnetProgramErrorNames)
BACNET_NAME_CONVERSIONS(BACnetPropertyStates, BACnetPropertyStatesNames)
BACNET_NAME_CONVERSIONS(BACnetRejectReason, BACnetRejectReasonNames)
BACNET_NAME_CONVERSIONS(BACnetReliability, BACnetReliabilityNames)
BACNET_BIT_NAMES(BACnetResultFlags)
BACNET_NAME_CONVERSIONS(BACnetSegmentation, BACnetSegmentationNames)
BACNET_NAME_CONVERSIONS(BACnetServiceAckChoice, BACnetServiceAckChoiceNames)
BACNET_NAME_CONVERSIONS(BACnetServicesSupported, BACnetServicesSupportedNames)
BACNET_BIT_NAMES_AS_VALUES(BACnetServicesSupported)
BACNET_NAME_CONVERSIONS(BACnetSilencedState, BACnetSilencedStateNames)
BACNET_BIT_NAMES(BACnetStatusFlags)
BACNET_NAME_CONVERSIONS(BACnetVTClass, BACnetVTClassNames)

#undef BACNET_NAME_CONVERSIONS
#undef BACNET_BIT_NAMES
#undef BACNET_BIT_NAMES_AS_VALUES
#undef BACNET_BITS_TO_STRING

uint32_t BACnetPDUTypeFromDisplayString(const char* text)
{
    // PDU types have two sets of names. This pair uses the display table, while the generated
    // BACnetPDUTypeFromString and BACnetPDUTypeToString use the other, so text should be read back
    // with the function that matches the one that wrote it.
    return BACnetEnumFromString(BACnetPDUTypeDisplayNames, text);
}

int BACnetPDUTypeToDisplayString(uint32_t value, char* buf, int len)
{
    return BACnetEnumToString(BACnetPDUTypeDisplayNames, value, buf, len);
}

uint32_t BACnetUnconfirmedServiceChoiceFromString(const char* text)
{
    return BACnetEnumFromString(BACnetUnconfirmedServiceChoiceNames, text);
}

// Written out by hand because it takes a uint8_t, where the macro would generate a uint32_t
// parameter.
int BACnetUnconfirmedServiceChoiceToString(uint8_t serviceChoice, char* buf, int len)
{
    return BACnetEnumToString(BACnetUnconfirmedServiceChoiceNames, serviceChoice, buf, len);
}

uint16_t BACnetObjectTypeFromString(const char* text)
{
    // FindName copes with null, but the fall-back below reads text[0], so null has to leave here.
    if (text == nullptr)
        return 0;
    if (const BACnetEnumRow* row = BACnetObjectTypeNames.FindName(text))
    {
        return static_cast<uint16_t>(row->value);
    }
    // Read back the number of the fall-back text "(%d) Not an ASHRAE defined object".
    if (text[0] != '(')
        return 0;
    char* end = nullptr;
    // Starts after the parenthesis and stops at the first character that is not part of the
    // number, so "(300) Not an ASHRAE defined object" gives 300.
    const long number = std::strtol(text + 1, &end, 10);
    // When no digits follow the parenthesis, strtol leaves end at its start, which tells this case
    // from a real "(0)".
    if (end == text + 1)
        return 0;
    // Keeps the low 16 bits: "(-1)" gives 65535 and "(65541)" gives 5. Numbers up to 65535
    // therefore survive the trip through the fall-back text unchanged, larger ones do not.
    return static_cast<uint16_t>(static_cast<unsigned long>(number));
}

int BACnetObjectTypeToString(uint32_t objectType, char* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return 0;
    if (const BACnetEnumRow* row = BACnetObjectTypeNames.FindValue(objectType))
    {
        // An object type outside the table is not a failure either; it gets the numbered text
        // below, which BACnetObjectTypeFromString can read back.
        return FormatText(buf, len, "%s", row->name);
    }
    // The number as the signed value the text has always shown.
    return FormatText(buf, len, "(%d) Not an ASHRAE defined object", static_cast<int>(objectType));
}

uint16_t BACnetPropertyIdentifierFromString(const char* text)
{
    // The exact match keeps a longer or unknown property name from being taken for a shorter one
    // that it contains. A null text gives 0 as well.
    const BACnetEnumRow* row = BACnetPropertyIdentifierNames.FindExactName(text);
    return row != nullptr ? static_cast<uint16_t>(row->value) : 0;
}

namespace
{

// The row that names each property identifier, by value up to the largest the table
// holds, made once: the table is in name order, so a search by value reads through it,
// and a property's name is wanted for every value placed in the tree.
const BACnetEnumRow* PropertyRow(uint16_t propertyId)
{
    // Built on the first call, and later calls only index it; initialising a local static is
    // thread-safe. It stores pointers to the table's rows, so those rows must stay in place for
    // the life of the program.
    static const std::vector<const BACnetEnumRow*> byValue = []
    {
        std::vector<const BACnetEnumRow*> rows;
        for (const BACnetEnumRow& row : BACnetPropertyIdentifierNames.Rows())
        {
            // The table is not in value order, so the vector grows as larger values turn up.
            // Values 2 and then 0 make three slots, with slot 1 left null because no row names it.
            if (row.value >= rows.size())
                rows.resize(row.value + 1, nullptr);
            // The first row of a value names it.
            if (rows[row.value] == nullptr)
                rows[row.value] = &row;
        }
        return rows;
    }();
    // Identifiers beyond the largest value give null, just like the gaps, so callers need a single
    // test.
    return propertyId < byValue.size() ? byValue[propertyId] : nullptr;
}

} // namespace

int BACnetPropertyIdentifierToString(uint16_t propertyId, char* buf, uint32_t len)
{
    if (buf == nullptr || len <= 5)
        return 0;
    const BACnetEnumRow* row = PropertyRow(propertyId);
    // An unknown property returns 0 and leaves buf untouched, unlike BACnetEnumToString, which
    // writes a substitute text.
    if (row == nullptr)
        return 0;
    // FormatText takes an int length, so larger values are capped; a plain cast could make the
    // length negative.
    return FormatText(buf, len > INT_MAX ? INT_MAX : static_cast<int>(len), "%s", row->name);
}

} // namespace HCWBACnetAPI

// Value-name tables of the BACnet enumerations: one constant table per enumeration,
// shared by the stack's name conversions and the user interface's name lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace HCWBACnetAPI
{

// One row of a value-name table. The name is null only in a table's closing row.
struct BACnetEnumRow
{
    uint32_t value;
    const char* name;
};

// A constant table of rows in its stored order, ended by a closing row whose name is
// null. The stored order matters: a value that has two rows is named by the first,
// and a name that has two rows gives the first one's value.
class BACnetEnumTable
{
  public:
    template <std::size_t N>
    constexpr BACnetEnumTable(const char* xmlTypeName, const BACnetEnumRow (&rows)[N])
        : xmlTypeName_(xmlTypeName), stored_(rows, N)
    {
        static_assert(N >= 1, "a table holds at least its closing row");
    }

    // The rows that carry a name, in stored order (the closing row left out).
    constexpr std::span<const BACnetEnumRow> Rows() const { return stored_.first(stored_.size() - 1); }
    // Every stored row, the closing row last.
    constexpr std::span<const BACnetEnumRow> StoredRows() const { return stored_; }
    // The XML type element of the enumeration, or null for a table without one.
    constexpr const char* XmlTypeName() const { return xmlTypeName_; }

    // The first row with this value, or null.
    const BACnetEnumRow* FindValue(uint32_t value) const;
    // The row a name-to-value conversion picks for text: the longest row name that text
    // begins with (the first such row when two rows carry that name); when no row name
    // begins the text, the first row whose name occurs anywhere in it. Null when no name
    // occurs or text is null. Case-sensitive.
    const BACnetEnumRow* FindName(const char* text) const;
    // The first row whose name equals text exactly, or null.
    const BACnetEnumRow* FindExactName(const char* text) const;

  private:
    const char* xmlTypeName_;
    std::span<const BACnetEnumRow> stored_;
};

// The tables, in the order of their enumerations. Bit-name tables hold bit numbers.
extern const BACnetEnumTable BACnetAbortReasonNames;
extern const BACnetEnumTable BACnetTagClassNames;
extern const BACnetEnumTable BACnetPDUTypeNames;
extern const BACnetEnumTable BACnetPDUTypeDisplayNames;
extern const BACnetEnumTable BACnetApplicationTagDisplayNames;
extern const BACnetEnumTable BACnetConfirmedServiceChoiceNames;
extern const BACnetEnumTable BACnetDaysOfWeekNames; // bit names
extern const BACnetEnumTable BACnetDeviceStatusNames;
extern const BACnetEnumTable BACnetErrorChoiceNames;
extern const BACnetEnumTable BACnetErrorClassNames;
extern const BACnetEnumTable BACnetErrorCodeNames;
extern const BACnetEnumTable BACnetEventStateNames;
extern const BACnetEnumTable BACnetEventTransitionBitsNames; // bit names
extern const BACnetEnumTable BACnetEventTypeNames;
extern const BACnetEnumTable BACnetLifeSafetyModeNames;
extern const BACnetEnumTable BACnetLifeSafetyOperationNames;
extern const BACnetEnumTable BACnetLifeSafetyStateNames;
extern const BACnetEnumTable BACnetLimitEnableNames; // bit names
extern const BACnetEnumTable BACnetLogStatusNames;   // bit names
extern const BACnetEnumTable BACnetMaintenanceNames;
extern const BACnetEnumTable BACnetNotifyTypeNames;
extern const BACnetEnumTable BACnetObjectTypeNames;
extern const BACnetEnumTable BACnetObjectTypesSupportedNames; // bit names
extern const BACnetEnumTable BACnetProgramErrorNames;
extern const BACnetEnumTable BACnetPropertyStatesNames;
extern const BACnetEnumTable BACnetRejectReasonNames;
extern const BACnetEnumTable BACnetReliabilityNames;
extern const BACnetEnumTable BACnetResultFlagsNames; // bit names
extern const BACnetEnumTable BACnetSegmentationNames;
extern const BACnetEnumTable BACnetServiceAckChoiceNames;
extern const BACnetEnumTable BACnetServicesSupportedNames; // bit names
extern const BACnetEnumTable BACnetSilencedStateNames;
extern const BACnetEnumTable BACnetStatusFlagsNames; // bit names
extern const BACnetEnumTable BACnetUnconfirmedServiceChoiceNames;
extern const BACnetEnumTable BACnetVTClassNames;
extern const BACnetEnumTable BACnetEngineeringUnitsNames;
extern const BACnetEnumTable BACnetPropertyIdentifierNames;

} // namespace HCWBACnetAPI

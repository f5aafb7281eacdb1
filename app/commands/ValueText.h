// The value text of the Write property dialog turned into one BACnet value of the
// data type the operator chose.
#pragma once

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "platform/ui/TreeControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the operator is told when a value text does not read as the chosen data type.
inline constexpr const char kInvalidFormatText[] =
    "Error, Invalid format for this data type. Could not encode data type. Check the data "
    "type and and the data type format and try again.";

// True when the text became one primitive value of that application data type
// (0 NULL to 11 TIME) and was stored into `value`; false for no value, an empty
// text (but for NULL, which needs none), a text that does not read as that type,
// and data types 12 and above. A field of a DATE or TIME given as "*" is unspecified
// (the octet 255), as the tree shows it.
bool ParseValueText(HCWBACnetAPI::BACnetAbstractSyntaxType* value, std::string_view text, uint16_t dataType);

// A value as the Write property dialog proposes it: its application data type and
// the text that reads back as the value.
struct ValueProposal
{
    uint16_t dataType = 0;
    std::string text;
};

// The proposal for a value a device sent: none unless it is one primitive value of
// data types 0 to 11. The text is the tree's where the dialog reads that (integers,
// True and False, times with "*" for an unspecified field), else the dialog's own
// form: a REAL or DOUBLE as the shortest text that reads back as the same number (the
// tree shows three decimals), an enumeration's number, a date as MM/DD/YYYY with "*"
// for an unspecified field, bits as 1 and 0, a character string as its octets. The
// text is empty for NULL and wherever writing it would not send the octets the device
// sent: an octet string that is not printable, a character string in a character set
// other than UTF-8 (the dialog writes UTF-8) or holding a zero character, NaN, the
// infinities, a day of the week that does not follow from the date.
std::optional<ValueProposal> ProposeValueText(const HCWBACnetAPI::BACnetAbstractSyntaxType& value);

// The proposals for the values last placed in the tree's property items, by item. A
// proposal holds while its item is the same and shows the text it had when the value
// came; a text written over it (an error, a value of another kind) ends it. What is
// kept is the value's data type and octets; the proposal is worked out from them when
// asked, as ProposeValueText does for the value as it came.
class ValueProposals
{
  public:
    // Keeps the value now shown by the item; forgets the item's value where it can
    // have no proposal.
    void Remember(const ui::TreeControl& tree, ui::TreeItem item,
                  const HCWBACnetAPI::BACnetAbstractSyntaxType& value);
    std::optional<ValueProposal> For(const ui::TreeControl& tree, ui::TreeItem item) const;

  private:
    struct Entry
    {
        uint32_t generation = 0;
        std::string itemText;
        uint16_t dataType = 0;
        // The value's one element as it goes on the wire; empty where it does not encode.
        std::vector<uint8_t> octets;
    };
    // By the item's slot, which a new item takes over with a new generation, so
    // there are never more entries than items the tree has held at once.
    std::unordered_map<uint32_t, Entry> m_entries;
};

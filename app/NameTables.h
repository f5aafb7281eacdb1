// Vocabularies of the request dialogs: object types, property identifiers, data types
// and write priorities, and the default data type of a property.
#pragma once

#include "bacnetapi/BACnetEnumTables.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ui
{
class ComboBox;
}

// One row: a number and its name. A table is closed by a row whose name is null;
// readers stop there and never show it. The rows are the stack's own name tables,
// so every list of the program offers the same rows in the same order.
using NameTableRow = HCWBACnetAPI::BACnetEnumRow;

// Object types 0 to 30 without 26, in name order.
extern const NameTableRow* const ObjectTypeNameTable;
// Property identifiers, broadly in name order; 17, 133 and 171 have two rows.
extern const NameTableRow* const PropertyNameTable;
// Application tags 0 to 12, then "AbstractSyntaxType" (16) for a value of any type.
extern const NameTableRow* const ApplicationTagNameTable;
// The write priorities: the text at position p stands for priority p + 1.
extern const char* const PriorityNames[16];

// The application tag a value of this property is assumed to have.
uint16_t DefaultDataType(uint16_t propertyId, uint16_t objectType);

// A row as the lists show it: "%s (%d)" of its name and number.
std::string NameTableRowText(const NameTableRow& row);

// Adds every row of a table to a list in table order; a row whose number equals
// `preselect` is selected right after it is added (so of two such rows the later one).
void FillListFromTable(ui::ComboBox& list, const NameTableRow* table, std::optional<uint32_t> preselect);

// What the stack knows about the standard object types: their property lists and property data types.
#pragma once

#include <cstdint>

namespace HCWBACnetAPI
{

// Number of property identifiers a property list covers (one flag octet each).
constexpr uint16_t kPropertyListSize = 512;

// Fills flags[0..511] with 1 for each property of the object type in the list (105 required, 80 optional,
// 8 all) and 0 for every other; false, with nothing written, for another list, a null buffer or size < 512.
bool GetObjectPropertyList(uint16_t listIdentifier, uint16_t objectType, uint8_t* flags, uint16_t size);

// The application data type number of the property of the object type; 0 when the dictionary has none.
uint16_t GetPropertyDataType(uint16_t objectType, uint16_t propertyIdentifier);

} // namespace HCWBACnetAPI

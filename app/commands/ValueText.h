// The value text of the Write property dialog turned into one BACnet value of the
// data type the operator chose.
#pragma once

#include "bacnetapi/BACnetAbstractSyntaxType.h"

#include <cstdint>
#include <string_view>

// True when the text became one primitive value of that application data type
// (0 NULL to 11 TIME) and was stored into `value`; false for no value, an empty
// text, a text that does not read as that type, and data types 12 and above.
bool ParseValueText(HCWBACnetAPI::BACnetAbstractSyntaxType* value, std::string_view text, uint16_t dataType);

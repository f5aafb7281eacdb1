// Property identifiers and limits the program's logic names by value: the
// property lists a request can ask for and the highest device instance.
#pragma once

#include <cstdint>

namespace HCWBACnetAPI
{

inline constexpr uint16_t kPropertyAll = 8;
inline constexpr uint16_t kPropertyObjectList = 76;
inline constexpr uint16_t kPropertyOptional = 80;
inline constexpr uint16_t kPropertyRequired = 105;

// The highest instance number of a device (and the top of a Who-Is range).
inline constexpr uint32_t kMaxDeviceInstance = 4194303;
// The highest property identifier (22 bits).
inline constexpr uint32_t kMaxPropertyIdentifier = 4194303;

} // namespace HCWBACnetAPI

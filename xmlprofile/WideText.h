// Helpers for the library's wide (UTF-16) text: length, comparison, classes, numbers and conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wtl
{

// Characters before the terminating NUL; 0 for a null text.
std::size_t Length(const char16_t* text);

// Exact and case-ignoring comparison as the C library does it in the "C"
// locale: negative, 0 or positive. A null text compares as an empty one.
int Compare(const char16_t* a, const char16_t* b);
int CompareNoCase(const char16_t* a, const char16_t* b);

char16_t ToLower(char16_t c);
bool IsSpace(char16_t c);

// A signed decimal as the C library's text-to-integer conversion reads it:
// leading white space, an optional sign, the digits up to the first other
// character; no digits give 0. Values beyond 32 bits saturate.
int32_t ToInt(const char16_t* text);

// The system's narrow code page is UTF-8. Octets that are not valid UTF-8
// become U+FFFD; a lone surrogate becomes U+FFFD on the way out.
std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);

} // namespace wtl

// ParseValueText: the Write property dialog's value text as a BACnet value. A text is
// read whole or refused: numbers with blanks around them and nothing else, within
// their type's range; dates and times in the forms the dialog's help names.
#include "app/commands/ValueText.h"

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "platform/ui/UiTypes.h"

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

enum : uint16_t
{
    kNull = 0,
    kBoolean = 1,
    kUnsigned = 2,
    kSigned = 3,
    kReal = 4,
    kDouble = 5,
    kOctetString = 6,
    kCharacterString = 7,
    kBitString = 8,
    kEnumerated = 9,
    kDate = 10,
    kTime = 11,
};

// The most bits a bit string of the dialog carries.
constexpr size_t kMaxBits = 1023;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text)
{
    text = SkipBlanks(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits at the front of the text, passed over; how many there were.
size_t TakeDigits(std::string_view& text)
{
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n]))
        ++n;
    text.remove_prefix(n);
    return n;
}

// A whole number with blanks around it and nothing else: an optional sign (a minus
// only where `negativeAllowed`) and at least one digit. The magnitude, when it is at
// most `limit`, and whether it was negative; none for any other text.
std::optional<uint64_t> ReadWhole(std::string_view text, uint64_t limit, bool negativeAllowed, bool& negative)
{
    text = TrimBlanks(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        if (negative && !negativeAllowed)
            return std::nullopt;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t n = 0;
    for (const char c : text)
    {
        if (!IsDigit(c))
            return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > limit)
            return std::nullopt;
    }
    return n;
}

// A signed 32-bit integer, nothing beyond its range.
std::optional<int32_t> ReadInteger(std::string_view text)
{
    bool negative = false;
    const std::optional<uint64_t> n = ReadWhole(text, uint64_t{1} << 31, true, negative);
    if (!n || (!negative && *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*n) : static_cast<int64_t>(*n));
}

// An unsigned 32-bit integer: the whole range up to 4294967295; a minus sign or a
// number beyond the range does not read, so it is never written as another number.
std::optional<uint32_t> ReadUnsigned(std::string_view text)
{
    bool negative = false;
    const std::optional<uint64_t> n = ReadWhole(text, std::numeric_limits<uint32_t>::max(), false, negative);
    if (!n)
        return std::nullopt;
    return static_cast<uint32_t>(*n);
}

// A real number written out: blanks, an optional sign, digits with '.' as the point
// (digits on at least one side of it), an optional exponent, blanks; nothing else,
// so no comma, no NaN, no infinity and no hexadecimal form. The point is always '.',
// whatever locale the toolkit set. A number beyond the range of double does not read.
std::optional<double> ReadReal(std::string_view text)
{
    text = TrimBlanks(text);
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
        rest.remove_prefix(1);
    size_t digits = TakeDigits(rest);
    if (!rest.empty() && rest.front() == '.')
    {
        rest.remove_prefix(1);
        digits += TakeDigits(rest);
    }
    if (digits == 0)
        return std::nullopt;
    if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E'))
    {
        rest.remove_prefix(1);
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
            rest.remove_prefix(1);
        if (TakeDigits(rest) == 0)
            return std::nullopt;
    }
    if (!rest.empty())
        return std::nullopt;

    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return std::nullopt;
    const std::string number(text);
    errno = 0;
    char* end = nullptr;
    const double value = strtod_l(number.c_str(), &end, cLocale);
    if (end != number.c_str() + number.size() || !std::isfinite(value) || (errno == ERANGE && value != 0.0))
        return std::nullopt;
    return value;
}

// Only blanks from `at` to the end of the text.
bool OnlyBlanksFrom(const std::string& text, int at)
{
    return at >= 0 && static_cast<size_t>(at) <= text.size() &&
           SkipBlanks(std::string_view(text).substr(static_cast<size_t>(at))).empty();
}

bool Store(BACnetAbstractSyntaxType* value, BACnetPrimitiveBase* primitive)
{
    // A value its class refuses (a month of 13, a string beyond the capacity) is
    // never written with other fields in its place.
    if (!primitive->IsValid())
    {
        delete primitive;
        return false;
    }
    // The container owns the primitive from here on, also when the store fails.
    return value->Set(primitive, 0);
}

bool StoreDate(BACnetAbstractSyntaxType* value, const std::string& text)
{
    int month = 0;
    int day = 0;
    int year = 0;
    int end = -1;
    if (std::sscanf(text.c_str(), "%2d/%2d/%4d%n", &month, &day, &year, &end) != 3 ||
        !OnlyBlanksFrom(text, end))
        return false;
    // Each field is one octet: years 1900 to 2155, month and day 0 to 255.
    if (year < 1900 || year > 1900 + 255 || month < 0 || month > 255 || day < 0 || day > 255)
        return false;
    return Store(value, new BACnetPrimitiveDATE(static_cast<uint8_t>(year - 1900),
                                                static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0));
}

bool StoreTime(BACnetAbstractSyntaxType* value, const std::string& text)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int end = -1;
    if (std::sscanf(text.c_str(), "%2d:%2d:%4d%n", &hour, &minute, &second, &end) != 3 ||
        !OnlyBlanksFrom(text, end))
        return false;
    // Each field is one octet.
    if (hour < 0 || hour > 255 || minute < 0 || minute > 255 || second < 0 || second > 255)
        return false;
    return Store(value, new BACnetPrimitiveTIME(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                                                static_cast<uint8_t>(second), 0));
}

bool StoreBits(BACnetAbstractSyntaxType* value, const std::string& text)
{
    const std::u32string characters = ui::Utf8ToU32(text);
    if (characters.empty() || characters.size() > kMaxBits)
        return false;
    std::vector<int32_t> bits;
    bits.reserve(characters.size());
    for (const char32_t c : characters)
    {
        if (c != U'0' && c != U'1')
            return false;
        bits.push_back(c == U'1' ? 1 : 0);
    }
    return Store(value, new BACnetPrimitiveBitSTRING(bits.data(), static_cast<uint16_t>(bits.size())));
}

} // namespace

bool ParseValueText(BACnetAbstractSyntaxType* value, std::string_view text, uint16_t dataType)
{
    if (value == nullptr || text.empty())
        return false;
    const std::string whole(text);
    switch (dataType)
    {
    case kNull:
        return Store(value, new BACnetPrimitiveNULL());
    case kBoolean:
    {
        // "1" is True and "0" False; no other text, so a word never writes False.
        const std::string_view digit = TrimBlanks(text);
        if (digit != "1" && digit != "0")
            return false;
        return Store(value, new BACnetPrimitiveBOOL(digit == "1" ? 1 : 0));
    }
    case kUnsigned:
    case kEnumerated:
    {
        const std::optional<uint32_t> n = ReadUnsigned(text);
        if (!n)
            return false;
        if (dataType == kUnsigned)
            return Store(value, new BACnetPrimitiveUINT(*n));
        return Store(value, new BACnetPrimitiveENUM(*n));
    }
    case kSigned:
    {
        const std::optional<int32_t> n = ReadInteger(text);
        if (!n)
            return false;
        return Store(value, new BACnetPrimitiveINT(*n));
    }
    case kReal:
    {
        const std::optional<double> n = ReadReal(text);
        if (!n || std::fabs(*n) > FLT_MAX)
            return false;
        return Store(value, new BACnetPrimitiveREAL(static_cast<float>(*n)));
    }
    case kDouble:
    {
        const std::optional<double> n = ReadReal(text);
        if (!n)
            return false;
        return Store(value, new BACnetPrimitiveDOUBLE(*n));
    }
    case kOctetString:
    case kCharacterString:
        // One octet per octet of the text; a text longer than a count can hold is refused.
        if (text.size() > UINT16_MAX)
            return false;
        if (dataType == kOctetString)
            return Store(value, new BACnetPrimitiveOctSTRING(reinterpret_cast<const uint8_t*>(text.data()),
                                                             static_cast<uint16_t>(text.size())));
        return Store(value, new BACnetPrimitiveCharSTRING(text.data(), static_cast<uint16_t>(text.size())));
    case kBitString:
        return StoreBits(value, whole);
    case kDate:
        return StoreDate(value, whole);
    case kTime:
        return StoreTime(value, whole);
    default:
        return false;
    }
}

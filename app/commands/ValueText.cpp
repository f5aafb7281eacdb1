// ParseValueText: the Write property dialog's value text as a BACnet value. A text is
// read whole or refused: numbers with blanks around them and nothing else, within
// their type's range; dates and times in the forms the dialog's help names. Nothing
// here depends on the locale. ProposeValueText goes the other way, for a value a
// device sent.
#include "app/commands/ValueText.h"

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "platform/ui/UiTypes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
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

// The texts the tree shows for a BOOLEAN.
constexpr const char* kTrueText = "True";
constexpr const char* kFalseText = "False";

// The opening and closing tags of a property value, around the octets of its elements.
constexpr uint8_t kOpeningTagThree = 0x3E;
constexpr uint8_t kClosingTagThree = 0x3F;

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
// whatever locale the toolkit set. A number that does not fit the type, too large or
// so small that it would be written as 0, does not read.
template <typename Number> std::optional<Number> ReadReal(std::string_view text)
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

    // The conversion takes no '+'; the form is checked above.
    if (text.front() == '+')
        text.remove_prefix(1);
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A field of a date or time given as "*": unspecified, as the tree shows the octet 255.
constexpr int kAnyField = -1;

// Up to `most` digits after optional blanks, or a "*" (kAnyField), passed over; none
// when there is neither.
std::optional<int> ReadField(std::string_view& text, size_t most)
{
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '*')
    {
        text.remove_prefix(1);
        return kAnyField;
    }
    size_t n = 0;
    int value = 0;
    while (n < most && n < text.size() && IsDigit(text[n]))
        value = value * 10 + (text[n++] - '0');
    if (n == 0)
        return std::nullopt;
    text.remove_prefix(n);
    return value;
}

// The separator at the front of the text, passed over.
bool TakeSeparator(std::string_view& text, char separator)
{
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

// Three numbers of at most so many digits each (or "*"), the separator between them,
// passed over; none where the text does not start so.
std::optional<std::array<int, 3>> ReadThreeFields(std::string_view& text, char separator,
                                                  const std::array<size_t, 3>& widths)
{
    std::array<int, 3> fields{};
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const std::optional<int> field = ReadField(text, widths[i]);
        if (!field || (i + 1 < fields.size() && !TakeSeparator(text, separator)))
            return std::nullopt;
        fields[i] = *field;
    }
    return fields;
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

constexpr int kUnspecified = 255;
constexpr int kYearUnspecified = 1900 + kUnspecified;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 1 = Monday .. 7 = Sunday, of a whole date of the Gregorian calendar.
int DayOfWeek(int year, int month, int day)
{
    // Sunday is 0 here: the days of the years before and the months before, modulo 7.
    static constexpr int kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    const int sundayFirst = (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[month - 1] + day) % 7;
    return sundayFirst == 0 ? 7 : sundayFirst;
}

// The octet of a field read as "*" is 255, that of any other its number.
int FieldOctet(int field)
{
    return field == kAnyField ? kUnspecified : field;
}

// MM/DD/YYYY: month (1 or 2 digits, or 255 or "*" for any month), day (likewise),
// year 1900 to 2155 (2155 or "*" for any year); blanks before each number and after
// the last. A day the month does not have is refused.
bool StoreDate(BACnetAbstractSyntaxType* value, std::string_view text)
{
    const std::optional<std::array<int, 3>> fields = ReadThreeFields(text, '/', {3, 3, 4});
    if (!fields || !SkipBlanks(text).empty())
        return false;
    const int month = FieldOctet((*fields)[0]);
    const int day = FieldOctet((*fields)[1]);
    const int year = (*fields)[2] == kAnyField ? kYearUnspecified : (*fields)[2];
    if (year < 1900 || year > kYearUnspecified)
        return false;
    if (month != kUnspecified && (month < 1 || month > 12))
        return false;
    if (day != kUnspecified && (day < 1 || day > 31))
        return false;
    if (month != kUnspecified && day != kUnspecified)
    {
        static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool shortFebruary = month == 2 && year != kYearUnspecified && !IsLeapYear(year);
        if (day > kDays[month - 1] - (shortFebruary ? 1 : 0))
            return false;
    }
    const bool whole = year != kYearUnspecified && month != kUnspecified && day != kUnspecified;
    auto* date = new BACnetPrimitiveDATE(static_cast<uint8_t>(year - 1900), 1, 1,
                                         static_cast<uint8_t>(whole ? DayOfWeek(year, month, day) : 1));
    // Set takes no unspecified month or day; the fields are the value's own.
    date->month = static_cast<uint8_t>(month);
    date->day = static_cast<uint8_t>(day);
    if (!whole)
        date->weekday = kUnspecified;
    return Store(value, date);
}

// HH:MM:SS, the seconds optionally followed by '.' and two digits of hundredths (the
// form the tree shows); any field may be "*", unspecified; blanks before each number
// and after the last.
bool StoreTime(BACnetAbstractSyntaxType* value, std::string_view text)
{
    const std::optional<std::array<int, 3>> fields = ReadThreeFields(text, ':', {2, 2, 4});
    if (!fields)
        return false;
    int hundredths = 0;
    if (TakeSeparator(text, '.'))
    {
        if (TakeSeparator(text, '*'))
        {
            hundredths = kAnyField;
        }
        else
        {
            size_t n = 0;
            while (n < 2 && n < text.size() && IsDigit(text[n]))
                hundredths = hundredths * 10 + (text[n++] - '0');
            if (n != 2)
                return false;
            text.remove_prefix(n);
        }
    }
    if (!SkipBlanks(text).empty())
        return false;
    const std::array<int, 4> given = {(*fields)[0], (*fields)[1], (*fields)[2], hundredths};
    // The class checks the fields that are given (hour up to 24, minute and second up
    // to 59; Store refuses a time it did not take); an unspecified one is 0 for that
    // check and 255 in the value.
    std::array<uint8_t, 4> checked{};
    for (size_t i = 0; i < given.size(); ++i)
    {
        if (given[i] > 255)
            return false;
        checked[i] = static_cast<uint8_t>(given[i] == kAnyField ? 0 : given[i]);
    }
    auto* time = new BACnetPrimitiveTIME(checked[0], checked[1], checked[2], checked[3]);
    uint8_t* octets[] = {&time->hour, &time->minute, &time->second, &time->hundredths};
    for (size_t i = 0; i < given.size(); ++i)
        if (given[i] == kAnyField)
            *octets[i] = kUnspecified;
    return Store(value, time);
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

// A number as the shortest text that reads back as the same number of its type
// (float's own shortest form for a REAL), locale-free: in plain digits where that is
// at most a few characters longer than the exponent form (0.0004, not 4e-04), else
// in the exponent form (1e-300). An empty text for NaN and the infinities, which the
// dialog does not take.
template <typename Number> std::string ShortestText(Number number)
{
    if (!std::isfinite(number))
        return {};
    // A double has up to 309 digits before the point and 1074 after it in plain digits.
    char shortest[64];
    char plain[1200];
    const auto general = std::to_chars(shortest, shortest + sizeof shortest, number);
    const auto fixed = std::to_chars(plain, plain + sizeof plain, number, std::chars_format::fixed);
    if (general.ec != std::errc())
        return {};
    constexpr std::ptrdiff_t kMorePlainDigits = 4;
    if (fixed.ec == std::errc() && fixed.ptr - plain <= general.ptr - shortest + kMorePlainDigits)
        return std::string(plain, fixed.ptr);
    return std::string(shortest, general.ptr);
}

std::string TwoDigits(int number)
{
    std::string text = std::to_string(number);
    return text.size() < 2 ? "0" + text : text;
}

// The octets of one primitive as it goes on the wire, encoded from a copy so that the
// value the tree holds stays as it came; none when it does not encode. The buffer
// holds the longest string or bit string a value carries; only the octets written are
// kept.
template <class Primitive> std::vector<uint8_t> CopyOctets(const Primitive& primitive)
{
    Primitive copy(primitive);
    std::array<uint8_t, 2u * kBACnetStringCapacity + 16u> buffer;
    const uint16_t length = copy.Encode(buffer.data(), static_cast<uint16_t>(buffer.size()));
    return std::vector<uint8_t>(buffer.data(), buffer.data() + length);
}

template <class Primitive> std::optional<std::vector<uint8_t>> OctetsOf(const Primitive* primitive)
{
    if (primitive == nullptr)
        return std::nullopt;
    return CopyOctets(*primitive);
}

// The octets of a value's first element, for the primitive data types 0 to 11: none
// where that element is no valid primitive of those types, empty where it does not
// encode.
std::optional<std::vector<uint8_t>> ElementOctets(const BACnetAbstractSyntaxType& value)
{
    switch (value.GetDataType(0))
    {
    case kNull:
        return OctetsOf(value.GetPrimitiveNULL(0));
    case kBoolean:
        return OctetsOf(value.GetPrimitiveBOOL(0));
    case kUnsigned:
        return OctetsOf(value.GetPrimitiveUINT(0));
    case kSigned:
        return OctetsOf(value.GetPrimitiveINT(0));
    case kReal:
        return OctetsOf(value.GetPrimitiveREAL(0));
    case kDouble:
        return OctetsOf(value.GetPrimitiveDOUBLE(0));
    case kOctetString:
        return OctetsOf(value.GetPrimitiveOctSTRING(0));
    case kCharacterString:
        return OctetsOf(value.GetPrimitiveCharSTRING(0));
    case kBitString:
        return OctetsOf(value.GetPrimitiveBitSTRING(0));
    case kEnumerated:
        return OctetsOf(value.GetPrimitiveENUM(0));
    case kDate:
        return OctetsOf(value.GetPrimitiveDATE(0));
    case kTime:
        return OctetsOf(value.GetPrimitiveTIME(0));
    default:
        return std::nullopt;
    }
}

} // namespace

bool ParseValueText(BACnetAbstractSyntaxType* value, std::string_view text, uint16_t dataType)
{
    if (value == nullptr)
        return false;
    // NULL carries no value, so it needs no text; any text is passed over.
    if (dataType == kNull)
        return Store(value, new BACnetPrimitiveNULL());
    if (text.empty())
        return false;
    switch (dataType)
    {
    case kBoolean:
    {
        // "1" and "True" are True, "0" and "False" False, as the tree shows them; no
        // other text, so a word never writes False.
        const std::string_view word = TrimBlanks(text);
        const bool isTrue = word == "1" || word == kTrueText;
        if (!isTrue && word != "0" && word != kFalseText)
            return false;
        return Store(value, new BACnetPrimitiveBOOL(isTrue ? 1 : 0));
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
        const std::optional<float> n = ReadReal<float>(text);
        if (!n)
            return false;
        return Store(value, new BACnetPrimitiveREAL(*n));
    }
    case kDouble:
    {
        const std::optional<double> n = ReadReal<double>(text);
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
        return StoreBits(value, std::string(text));
    case kDate:
        return StoreDate(value, text);
    case kTime:
        return StoreTime(value, text);
    default:
        return false;
    }
}

namespace
{

// The text the dialog would show for a value a device sent, before it is checked
// against what writing it sends; none unless it is one primitive of types 0 to 11.
std::optional<ValueProposal> CandidateText(const BACnetAbstractSyntaxType& value)
{
    if (value.GetCount() != 1)
        return std::nullopt;
    const uint16_t dataType = value.GetDataType(0);
    char text[32] = "";
    switch (dataType)
    {
    case kNull:
        if (value.GetPrimitiveNULL(0))
            return ValueProposal{dataType, ""};
        break;
    case kBoolean:
        if (const BACnetPrimitiveBOOL* b = value.GetPrimitiveBOOL(0))
            return ValueProposal{dataType, b->value != 0 ? kTrueText : kFalseText};
        break;
    case kUnsigned:
        if (const BACnetPrimitiveUINT* n = value.GetPrimitiveUINT(0))
            return ValueProposal{dataType, std::to_string(n->value)};
        break;
    case kEnumerated:
        // The number: the tree shows the state's name, which is no value text.
        if (const BACnetPrimitiveENUM* n = value.GetPrimitiveENUM(0))
            return ValueProposal{dataType, std::to_string(n->value)};
        break;
    case kSigned:
        if (const BACnetPrimitiveINT* n = value.GetPrimitiveINT(0))
            return ValueProposal{dataType, std::to_string(n->value)};
        break;
    // Numbers as the shortest text that reads back as the same number, not as the
    // tree's three decimals, which would write 0.0025 as 0.002.
    case kReal:
        if (BACnetPrimitiveREAL* n = value.GetPrimitiveREAL(0))
            return ValueProposal{dataType, ShortestText(n->value)};
        break;
    case kDouble:
        if (BACnetPrimitiveDOUBLE* n = value.GetPrimitiveDOUBLE(0))
            return ValueProposal{dataType, ShortestText(n->value)};
        break;
    case kOctetString:
        // The octets as typed, where they are all printable; the tree's hexadecimal
        // text would be written as its own characters, so nothing is proposed else.
        if (const BACnetPrimitiveOctSTRING* o = value.GetPrimitiveOctSTRING(0))
        {
            std::string octets(reinterpret_cast<const char*>(o->data),
                               std::min<size_t>(o->length, sizeof o->data));
            for (const char c : octets)
                if (c < 0x20 || c > 0x7E)
                    return ValueProposal{dataType, ""};
            return ValueProposal{dataType, octets};
        }
        break;
    case kCharacterString:
        if (BACnetPrimitiveCharSTRING* c = value.GetPrimitiveCharSTRING(0))
        {
            std::vector<char> characters(static_cast<size_t>(kBACnetStringCapacity) + 1, '\0');
            c->ToString(characters.data(), static_cast<int>(characters.size()));
            return ValueProposal{dataType, characters.data()};
        }
        break;
    case kBitString:
        if (const BACnetPrimitiveBitSTRING* bits = value.GetPrimitiveBitSTRING(0))
        {
            std::string digits;
            for (uint16_t i = 0; i < bits->count; ++i)
                digits += bits->bits[i] != 0 ? '1' : '0';
            return ValueProposal{dataType, digits};
        }
        break;
    case kDate:
        if (BACnetPrimitiveDATE* d = value.GetPrimitiveDATE(0))
        {
            const std::string month = d->month == kUnspecified ? "*" : TwoDigits(d->month);
            const std::string day = d->day == kUnspecified ? "*" : TwoDigits(d->day);
            const std::string year = d->year == kUnspecified ? "*" : std::to_string(d->year + 1900);
            return ValueProposal{dataType, month + "/" + day + "/" + year};
        }
        break;
    case kTime:
        if (BACnetPrimitiveTIME* t = value.GetPrimitiveTIME(0); t && t->ToString(text, sizeof text) > 0)
            return ValueProposal{dataType, text};
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<ValueProposal> ProposeValueText(const BACnetAbstractSyntaxType& value)
{
    std::optional<ValueProposal> proposal = CandidateText(value);
    if (!proposal)
        return std::nullopt;
    // The text stays only where the dialog reads it back as the very octets the device
    // sent; else the field starts empty, so that Send without an edit is refused rather
    // than writing another value (a string in another character set, a date whose day
    // of the week does not follow from its fields, a field out of the dialog's range).
    const std::optional<std::vector<uint8_t>> sent = ElementOctets(value);
    BACnetAbstractSyntaxType written;
    if (!sent || sent->empty() || !ParseValueText(&written, proposal->text, proposal->dataType) ||
        ElementOctets(written) != sent)
        proposal->text.clear();
    return proposal;
}

void ValueProposals::Remember(const ui::TreeControl& tree, ui::TreeItem item,
                              const BACnetAbstractSyntaxType& value)
{
    if (!tree.IsValid(item))
        return;
    // The value's octets alone are kept: the text and its check cost far more than the
    // value's arrival, and are needed only when the Write dialog opens.
    std::optional<std::vector<uint8_t>> octets;
    if (value.GetCount() == 1)
        octets = ElementOctets(value);
    if (!octets)
    {
        m_entries.erase(item.slot);
        return;
    }
    m_entries[item.slot] =
        Entry{item.generation, tree.GetItemText(item), value.GetDataType(0), std::move(*octets)};
}

std::optional<ValueProposal> ValueProposals::For(const ui::TreeControl& tree, ui::TreeItem item) const
{
    const auto found = m_entries.find(item.slot);
    if (!tree.IsValid(item) || found == m_entries.end() || found->second.generation != item.generation ||
        found->second.itemText != tree.GetItemText(item))
        return std::nullopt;
    const Entry& entry = found->second;
    // The value as it came, decoded again from its octets inside the opening and
    // closing tags of a property value; one that did not encode has no text.
    std::vector<uint8_t> framed{kOpeningTagThree};
    framed.insert(framed.end(), entry.octets.begin(), entry.octets.end());
    framed.push_back(kClosingTagThree);
    BACnetAbstractSyntaxType sent;
    if (!entry.octets.empty() && framed.size() <= UINT16_MAX &&
        sent.Decode(framed.data(), static_cast<uint16_t>(framed.size())) == framed.size())
        if (std::optional<ValueProposal> proposal = ProposeValueText(sent))
            return proposal;
    return ValueProposal{entry.dataType, ""};
}

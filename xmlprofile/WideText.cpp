// Helpers for the library's wide (UTF-16) text: length, comparison, classes, numbers and conversions.
#include "xmlprofile/WideText.h"

#include <limits>

namespace wtl
{

std::size_t Length(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Folds only A to Z; other letters, such as U+00C4, come back unchanged, so CompareNoCase tells
// them from their small forms.
char16_t ToLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The range covers tab, line feed, vertical tab, form feed and carriage return. The no-break space
// U+00A0 does not count.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

namespace
{
// Subtracts the first pair of units that differ after folding. The shorter text's NUL takes part,
// so a prefix sorts first: "ab" against "abc" gives 0 - 99 = -99. The order is by UTF-16 unit, not
// by code point.
template <typename Fold> int CompareWith(const char16_t* a, const char16_t* b, Fold fold)
{
    static const char16_t empty[] = u"";
    a = a ? a : empty;
    b = b ? b : empty;
    for (;; ++a, ++b)
    {
        const int ca = fold(*a);
        const int cb = fold(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}
} // namespace

int Compare(const char16_t* a, const char16_t* b)
{
    return CompareWith(a, b, [](char16_t c) { return c; });
}

int CompareNoCase(const char16_t* a, const char16_t* b)
{
    return CompareWith(a, b, ToLower);
}

int32_t ToInt(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    int64_t value = 0;
    // The limit is 2147483648, one above the largest int32_t, so that "-2147483648" comes out
    // exactly; without a minus sign the last test lowers it to 2147483647. Clamping after each
    // digit keeps value * 10 far inside 64 bits, however many digits follow.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *text >= u'0' && *text <= u'9'; ++text)
    {
        value = value * 10 + (*text - u'0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence a lead octet starts, 0 when it cannot start one.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would exceed U+10FFFF,
    // so these get 0, like stray continuation octets.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes one code point at text[i], advancing i; invalid input yields U+FFFD
// for one octet.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const int n = SequenceLength(lead);
    // The size test must come before the loop below, which reads n - 1 further octets. A sequence
    // cut off by the end of the text yields one U+FFFD per octet.
    if (n == 1 || n == 0 || i + n > text.size())
    {
        ++i;
        return n == 1 ? lead : kReplacement;
    }
    // The shift leaves the payload bits of the lead. E2 82 AC: 0xE2 & 0x0F = 2, then 0x82, then
    // 0x20AC.
    char32_t cp = lead & (0x7F >> n);
    for (int k = 1; k < n; ++k)
    {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
        {
            // Only the lead is skipped, so the octet that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD and "A".
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by sequence length: a smaller value means an overlong form, such as E0 80 80 for 0.
    // Encoded surrogates are refused as well.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        return kReplacement;
    }
    i += n;
    return cp;
}

// The branches write the lead and any middle octets; the last six bits are appended by the shared
// final line. U+20AC becomes E2 82 AC. The code point must not exceed U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
        return;
    }
    if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}
} // namespace

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    // One reservation is enough: no sequence yields more units than it has octets.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const char32_t cp = DecodeUtf8(text, i);
        if (cp < 0x10000)
        {
            out += static_cast<char16_t>(cp);
        }
        else
        {
            // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give D83D and lower ten bits DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is joined; the extra ++i then skips
        // the low half. Either half alone falls to the next branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace wtl

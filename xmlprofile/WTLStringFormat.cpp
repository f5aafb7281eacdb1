// CWTLString::Format: printf-style formatting with the wide conventions ("%s" wide text, "%S" narrow text).
#include "xmlprofile/WTLString.h"

#include "xmlprofile/WideText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

// One conversion of a format: "%[flags][width][.precision][length]type".
struct Conversion
{
    // Kept narrow because FormatNumber pastes these characters straight into a snprintf format.
    std::string flags;
    // -1 means not given, for the width as for the precision; 0 is a real value for the precision,
    // where it cuts a text to nothing.
    int width = -1;
    int precision = -1;
    std::string length; // "", "h", "hh", "l", "ll", "L", "z", "j", "t", "w", "I64"
    char16_t type = 0;
};

// Takes "*" from the argument list, otherwise reads digits, and leaves p behind what it read. The
// list comes by reference, so an argument taken here is gone for the caller: width, precision and
// value must be read in the order they appear in the format. Without digits the result is 0.
int ReadNumber(const char16_t*& p, va_list& args)
{
    if (*p == u'*')
    {
        ++p;
        return va_arg(args, int);
    }
    int value = 0;
    // No further digit is read once the value has reached 100000, so it ends at 999999 at most and
    // cannot overflow an int.
    while (*p >= u'0' && *p <= u'9' && value < 100000)
        value = value * 10 + (*p++ - u'0');
    return value;
}

// Parses the conversion after "%"; leaves p on the type character.
Conversion ParseConversion(const char16_t*& p, va_list& args)
{
    Conversion c;
    // A leading "0" is a flag, so it must be consumed before the width: "%-08d" gives the flags
    // "-0" and the width 8.
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        c.flags += static_cast<char>(*p++);
    if (*p == u'*' || (*p >= u'0' && *p <= u'9'))
    {
        c.width = ReadNumber(p, args);
        if (c.width < 0) // a negative width from "*" means left-justified
        {
            c.flags += '-';
            c.width = -c.width;
        }
    }
    // A "." without digits gives precision 0, so "%.s" prints no text. A negative precision from
    // "*" stays negative, which later tests treat as not given.
    if (*p == u'.')
    {
        ++p;
        c.precision = ReadNumber(p, args);
    }
    // The two-letter prefixes must stand before their one-letter beginnings: with "h" tried first,
    // "%hhd" would leave the second "h" as the type.
    static const char16_t* const lengths[] = {u"I64", u"hh", u"ll", u"h", u"l", u"L", u"z", u"j", u"t", u"w"};
    for (const char16_t* length : lengths)
    {
        const std::size_t n = wtl::Length(length);
        if (std::u16string_view(p).substr(0, n) == length)
        {
            c.length = wtl::ToUtf8(length);
            p += n;
            break;
        }
    }
    // At the end of the format this is the NUL, which FormatV takes as its signal to stop.
    c.type = *p;
    return c;
}

// Widens the text to the minimum width, counted in UTF-16 units, and never cuts it: "ab" with
// "%5s" gets three blanks in front, with "%-5s" three behind. The "0" flag has no effect here.
void Pad(std::u16string& out, std::u16string text, const Conversion& c)
{
    if (c.width > static_cast<int>(text.size()))
    {
        const std::u16string fill(static_cast<std::size_t>(c.width) - text.size(), u' ');
        text = c.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    out += text;
}

// Texts and characters: "%s"/"%c" are wide unless "h" is given, "%S"/"%C"
// narrow unless "l" or "w" is given.
void FormatText(std::u16string& out, const Conversion& c, va_list& args)
{
    // The letter's case and the length prefix together decide which pointer type is taken from the
    // list, so the caller's argument has to match: "%s" and "%ls" read char16_t text, "%hs" and
    // "%S" UTF-8.
    const bool upper = c.type == u'S' || c.type == u'C';
    const bool wide = upper ? (c.length == "l" || c.length == "w") : c.length != "h";
    std::u16string text;
    if (c.type == u's' || c.type == u'S')
    {
        if (wide)
        {
            const char16_t* s = va_arg(args, const char16_t*);
            text = s ? std::u16string(s) : std::u16string(u"(null)");
        }
        else
        {
            const char* s = va_arg(args, const char*);
            text = wtl::FromUtf8(s ? s : "(null)");
        }
        // The cut comes after the conversion, so the precision counts UTF-16 units for narrow text
        // too, not octets.
        if (c.precision >= 0 && static_cast<std::size_t>(c.precision) < text.size())
            text.resize(static_cast<std::size_t>(c.precision));
    }
    else
    {
        // Characters arrive as int through the variable arguments. A narrow one is decoded by
        // itself, so a value from 0x80 up, which is no complete UTF-8 sequence, becomes U+FFFD.
        const int ch = va_arg(args, int);
        if (wide)
            text = std::u16string(1, static_cast<char16_t>(ch));
        else
            text = wtl::FromUtf8(std::string(1, static_cast<char>(ch)));
    }
    Pad(out, std::move(text), c);
}

// T must be the type that spec names, since snprintf trusts the format.
template <typename T> void Print(std::u16string& out, const std::string& spec, T value)
{
    char buffer[512];
    // The result is the length the full text would have, not what fitted, hence the cap at 511:
    // 1e300 with 400 decimals needs 702 characters, and the first 511 are kept. A negative result
    // appends nothing.
    const int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (n > 0)
        out += wtl::FromUtf8(
            std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

// Numbers and pointers through the C library's narrow formatting.
void FormatNumber(std::u16string& out, const Conversion& c, va_list& args)
{
    // Appended piece by piece: GCC 12 mistakes a literal joined to a temporary for an overlapping copy.
    std::string spec(1, '%');
    spec += c.flags;
    // Width and precision are capped at 400, which keeps the padding of an ordinary number within
    // Print's buffer. Padding is left to snprintf, so Pad is not called for numbers.
    if (c.width >= 0)
        spec += std::to_string(std::min(c.width, 400));
    if (c.precision >= 0)
    {
        spec += '.';
        spec += std::to_string(std::min(c.precision, 400));
    }
    const char type = static_cast<char>(c.type);
    const bool isSigned = type == 'd' || type == 'i';
    if (type == 'p')
        return Print(out, spec + "p", va_arg(args, void*));
    if (type == 'e' || type == 'E' || type == 'f' || type == 'F' || type == 'g' || type == 'G' ||
        type == 'a' || type == 'A')
    {
        if (c.length == "L")
            return Print(out, spec + "L" + type, va_arg(args, long double));
        return Print(out, spec + type, va_arg(args, double));
    }
    // Each prefix is rewritten to the standard one for the type actually read: "%I64d" is printed
    // as "%lld", and "%I64x" as "%llx" with an unsigned argument.
    if (c.length == "ll" || c.length == "I64" || c.length == "j")
        return isSigned ? Print(out, spec + "lld", va_arg(args, long long))
                        : Print(out, spec + "ll" + type, va_arg(args, unsigned long long));
    if (c.length == "l" || c.length == "z" || c.length == "t")
        return isSigned ? Print(out, spec + "ld", va_arg(args, long))
                        : Print(out, spec + "l" + type, va_arg(args, unsigned long));
    // Short arguments are promoted to int when passed, so an int is read and the prefix lets
    // snprintf narrow it: "%hhx" with 0x1234 prints 34. Other prefixes, such as "w", are dropped
    // and a plain int is read.
    const std::string small = c.length == "h" || c.length == "hh" ? c.length : std::string();
    if (isSigned)
        return Print(out, spec + small + "d", va_arg(args, int));
    return Print(out, spec + small + type, va_arg(args, unsigned int));
}

bool IsNumberType(char16_t t)
{
    return std::u16string_view(u"diouxXeEfFgGaAp").find(t) != std::u16string_view::npos;
}

} // namespace

// Builds the whole result in a separate buffer and assigns it last, so the format and the
// arguments may point into this very string. A null format leaves the string unchanged.
bool CWTLString::FormatV(const char16_t* format, va_list args)
{
    if (format == nullptr)
        return false;
    va_list ap;
    // The copy leaves the caller's list where it was. It is also a true va_list object that the
    // helpers can take by reference; where va_list is an array type, the parameter itself is only
    // a pointer.
    va_copy(ap, args);
    std::u16string out;
    for (const char16_t* p = format; *p != 0; ++p)
    {
        if (*p != u'%')
        {
            out += *p;
            continue;
        }
        ++p;
        const Conversion c = ParseConversion(p, ap);
        // Leaves the loop before its ++p could step over the NUL. The text so far is kept: "50%"
        // gives "50".
        if (c.type == 0)
            break;
        // An unknown type is copied as a plain character without taking a value: "%y" gives "y".
        if (c.type == u'%')
            out += u'%';
        else if (c.type == u's' || c.type == u'S' || c.type == u'c' || c.type == u'C')
            FormatText(out, c, ap);
        else if (IsNumberType(c.type))
            FormatNumber(out, c, ap);
        else if (c.type == u'n') // would write through its argument: consumed, never written
            (void)va_arg(ap, int*);
        else
            out += c.type;
    }
    va_end(ap);
    *this = CWTLString(out.data(), static_cast<int>(out.size()));
    return true;
}

bool CWTLString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool done = FormatV(format, args);
    va_end(args);
    return done;
}

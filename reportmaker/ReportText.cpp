// Text routines of the report maker: field helpers of the dump parser and the escaping of network texts.
#include "reportmaker/ReportText.h"

#include <cstdint>
#include <cstdio>

namespace reportMaker
{

namespace
{

constexpr uint32_t kReplacement = 0xFFFD;

// One step of a strict UTF-8 reader: the code point at `pos` and its length,
// or length 1 and `valid` false for an octet that starts no well-formed
// sequence (overlong forms, surrogates and values above U+10FFFF included).
struct CodePoint
{
    uint32_t value;
    size_t length;
    bool valid;
};

CodePoint ReadCodePoint(std::string_view text, size_t pos)
{
    const auto at = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const size_t left = text.size() - pos;
    const uint8_t lead = at(0);
    if (lead < 0x80)
        return {lead, 1, true};
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return {lead, 1, false};
    if (left < length)
        return {lead, 1, false};
    for (size_t i = 1; i < length; ++i)
    {
        const uint8_t next = at(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return {lead, 1, false};
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, length, true};
}

// Characters both page kinds can show as they are: TAB and everything from
// the blank up, without DEL, the C1 controls and the two non-characters
// XML refuses. Line ends never come from the data: each data text is one line.
bool Showable(uint32_t c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF);
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Calls `each(code point)` for every character of the text, with the
// replacement character for each octet that is no well-formed UTF-8 and for
// every character that cannot be shown.
template <class Each> void ForEachShowable(std::string_view text, Each each)
{
    for (size_t pos = 0; pos < text.size();)
    {
        const CodePoint cp = ReadCodePoint(text, pos);
        pos += cp.length;
        each(cp.valid && Showable(cp.value) ? cp.value : kReplacement, cp.valid);
    }
}

uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void TrimLeading(std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos)
        text.erase(0, first);
}

void RemoveBlanks(std::string& text)
{
    std::erase(text, ' ');
}

void SplitFields(const std::string& text, std::vector<std::string>& fields, std::string_view delimiters)
{
    size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos)
    {
        const size_t end = text.find_first_of(delimiters, pos);
        fields.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    for (std::string& field : fields)
        TrimLeading(field);
}

std::string SecondField(const std::vector<std::string>& fields)
{
    return fields.size() >= 2 ? fields[1] : std::string();
}

bool ContainsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

int CountLeadingTabs(std::string_view line)
{
    const size_t first = line.find_first_not_of('\t');
    const size_t count = first == std::string_view::npos ? line.size() : first;
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
}

std::string IntToText(int value)
{
    return std::to_string(value);
}

namespace
{

// The markup characters as entities; every other character goes to `other`.
// HTML and XML differ only in the apostrophe and in how non-ASCII text is kept.
template <typename Other> std::string EscapeMarkup(std::string_view text, const char* apostrophe, Other other)
{
    std::string out;
    out.reserve(text.size() + 8);
    ForEachShowable(text,
                    [&](uint32_t c, bool)
                    {
                        switch (c)
                        {
                        case '&':
                            out += "&amp;";
                            break;
                        case '<':
                            out += "&lt;";
                            break;
                        case '>':
                            out += "&gt;";
                            break;
                        case '"':
                            out += "&quot;";
                            break;
                        case '\'':
                            out += apostrophe;
                            break;
                        default:
                            other(out, c);
                        }
                    });
    return out;
}

} // namespace

std::string HtmlText(std::string_view text)
{
    // Pages carry no charset, so anything beyond ASCII goes as a character reference.
    return EscapeMarkup(text, "&#39;",
                        [](std::string& out, uint32_t c)
                        {
                            if (c < 0x80)
                            {
                                out += static_cast<char>(c);
                                return;
                            }
                            char reference[16];
                            std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
                            out += reference;
                        });
}

std::string HtmlValue(std::string_view text)
{
    return text == " " ? std::string("&nbsp") : HtmlText(text);
}

std::string CleanText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachShowable(text, [&](uint32_t c, bool) { AppendUtf8(out, c); });
    return out;
}

std::string XmlText(std::string_view text)
{
    return EscapeMarkup(text, "&apos;", [](std::string& out, uint32_t c) { AppendUtf8(out, c); });
}

std::string XmlName(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 1);
    ForEachShowable(text,
                    [&](uint32_t c, bool)
                    {
                        const char ascii = c < 0x80 ? static_cast<char>(c) : '\0';
                        out += IsAsciiLetter(ascii) || IsAsciiDigit(ascii) || ascii == '_' || ascii == '-' ||
                                       ascii == '.'
                                   ? ascii
                                   : '_';
                    });
    if (out.empty() || !(IsAsciiLetter(out[0]) || out[0] == '_'))
        out.insert(out.begin(), '_');
    return out;
}

std::string SafeFileStem(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachShowable(text,
                    [&](uint32_t c, bool valid)
                    {
                        if (!valid || c == kReplacement || c == '/' || c == '\\')
                            out += '_';
                        else
                            AppendUtf8(out, c);
                    });
    // No "..", and no dot at either end (a hidden file, or ".." once ".htm" follows).
    const std::string before = out;
    for (size_t i = 0; i < before.size(); ++i)
    {
        if (before[i] != '.')
            continue;
        const bool alone = i > 0 && i + 1 < before.size() && before[i - 1] != '.' && before[i + 1] != '.';
        if (!alone)
            out[i] = '_';
    }
    if (out.empty())
        out.push_back('_');
    if (out.size() > kMaxFileStem)
    {
        char hash[24];
        std::snprintf(hash, sizeof hash, "_%016llx", static_cast<unsigned long long>(Fnv1a(text)));
        size_t cut = kMaxFileStem - std::string_view(hash).size();
        while (cut > 0 && (static_cast<uint8_t>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        out += hash;
    }
    return out;
}

std::string PercentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
        {
            const auto octet = static_cast<uint8_t>(c);
            out += '%';
            out += hex[octet >> 4];
            out += hex[octet & 0x0F];
        }
    }
    return out;
}

} // namespace reportMaker

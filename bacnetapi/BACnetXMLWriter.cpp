// XML element writers and bounded text formatting.
#include "bacnetapi/BACnetXMLWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace HCWBACnetAPI
{

namespace
{

int FormatV(char* buf, int len, const char* format, va_list args)
{
    if (buf == nullptr || len <= 0)
        return 0;
    int n = std::vsnprintf(buf, static_cast<size_t>(len), format, args);
    if (n < 0)
    {
        buf[0] = '\0';
        return -1;
    }
    return n >= len ? -1 : n;
}

const char* EntityOf(char c)
{
    switch (c)
    {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\t':
    case '\n':
    case '\r':
        return nullptr;
    default:
        // Other control octets (a NUL in a character string among them) are not
        // allowed in XML, not even as references, and a NUL would end the dump's
        // text early: each is shown as the replacement character.
        return static_cast<unsigned char>(c) < 0x20 ? "&#xFFFD;" : nullptr;
    }
}

} // namespace

int FormatText(char* buf, int len, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatV(buf, len, format, args);
    va_end(args);
    return n;
}

int WriteXMLEmptyElement(char* buf, int len, const char* name, const char* fallbackName)
{
    const char* shown = name != nullptr ? name : fallbackName;
    if (shown == nullptr)
        return 0;
    return FormatText(buf, len, "<%s/>", shown);
}

int WriteXMLOpenElement(char* buf, int len, const char* name)
{
    if (name == nullptr)
        return 0;
    return FormatText(buf, len, "<%s>", name);
}

int WriteXMLCloseElement(char* buf, int len, const char* name)
{
    if (name == nullptr)
        return 0;
    return FormatText(buf, len, "</%s>", name);
}

int WriteXMLEscapedText(char* buf, int len, const char* text, int count)
{
    if (buf == nullptr || len <= 0)
        return 0;
    int used = 0;
    bool cut = false;
    for (int i = 0; i < count && text != nullptr; ++i)
    {
        const char* entity = EntityOf(text[i]);
        const char* piece = entity != nullptr ? entity : &text[i];
        int pieceLen = entity != nullptr ? static_cast<int>(std::strlen(entity)) : 1;
        if (used + pieceLen > len - 1)
        {
            // Cut as the formatted writers do: as much as fits, then the terminator.
            int room = len - 1 - used;
            std::memcpy(buf + used, piece, static_cast<size_t>(room));
            used += room;
            cut = true;
            break;
        }
        std::memcpy(buf + used, piece, static_cast<size_t>(pieceLen));
        used += pieceLen;
    }
    buf[used] = '\0';
    return cut ? -1 : used;
}

bool XMLDumpBuilder::Add(int written)
{
    if (!ok || written < 0 || written >= Left())
    {
        ok = false;
        return false;
    }
    used += written;
    return true;
}

bool XMLDumpBuilder::AddRequired(int written)
{
    if (written == 0)
        ok = false;
    return Add(written);
}

} // namespace HCWBACnetAPI

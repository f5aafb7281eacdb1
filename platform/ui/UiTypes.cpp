// UTF-8 conversion helpers of the widget layer, the message boxes' keys and the steady clock.
#include "platform/ui/UiTypes.h"
#include "platform/ui/Clock.h"

namespace ui
{

// Reads the steady clock, maps message-box flags to the buttons that keys press, and converts text
// between UTF-8 and whole code points. The functions share no state and can be called in any
// order. Neither conversion reports an error: input it cannot decode or encode turns into U+FFFD,
// and the rest of the text is still converted.
Millis SteadyClock::Now() const
{
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

MessageBoxKeys KeysOfMessageBox(unsigned type)
{
    // The default-button bits are masked out on their own, so icon bits do not matter. MB_YESNO
    // with MB_DEFBUTTON2 is 0x104: the type part is 0x4, second is true, and both Return and
    // Escape give IDNO.
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {second ? IDCANCEL : IDOK, IDCANCEL};
    case MB_YESNOCANCEL:
        return {second ? IDNO : IDYES, IDCANCEL};
    case MB_YESNO:
        return {second ? IDNO : IDYES, IDNO};
    default:
        return {IDOK, IDOK};
    }
}

std::u32string Utf8ToU32(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t cp = lead;
        if (lead < 0x80)
        {
            extra = 0;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = lead & 0x07;
        }
        else
        {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The whole sequence must fit in the text before its continuation bytes are read; for
        // ASCII, extra is 0 and this always holds.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k)
        {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            // Each continuation byte adds six low bits. C3 A9 starts with 0x03 and becomes (0x03
            // << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok)
        {
            // A stray or cut-short sequence becomes one replacement character.
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so the byte after it is decoded afresh: C3 41 gives
            // U+FFFD followed by 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string U32ToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
    {
        // UTF-8 has no encoding for surrogates or for values above 0x10FFFF; the replacement then
        // takes the three-byte branch.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = U'\uFFFD';
        if (cp < 0x80)
        {
            out.push_back(static_cast<char>(cp));
        }
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace ui

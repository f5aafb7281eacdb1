// CWTLString: a reference-counted UTF-16 string with copy-on-write.
#include "xmlprofile/WTLString.h"

#include "xmlprofile/WideText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace
{
// The one block that every empty string points at; never freed, never counted.
struct EmptyBlock
{
    CWTLStringData header;
    char16_t nul;
};
// The count of -1 keeps this block out of the tests for a sole owner (1) and for sharing (above
// 1); elsewhere it is recognised by its address.
EmptyBlock g_emptyBlock{{-1, 0, 0}, 0};

char16_t* EmptyText()
{
    return g_emptyBlock.header.data();
}

// The longest text a block may hold: the byte count of its header, characters and NUL
// stays inside an int, so no length sum below it can wrap.
constexpr int kMaxLength =
    static_cast<int>((std::numeric_limits<int>::max() - sizeof(CWTLStringData)) / sizeof(char16_t)) - 1;

// The length of a text of `length` characters grown by `count` pieces of `delta`
// characters each (delta may be negative), or nothing when either length is out of
// range or the result is negative or longer than a block may hold.
std::optional<int> GrownLength(int length, int delta, int count = 1)
{
    if (length < 0 || length > kMaxLength || count < 0)
        return std::nullopt;
    // Computed in long long, where the product of two ints cannot wrap. Three replacements that
    // each shorten a text of 10 by 2 give 10 + (-2) * 3 = 4.
    const long long total = static_cast<long long>(length) + static_cast<long long>(delta) * count;
    if (total < 0 || total > kMaxLength)
        return std::nullopt;
    return static_cast<int>(total);
}

// A pointer below 65536 is a string-resource number by the framework's convention;
// there are none here, so it reads as an empty text.
bool IsText(const char16_t* text)
{
    // Null falls below the limit too, so callers need no separate null test.
    return reinterpret_cast<std::uintptr_t>(text) >= 65536;
}
} // namespace

// Overwrites the pointer without dropping a reference, so a block held before must already be
// released or handed over.
void CWTLString::Init()
{
    m_pchData = EmptyText();
}

CWTLString::CWTLString()
{
    Init();
}

CWTLString::CWTLString(const CWTLString& other)
{
    // The assignment releases the block it finds, so the pointer must be valid before it runs.
    Init();
    *this = other;
}

CWTLString::CWTLString(const char16_t* text)
{
    Init();
    *this = text;
}

// Takes exactly length characters and looks for no NUL, so text must have that many readable.
CWTLString::CWTLString(const char16_t* text, int length)
{
    Init();
    if (IsText(text) && length > 0)
        AssignCopy(text, length);
}

CWTLString::~CWTLString()
{
    Release();
}

// Does not release the current block; callers do that first or call it on a fresh string. When it
// returns false the string is empty. A length of 0 or less succeeds with the shared empty block,
// which must not be written to.
bool CWTLString::AllocBuffer(int length)
{
    if (length <= 0)
    {
        Init();
        return true;
    }
    if (length > kMaxLength)
    {
        Init();
        return false;
    }
    // Header, characters and NUL share one allocation: a length of 5 takes the header plus 12
    // octets.
    const std::size_t bytes =
        sizeof(CWTLStringData) + (static_cast<std::size_t>(length) + 1) * sizeof(char16_t);
    void* raw = ::operator new(bytes, std::nothrow);
    if (raw == nullptr)
    {
        Init();
        return false;
    }
    // The data length is already set although the characters are not, so the caller has to fill
    // all of them.
    auto* block = new (raw) CWTLStringData{{1}, length, length};
    block->data()[length] = 0;
    m_pchData = block->data();
    return true;
}

void CWTLString::Release()
{
    CWTLStringData* block = GetData();
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
    // address test comes first and leaves the empty block's count alone.
    if (block != &g_emptyBlock.header && block->nRefs.fetch_sub(1) <= 1)
    {
        // The header was built by placement new in raw memory, so it is destroyed and freed in two
        // separate steps.
        block->~CWTLStringData();
        ::operator delete(block);
    }
    Init();
}

// Gives this string a block of its own with the same text, so that a change in place does not show
// in other strings sharing it.
void CWTLString::CopyBeforeWrite()
{
    CWTLStringData* block = GetData();
    if (block->nRefs.load() > 1)
    {
        CWTLString shared; // takes over this string's reference and drops it at the end
        // The reference moves without a change of count, since this string's pointer is replaced
        // next.
        shared.m_pchData = m_pchData;
        const int length = block->nDataLength;
        if (AllocBuffer(length))
            std::memcpy(m_pchData, shared.m_pchData, static_cast<std::size_t>(length) * sizeof(char16_t));
    }
}

// Makes room for a text that replaces the current one, which is lost when a new block is needed. A
// sole owner with room for 10 characters keeps its block for 7 and gets a new one for 12.
bool CWTLString::AllocBeforeWrite(int length)
{
    CWTLStringData* block = GetData();
    if (block->nRefs.load() > 1 || length > block->nAllocLength || block == &g_emptyBlock.header)
    {
        Release();
        return AllocBuffer(length);
    }
    return true;
}

void CWTLString::AssignCopy(const char16_t* text, int length)
{
    if (length <= 0)
    {
        Release();
        return;
    }
    if (!AllocBeforeWrite(length))
        return;
    // memmove, because text may overlap the block being reused.
    std::memmove(m_pchData, text, static_cast<std::size_t>(length) * sizeof(char16_t));
    GetData()->nDataLength = length;
    m_pchData[length] = 0;
}

CWTLString& CWTLString::operator=(const CWTLString& other)
{
    // Covers self-assignment and two strings that already share a block.
    if (m_pchData == other.m_pchData)
        return *this;
    CWTLStringData* source = other.GetData();
    if (source == &g_emptyBlock.header)
    {
        Release();
    }
    else if (source->nRefs.load() < 0)
    {
        // A negative count marks a block that takes no further owners, so its characters are
        // copied.
        AssignCopy(other.m_pchData, source->nDataLength);
    }
    else
    {
        source->nRefs.fetch_add(1);
        Release();
        m_pchData = other.m_pchData;
    }
    return *this;
}

CWTLString& CWTLString::operator=(const char16_t* text)
{
    if (!IsText(text))
    {
        Release();
        return *this;
    }
    // The text may lie inside this string's own block: copy it out first.
    const CWTLString copy(text, static_cast<int>(wtl::Length(text)));
    // The copy's block is shared, not duplicated; its count falls back to 1 when the local copy
    // goes.
    return *this = copy;
}

int CWTLString::Compare(const char16_t* text) const
{
    return wtl::Compare(m_pchData, text);
}

int CWTLString::CompareNoCase(const char16_t* text) const
{
    return wtl::CompareNoCase(m_pchData, text);
}

// Writes in place when this string is the sole owner and has room, else builds a joined block. If
// that cannot be had, the string stays as it was.
void CWTLString::Append(const char16_t* text, int length)
{
    if (length <= 0)
        return;
    CWTLStringData* block = GetData();
    const int oldLength = block->nDataLength;
    const std::optional<int> total = GrownLength(oldLength, length);
    if (!total)
        return; // longer than any block: the append stops like a failed allocation
    const auto oldCount = static_cast<std::size_t>(oldLength);
    const auto addCount = static_cast<std::size_t>(length);
    if (block->nRefs.load() == 1 && *total <= block->nAllocLength)
    {
        std::memmove(m_pchData + oldCount, text, addCount * sizeof(char16_t));
        block->nDataLength = *total;
        m_pchData[oldCount + addCount] = 0;
        return;
    }
    // The new block holds exactly the joined length, with no spare room for the next append.
    CWTLString joined;
    if (!joined.AllocBuffer(*total))
        return;
    std::memcpy(joined.m_pchData, m_pchData, oldCount * sizeof(char16_t));
    std::memcpy(joined.m_pchData + oldCount, text, addCount * sizeof(char16_t));
    *this = joined;
}

CWTLString& CWTLString::operator+=(char16_t c)
{
    Append(&c, 1);
    return *this;
}

CWTLString& CWTLString::operator+=(const char16_t* text)
{
    if (IsText(text))
    {
        const CWTLString copy(text, static_cast<int>(wtl::Length(text)));
        Append(copy.m_pchData, copy.GetLength());
    }
    return *this;
}

CWTLString& CWTLString::operator+=(const CWTLString& other)
{
    // Appending a string to itself raises its count to 2, so Append takes the path with a new
    // block and "ab" becomes "abab".
    const CWTLString keep(other); // other may be this string
    Append(keep.m_pchData, keep.GetLength());
    return *this;
}

CWTLString operator+(const CWTLString& left, const char16_t* right)
{
    CWTLString result(left);
    result += right;
    return result;
}

int CWTLString::Find(char16_t c, int start) const
{
    const int length = GetLength();
    if (start < 0)
        start = 0;
    for (int i = start; i < length; ++i)
        if (m_pchData[i] == c)
            return i;
    return -1;
}

int CWTLString::Find(const char16_t* text, int start) const
{
    const int length = GetLength();
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed: an empty text is found there, so searching "abc" for
    // it from 3 gives 3.
    if (start > length || !IsText(text))
        return -1;
    const int n = static_cast<int>(wtl::Length(text));
    for (int i = start; i + n <= length; ++i)
        if (std::memcmp(m_pchData + i, text, static_cast<std::size_t>(n) * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

CWTLString CWTLString::Mid(int first, int count) const
{
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    // Limited to what follows the already clamped start: Mid(3, 10) of "hello" gives count 2 and
    // "lo".
    count = std::clamp(count, 0, length - first);
    // The whole string is returned by sharing its block, without copying characters.
    if (first == 0 && count == length)
        return *this;
    return CWTLString(m_pchData + first, count);
}

CWTLString CWTLString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CWTLString CWTLString::Left(int count) const
{
    return Mid(0, count);
}

int CWTLString::Delete(int index, int count)
{
    const int length = GetLength();
    index = std::max(index, 0);
    if (count > 0 && index < length)
    {
        count = std::min(count, length - index);
        CopyBeforeWrite();
        // The + 1 moves the NUL along with the tail. Delete(1, 2) on "abcdef" moves the 4
        // characters "def" and NUL to index 1, giving "adef" and length 4.
        std::memmove(m_pchData + index, m_pchData + index + count,
                     static_cast<std::size_t>(length - index - count + 1) * sizeof(char16_t));
        GetData()->nDataLength = length - count;
    }
    return GetLength();
}

int CWTLString::Replace(char16_t oldChar, char16_t newChar)
{
    // Tested before the copy, so a shared block stays shared when nothing would change.
    if (oldChar == newChar || Find(oldChar) < 0)
        return 0;
    CopyBeforeWrite();
    int replaced = 0;
    for (int i = 0; i < GetLength(); ++i)
    {
        if (m_pchData[i] == oldChar)
        {
            m_pchData[i] = newChar;
            ++replaced;
        }
    }
    return replaced;
}

// Counts the matches first, then builds the result in one block of the exact size. This string is
// untouched until the final assignment, so oldText may lie inside it; 0 also comes back when the
// result cannot be allocated.
int CWTLString::Replace(const char16_t* oldText, const char16_t* newText)
{
    const int oldLength = IsText(oldText) ? static_cast<int>(wtl::Length(oldText)) : 0;
    if (oldLength == 0)
        return 0;
    const CWTLString replacement(newText); // newText may lie inside this string
    const int newLength = replacement.GetLength();
    const int length = GetLength();
    const std::size_t oldBytes = static_cast<std::size_t>(oldLength) * sizeof(char16_t);

    int count = 0;
    for (int i = 0; i + oldLength <= length;)
    {
        if (std::memcmp(m_pchData + i, oldText, oldBytes) == 0)
        {
            ++count;
            // Matches do not overlap: in "aaa" the text "aa" counts once, and replacing it by "b"
            // gives length 3 - 1 = 2, "ba".
            i += oldLength;
        }
        else
        {
            ++i;
        }
    }
    if (count == 0)
        return 0;

    CWTLString result;
    const std::optional<int> total = GrownLength(length, newLength - oldLength, count);
    // A total of 0 leaves result on the shared empty block; the loop below then writes no
    // characters, as every piece is replaced by nothing.
    if (!total || !result.AllocBuffer(*total))
        return 0;
    char16_t* out = result.m_pchData;
    for (int i = 0; i < length;)
    {
        // Must accept the same matches as the counting loop, or out would run past the block sized
        // from count.
        if (i + oldLength <= length && std::memcmp(m_pchData + i, oldText, oldBytes) == 0)
        {
            std::memcpy(out, replacement.m_pchData, static_cast<std::size_t>(newLength) * sizeof(char16_t));
            out += newLength;
            i += oldLength;
        }
        else
        {
            *out++ = m_pchData[i++];
        }
    }
    *this = result;
    return count;
}

void CWTLString::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && wtl::IsSpace(m_pchData[n]))
        ++n;
    // One Delete for all leading spaces moves the rest of the text only once.
    if (n > 0)
        Delete(0, n);
}

void CWTLString::TrimRight()
{
    int end = GetLength();
    while (end > 0 && wtl::IsSpace(m_pchData[end - 1]))
        --end;
    if (end < GetLength())
        Delete(end, GetLength() - end);
}

// Gives a writable block of this string's own with room for minLength characters and the NUL. The
// stored length stays the old one until ReleaseBuffer sets it.
char16_t* CWTLString::GetBuffer(int minLength)
{
    CWTLStringData* block = GetData();
    const int length = block->nDataLength;
    if (minLength <= 0 && block == &g_emptyBlock.header)
        return m_pchData;
    if (block->nRefs.load() > 1 || minLength > block->nAllocLength || block == &g_emptyBlock.header)
    {
        // Holds a reference so that the old characters survive the Release until they are copied.
        const CWTLString old(*this);
        Release();
        // The larger of the two keeps the present text whole when minLength is smaller.
        if (!AllocBuffer(std::max(minLength, length)))
            return m_pchData;
        std::memcpy(m_pchData, old.m_pchData, static_cast<std::size_t>(length) * sizeof(char16_t));
        GetData()->nDataLength = length;
        m_pchData[length] = 0;
    }
    return m_pchData;
}

void CWTLString::ReleaseBuffer(int newLength)
{
    CWTLStringData* block = GetData();
    if (block == &g_emptyBlock.header)
        return;
    CopyBeforeWrite();
    // The copy may have moved the string to another block, so the header is fetched again.
    block = GetData();
    if (newLength < 0)
    {
        newLength = 0;
        // The search for the NUL stops at the block's capacity: after GetBuffer(10) and writing
        // "hello" with its NUL, the length becomes 5.
        while (newLength < block->nAllocLength && m_pchData[newLength] != 0)
            ++newLength;
    }
    // Keeps the NUL inside the block, which has one place beyond nAllocLength for it.
    newLength = std::min(newLength, block->nAllocLength);
    block->nDataLength = newLength;
    m_pchData[newLength] = 0;
}

// CWTLString: a reference-counted UTF-16 string with copy-on-write.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

// Header of a string's heap block; the characters and a NUL follow it.
struct CWTLStringData
{
    std::atomic<int32_t> nRefs; // strings sharing the block; negative: never shared by counting
    int32_t nDataLength;        // characters in use
    int32_t nAllocLength;       // characters the block holds, NUL not counted

    char16_t* data() { return reinterpret_cast<char16_t*>(this + 1); }
};

class CWTLString
{
  public:
    CWTLString();
    CWTLString(const CWTLString& other);
    CWTLString(const char16_t* text); // NOLINT: implicit like the framework's string
    CWTLString(const char16_t* text, int length);
    ~CWTLString();

    CWTLString& operator=(const CWTLString& other);
    CWTLString& operator=(const char16_t* text);

    int GetLength() const { return GetData()->nDataLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    operator const char16_t*() const { return m_pchData; } // NOLINT: implicit by design
    char16_t GetAt(int index) const { return m_pchData[index]; }

    int Compare(const char16_t* text) const;
    int CompareNoCase(const char16_t* text) const;

    CWTLString& operator+=(char16_t c);
    CWTLString& operator+=(const char16_t* text);
    CWTLString& operator+=(const CWTLString& other);
    friend CWTLString operator+(const CWTLString& left, const char16_t* right);

    int Find(char16_t c, int start = 0) const;
    int Find(const char16_t* text, int start = 0) const;

    CWTLString Left(int count) const;
    CWTLString Mid(int first, int count) const;
    CWTLString Mid(int first) const;

    int Delete(int index, int count = 1);
    int Replace(char16_t oldChar, char16_t newChar);
    int Replace(const char16_t* oldText, const char16_t* newText);
    void TrimLeft();
    void TrimRight();

    // Direct writing: the block is private and holds at least minLength
    // characters until ReleaseBuffer fixes the length (-1: up to the first NUL).
    char16_t* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    int GetAllocLength() const { return GetData()->nAllocLength; }

    // printf-style formatting with the wide conventions: "%s" takes a wide
    // (char16_t) text, "%S" a narrow (UTF-8) one; "%c"/"%C" likewise. "%n" is
    // not supported and writes nothing. Returns false for a null format.
    bool Format(const char16_t* format, ...);
    bool FormatV(const char16_t* format, va_list args);

  private:
    CWTLStringData* GetData() const { return reinterpret_cast<CWTLStringData*>(m_pchData) - 1; }
    void Init();
    void Release();
    bool AllocBuffer(int length);
    void AssignCopy(const char16_t* text, int length);
    void CopyBeforeWrite();
    bool AllocBeforeWrite(int length);
    void Append(const char16_t* text, int length);

    char16_t* m_pchData;
};

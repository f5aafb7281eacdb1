// XML element writers from which every XML dump of the stack is built, and their bounded text formatting.
#pragma once

#include <cstdint>

namespace HCWBACnetAPI
{

// printf into buf of len characters: at most len - 1 characters and a terminating zero.
// Returns the characters written; -1 when the text was cut to fit; 0 for a null buffer or len <= 0.
int FormatText(char* buf, int len, const char* format, ...) __attribute__((format(printf, 3, 4)));

// "<name/>", or "<fallbackName/>" when name is null.
int WriteXMLEmptyElement(char* buf, int len, const char* name, const char* fallbackName);
// "<name>"; 0 and nothing written when name is null.
int WriteXMLOpenElement(char* buf, int len, const char* name);
// "</name>"; 0 and nothing written when name is null.
int WriteXMLCloseElement(char* buf, int len, const char* name);
// The count characters of text with &, <, >, ' and " written as entities; same results as FormatText.
int WriteXMLEscapedText(char* buf, int len, const char* text, int count);

// Appends the pieces of one dump into a caller's buffer. Each piece is written into the space
// that is left; a piece that does not fit (negative count) fails the whole dump.
class XMLDumpBuilder
{
  public:
    XMLDumpBuilder(char* buf, int len) : out(buf), capacity(len) {}

    char* Cursor() const { return out + used; }
    int Left() const { return capacity - used; }
    bool Ok() const { return ok; }

    // Takes the result of a piece written at Cursor() into Left() characters.
    bool Add(int written);
    // A piece that must write something: 0 fails the dump as well.
    bool AddRequired(int written);

    bool Open(const char* name) { return ok && Add(WriteXMLOpenElement(Cursor(), Left(), name)); }
    bool Close(const char* name) { return ok && Add(WriteXMLCloseElement(Cursor(), Left(), name)); }

    // Characters written, or 0 when a piece failed.
    int Result() const { return ok ? used : 0; }

  private:
    char* out;
    int capacity;
    int used = 0;
    bool ok = true;
};

} // namespace HCWBACnetAPI

// Shared pieces of the service parameter classes: members written one behind the other, tags peeked
// within the octets given, and the XML dump of a constructed value.
#pragma once

#include <climits>
#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

constexpr int kContextClass = 1;
constexpr int kApplicationClass = 0;
constexpr uint16_t kOpeningTagLvt = 6;
constexpr uint16_t kClosingTagLvt = 7;

// Writes members one behind the other into a caller's buffer; the first piece that writes nothing
// makes the whole result 0.
class ServiceEncoder
{
  public:
    ServiceEncoder(uint8_t* buf, uint16_t len) : out(buf), capacity(buf == nullptr ? 0 : len) {}

    // The member under context tag number (SetTag just before its own Encode).
    bool Context(BACnetDataTypesBase& member, uint8_t number)
    {
        member.SetTag(kContextClass, number);
        return Put(member);
    }
    // The member under its own application tag.
    bool Application(BACnetDataTypesBase& member, uint8_t applicationTag)
    {
        member.SetTag(kApplicationClass, applicationTag);
        return Put(member);
    }
    bool Put(BACnetDataTypesBase& member)
    {
        return Took(ok ? member.Encode(out + used, static_cast<uint16_t>(capacity - used)) : 0);
    }
    bool Opening(uint8_t number) { return PairedTag(number, kOpeningTagLvt); }
    bool Closing(uint8_t number) { return PairedTag(number, kClosingTagLvt); }
    // Takes the count of a piece written at Cursor() into Left() octets.
    bool Took(uint16_t written)
    {
        if (!ok || written == 0 || written > capacity - used)
            ok = false;
        else
            used = static_cast<uint16_t>(used + written);
        return ok;
    }

    uint8_t* Cursor() const { return out + used; }
    uint16_t Left() const { return static_cast<uint16_t>(capacity - used); }
    bool Ok() const { return ok; }
    uint16_t Written() const { return used; }
    // Octets written, 0 when a piece failed or nothing was written.
    uint16_t Result() const { return ok ? used : 0; }

  private:
    bool PairedTag(uint8_t number, uint16_t lvt)
    {
        return Took(ok ? EncodeTagHeader(out + used, Left(), number, true, lvt, false) : 0);
    }

    uint8_t* out;
    uint16_t capacity;
    uint16_t used = 0;
    bool ok = true;
};

// The tag header at data[pos] read within len (nothing beyond len is looked at); header octets, 0 when
// no whole header lies there.
inline uint16_t PeekTag(const uint8_t* data, uint16_t len, uint16_t pos, BACnetTag& tag)
{
    if (data == nullptr || pos >= len)
    {
        tag.Clear();
        return 0;
    }
    return tag.Decode(data + pos, static_cast<uint16_t>(len - pos));
}

inline bool IsContextTag(const BACnetTag& tag)
{
    return tag.tagClass == kContextClass;
}

inline bool IsClosingTag(const BACnetTag& tag, uint8_t number)
{
    return tag.IsClosingTag() && tag.tagNumber == number;
}

// Decodes member from data[pos] within len and moves pos past it; false when it takes nothing.
inline bool DecodeMemberAt(BACnetDataTypesBase& member, const uint8_t* data, uint16_t len, uint16_t& pos)
{
    const uint16_t used = member.Decode(data + pos, static_cast<uint16_t>(len - pos));
    if (used == 0 || used > len - pos)
        return false;
    pos = static_cast<uint16_t>(pos + used);
    return true;
}

inline uint16_t ServiceFail(const char* text)
{
    BACnetTrace(text);
    return 0;
}

// One member of a dump: written under its element name, and it must write something.
inline bool DumpMember(XMLDumpBuilder& xml, BACnetDataTypesBase& member, const char* elementName)
{
    return xml.Ok() &&
           xml.AddRequired(member.ToXML(xml.Cursor(), static_cast<uint32_t>(xml.Left()), elementName));
}

// The dump of a constructed value: the empty element when not valid; otherwise the element name (when
// given), the type element, the members written by members(xml), and both closed. 0 when a piece fails.
template <class Members>
int WriteConstructedXML(char* buf, uint32_t len, const char* elementName, const char* typeName, bool isValid,
                        Members&& members)
{
    if (buf == nullptr || len == 0)
        return 0;
    const int cap = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    if (!isValid)
    {
        const int n = WriteXMLEmptyElement(buf, cap, elementName, typeName);
        return n < 0 ? 0 : n;
    }
    XMLDumpBuilder xml(buf, cap);
    xml.Open(elementName);
    xml.Open(typeName);
    if (xml.Ok())
        members(xml);
    xml.Close(typeName);
    xml.Close(elementName);
    return xml.Result();
}

// A type name written into a caller's buffer (0 when it does not fit).
inline int WriteTypeName(char* buf, int len, const char* typeName)
{
    const int n = FormatText(buf, len, "%s", typeName);
    return n < 0 ? 0 : n;
}

} // namespace HCWBACnetAPI

// Member-by-member reading, writing and XML dumping of constructed values, each member confined to the
// octets or characters left behind the members before it.
#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveBase.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

// Reads received octets from the front; nothing at or beyond len is ever read or handed on.
class MemberReader
{
  public:
    MemberReader(const uint8_t* data, uint16_t len) : octets(data), length(data == nullptr ? 0 : len) {}

    // The tag header at the position, without moving; false when none can be read there.
    bool PeekTag(TagHeader& tag) const;
    // Moves past the tag header at the position when it is an opening (or closing) tag of any number.
    bool SkipOpeningTag() { return SkipPairedTag(kOpening); }
    bool SkipClosingTag() { return SkipPairedTag(kClosing); }
    // Decodes member from the position (its own tag included) and moves past it; false when it fails.
    bool Decode(BACnetDataTypesBase& member);
    // Decodes the members one behind the other; false at the first that fails.
    bool Decode(std::initializer_list<BACnetDataTypesBase*> members);

    bool AtEnd() const { return position >= length; }
    uint16_t Consumed() const { return position; }

  private:
    static constexpr uint8_t kOpening = 6;
    static constexpr uint8_t kClosing = 7;
    bool SkipPairedTag(uint8_t lengthValueType);

    const uint8_t* octets;
    uint16_t length;
    uint16_t position = 0;
};

// Writes members one behind the other; after the first failure nothing more is written.
class MemberWriter
{
  public:
    MemberWriter(uint8_t* buf, uint16_t len) : out(buf), length(buf == nullptr ? 0 : len), ok(buf != nullptr)
    {
    }

    // The member under its own encoding tag.
    bool Member(BACnetDataTypesBase& member);
    // The members one behind the other, each under its own encoding tag.
    bool Members(std::initializer_list<BACnetDataTypesBase*> members);
    // The member under context tag number.
    bool ContextMember(BACnetDataTypesBase& member, uint8_t number)
    {
        member.SetTag(1, number);
        return Member(member);
    }
    bool OpeningTag(uint8_t number) { return PairedTag(number, 6); }
    bool ClosingTag(uint8_t number) { return PairedTag(number, 7); }
    // Fails the whole encoding (a member that must be written is missing).
    void Refuse() { ok = false; }

    // The octets written, 0 after any failure.
    uint16_t Result() const { return ok ? position : 0; }

  private:
    bool PairedTag(uint8_t number, uint8_t lengthValueType);

    uint8_t* out;
    uint16_t length;
    uint16_t position = 0;
    bool ok;
};

// Hands text to the trace hook and gives the failure result of a decode or encode.
inline uint16_t TraceFailure(const char* text)
{
    BACnetTrace(text);
    return 0;
}

// One member's dump under its element name; a dump that writes nothing fails the whole dump.
inline void AddMemberXML(XMLDumpBuilder& xml, BACnetDataTypesBase& member, const char* elementName)
{
    if (xml.Ok())
        xml.AddRequired(member.ToXML(xml.Cursor(), static_cast<uint32_t>(xml.Left()), elementName));
}

// The dump of a constructed value: the empty element of elementName (or of typeName) when it is not valid;
// otherwise elementName (nothing when null) around the type element around the members that
// members(XMLDumpBuilder&) adds. 0 when a piece does not fit or the members write nothing.
template <class Members>
int WriteConstructedXML(char* buf, uint32_t len, const char* elementName, const char* typeName, bool isValid,
                        Members&& members)
{
    char opening[104];
    if (FormatText(opening, sizeof opening, "<%s>", typeName) <= 0)
        return 0;
    return WriteValueXML(buf, len, elementName, typeName, isValid, opening,
                         [&members](char* at, int left)
                         {
                             XMLDumpBuilder xml(at, left);
                             members(xml);
                             return xml.Result();
                         });
}

// A member and the element name of its dump.
struct MemberXML
{
    BACnetDataTypesBase* member;
    const char* elementName;
};

// The dump of a constructed value whose members are all written, in the order given.
inline int WriteConstructedXML(char* buf, uint32_t len, const char* elementName, const char* typeName,
                               bool isValid, std::initializer_list<MemberXML> members)
{
    return WriteConstructedXML(buf, len, elementName, typeName, isValid,
                               [members](XMLDumpBuilder& xml)
                               {
                                   for (const MemberXML& m : members)
                                       AddMemberXML(xml, *m.member, m.elementName);
                               });
}

} // namespace HCWBACnetAPI

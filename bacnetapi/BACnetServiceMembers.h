// Member tables of the context-tagged service parameters: one decode loop, one sequential writer and one
// XML dump serve every class whose members each sit under a context tag number of their own.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetMemberCodec.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

// How a member sits under its context tag number n.
enum class MemberForm : uint8_t
{
    Tagged,    // its own encoding, tagged [n]
    Wrapped,   // between opening and closing tag n, which the owner reads and writes
    Enclosing, // the member reads and writes its own opening and closing tag n
    Bare,      // the member's own fields, with no tag of its own around them
    // between opening and closing tag n, the closing one read by the member itself and written by the owner
    ClosedByMember,
};

// One member of a service: its context tag number, the member, the element name of its dump, whether it
// may be absent (then written and dumped only when valid) and whether its dump is masked (a password).
struct ContextMemberRow
{
    uint8_t tag;
    BACnetDataTypesBase* member;
    const char* elementName;
    bool optional = false;
    MemberForm form = MemberForm::Tagged;
    bool masked = false;
};
using ContextMemberTable = std::span<const ContextMemberRow>;

// What a class's own handler did with a tag of the decode loop.
enum class TagOutcome : uint8_t
{
    NotMine, // the table decides
    Taken,   // the handler moved the position past what it read
    Stop,    // the loop ends here, the tag unread
    Failed,  // the whole decode fails
};

// The position of a decode loop within its octets, as a class's own handler sees it.
struct DecodeCursor
{
    const uint8_t* data;
    uint16_t len;
    uint16_t pos;

    bool AtEnd() const { return pos >= len; }
    // The tag header at the position; 0 when none can be read there.
    uint16_t Peek(BACnetTag& tag) const { return PeekTag(data, len, pos, tag); }
    // Decodes member from the position and moves past it; false when it takes nothing.
    bool Decode(BACnetDataTypesBase& member) { return DecodeMemberAt(member, data, len, pos); }
    // Moves past an opening (or closing) tag of number; false when another tag is there.
    bool SkipOpening(uint8_t number);
    bool SkipClosing(uint8_t number);
};

// Rules of one decode loop.
struct ContextLoopRules
{
    // A closing tag ends the loop without being consumed (else it goes to the member of its number).
    bool closingEnds = true;
};

// The row of tag number, or null.
const ContextMemberRow* FindContextRow(ContextMemberTable rows, uint8_t tag);

// Decodes the row's member at the cursor in its form; false on failure.
bool DecodeContextRow(const ContextMemberRow& row, DecodeCursor& at);

// The decode loop: while octets remain, the tag at the position (one that cannot be read fails), a closing
// tag ends the loop when the rules say so, a tag that is not of context class fails; the handler sees the
// tag first, then the row of its number decodes the member (no row fails). False on failure; at.pos is
// then where the loop stopped.
template <class Handler>
bool DecodeContextLoop(DecodeCursor& at, ContextMemberTable rows, ContextLoopRules rules, Handler&& handler)
{
    while (!at.AtEnd())
    {
        BACnetTag tag;
        if (at.Peek(tag) == 0)
            return false;
        if (rules.closingEnds && tag.IsClosingTag())
            return true;
        if (!IsContextTag(tag))
            return false;
        switch (handler(tag, at))
        {
        case TagOutcome::Taken:
            continue;
        case TagOutcome::Stop:
            return true;
        case TagOutcome::Failed:
            return false;
        case TagOutcome::NotMine:
            break;
        }
        const ContextMemberRow* row = FindContextRow(rows, tag.tagNumber);
        if (row == nullptr || !DecodeContextRow(*row, at))
            return false;
    }
    return true;
}

inline bool DecodeContextLoop(DecodeCursor& at, ContextMemberTable rows, ContextLoopRules rules = {})
{
    return DecodeContextLoop(at, rows, rules,
                             [](const BACnetTag&, DecodeCursor&) { return TagOutcome::NotMine; });
}

// Writes the rows in order, optional ones only when valid; false once the writer has failed.
bool EncodeContextRows(MemberWriter& out, ContextMemberTable rows);

// Dumps the rows in order under their element names, optional ones only when valid, passwords masked.
void AddContextRowsXML(XMLDumpBuilder& xml, ContextMemberTable rows);

// The whole dump of a service whose members are the rows.
inline int WriteContextRowsXML(char* buf, uint32_t len, const char* elementName, const char* typeName,
                               bool isValid, ContextMemberTable rows)
{
    return WriteConstructedXML(buf, len, elementName, typeName, isValid,
                               [rows](XMLDumpBuilder& xml) { AddContextRowsXML(xml, rows); });
}

// elementName (nothing when null) around typeName around the members that members(XMLDumpBuilder&)
// adds, whether the value is valid or not, and also when the members write nothing; 0 when a piece fails.
template <class Members>
int WriteElementsXML(char* buf, uint32_t len, const char* elementName, const char* typeName,
                     Members&& members)
{
    if (buf == nullptr || len == 0)
        return 0;
    XMLDumpBuilder xml(buf, len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len));
    xml.Open(elementName);
    if (xml.Ok())
        xml.AddRequired(WriteXMLOpenElement(xml.Cursor(), xml.Left(), typeName));
    members(xml);
    if (xml.Ok())
        xml.AddRequired(WriteXMLCloseElement(xml.Cursor(), xml.Left(), typeName));
    xml.Close(elementName);
    return xml.Result();
}

// The empty element of elementName (or typeName) when not valid, else WriteElementsXML: for values whose
// members may all be absent (an empty list).
template <class Members>
int WriteContainerXML(char* buf, uint32_t len, const char* elementName, const char* typeName, bool isValid,
                      Members&& members)
{
    if (buf == nullptr || len == 0)
        return 0;
    if (!isValid)
    {
        const int n =
            WriteXMLEmptyElement(buf, len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len),
                                 elementName, typeName);
        return n < 0 ? 0 : n;
    }
    return WriteElementsXML(buf, len, elementName, typeName, members);
}

// Decodes the rows one behind the other, each from a tag of its own number; false at the first failure.
bool DecodeContextSequence(DecodeCursor& at, ContextMemberTable rows);

// The text every password of the stack is dumped as.
inline constexpr char kBACnetPasswordMask[] = "********";

// A password's element with the mask in place of its characters (the character set is kept).
void AddPasswordXML(XMLDumpBuilder& xml, const BACnetPrimitiveCharSTRING& password, const char* elementName);

// An enumerated choice held as one member per value, the member that is valid telling the value.
using EnumChoiceGroup = std::span<BACnetPrimitiveENUM* const>;

// The first valid member of the group, or null.
BACnetPrimitiveENUM* FirstValidChoice(EnumChoiceGroup group);

// Decodes the enumerated value at the cursor into the member of its value; a value beyond the group goes
// to the last member when lastTakesRest, else fails.
bool DecodeEnumChoice(EnumChoiceGroup group, bool lastTakesRest, DecodeCursor& at);

// Copies every member of a group from the same members of another object; false at the first failure.
bool AssignChoiceGroup(EnumChoiceGroup target, std::span<const BACnetPrimitiveENUM* const> source);

// The virtual operations of a service whose members are exactly the rows of its table, in wire order.
// Derived gives Rows(), kTypeName (its XML type name), kClassName (for the trace texts) and
// kClosingEnds (whether a closing tag ends its decode loop).
template <class Derived> class BACnetTableService : public BACnetDataTypesBase
{
  public:
    // The base reset, then every member's.
    void Reset() override
    {
        BACnetDataTypesBase::Reset();
        for (const ContextMemberRow& row : Self().Rows())
            row.member->Reset();
    }
    int ToXML(char* buf, uint32_t len, const char* elementName) override
    {
        return WriteContextRowsXML(buf, len, elementName, Derived::kTypeName, valid, Self().Rows());
    }
    uint16_t Decode(const uint8_t* data, uint16_t len) override
    {
        if (data == nullptr || len == 0)
            return Fail("Decode - Invalid prameters");
        Reset();
        DecodeCursor at{data, len, 0};
        if (!DecodeContextLoop(at, Self().Rows(), {.closingEnds = Derived::kClosingEnds}))
            return Fail("Decode - Could not decode member");
        valid = true;
        return at.pos;
    }
    uint16_t Encode(uint8_t* buf, uint16_t len) override
    {
        if (buf == nullptr || len == 0)
            return Fail("Encode - Invalid prameters");
        MemberWriter out(buf, len);
        EncodeContextRows(out, Self().Rows());
        return out.Result();
    }
    int GetTypeName(char* buf, int len) const { return WriteTypeName(buf, len, Derived::kTypeName); }

  protected:
    BACnetTableService() = default;
    static constexpr bool kClosingEnds = true;

    static uint16_t Fail(const char* reason)
    {
        char text[160];
        FormatText(text, sizeof text, "%s::%s", Derived::kClassName, reason);
        return ServiceFail(text);
    }

  private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// Copies a growable list element by element (the element's Assign); false, with the list cut to the
// elements copied so far, when one fails.
template <class List> bool AssignList(List& target, const List& source)
{
    target.clear();
    target.reserve(source.size());
    for (const auto& element : source)
    {
        target.emplace_back();
        if (!target.back().Assign(element))
        {
            target.pop_back();
            return false;
        }
    }
    return true;
}

} // namespace HCWBACnetAPI

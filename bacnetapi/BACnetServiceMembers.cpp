// Member tables of the context-tagged service parameters: the decode of one row, the writer and the dump.
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

namespace
{

// Walks tables that tie each service parameter to a context tag and a form, so that one set of
// loops decodes, encodes and dumps many services. Decoding moves a shared cursor row by row, while
// encoding and dumping pass over optional members that are not valid. The form tells who handles
// the enclosing tags, the table code or the member itself, and must suit the member's own decoder.
// Groups of enumerated members, where one valid member stands for the choice, are handled
// separately.
bool SkipPaired(DecodeCursor& at, uint8_t number, bool opening)
{
    BACnetTag tag;
    const uint16_t used = at.Peek(tag);
    if (used == 0 || tag.tagNumber != number || !(opening ? tag.IsOpeningTag() : tag.IsClosingTag()))
        return false;
    // Moved only on a match, so a failed skip leaves the cursor in place.
    at.pos = static_cast<uint16_t>(at.pos + used);
    return true;
}

} // namespace

bool DecodeCursor::SkipOpening(uint8_t number)
{
    return SkipPaired(*this, number, true);
}

bool DecodeCursor::SkipClosing(uint8_t number)
{
    return SkipPaired(*this, number, false);
}

// The first row with the tag wins; null when none has it.
const ContextMemberRow* FindContextRow(ContextMemberTable rows, uint8_t tag)
{
    for (const ContextMemberRow& row : rows)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

// On failure the cursor is not put back: a wrapped row may already have passed its opening tag.
bool DecodeContextRow(const ContextMemberRow& row, DecodeCursor& at)
{
    switch (row.form)
    {
    case MemberForm::Bare:
        return at.Decode(*row.member);
    // The member's decoder consumes the closing tag, so none is skipped here.
    case MemberForm::ClosedByMember:
        return at.SkipOpening(row.tag) && at.Decode(*row.member);
    case MemberForm::Wrapped:
        return at.SkipOpening(row.tag) && at.Decode(*row.member) && at.SkipClosing(row.tag);
    // The opening tag is checked but not passed, because the member reads it itself.
    case MemberForm::Enclosing:
    {
        BACnetTag tag;
        return at.Peek(tag) != 0 && tag.IsOpeningTag() && tag.tagNumber == row.tag && at.Decode(*row.member);
    }
    case MemberForm::Tagged:
        break;
    }
    BACnetTag tag;
    // Opening and closing tags carry numbers too, so a matching number alone is not enough.
    return at.Peek(tag) != 0 && IsContextTag(tag) && tag.tagNumber == row.tag && !tag.IsOpeningTag() &&
           !tag.IsClosingTag() && at.Decode(*row.member);
}

// The optional flag is not consulted, so every row must be present, in table order.
bool DecodeContextSequence(DecodeCursor& at, ContextMemberTable rows)
{
    for (const ContextMemberRow& row : rows)
        if (!DecodeContextRow(row, at))
            return false;
    return true;
}

bool EncodeContextRows(MemberWriter& out, ContextMemberTable rows)
{
    for (const ContextMemberRow& row : rows)
    {
        if (row.optional && !row.member->IsValid())
            continue;
        switch (row.form)
        {
        case MemberForm::Tagged:
            out.ContextMember(*row.member, row.tag);
            break;
        case MemberForm::Bare:
            out.Member(*row.member);
            break;
        // Both forms encode alike; they differ only in who reads the closing tag.
        case MemberForm::Wrapped:
        case MemberForm::ClosedByMember:
            out.OpeningTag(row.tag);
            out.Member(*row.member);
            out.ClosingTag(row.tag);
            break;
        case MemberForm::Enclosing:
            out.ContextMember(*row.member, row.tag);
            break;
        }
    }
    return out.Result() != 0;
}

void AddContextRowsXML(XMLDumpBuilder& xml, ContextMemberTable rows)
{
    for (const ContextMemberRow& row : rows)
    {
        if (row.optional && !row.member->IsValid())
            continue;
        // The cast is unchecked: a masked row must hold a character string.
        if (row.masked)
            AddPasswordXML(xml, static_cast<const BACnetPrimitiveCharSTRING&>(*row.member), row.elementName);
        else
            AddMemberXML(xml, *row.member, row.elementName);
    }
}

void AddPasswordXML(XMLDumpBuilder& xml, const BACnetPrimitiveCharSTRING& password, const char* elementName)
{
    // A fixed text without its terminator, so the dumped length does not follow the password's.
    BACnetPrimitiveCharSTRING mask(kBACnetPasswordMask, sizeof kBACnetPasswordMask - 1);
    mask.characterSet = password.characterSet;
    mask.SetValid(password.IsValid());
    AddMemberXML(xml, mask, elementName);
}

BACnetPrimitiveENUM* FirstValidChoice(EnumChoiceGroup group)
{
    for (BACnetPrimitiveENUM* member : group)
        if (member->IsValid())
            return member;
    return nullptr;
}

bool DecodeEnumChoice(EnumChoiceGroup group, bool lastTakesRest, DecodeCursor& at)
{
    BACnetPrimitiveENUM value;
    if (group.empty() || !at.Decode(value))
        return false;
    if (value.value >= group.size() && !lastTakesRest)
        return false;
    // In a group of 3, value 7 goes to index 2 if the last member takes the rest; that member is
    // assigned the 7, not the index.
    const size_t index = value.value < group.size() ? value.value : group.size() - 1;
    return group[index]->Assign(&value);
}

bool AssignChoiceGroup(EnumChoiceGroup target, std::span<const BACnetPrimitiveENUM* const> source)
{
    if (target.size() != source.size())
        return false;
    // A failure part way leaves the earlier members already assigned.
    for (size_t i = 0; i < target.size(); ++i)
        if (!target[i]->Assign(source[i]))
            return false;
    return true;
}

} // namespace HCWBACnetAPI

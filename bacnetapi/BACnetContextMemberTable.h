// Service parameters read as context-tagged members: the tag number picks the member from a table, and
// no member is ever handed a tag it cannot begin with (a primitive never reads a paired tag).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetMemberCodec.h"
#include "bacnetapi/BACnetTag.h"

namespace HCWBACnetAPI
{

inline bool IsOpeningTag(const TagHeader& tag)
{
    return tag.contextSpecific && !tag.extendedLength && tag.lengthValueType == 6;
}

inline bool IsClosingTag(const TagHeader& tag)
{
    return tag.contextSpecific && !tag.extendedLength && tag.lengthValueType == 7;
}

inline bool IsPairedTag(const TagHeader& tag)
{
    return IsOpeningTag(tag) || IsClosingTag(tag);
}

// One member of a context-tagged parameter list.
struct ContextMemberRow
{
    uint8_t tagNumber;
    BACnetDataTypesBase* member;
    // The member is enclosed: it begins with its own opening tag (an any-value). Any other member is a
    // primitive whose tag carries its length.
    bool enclosed = false;
};

// What a closing tag between the members means.
enum class ClosingTagRule : uint8_t
{
    Fails,    // the parameters never contain one at their own level
    EndsList, // the parameters end in front of it; it is left unread
};

// Reads members from the position until the octets end (or, by the rule, a closing tag). False when a
// tag cannot be read, is of the application class, has no row, does not suit its member (a paired tag
// for a primitive, anything but an opening tag for an enclosed member), or its member fails to decode.
bool ReadContextMembers(MemberReader& in, std::initializer_list<ContextMemberRow> rows, ClosingTagRule rule);

// Decodes a member that must begin with a plain tag (no opening or closing tag) at the position.
bool ReadPlainMember(MemberReader& in, BACnetDataTypesBase& member);

// Steps over the closing tag of number at the position; false when the tag there is anything else.
bool SkipClosingTag(MemberReader& in, uint8_t number);

} // namespace HCWBACnetAPI

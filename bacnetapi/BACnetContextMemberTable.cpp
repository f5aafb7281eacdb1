// Table-driven reading of context-tagged service parameters within the octets given.
#include "bacnetapi/BACnetContextMemberTable.h"

namespace HCWBACnetAPI
{

// Walks context-tagged parameters by peeking at each tag, finding its row by number and letting
// that member decode from the same position, its own tag included. Empty input succeeds, members
// may come in any order, and a member that never appeared is not reported, so callers check
// required ones themselves.
bool ReadContextMembers(MemberReader& in, std::initializer_list<ContextMemberRow> rows, ClosingTagRule rule)
{
    while (!in.AtEnd())
    {
        TagHeader tag;
        if (!in.PeekTag(tag) || !tag.contextSpecific)
            return false;
        // Tested before the table lookup, since a closing tag may carry the same number as a row.
        if (IsClosingTag(tag))
            return rule == ClosingTagRule::EndsList;
        const ContextMemberRow* row = nullptr;
        for (const ContextMemberRow& candidate : rows)
            if (candidate.tagNumber == tag.tagNumber)
                row = &candidate;
        if (row == nullptr || row->enclosed != IsOpeningTag(tag) || !in.Decode(*row->member))
            return false;
    }
    return true;
}

bool ReadPlainMember(MemberReader& in, BACnetDataTypesBase& member)
{
    TagHeader tag;
    return in.PeekTag(tag) && !IsPairedTag(tag) && in.Decode(member);
}

bool SkipClosingTag(MemberReader& in, uint8_t number)
{
    TagHeader tag;
    return in.PeekTag(tag) && IsClosingTag(tag) && tag.tagNumber == number && in.SkipClosingTag();
}

} // namespace HCWBACnetAPI

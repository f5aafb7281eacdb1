// Shared pieces of the service parameter classes: tags peeked and members decoded at a position within
// the octets given (so that a walk can also pass over a tag header alone), and failure texts.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetMemberCodec.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

constexpr int kContextClass = 1;
constexpr int kApplicationClass = 0;

// The member under its own application tag.
inline bool ApplicationMember(MemberWriter& out, BACnetDataTypesBase& member, uint8_t applicationTag)
{
    member.SetTag(kApplicationClass, applicationTag);
    return out.Member(member);
}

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

// A type name written into a caller's buffer (0 when it does not fit).
inline int WriteTypeName(char* buf, int len, const char* typeName)
{
    const int n = FormatText(buf, len, "%s", typeName);
    return n < 0 ? 0 : n;
}

} // namespace HCWBACnetAPI

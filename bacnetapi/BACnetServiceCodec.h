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

// The walk shared by the read access specification and the read access result: the object identifier
// under context tag 0 and a list between opening and closing tag 1, whose entries readList(pos) reads up
// to a closing tag (false fails the walk). The octets through the closing tag 1, or, when the octets end
// before a list, those of the object identifier; 0 on failure.
template <class ReadList>
uint16_t DecodeObjectAndList(BACnetDataTypesBase& objectIdentifier, const uint8_t* data, uint16_t len,
                             const char* failText, ReadList&& readList)
{
    constexpr uint8_t kObjectTag = 0;
    constexpr uint8_t kListTag = 1;
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        const uint16_t header = PeekTag(data, len, pos, tag);
        if (header == 0 || !IsContextTag(tag))
            return ServiceFail(failText);
        if (tag.tagNumber == kObjectTag)
        {
            if (!DecodeMemberAt(objectIdentifier, data, len, pos))
                return ServiceFail(failText);
            continue;
        }
        if (tag.tagNumber != kListTag || !tag.IsOpeningTag())
            return ServiceFail(failText);
        pos = static_cast<uint16_t>(pos + header);
        if (!readList(pos))
            return 0;
        const uint16_t closing = PeekTag(data, len, pos, tag);
        if (closing == 0 || !IsClosingTag(tag, kListTag))
            return ServiceFail(failText);
        return static_cast<uint16_t>(pos + closing);
    }
    return pos;
}

// A type name written into a caller's buffer (0 when it does not fit).
inline int WriteTypeName(char* buf, int len, const char* typeName)
{
    const int n = FormatText(buf, len, "%s", typeName);
    return n < 0 ? 0 : n;
}

} // namespace HCWBACnetAPI

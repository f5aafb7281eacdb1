// Members read under their own application tags, and service decodes that must take at least one octet.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

// Decodes member from an application tag at the position (a context tag, which may be an opening or
// closing tag, is never handed to it); false when the tag is not there or the member fails.
inline bool DecodeApplicationMember(DecodeCursor& at, BACnetDataTypesBase& member)
{
    BACnetTag tag;
    return at.Peek(tag) != 0 && !IsContextTag(tag) && at.Decode(member);
}

// The members one behind the other, each from its own application tag; false at the first failure.
inline bool DecodeApplicationSequence(DecodeCursor& at, std::initializer_list<BACnetDataTypesBase*> members)
{
    for (BACnetDataTypesBase* member : members)
        if (!DecodeApplicationMember(at, *member))
            return false;
    return true;
}

// A table service whose parameters end at a closing tag: one at the very start leaves no request, so
// that decode fails and the object stays not valid.
template <class Derived> class BACnetNonEmptyTableService : public BACnetTableService<Derived>
{
  public:
    uint16_t Decode(const uint8_t* data, uint16_t len) override
    {
        const uint16_t used = BACnetTableService<Derived>::Decode(data, len);
        if (used == 0)
            this->valid = false;
        return used;
    }
};

} // namespace HCWBACnetAPI

// Member-by-member reading and writing of constructed values within the given length.
#include "bacnetapi/BACnetMemberCodec.h"

#include "bacnetapi/ByteReader.h"

namespace HCWBACnetAPI
{

bool MemberReader::PeekTag(TagHeader& tag) const
{
    if (AtEnd())
        return false;
    ByteReader in(octets + position, length - position);
    return ReadTagHeader(in, tag);
}

// The position moves only after every check has passed, so a caller can try another reading after
// false. The extendedLength test keeps a value whose length, given in extended form, is 6 or 7
// from passing as an opening or closing tag.
bool MemberReader::SkipPairedTag(uint8_t lengthValueType)
{
    if (AtEnd())
        return false;
    ByteReader in(octets + position, length - position);
    TagHeader tag;
    if (!ReadTagHeader(in, tag) || !tag.contextSpecific || tag.extendedLength ||
        tag.lengthValueType != lengthValueType)
        return false;
    position = static_cast<uint16_t>(position + in.Consumed());
    return true;
}

bool MemberReader::Decode(BACnetDataTypesBase& member)
{
    if (octets == nullptr)
        return false;
    const uint16_t left = static_cast<uint16_t>(length - position);
    const uint16_t used = member.Decode(octets + position, left);
    // A count of 0 is the failure signal. A count above left would carry position past length, and
    // the next length - position would then wrap to a huge uint16_t.
    if (used == 0 || used > left)
        return false;
    position = static_cast<uint16_t>(position + used);
    return true;
}

// On failure the members before the failing one stay decoded, and the position rests behind the
// last good one.
bool MemberReader::Decode(std::initializer_list<BACnetDataTypesBase*> members)
{
    for (BACnetDataTypesBase* member : members)
        if (!Decode(*member))
            return false;
    return true;
}

bool MemberWriter::Members(std::initializer_list<BACnetDataTypesBase*> members)
{
    // Single results can be ignored because ok, once false, turns each later Member call into a
    // no-op.
    for (BACnetDataTypesBase* member : members)
        Member(*member);
    return ok;
}

bool MemberWriter::Member(BACnetDataTypesBase& member)
{
    if (!ok)
        return false;
    const uint16_t left = static_cast<uint16_t>(length - position);
    // A full buffer counts as a failure without calling Encode, so no member is handed a
    // zero-length space.
    const uint16_t written = left == 0 ? 0 : member.Encode(out + position, left);
    if (written == 0 || written > left)
    {
        ok = false;
        return false;
    }
    position = static_cast<uint16_t>(position + written);
    return true;
}

bool MemberWriter::PairedTag(uint8_t number, uint8_t lengthValueType)
{
    if (!ok)
        return false;
    const uint16_t left = static_cast<uint16_t>(length - position);
    const uint8_t written =
        left == 0 ? 0 : EncodeTagHeader(out + position, left, number, true, lengthValueType, false);
    if (written == 0)
    {
        ok = false;
        return false;
    }
    position = static_cast<uint16_t>(position + written);
    return true;
}

} // namespace HCWBACnetAPI

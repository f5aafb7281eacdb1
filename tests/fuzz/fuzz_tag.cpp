// Fuzz target: the tag header decoders given arbitrary octets, and re-encoding what they decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bacnetapi/BACnetTag.h"

using namespace HCWBACnetAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read beyond the given length is caught.
    const uint16_t len = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    auto octets = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    if (len > 0)
        std::memcpy(octets.get(), data, len);
    const uint8_t* p = len == 0 ? nullptr : octets.get();

    uint8_t number = 0, lvt = 0;
    int context = 0;
    const uint8_t tagOctets = DecodeTagOctet(p, len, &number, &context, &lvt);
    if (tagOctets > len)
        std::abort();

    int ok = 0;
    uint16_t extra = 0;
    DecodeExtendedLength(p, len, &ok, &extra);
    if (ok && tagOctets + extra > len)
        std::abort();

    uint16_t word = 0;
    DecodeUInt16(&word, p, len);

    // Walk the octets as a sequence of tags, stepping over each content.
    size_t offset = 0;
    while (offset < len)
    {
        BACnetTag tag;
        const uint16_t used = tag.Decode(p + offset, static_cast<uint16_t>(len - offset));
        if (used == 0)
            break;
        if (used > len - offset || !tag.IsValid())
            std::abort();
        uint8_t out[8];
        // Value mode writes lengths above 7 in the extended form; tag numbers above 15 cannot be Set.
        if (tag.tagNumber <= 15)
        {
            BACnetTag copy(tag.tagNumber, tag.tagClass, tag.lengthValueType);
            copy.Encode(out, sizeof out);
        }
        EncodeTagHeader(out, sizeof out, tag.tagNumber, tag.tagClass == 1, tag.lengthValueType, true);
        const size_t content = tag.IsOpeningTag() || tag.IsClosingTag() ? 0 : tag.lengthValueType;
        if (content > len - offset - used)
            break;
        offset += used + content;
    }
    return 0;
}

// Fuzz target: every primitive decoder on arbitrary octets; what decodes is re-encoded, printed and dumped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"

using namespace HCWBACnetAPI;

namespace
{

// Runs one value through decode, encode, print and dump. The only result checked is the octet
// count from Decode. The selector fixes every buffer size, so an input replays identically.
void Exercise(BACnetPrimitiveBase& value, const uint8_t* data, uint16_t len, uint8_t selector)
{
    const uint16_t used = value.Decode(data, len);
    if (used > len)
        std::abort();
    // Nothing decoded, so there is no value to encode or print.
    if (used == 0)
        return;
    // The re-encoding goes into a buffer whose size the input chooses.
    const uint16_t outLen = static_cast<uint16_t>(selector % 64 + 1) * 8;
    // Holds 8 to 512 octets; selector 53 gives (53 + 1) * 8 = 432.
    auto out = std::make_unique<uint8_t[]>(outLen);
    value.Encode(out.get(), outLen);
    // Odd selectors change the tag before the second encoding, using the upper four bits: 53 gives
    // 3.
    if (selector & 1)
        value.SetTag(1, selector >> 4);
    // The size passed is 1 to 16 and never exceeds outLen, so the buffer is large enough even
    // though the encoder is told of less room. Selector 53 passes 6.
    value.Encode(out.get(), static_cast<uint16_t>(selector % 16 + 1));

    const int textLen = selector % 40 + 1;
    auto text = std::make_unique<char[]>(static_cast<size_t>(textLen));
    value.ToString(text.get(), textLen);
    const uint32_t xmlLen = selector % 120 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    value.ToXML(xml.get(), xmlLen, (selector & 2) ? "element" : nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    // Clamped before the cast, since 65536 octets would otherwise wrap to a length of 0.
    const uint16_t len = static_cast<uint16_t>(size - 1 > 0xFFFF ? 0xFFFF : size - 1);
    // Sized exactly to the octets, so a read past the end leaves the allocation.
    auto input = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    if (len > 0)
        std::memcpy(input.get(), data + 1, len);
    // With no octets the decoders get a null pointer and length 0.
    const uint8_t* p = len == 0 ? nullptr : input.get();

    BACnetPrimitiveNULL null;
    BACnetPrimitiveBOOL boolean;
    BACnetPrimitiveUINT uint;
    BACnetPrimitiveINT sint;
    BACnetPrimitiveREAL real;
    BACnetPrimitiveDOUBLE dbl;
    BACnetPrimitiveENUM enumerated;
    // The string values are large; keep them off the stack.
    auto octets = std::make_unique<BACnetPrimitiveOctSTRING>();
    auto chars = std::make_unique<BACnetPrimitiveCharSTRING>();
    auto bits = std::make_unique<BACnetPrimitiveBitSTRING>();
    BACnetPrimitiveDATE date;
    BACnetPrimitiveTIME time;
    BACnetPrimitiveObjectIdentifier object;
    // Borrowed pointers: the locals and unique_ptrs above own the values and outlive the loop.
    BACnetPrimitiveBase* values[] = {&null,        &boolean,    &uint,      &sint, &real, &dbl,   &enumerated,
                                     octets.get(), chars.get(), bits.get(), &date, &time, &object};
    for (BACnetPrimitiveBase* value : values)
        Exercise(*value, p, len, selector);
    return 0;
}

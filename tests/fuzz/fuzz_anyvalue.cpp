// Fuzz target: the any-value container decoded from arbitrary octets; what decodes is re-encoded, printed
// with and without property names, dumped as XML and copied, all into buffers whose sizes the input picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"

using namespace HCWBACnetAPI;

namespace
{

// The properties whose values are shown with names, and one that is not.
constexpr uint16_t kProperties[] = {35,  52,  96,  97,  111, 36,  37,  79,  100,
                                    103, 112, 117, 122, 158, 160, 161, 163, 85};

void Exercise(BACnetAbstractSyntaxType& value, uint8_t selector)
{
    const uint16_t outLen = static_cast<uint16_t>((selector % 64 + 1) * 8);
    auto out = std::make_unique<uint8_t[]>(outLen);
    value.SetTag(1, selector >> 4);
    if (value.Encode(out.get(), outLen) > outLen)
        std::abort();

    const int textLen = selector % 200 + 1;
    auto text = std::make_unique<char[]>(static_cast<size_t>(textLen));
    if (value.ToString(text.get(), textLen) >= textLen)
        std::abort();
    const uint16_t property = kProperties[selector % (sizeof kProperties / sizeof kProperties[0])];
    if (value.ToEnumeratedString(text.get(), textLen, property) >= textLen)
        std::abort();

    const uint32_t xmlLen = selector % 250 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    if (value.ToXML(xml.get(), xmlLen, (selector & 2) ? "value" : nullptr) >= static_cast<int>(xmlLen))
        std::abort();

    for (uint16_t i = 0; i < value.GetCount(); ++i)
        value.GetPrimitiveUINT(i), value.GetPrimitiveBitSTRING(i), value.GetPrimitiveENUM(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const FuzzInput input(data, size);
    const uint8_t selector = input.selector;
    const uint16_t len = input.len;

    BACnetAbstractSyntaxType value;
    const uint16_t used = value.Decode(input.Octets(), len);
    if (used > len)
        std::abort();
    if (value.GetCount() == 0)
        return 0;
    Exercise(value, selector);

    // A copy shares the elements and outlives the original.
    auto copy = std::make_unique<BACnetAbstractSyntaxType>();
    copy->Set(&value);
    value.Reset();
    Exercise(*copy, static_cast<uint8_t>(selector + 1));
    return 0;
}

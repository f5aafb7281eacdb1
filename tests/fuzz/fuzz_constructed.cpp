// Fuzz target: the decoders of the constructed and event parameter types given arbitrary octets; what decodes
// is re-encoded, dumped as XML and copied, into buffers whose sizes the input picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetRecipient.h"
#include "bacnetapi/BACnetTimeStamp.h"

using namespace HCWBACnetAPI;

namespace
{

// T needs Decode, SetTag, Encode, ToXML and Assign; a returned length that breaks its bound aborts
// the run.
template <class T> void Exercise(const uint8_t* data, uint16_t len, uint8_t selector)
{
    T value;
    const uint16_t used = value.Decode(data, len);
    if (used > len)
        std::abort();
    if (used == 0)
        return;
    // From 1 to 64 octets, so the encoding often may not fit: selector 64 gives one octet and tag
    // number 4.
    const uint16_t outLen = static_cast<uint16_t>(selector % 64 + 1);
    auto out = std::make_unique<uint8_t[]>(outLen);
    value.SetTag(1, selector >> 4);
    if (value.Encode(out.get(), outLen) > outLen)
        std::abort();

    // From 1 to 1021 characters. The length returned must stay below the size, whereas Encode may
    // fill its buffer exactly.
    const uint32_t xmlLen = static_cast<uint32_t>(selector) * 4 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    if (value.ToXML(xml.get(), xmlLen, (selector & 2) ? "element" : nullptr) >= static_cast<int>(xmlLen))
        std::abort();

    // Destroyed before value, so storage both believed they owned would be freed twice here.
    T copy;
    copy.Assign(&value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const FuzzInput input(data, size);
    const uint8_t selector = input.selector;
    const uint16_t len = input.len;
    // Null with len 0 when the input is the selector alone, so the decoders must accept that too.
    const uint8_t* p = input.Octets();

    // Each type decodes the same octets from the start, independently of the others.
    Exercise<BACnetAddress>(p, len, selector);
    Exercise<BACnetDateTime>(p, len, selector);
    Exercise<BACnetDeviceObjectPropertyReference>(p, len, selector);
    Exercise<BACnetError>(p, len, selector);
    Exercise<BACnetTimeStamp>(p, len, selector);
    Exercise<BACnetRecipient>(p, len, selector);
    Exercise<BACnetRecipientProcess>(p, len, selector);
    return 0;
}

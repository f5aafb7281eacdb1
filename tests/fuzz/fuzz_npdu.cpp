// Fuzz target: the network-layer header decoder given arbitrary octets; what decodes is re-encoded and
// dumped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/CBACnetAPINPDU.h"

using namespace HCWBACnetAPI;

// Returns early when nothing decodes, so the getters, Encode and ToXML run only on a header the
// decoder accepted. Their results are dropped: only a crash or a bad memory access counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const FuzzInput input(data, size);
    const uint8_t selector = input.selector;
    const uint16_t len = input.len;

    CBACnetAPINPDU npdu;
    const uint16_t used = npdu.Decode(input.Octets(), len);
    if (used > len)
        std::abort();
    if (used == 0)
        return 0;
    npdu.GetSourceAddress();
    npdu.IsExpectingReply();
    // Gives 1 to 32 octets, so an encoding may not fit.
    const uint16_t outLen = static_cast<uint16_t>(selector % 32 + 1);
    auto out = std::make_unique<uint8_t[]>(outLen);
    npdu.Encode(out.get(), outLen);
    // The selector is one octet, so this gives 1 to 256 characters.
    const int xmlLen = selector % 400 + 1;
    auto xml = std::make_unique<char[]>(static_cast<size_t>(xmlLen));
    npdu.ToXML(xml.get(), xmlLen, (selector & 1) ? "npdu" : nullptr);
    return 0;
}

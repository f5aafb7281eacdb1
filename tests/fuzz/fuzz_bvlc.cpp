// Fuzz target: the BVLC header reader given arbitrary datagrams; the header it claims must lie inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"

using namespace HCWBACnetAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input(data, size);
    BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(input.Octets(), input.len);
    if (header > input.len ||
        (header != 0 && bvlc.bvlcType == kBVLCTypeBACnetIP && bvlc.bvlcLength > input.len))
        std::abort();
    char xml[32];
    bvlc.ToXML(xml, input.selector % sizeof xml + 1, (input.selector & 1) ? "bvlc" : nullptr);
    return 0;
}

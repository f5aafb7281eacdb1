// Fuzz target: the BVLC header reader given arbitrary datagrams; the header it claims must lie inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bacnetapi/BACnetVirtualLinkLayer.h"

using namespace HCWBACnetAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint16_t len = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    auto octets = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    if (len > 0)
        std::memcpy(octets.get(), data, len);
    BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(octets.get(), len);
    if (header > len || (header != 0 && bvlc.bvlcType == 0x81 && bvlc.bvlcLength > len))
        std::abort();
    char xml[32];
    bvlc.ToXML(xml, sizeof xml, "bvlc");
    return 0;
}

// Fuzz target: whole received messages through the received-message decoder, its getters and dumps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bacnetapi/CBACnetAPIResponce.h"

using namespace HCWBACnetAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read beyond the given length is caught.
    const uint16_t len = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    auto octets = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    if (len > 0)
        std::memcpy(octets.get(), data, len);
    const uint8_t* p = len == 0 ? nullptr : octets.get();

    CBACnetAPIResponce message;
    const uint16_t used = message.Decode(p, len);
    if (used > len || (used > 0) != message.IsValid())
        std::abort();
    if (message.GetPDU() != nullptr && message.GetPDU()->GetPDUType() != message.GetPDUType())
        std::abort();

    message.GetInvokeID();
    message.GetDescription();
    char xml[2048];
    message.ToXML(xml, sizeof xml, nullptr);

    // What was decoded encodes again into a bounded buffer (extended forms need not match the input).
    if (CBACnetPDUBase* pdu = message.GetPDU())
    {
        uint8_t out[1500];
        if (pdu->Encode(out, sizeof out) > sizeof out)
            std::abort();
        if (len > 1)
            pdu->Encode(out, 2);
    }

    // A second decode into the same object replaces the held PDU.
    message.Decode(p, len);
    return 0;
}

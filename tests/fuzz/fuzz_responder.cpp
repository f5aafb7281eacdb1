// Fuzz target: received requests through the local device responder, whose answers must stay within the
// buffer and the maximum message size and decode again as whole messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bacnetapi/CBACnetAPI.h"

using namespace HCWBACnetAPI;

namespace
{

// A device with one object of each kind the responder reads and writes.
void AddObjects(BACnetObjectDevice& device)
{
    auto* input = new BACnetObjectBase();
    input->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(0, 1));
    input->SetProperty(kPropObjectName, new BACnetPrimitiveCharSTRING("AI-1", 4));
    input->SetProperty(kPropObjectType, new BACnetPrimitiveENUM(0));
    input->SetProperty(kPropPresentValue, new BACnetPrimitiveREAL(1.0f));
    device.AddObject(input, 0);
    auto* value = new BACnetObjectBase();
    value->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(5, 1));
    value->SetProperty(kPropPresentValue, new BACnetPrimitiveENUM(0));
    device.AddObject(value, 0);
    device.AddObject(nullptr, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint16_t len = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    auto octets = std::make_unique<uint8_t[]>(len == 0 ? 1 : len);
    if (len > 0)
        std::memcpy(octets.get(), data, len);

    CBACnetAPIResponce request;
    request.Decode(len == 0 ? nullptr : octets.get(), len);

    CBACnetAPI api;
    AddObjects(*api.GetLocalDevice());
    // The first octet also picks a small answer buffer, so the fall-backs for answers that do not fit run.
    const uint16_t sizes[] = {1497, 1600, static_cast<uint16_t>(len > 0 ? octets[0] : 0)};
    for (uint16_t bufferSize : sizes)
    {
        auto answer = std::make_unique<uint8_t[]>(bufferSize == 0 ? 1 : bufferSize);
        const uint16_t n = api.HandleRequest(bufferSize == 0 ? nullptr : answer.get(), bufferSize, &request);
        if (n > bufferSize || n > api.GetMaxAPDU())
            std::abort();
        if (n == 0)
            continue;
        CBACnetAPIResponce decoded;
        if (decoded.Decode(answer.get(), n) != n || !decoded.IsValid())
            std::abort();
    }
    return 0;
}

// Fuzz target: the list, object, private-transfer, text-message, authentication, virtual-terminal, ReadRange
// and file service decoders given arbitrary octets; what decodes is copied, re-encoded and dumped as XML
// into buffers whose sizes the input chooses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/BACnetAtomicFile.h"
#include "bacnetapi/BACnetAuthenticate.h"
#include "bacnetapi/BACnetListObjectServices.h"
#include "bacnetapi/BACnetPrivateTransfer.h"
#include "bacnetapi/BACnetReadRange.h"
#include "bacnetapi/BACnetTextMessage.h"
#include "bacnetapi/BACnetVTServices.h"

using namespace HCWBACnetAPI;

namespace
{

// Decodes into a fresh object, copies it, and encodes and dumps both within bounded buffers.
template <class T> void Exercise(const FuzzInput& in)
{
    T service;
    const uint16_t used = service.Decode(in.Octets(), in.len);
    if (used > in.len || (used == 0 && service.IsValid()))
        std::abort();
    T copy;
    copy.Assign(&service);
    const uint16_t outLen = static_cast<uint16_t>((in.selector % 64 + 1) * 8);
    auto out = std::make_unique<uint8_t[]>(outLen);
    const uint32_t xmlLen = static_cast<uint32_t>(in.selector) * 16 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    for (T* object : {&service, &copy})
    {
        if (object->Encode(out.get(), outLen) > outLen)
            std::abort();
        if (object->ToXML(xml.get(), xmlLen, (in.selector & 1) ? "service" : nullptr) >=
            static_cast<int>(xmlLen))
            std::abort();
    }
}

// The unconfirmed text message has no copy.
template <> void Exercise<BACnetUnconfirmedTextMessage>(const FuzzInput& in)
{
    BACnetUnconfirmedTextMessage message;
    if (message.Decode(in.Octets(), in.len) > in.len)
        std::abort();
    uint8_t out[512];
    message.Encode(out, static_cast<uint16_t>(in.selector * 2));
    char xml[4096];
    message.ToXML(xml, static_cast<uint32_t>(in.selector) * 16, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput in(data, size);
    Exercise<BACnetAddListElementRequest>(in);
    Exercise<BACnetRemoveListElementRequest>(in);
    Exercise<BACnetCreateObjectRequest>(in);
    Exercise<BACnetDeleteObjectRequest>(in);
    Exercise<BACnetConfirmedPrivateTransferRequest>(in);
    Exercise<BACnetUnconfirmedPrivateTransferRequest>(in);
    Exercise<BACnetConfirmedTextMessageRequest>(in);
    Exercise<BACnetUnconfirmedTextMessage>(in);
    Exercise<BACnetAuthenticateRequest>(in);
    Exercise<BACnetRequestKeyRequest>(in);
    Exercise<BACnetVTOpenRequest>(in);
    Exercise<BACnetVTCloseRequest>(in);
    Exercise<BACnetVTDataRequest>(in);
    Exercise<BACnetReadRangeRequest>(in);
    Exercise<BACnetReadRangeAck>(in);
    Exercise<BACnetAtomicReadFileRequest>(in);
    Exercise<BACnetAtomicWriteFileRequest>(in);
    return 0;
}

// Fuzz target: every service parameter decoder given arbitrary octets; what decodes is re-encoded and
// dumped as XML into buffers whose sizes the input chooses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/BACnetWritePropertyMultiple.h"

using namespace HCWBACnetAPI;

namespace
{

// Takes the service by its base class, so one body serves every type. Unlike a run that stops on
// failure, it encodes and dumps even when Decode returns 0, so Encode and ToXML must cope with an
// object whose decoding was refused or left partway.
void Exercise(BACnetDataTypesBase& service, const uint8_t* data, uint16_t len, uint8_t selector)
{
    const uint16_t used = service.Decode(data, len);
    if (used > len)
        std::abort();
    // Gives 8 to 512 octets in steps of 8; selector 53 gives 432. A short buffer exercises the
    // path where the encoding does not fit.
    const uint16_t outLen = static_cast<uint16_t>((selector % 64 + 1) * 8);
    auto out = std::make_unique<uint8_t[]>(outLen);
    service.Encode(out.get(), outLen);
    // Gives 1 to 4081 characters; selector 53 gives 849, and selector 0 leaves room for a single
    // character. The added 1 keeps the size above zero.
    const uint32_t xmlLen = static_cast<uint32_t>(selector) * 16 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    // An odd selector passes an element name and an even one passes null, so both forms of the
    // dump are reached.
    service.ToXML(xml.get(), xmlLen, (selector & 1) ? "service" : nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector needs one octet, so empty input is turned away first.
    if (size < 1)
        return 0;
    const FuzzInput input(data, size);
    const uint8_t selector = input.selector;
    const uint16_t len = input.len;

    BACnetWhoIsRequest whoIs;
    BACnetIAmRequest iAm;
    BACnetWhoHasRequest whoHas;
    BACnetIHaveRequest iHave;
    BACnetReadPropertyRequest readProperty;
    BACnetReadPropertyAck readPropertyAck;
    BACnetReadPropertyMultipleRequest readPropertyMultiple;
    BACnetWritePropertyRequest writeProperty;
    BACnetPropertyValue propertyValue;
    BACnetWritePropertyMultipleRequest writePropertyMultiple;
    BACnetReadPropertyConditionalAck readPropertyMultipleAck;
    BACnetPropertyReference propertyReference;
    BACnetReadAccessSpecification readAccessSpecification;
    BACnetReadAccessResult readAccessResult;
    BACnetWriteAccessSpecification writeAccessSpecification;
    BACnetReadPropertyConditionalRequest readPropertyConditional;
    // A new service type must be declared above and also listed here, or it is never run. The
    // array only points at the locals. Smaller pieces such as the property reference are listed
    // beside the requests, so their decoders also meet the input from its first octet.
    BACnetDataTypesBase* services[] = {&whoIs,
                                       &iAm,
                                       &whoHas,
                                       &iHave,
                                       &readProperty,
                                       &readPropertyAck,
                                       &readPropertyMultiple,
                                       &writeProperty,
                                       &propertyValue,
                                       &writePropertyMultiple,
                                       &readPropertyMultipleAck,
                                       &propertyReference,
                                       &readAccessSpecification,
                                       &readAccessResult,
                                       &writeAccessSpecification,
                                       &readPropertyConditional};
    // Each service gets the same octets and selector but has its own object, so a refusal by one
    // does not stop the rest.
    for (BACnetDataTypesBase* service : services)
        Exercise(*service, input.Octets(), len, selector);
    return 0;
}

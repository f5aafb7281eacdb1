// Fuzz target: the COV, device control, event notification, alarm and enrollment decoders given
// arbitrary octets; what decodes is copied, re-encoded and dumped into buffers the input sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/BACnetAlarmServices.h"
#include "bacnetapi/BACnetCOVServices.h"
#include "bacnetapi/BACnetDeviceControlServices.h"
#include "bacnetapi/BACnetEnrollmentSummary.h"
#include "bacnetapi/BACnetEventNotification.h"
#include "bacnetapi/BACnetNotificationParameters.h"

using namespace HCWBACnetAPI;

namespace
{

// Works for any service type with Decode, Assign, Encode and ToXML. The objects are local, so
// nothing carries over from one type to the next.
template <class T> void Exercise(const FuzzInput& input)
{
    T service;
    const uint16_t used = service.Decode(input.Octets(), input.len);
    // The count may not pass the input's length. A count of 0 doesn't end the run: the copy and
    // the encoders still get the object as Decode left it.
    if (used > input.len)
        std::abort();
    T copy;
    if (!copy.Assign(&service))
        return;
    // Gives 8 to 512 octets in steps of 8: selector 0 gives 8, 63 gives 512 and 64 is back at 8.
    // Small sizes make Encode meet a full buffer.
    const uint16_t outLen = static_cast<uint16_t>((input.selector % 64 + 1) * 8);
    // A heap block of exactly this size lets an address sanitizer see a write just past its end.
    auto out = std::make_unique<uint8_t[]>(outLen);
    const uint16_t written = copy.Encode(out.get(), outLen);
    if (written > outLen)
        std::abort();
    // What one object writes another decodes.
    if (written > 0)
    {
        // Just the count is checked here; the two objects aren't compared.
        T again;
        if (again.Decode(out.get(), written) > written)
            std::abort();
    }
    // The added 1 keeps the buffer from being empty: selector 0 gives one character, 3 gives 97.
    const uint32_t xmlLen = static_cast<uint32_t>(input.selector) * 32 + 1;
    auto xml = std::make_unique<char[]>(xmlLen);
    // A result equal to the buffer's size fails too, as it would leave no room for a terminator.
    // Odd selectors pass a name, even ones null.
    if (copy.ToXML(xml.get(), xmlLen, (input.selector & 1) ? "service" : nullptr) >= static_cast<int>(xmlLen))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input(data, size);
    // Every type gets the same octets and selector, so one input exercises all the decoders.
    Exercise<BACnetSubscribeCOVRequest>(input);
    Exercise<BACnetSubscribeCOVPropertyRequest>(input);
    Exercise<BACnetConfirmedCOVNotificationRequest>(input);
    Exercise<BACnetUnconfirmedCOVNotificationRequest>(input);
    Exercise<BACnetDeviceCommunicationControlRequest>(input);
    Exercise<BACnetReinitializeDeviceRequest>(input);
    Exercise<BACnetTimeSynchronizationRequest>(input);
    Exercise<BACnetNotificationParameters>(input);
    Exercise<BACnetConfirmedEventNotificationRequest>(input);
    Exercise<BACnetUnconfirmedEventNotificationRequest>(input);
    Exercise<BACnetAcknowledgeAlarmRequest>(input);
    Exercise<BACnetGetAlarmSummaryAck>(input);
    Exercise<BACnetGetEventInformationRequest>(input);
    Exercise<BACnetGetEventInformationAck>(input);
    Exercise<BACnetLifeSafetyOperationRequest>(input);
    Exercise<BACnetGetEnrollmentSummaryRequest>(input);
    Exercise<BACnetGetEnrollmentSummaryAck>(input);
    return 0;
}

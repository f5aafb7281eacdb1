// Service choice -> service object tables of the confirmed, unconfirmed and complex-acknowledgement PDUs.
#include "bacnetapi/BACnetServiceFactory.h"

#include <algorithm>
#include <iterator>

#include "bacnetapi/BACnetAlarmServices.h"
#include "bacnetapi/BACnetAtomicFile.h"
#include "bacnetapi/BACnetAuthenticate.h"
#include "bacnetapi/BACnetCOVServices.h"
#include "bacnetapi/BACnetDeviceControlServices.h"
#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetEnrollmentSummary.h"
#include "bacnetapi/BACnetEventNotification.h"
#include "bacnetapi/BACnetListObjectServices.h"
#include "bacnetapi/BACnetPrivateTransfer.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetReadRange.h"
#include "bacnetapi/BACnetTextMessage.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetVTServices.h"
#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/BACnetWritePropertyMultiple.h"

namespace HCWBACnetAPI
{

namespace
{

using Body = BACnetServiceBody;

// Confirmed service choices (ANSI/ASHRAE 135 clause 21, BACnetConfirmedServiceChoice). A null maker
// stands for a service whose class the stack does not have yet.
constexpr BACnetServiceRow kConfirmedRequests[] = {
    {0, Body::Required, MakeBACnetService<BACnetAcknowledgeAlarmRequest>,
     PlaceBACnetService<BACnetAcknowledgeAlarmRequest>}, // acknowledgeAlarm
    {1, Body::Required, MakeBACnetService<BACnetConfirmedCOVNotificationRequest>,
     PlaceBACnetService<BACnetConfirmedCOVNotificationRequest>}, // confirmedCOVNotification
    {2, Body::Required, MakeBACnetService<BACnetConfirmedEventNotificationRequest>,
     PlaceBACnetService<BACnetConfirmedEventNotificationRequest>}, // confirmedEventNotification
    {3, Body::None, nullptr},                                      // getAlarmSummary
    {4, Body::Required, MakeBACnetService<BACnetGetEnrollmentSummaryRequest>,
     PlaceBACnetService<BACnetGetEnrollmentSummaryRequest>}, // getEnrollmentSummary
    {5, Body::Required, MakeBACnetService<BACnetSubscribeCOVRequest>,
     PlaceBACnetService<BACnetSubscribeCOVRequest>}, // subscribeCOV
    {6, Body::Required, MakeBACnetService<BACnetAtomicReadFileRequest>,
     PlaceBACnetService<BACnetAtomicReadFileRequest>}, // atomicReadFile
    {7, Body::Required, MakeBACnetService<BACnetAtomicWriteFileRequest>,
     PlaceBACnetService<BACnetAtomicWriteFileRequest>}, // atomicWriteFile
    {8, Body::Required, MakeBACnetService<BACnetAddListElementRequest>,
     PlaceBACnetService<BACnetAddListElementRequest>}, // addListElement
    {9, Body::Required, MakeBACnetService<BACnetRemoveListElementRequest>,
     PlaceBACnetService<BACnetRemoveListElementRequest>}, // removeListElement
    {10, Body::Required, MakeBACnetService<BACnetCreateObjectRequest>,
     PlaceBACnetService<BACnetCreateObjectRequest>}, // createObject
    {11, Body::Required, MakeBACnetService<BACnetDeleteObjectRequest>,
     PlaceBACnetService<BACnetDeleteObjectRequest>}, // deleteObject
    {12, Body::Required, MakeBACnetService<BACnetReadPropertyRequest>,
     PlaceBACnetService<BACnetReadPropertyRequest>}, // readProperty
    {13, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalRequest>,
     PlaceBACnetService<BACnetReadPropertyConditionalRequest>}, // readPropertyConditional
    {14, Body::Required, MakeBACnetService<BACnetReadPropertyMultipleRequest>,
     PlaceBACnetService<BACnetReadPropertyMultipleRequest>}, // readPropertyMultiple
    {15, Body::Required, MakeBACnetService<BACnetWritePropertyRequest>,
     PlaceBACnetService<BACnetWritePropertyRequest>}, // writeProperty
    {16, Body::Required, MakeBACnetService<BACnetWritePropertyMultipleRequest>,
     PlaceBACnetService<BACnetWritePropertyMultipleRequest>}, // writePropertyMultiple
    {17, Body::Required, MakeBACnetService<BACnetDeviceCommunicationControlRequest>,
     PlaceBACnetService<BACnetDeviceCommunicationControlRequest>}, // deviceCommunicationControl
    {18, Body::Required, MakeBACnetService<BACnetConfirmedPrivateTransferRequest>,
     PlaceBACnetService<BACnetConfirmedPrivateTransferRequest>}, // confirmedPrivateTransfer
    {19, Body::Required, MakeBACnetService<BACnetConfirmedTextMessageRequest>,
     PlaceBACnetService<BACnetConfirmedTextMessageRequest>}, // confirmedTextMessage
    {20, Body::Required, MakeBACnetService<BACnetReinitializeDeviceRequest>,
     PlaceBACnetService<BACnetReinitializeDeviceRequest>}, // reinitializeDevice
    {21, Body::Required, MakeBACnetService<BACnetVTOpenRequest>,
     PlaceBACnetService<BACnetVTOpenRequest>}, // vtOpen
    {22, Body::Required, MakeBACnetService<BACnetVTCloseRequest>,
     PlaceBACnetService<BACnetVTCloseRequest>}, // vtClose
    {23, Body::Required, MakeBACnetService<BACnetVTDataRequest>,
     PlaceBACnetService<BACnetVTDataRequest>}, // vtData
    {24, Body::Required, MakeBACnetService<BACnetAuthenticateRequest>,
     PlaceBACnetService<BACnetAuthenticateRequest>}, // authenticate
    {25, Body::Required, MakeBACnetService<BACnetRequestKeyRequest>,
     PlaceBACnetService<BACnetRequestKeyRequest>}, // requestKey
    {26, Body::Required, MakeBACnetService<BACnetReadRangeRequest>,
     PlaceBACnetService<BACnetReadRangeRequest>}, // readRange
    {27, Body::Required, MakeBACnetService<BACnetLifeSafetyOperationRequest>,
     PlaceBACnetService<BACnetLifeSafetyOperationRequest>}, // lifeSafetyOperation
    {28, Body::Required, MakeBACnetService<BACnetSubscribeCOVPropertyRequest>,
     PlaceBACnetService<BACnetSubscribeCOVPropertyRequest>}, // subscribeCOVProperty
    {29, Body::Optional, MakeBACnetService<BACnetGetEventInformationRequest>,
     PlaceBACnetService<BACnetGetEventInformationRequest>}, // getEventInformation
};

// Unconfirmed service choices: every body is optional (a Who-Is without limits has none).
constexpr BACnetServiceRow kUnconfirmedRequests[] = {
    {0, Body::Optional, MakeBACnetService<BACnetIAmRequest>, PlaceBACnetService<BACnetIAmRequest>}, // i_Am
    {1, Body::Optional, MakeBACnetService<BACnetIHaveRequest>,
     PlaceBACnetService<BACnetIHaveRequest>}, // i_Have
    {2, Body::Optional, MakeBACnetService<BACnetUnconfirmedCOVNotificationRequest>,
     PlaceBACnetService<BACnetUnconfirmedCOVNotificationRequest>}, // unconfirmedCOVNotification
    {3, Body::Optional, MakeBACnetService<BACnetUnconfirmedEventNotificationRequest>,
     PlaceBACnetService<BACnetUnconfirmedEventNotificationRequest>}, // unconfirmedEventNotification
    {4, Body::Optional, MakeBACnetService<BACnetUnconfirmedPrivateTransferRequest>,
     PlaceBACnetService<BACnetUnconfirmedPrivateTransferRequest>}, // unconfirmedPrivateTransfer
    {5, Body::Optional, MakeBACnetService<BACnetUnconfirmedTextMessage>,
     PlaceBACnetService<BACnetUnconfirmedTextMessage>}, // unconfirmedTextMessage
    {6, Body::Optional, MakeBACnetService<BACnetTimeSynchronizationRequest>,
     PlaceBACnetService<BACnetTimeSynchronizationRequest>}, // timeSynchronization
    {7, Body::Optional, MakeBACnetService<BACnetWhoHasRequest>,
     PlaceBACnetService<BACnetWhoHasRequest>}, // who_Has
    {8, Body::Optional, MakeBACnetService<BACnetWhoIsRequest>,
     PlaceBACnetService<BACnetWhoIsRequest>}, // who_Is
};

// Service acknowledgements of the complex ACK. An acknowledgement of no alarms or no enrollments has no
// octets after its choice.
constexpr BACnetServiceRow kComplexAcks[] = {
    {3, Body::Optional, MakeBACnetService<BACnetGetAlarmSummaryAck>,
     PlaceBACnetService<BACnetGetAlarmSummaryAck>}, // getAlarmSummary
    {4, Body::Optional, MakeBACnetService<BACnetGetEnrollmentSummaryAck>,
     PlaceBACnetService<BACnetGetEnrollmentSummaryAck>}, // getEnrollmentSummary
    {12, Body::Required, MakeBACnetService<BACnetReadPropertyAck>,
     PlaceBACnetService<BACnetReadPropertyAck>}, // readProperty
    {13, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalAck>,
     PlaceBACnetService<BACnetReadPropertyConditionalAck>}, // readPropertyConditional
    {14, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalAck>,
     PlaceBACnetService<BACnetReadPropertyConditionalAck>}, // readPropertyMultiple: the same class
    {26, Body::Required, MakeBACnetService<BACnetReadRangeAck>,
     PlaceBACnetService<BACnetReadRangeAck>}, // readRange
    {29, Body::Required, MakeBACnetService<BACnetGetEventInformationAck>,
     PlaceBACnetService<BACnetGetEventInformationAck>}, // getEventInformation
};

// Compares each row with the one before it and demands a strictly rising choice, so a repeated
// choice fails just as a misplaced one does. Choices 3, 4, 12 pass; 3, 12, 12 fail at the last
// pair. A table of one row passes without a comparison.
template <size_t N> constexpr bool SortedUnique(const BACnetServiceRow (&rows)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (rows[i - 1].choice >= rows[i].choice)
            return false;
    return true;
}
// Find searches by halves and would miss rows in an unsorted table. Checking here turns a row
// added in the wrong place, or added twice, into a build error instead of a service that is
// silently not found.
static_assert(SortedUnique(kConfirmedRequests) && SortedUnique(kUnconfirmedRequests) &&
              SortedUnique(kComplexAcks));

// Binary search shared by the three public lookups. The result points into a constant table that
// lives as long as the program, so callers neither free nor copy it.
template <size_t N> const BACnetServiceRow* Find(const BACnetServiceRow (&rows)[N], uint8_t choice)
{
    // Gives the first row whose choice is not below the one sought, which need not be an exact
    // match.
    const auto* row = std::lower_bound(std::begin(rows), std::end(rows), choice,
                                       [](const BACnetServiceRow& r, uint8_t c) { return r.choice < c; });
    // The end test must come first, since the end cannot be dereferenced. In the complex
    // acknowledgement table, choice 5 lands on the row of 12 and gives null by the comparison,
    // while choice 30 lands on the end and gives null by the first test.
    return row != std::end(rows) && row->choice == choice ? row : nullptr;
}

} // namespace

// Choices 0 to 29 all have a row here, so 30 and above give null. A row found does not promise a
// service object: choice 3 has one with a null maker and no parameters.
const BACnetServiceRow* FindConfirmedRequestService(uint8_t choice)
{
    return Find(kConfirmedRequests, choice);
}

// Choices 0 to 8 have rows. Each has an optional body, so a successful decode can still yield no
// object.
const BACnetServiceRow* FindUnconfirmedRequestService(uint8_t choice)
{
    return Find(kUnconfirmedRequests, choice);
}

// The choices here have gaps, as services without a row have no complex acknowledgement to decode.
// Choices 13 and 14 give different rows that create the same class, so the class of the object
// alone does not tell which service was acknowledged.
const BACnetServiceRow* FindComplexAckService(uint8_t choice)
{
    return Find(kComplexAcks, choice);
}

namespace
{

// The shared decode of a service body; make creates the object.
template <class Make>
bool DecodeBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                BACnetDataTypesBase** out, Make&& make, void (*discard)(BACnetDataTypesBase*&, void*),
                void* owner)
{
    *out = nullptr;
    // Judged from the position after the service choice; a position at or past len counts as no
    // body.
    const bool bodyFollows = *pos < len;
    if (row.body == Body::None)
    {
        // Success and absence of octets are the same thing for this kind of row, and *out stays
        // null either way.
        if (bodyFollows)
            BACnetTrace("DecodeServiceBody - octets after a service without parameters");
        return !bodyFollows;
    }
    // An absent optional body is a success with a null *out, so a caller must test the pointer as
    // well as the result.
    if (!bodyFollows && row.body == Body::Optional)
        return true;
    // What remains here without octets is a required body, hence a failure before any object is
    // created.
    if (!bodyFollows)
    {
        BACnetTrace("DecodeServiceBody - service parameters missing");
        return false;
    }
    // Must precede make, which would otherwise call through a null pointer. *pos is left in front
    // of the parameters, so the caller can tell from it that they were not read.
    if (row.make == nullptr)
        return true;
    // From here until *out is set, this function holds the object and has to discard it on
    // failure.
    BACnetDataTypesBase* service = make();
    // Cannot wrap below zero, because the cases without a body have already returned and *pos is
    // less than len. With len 20 and *pos 4, rest is 16.
    const uint16_t rest = static_cast<uint16_t>(len - *pos);
    const uint16_t used = service->Decode(data + *pos, rest);
    // A decode that takes 0 octets has failed, and one claiming more than rest would push *pos
    // past len. With rest 16, a result of 10 is accepted and moves *pos from 4 to 14; the 6 octets
    // left over are not an error here, so a caller that wants the whole message consumed compares
    // *pos with len.
    if (used == 0 || used > rest)
    {
        // The object goes back the way it was made, through the function paired with make. *out
        // has been null since the start and *pos is unchanged, so the caller has nothing to
        // release.
        discard(service, owner);
        BACnetTrace("DecodeServiceBody - service parameters do not decode");
        return false;
    }
    *pos = static_cast<uint16_t>(*pos + used);
    *out = service;
    // Ownership of the object has now passed to the caller through *out.
    return true;
}

} // namespace

// The heap form: the object comes from the row's maker, and the caller ends it with delete.
bool DecodeServiceBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                       BACnetDataTypesBase** out)
{
    // The maker may capture row by reference because it is called only while this call runs. The
    // discard function is a plain function pointer and cannot capture, which is why an owner is
    // passed beside it; the heap needs none, so it is null.
    return DecodeBody(
        row, data, len, pos, out, [&row] { return row.make(); },
        [](BACnetDataTypesBase*& service, void*)
        {
            delete service;
            service = nullptr;
        },
        nullptr);
}

// The room form: an object that fits lies inside room, so room must outlive it, and the caller
// ends it with room.Release instead of delete.
bool DecodeServiceBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                       BACnetDataTypesBase** out, BACnetServiceRoom& room)
{
    // A row without a placer falls back to its maker and a heap object. Failure still goes through
    // Release, which takes objects from either place, so the discard function need not know which
    // way was used. The room travels as the untyped owner and is cast back there.
    return DecodeBody(
        row, data, len, pos, out,
        [&row, &room] { return row.place != nullptr ? row.place(room) : row.make(); },
        [](BACnetDataTypesBase*& service, void* owner)
        { static_cast<BACnetServiceRoom*>(owner)->Release(service); },
        &room);
}

} // namespace HCWBACnetAPI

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
#include "bacnetapi/BACnetReadRange.h"
#include "bacnetapi/BACnetTextMessage.h"
#include "bacnetapi/BACnetVTServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/BACnetWritePropertyMultiple.h"
#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

using Body = BACnetServiceBody;

// Confirmed service choices (ANSI/ASHRAE 135 clause 21, BACnetConfirmedServiceChoice). A null maker
// stands for a service whose class the stack does not have yet.
constexpr BACnetServiceRow kConfirmedRequests[] = {
    {0, Body::Required, MakeBACnetService<BACnetAcknowledgeAlarmRequest>},  // acknowledgeAlarm
    {1, Body::Required, MakeBACnetService<BACnetConfirmedCOVNotificationRequest>},  // confirmedCOVNotification
    {2, Body::Required, MakeBACnetService<BACnetConfirmedEventNotificationRequest>},  // confirmedEventNotification
    {3, Body::None, nullptr},      // getAlarmSummary
    {4, Body::Required, MakeBACnetService<BACnetGetEnrollmentSummaryRequest>},  // getEnrollmentSummary
    {5, Body::Required, MakeBACnetService<BACnetSubscribeCOVRequest>},  // subscribeCOV
    {6, Body::Required, MakeBACnetService<BACnetAtomicReadFileRequest>},  // atomicReadFile
    {7, Body::Required, MakeBACnetService<BACnetAtomicWriteFileRequest>}, // atomicWriteFile
    {8, Body::Required, MakeBACnetService<BACnetAddListElementRequest>},   // addListElement
    {9, Body::Required, MakeBACnetService<BACnetRemoveListElementRequest>}, // removeListElement
    {10, Body::Required, MakeBACnetService<BACnetCreateObjectRequest>}, // createObject
    {11, Body::Required, MakeBACnetService<BACnetDeleteObjectRequest>}, // deleteObject
    {12, Body::Required, MakeBACnetService<BACnetReadPropertyRequest>}, // readProperty
    {13, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalRequest>}, // readPropertyConditional
    {14, Body::Required, MakeBACnetService<BACnetReadPropertyMultipleRequest>}, // readPropertyMultiple
    {15, Body::Required, MakeBACnetService<BACnetWritePropertyRequest>}, // writeProperty
    {16, Body::Required, MakeBACnetService<BACnetWritePropertyMultipleRequest>}, // writePropertyMultiple
    {17, Body::Required, MakeBACnetService<BACnetDeviceCommunicationControlRequest>}, // deviceCommunicationControl
    {18, Body::Required, MakeBACnetService<BACnetConfirmedPrivateTransferRequest>}, // confirmedPrivateTransfer
    {19, Body::Required, MakeBACnetService<BACnetConfirmedTextMessageRequest>}, // confirmedTextMessage
    {20, Body::Required, MakeBACnetService<BACnetReinitializeDeviceRequest>}, // reinitializeDevice
    {21, Body::Required, MakeBACnetService<BACnetVTOpenRequest>},  // vtOpen
    {22, Body::Required, MakeBACnetService<BACnetVTCloseRequest>}, // vtClose
    {23, Body::Required, MakeBACnetService<BACnetVTDataRequest>},  // vtData
    {24, Body::Required, MakeBACnetService<BACnetAuthenticateRequest>}, // authenticate
    {25, Body::Required, MakeBACnetService<BACnetRequestKeyRequest>},   // requestKey
    {26, Body::Required, MakeBACnetService<BACnetReadRangeRequest>},    // readRange
    {27, Body::Required, MakeBACnetService<BACnetLifeSafetyOperationRequest>}, // lifeSafetyOperation
    {28, Body::Required, MakeBACnetService<BACnetSubscribeCOVPropertyRequest>}, // subscribeCOVProperty
    {29, Body::Optional, MakeBACnetService<BACnetGetEventInformationRequest>}, // getEventInformation
};

// Unconfirmed service choices: every body is optional (a Who-Is without limits has none).
constexpr BACnetServiceRow kUnconfirmedRequests[] = {
    {0, Body::Optional, MakeBACnetService<BACnetIAmRequest>},    // i_Am
    {1, Body::Optional, MakeBACnetService<BACnetIHaveRequest>},  // i_Have
    {2, Body::Optional, MakeBACnetService<BACnetUnconfirmedCOVNotificationRequest>}, // unconfirmedCOVNotification
    {3, Body::Optional, MakeBACnetService<BACnetUnconfirmedEventNotificationRequest>}, // unconfirmedEventNotification
    {4, Body::Optional, MakeBACnetService<BACnetUnconfirmedPrivateTransferRequest>}, // unconfirmedPrivateTransfer
    {5, Body::Optional, MakeBACnetService<BACnetUnconfirmedTextMessage>}, // unconfirmedTextMessage
    {6, Body::Optional, MakeBACnetService<BACnetTimeSynchronizationRequest>}, // timeSynchronization
    {7, Body::Optional, MakeBACnetService<BACnetWhoHasRequest>}, // who_Has
    {8, Body::Optional, MakeBACnetService<BACnetWhoIsRequest>},  // who_Is
};

// Service acknowledgements of the complex ACK. An acknowledgement of no alarms or no enrollments has no
// octets after its choice.
constexpr BACnetServiceRow kComplexAcks[] = {
    {3, Body::Optional, MakeBACnetService<BACnetGetAlarmSummaryAck>},  // getAlarmSummary
    {4, Body::Optional, MakeBACnetService<BACnetGetEnrollmentSummaryAck>},  // getEnrollmentSummary
    {12, Body::Required, MakeBACnetService<BACnetReadPropertyAck>}, // readProperty
    {13, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalAck>}, // readPropertyConditional
    {14, Body::Required, MakeBACnetService<BACnetReadPropertyConditionalAck>}, // readPropertyMultiple: the same class
    {26, Body::Required, MakeBACnetService<BACnetReadRangeAck>}, // readRange
    {29, Body::Required, MakeBACnetService<BACnetGetEventInformationAck>}, // getEventInformation
};

template <size_t N> constexpr bool SortedUnique(const BACnetServiceRow (&rows)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (rows[i - 1].choice >= rows[i].choice)
            return false;
    return true;
}
static_assert(SortedUnique(kConfirmedRequests) && SortedUnique(kUnconfirmedRequests) && SortedUnique(kComplexAcks));

template <size_t N> const BACnetServiceRow* Find(const BACnetServiceRow (&rows)[N], uint8_t choice)
{
    const auto* row = std::lower_bound(std::begin(rows), std::end(rows), choice,
                                       [](const BACnetServiceRow& r, uint8_t c) { return r.choice < c; });
    return row != std::end(rows) && row->choice == choice ? row : nullptr;
}

} // namespace

const BACnetServiceRow* FindConfirmedRequestService(uint8_t choice)
{
    return Find(kConfirmedRequests, choice);
}

const BACnetServiceRow* FindUnconfirmedRequestService(uint8_t choice)
{
    return Find(kUnconfirmedRequests, choice);
}

const BACnetServiceRow* FindComplexAckService(uint8_t choice)
{
    return Find(kComplexAcks, choice);
}

bool DecodeServiceBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                       BACnetDataTypesBase** out)
{
    *out = nullptr;
    const bool bodyFollows = *pos < len;
    if (row.body == Body::None)
    {
        if (bodyFollows)
            BACnetTrace("DecodeServiceBody - octets after a service without parameters");
        return !bodyFollows;
    }
    if (!bodyFollows && row.body == Body::Optional)
        return true;
    if (!bodyFollows)
    {
        BACnetTrace("DecodeServiceBody - service parameters missing");
        return false;
    }
    if (row.make == nullptr)
        return true;
    BACnetDataTypesBase* service = row.make();
    const uint16_t rest = static_cast<uint16_t>(len - *pos);
    const uint16_t used = service->Decode(data + *pos, rest);
    if (used == 0 || used > rest)
    {
        delete service;
        BACnetTrace("DecodeServiceBody - service parameters do not decode");
        return false;
    }
    *pos = static_cast<uint16_t>(*pos + used);
    *out = service;
    return true;
}

} // namespace HCWBACnetAPI

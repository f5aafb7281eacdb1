// GetEnrollmentSummary from known octets: the request's filter groups and priority filter, the
// acknowledgement's enrollment list (empty included), copies of both, and the service rows of the event
// services.
#include <gtest/gtest.h>

#include <memory>

#include "bacnetapi/BACnetAlarmServices.h"
#include "bacnetapi/BACnetCOVServices.h"
#include "bacnetapi/BACnetDeviceControlServices.h"
#include "bacnetapi/BACnetEnrollmentSummary.h"
#include "bacnetapi/BACnetEventNotification.h"
#include "bacnetapi/BACnetServiceFactory.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// 25 octets in tag order: 09 02 is the acknowledgment filter, 1E to 1F the enrollment filter with
// an object identifier in its own group 0E to 0F and process 7, 29 04 the event state, 39 00 the
// event type, 4E to 4F the priorities 1 to 5, and 59 03 the notification class.
constexpr const char* kFullRequest =
    "09 02 1E 0E 0C 02 00 00 05 0F 19 07 1F 29 04 39 00 4E 09 01 19 05 4F 59 03";
// The first enrollment takes 11 octets and leaves out its notification class; the C4 tag of the
// next object identifier is what ends it. The second takes 13, with class 7 last, which makes 24.
constexpr const char* kTwoEnrollments =
    "C4 00 00 00 01 91 00 91 00 21 03 C4 00 00 00 02 91 01 91 02 21 04 21 07";

class EnrollmentRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(EnrollmentRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

// The number after the octets is how many the decoder takes, and 0 means refused.
// MinimumOnlyEndsRequest takes 5 of its 8: 09 00, 4E and 09 03, then stops because 4F stands where
// the maximum priority must be. Among the refused rows, 09 03 and 29 05 are one past the last
// choice of their groups, 49 03 is a plain value where the opening tag 4E belongs, and the boolean
// 11 stands where an enumerated event type is due.
INSTANTIATE_TEST_SUITE_P(
    EnrollmentSummary, EnrollmentRows,
    testing::Values(
        ServiceRow{"AcknowledgmentAll",
                   Make<BACnetGetEnrollmentSummaryRequest>(),
                   "09 00",
                   2,
                   "",
                   {"<all_a>"},
                   {"acked", "enrollment_filter"}},
        ServiceRow{"AckedAndClass",
                   Make<BACnetGetEnrollmentSummaryRequest>(),
                   "09 01 59 05",
                   4,
                   "",
                   {"<acked>", "<notification_classFilter>"},
                   {"all_a", "not_acked", "priority", "offnormal", "event_type_filter"},
                   false},
        ServiceRow{"EveryFilter",
                   Make<BACnetGetEnrollmentSummaryRequest>(),
                   kFullRequest,
                   25,
                   "",
                   {"<not_acked>", "<enrollment_filter>", "<active>", "<event_type_filter>", "<min_priority>",
                    "<max_priority>", "<notification_classFilter>"},
                   {},
                   false},
        ServiceRow{"MinimumOnlyEndsRequest",
                   Make<BACnetGetEnrollmentSummaryRequest>(),
                   "09 00 4E 09 03 4F 59 05",
                   5,
                   "09 00",
                   {"<min_priority>"},
                   {"max_priority", "notification_classFilter"},
                   false},
        ServiceRow{"TagSix", Make<BACnetGetEnrollmentSummaryRequest>(), "09 00 69 01", 0},
        ServiceRow{"ApplicationTag", Make<BACnetGetEnrollmentSummaryRequest>(), "21 01", 0},
        ServiceRow{"AcknowledgmentBeyondGroup", Make<BACnetGetEnrollmentSummaryRequest>(), "09 03", 0},
        ServiceRow{"EventStateBeyondGroup", Make<BACnetGetEnrollmentSummaryRequest>(), "09 00 29 05", 0},
        ServiceRow{"PriorityNotOpened", Make<BACnetGetEnrollmentSummaryRequest>(), "09 00 49 03", 0},
        ServiceRow{"TwoEnrollments",
                   Make<BACnetGetEnrollmentSummaryAck>(),
                   kTwoEnrollments,
                   24,
                   "",
                   {"<get_enrollment_summary_ack_stack>", "<notificationClass>"},
                   {},
                   false},
        ServiceRow{"AckBoolean", Make<BACnetGetEnrollmentSummaryAck>(), "C4 00 00 00 01 11", 0},
        ServiceRow{"AckContextTag", Make<BACnetGetEnrollmentSummaryAck>(), "09 01", 0}),
    ServiceRowName);

TEST(GetEnrollmentSummaryRequest, ReadsFiltersAndCopies)
{
    BACnetGetEnrollmentSummaryRequest request;
    ASSERT_EQ(DecodeHex(request, "09 00 4E 09 03 19 05 4F"), 8);
    EXPECT_EQ(request.min_priority.value, 3u);
    EXPECT_EQ(request.max_priority.value, 5u);
    // Decoding again into the same object checks that a used request can take new octets without a
    // reset by the caller.
    ASSERT_EQ(DecodeHex(request, kFullRequest), 25);
    // Each choice has a member of its own that holds the choice number: filter 2 lands in
    // not_acked and event state 4 in active, so a reader must look for the valid member.
    EXPECT_EQ(request.not_acked.value, 2u);
    EXPECT_EQ(request.active.value, 4u);
    EXPECT_EQ(request.enrollment_filter.process_identifier.value, 7u);
    BACnetGetEnrollmentSummaryRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    // Comparing the encoded copy with the source octets covers the nested groups too, which a
    // check of single members would miss.
    EXPECT_EQ(EncodeHex(copy), kFullRequest);

    BACnetGetEnrollmentSummaryRequest empty;
    // The valid flag alone is not enough: with no acknowledgment filter set, both the encoder and
    // the XML dump give nothing.
    empty.SetValid(true);
    EXPECT_EQ(EncodeHex(empty), "") << "the acknowledgment filter is required";
    EXPECT_EQ(Xml(empty, nullptr), "");
}

TEST(GetEnrollmentSummaryAck, KeepsEnrollmentsAndCopiesThem)
{
    BACnetGetEnrollmentSummaryAck ack;
    ASSERT_EQ(DecodeHex(ack, kTwoEnrollments), 24);
    ASSERT_EQ(ack.list_of_enrollment_summaries.size(), 2u);
    // An optional field that was absent is told by IsValid, not by its value. The copy must keep
    // this state, or its encoding would grow past 24 octets.
    EXPECT_FALSE(ack.list_of_enrollment_summaries[0].notificationClass.IsValid());
    EXPECT_EQ(ack.list_of_enrollment_summaries[1].priority.value, 4u);
    EXPECT_EQ(ack.list_of_enrollment_summaries[1].notificationClass.value, 7u);
    BACnetGetEnrollmentSummaryAck copy;
    ASSERT_TRUE(copy.Assign(&ack));
    EXPECT_EQ(copy.list_of_enrollment_summaries.size(), 2u);
    EXPECT_EQ(EncodeHex(copy), kTwoEnrollments);
}

TEST(GetEnrollmentSummaryAck, EmptyIsValidAndEmpty)
{
    BACnetGetEnrollmentSummaryAck ack;
    // The object is filled first, so the empty decode below also has to drop the two old
    // enrollments.
    ASSERT_GT(DecodeHex(ack, kTwoEnrollments), 0);
    // An array needs at least one element; the length of 0 passed to Decode is what makes the
    // input empty.
    const uint8_t none[1] = {};
    // Refused input returns 0 as well, so for this acknowledgement only IsValid tells an empty
    // list from an error.
    EXPECT_EQ(ack.Decode(none, 0), 0);
    EXPECT_TRUE(ack.IsValid());
    EXPECT_TRUE(ack.list_of_enrollment_summaries.empty());
    EXPECT_EQ(Xml(ack, nullptr), "<get_enrollment_summary_ack></get_enrollment_summary_ack>");
}

} // namespace

namespace
{

// Tells whether a service row creates a T. A missing row or a row without a maker counts as false,
// so a failed lookup fails the expectation and does not crash. The created object is owned here
// and freed on return. The cast would also accept a class derived from T.
template <class T> bool Makes(const BACnetServiceRow* row)
{
    if (row == nullptr || row->make == nullptr)
        return false;
    std::unique_ptr<BACnetDataTypesBase> made(row->make());
    return dynamic_cast<T*>(made.get()) != nullptr;
}

// A choice number means something only within its own table: 2 is the event notification among
// confirmed requests but the COV notification among unconfirmed ones, and 29 gives a request class
// or an acknowledgement class.
TEST(EventServiceFactory, EveryChoiceMakesItsClass)
{
    EXPECT_TRUE(Makes<BACnetAcknowledgeAlarmRequest>(FindConfirmedRequestService(0)));
    EXPECT_TRUE(Makes<BACnetConfirmedCOVNotificationRequest>(FindConfirmedRequestService(1)));
    EXPECT_TRUE(Makes<BACnetConfirmedEventNotificationRequest>(FindConfirmedRequestService(2)));
    EXPECT_TRUE(Makes<BACnetGetEnrollmentSummaryRequest>(FindConfirmedRequestService(4)));
    EXPECT_TRUE(Makes<BACnetSubscribeCOVRequest>(FindConfirmedRequestService(5)));
    EXPECT_TRUE(Makes<BACnetDeviceCommunicationControlRequest>(FindConfirmedRequestService(17)));
    EXPECT_TRUE(Makes<BACnetReinitializeDeviceRequest>(FindConfirmedRequestService(20)));
    EXPECT_TRUE(Makes<BACnetLifeSafetyOperationRequest>(FindConfirmedRequestService(27)));
    EXPECT_TRUE(Makes<BACnetSubscribeCOVPropertyRequest>(FindConfirmedRequestService(28)));
    EXPECT_TRUE(Makes<BACnetGetEventInformationRequest>(FindConfirmedRequestService(29)));
    EXPECT_TRUE(Makes<BACnetUnconfirmedCOVNotificationRequest>(FindUnconfirmedRequestService(2)));
    EXPECT_TRUE(Makes<BACnetUnconfirmedEventNotificationRequest>(FindUnconfirmedRequestService(3)));
    EXPECT_TRUE(Makes<BACnetTimeSynchronizationRequest>(FindUnconfirmedRequestService(6)));
    EXPECT_TRUE(Makes<BACnetGetAlarmSummaryAck>(FindComplexAckService(3)));
    EXPECT_TRUE(Makes<BACnetGetEnrollmentSummaryAck>(FindComplexAckService(4)));
    EXPECT_TRUE(Makes<BACnetGetEventInformationAck>(FindComplexAckService(29)));
}

TEST(EventServiceFactory, AcknowledgementsOfNothingAreAccepted)
{
    const uint8_t octets[1] = {};
    for (uint8_t choice : {3, 4})
    {
        uint16_t pos = 0;
        // With no octets the call succeeds yet leaves the pointer null, so a caller must test the
        // pointer as well as the result.
        BACnetDataTypesBase* service = nullptr;
        EXPECT_TRUE(DecodeServiceBody(*FindComplexAckService(choice), octets, 0, &pos, &service))
            << int(choice);
        EXPECT_EQ(service, nullptr);
    }
    // One alarm summary in 10 octets: 5 for the object identifier, 2 for the enumerated state and
    // 3 for the bit string, whose 05 says that 5 bits of E0 are unused.
    const Octets one = Hex("C4 00 00 00 01 91 02 82 05 E0");
    uint16_t pos = 0;
    BACnetDataTypesBase* service = nullptr;
    ASSERT_TRUE(DecodeServiceBody(*FindComplexAckService(3), one.data(), 10, &pos, &service));
    // The caller owns the decoded object. Taking it over before the next assertion keeps it from
    // leaking if that assertion ends the test.
    std::unique_ptr<BACnetDataTypesBase> owned(service);
    EXPECT_EQ(pos, 10);
    ASSERT_NE(dynamic_cast<BACnetGetAlarmSummaryAck*>(service), nullptr);
    EXPECT_EQ(static_cast<BACnetGetAlarmSummaryAck*>(service)->list_of_alarm_summaries.size(), 1u);
}

} // namespace

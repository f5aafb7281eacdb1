// Alarm and life-safety services from known octets: AcknowledgeAlarm, every summary of a GetAlarmSummary
// acknowledgement, GetEventInformation with all three time-stamp forms, LifeSafetyOperation; copies.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetAlarmServices.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// The fields follow one another by context tag: 09 07 is tag 0 with one octet, 1C an object
// identifier, 29 02 tag 2. 3E and 3F enclose a time stamp whose inner tag 1 makes it sequence
// number 5, and 5E to 5F enclose a second one with number 6. In 4D 05 00 the length 5 covers the
// character-set octet and the four letters. That is 2 + 5 + 2 + 4 + 7 + 4 = 24 octets, the count
// the tests expect.
constexpr const char* kAcknowledge =
    "09 07 1C 00 00 00 01 29 02 3E 19 05 3F 4D 05 00 6F 70 65 72 5E 19 06 5F";
// Application tags here, not context tags: C4 is an object identifier, 91 an enumerated state, 82
// a bit string with 5 unused bits, so E0 leaves the three bits 1, 1, 1. One summary is 5 + 2 + 3 =
// 10 octets.
constexpr const char* kAlarm1 = "C4 00 00 00 01 91 02 82 05 E0";
// Instance, state and bits (C0 gives 1, 1, 0) all differ from kAlarm1, so a mix-up of the two
// summaries shows in the result.
constexpr const char* kAlarm2 = "C4 00 00 00 02 91 01 82 05 C0";
// The three stamps between 3E and 3F use context tag 0, the time form, for 12, 13 and 14 o'clock.
// The three priorities stand between 6E and 6F as application-tagged unsigned values. The summary
// is 40 octets long.
constexpr const char* kSummary =
    "0C 00 00 00 01 19 02 2A 05 E0 3E 0C 0C 00 00 00 0C 0D 00 00 00 0C 0E 00 00 00 3F "
    "49 00 5A 05 E0 6E 21 03 21 03 21 05 6F";
// A summary whose three time stamps take the time, sequence-number and date-time forms.
constexpr const char* kSummaryStamps =
    "0C 00 00 00 02 19 01 2A 05 E0 3E 0C 0C 00 00 00 19 05 "
    "2E A4 7C 05 06 01 B4 0C 1E 00 00 2F 3F 49 01 5A 05 E0 6E 21 01 21 02 21 03 6F";
// The string length 7 counts the character-set octet 00 and the six letters after it.
constexpr const char* kLifeSafety = "09 01 1D 07 00 6F 70 65 72 61 74 29 01 3C 00 00 00 01";

// Wraps the summaries in opening and closing tag 0 and appends 19 00, the more-events flag as
// false. This adds 4 octets, so the 40 of kSummary become 44 and the 44 of kSummaryStamps become
// 48.
std::string EventInformation(const std::string& summaries)
{
    return "0E " + summaries + " 0F 19 00";
}

class AlarmRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(AlarmRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

// Rows that expect 0 are malformed input, each broken in one place: a stamp sent as plain data
// (39) where opening tag 3E belongs, tag 4 arriving before 3F, or a context tag the service does
// not have (69, 79, 49). AlarmSummaryUnsigned puts an unsigned value after a complete summary, so
// good octets at the front do not rescue the decode. In EventInformationNoFlag the empty list is
// closed properly but the more-events flag is absent.
INSTANTIATE_TEST_SUITE_P(
    AlarmServices, AlarmRows,
    testing::Values(
        ServiceRow{"AcknowledgeAlarm",
                   Make<BACnetAcknowledgeAlarmRequest>(),
                   kAcknowledge,
                   24,
                   "",
                   {"<acknowledge_alarm_request>", "<time_stamp>", "<acknowledgment_source>",
                    "<time_of_acknowledgment>"},
                   {},
                   false},
        ServiceRow{"AcknowledgeStampNotOpened", Make<BACnetAcknowledgeAlarmRequest>(), "09 07 39 05", 0},
        ServiceRow{"AcknowledgeStampNotClosed", Make<BACnetAcknowledgeAlarmRequest>(),
                   "09 07 3E 19 05 4D 02 00 61", 0},
        ServiceRow{"AcknowledgeUnknownTag", Make<BACnetAcknowledgeAlarmRequest>(), "09 07 69 01", 0},
        ServiceRow{
            "AlarmSummary",
            Make<BACnetGetAlarmSummaryAck>(),
            kAlarm1,
            10,
            "",
            {"<get_alarm_summary_ack>", "<object_identifier>", "<alarm_state>", "<acknowledged_transitions>"},
            {},
            false},
        ServiceRow{"AlarmSummaryUnsigned", Make<BACnetGetAlarmSummaryAck>(), std::string(kAlarm1) + " 21 05",
                   0},
        ServiceRow{"AlarmSummaryContextTag", Make<BACnetGetAlarmSummaryAck>(), "09 01", 0},
        ServiceRow{"EventInformationRequest",
                   Make<BACnetGetEventInformationRequest>(),
                   "0C 00 00 00 01",
                   5,
                   "",
                   {"<last_received_object_identifier>"}},
        ServiceRow{"EventInformationAck",
                   Make<BACnetGetEventInformationAck>(),
                   EventInformation(kSummary),
                   44,
                   "",
                   {"<get_event_informationack_stack>", "<eventTimeStamps_2>", "<eventPriorities_2>",
                    "<more_events>"}},
        ServiceRow{"EventInformationAllStampForms",
                   Make<BACnetGetEventInformationAck>(),
                   EventInformation(kSummaryStamps),
                   48,
                   "",
                   {"<eventTimeStamps_1>"}},
        ServiceRow{"EventInformationNotOpened", Make<BACnetGetEventInformationAck>(), "0C 00 00 00 01 19 00",
                   0},
        ServiceRow{"EventInformationStrayTag", Make<BACnetGetEventInformationAck>(), "0E 79 01 0F 19 00", 0},
        ServiceRow{"EventInformationNoFlag", Make<BACnetGetEventInformationAck>(), "0E 0F", 0},
        ServiceRow{"LifeSafety",
                   Make<BACnetLifeSafetyOperationRequest>(),
                   kLifeSafety,
                   18,
                   "",
                   {"<requesting_source>", "<request>", "<object_identifier>"},
                   {},
                   false},
        ServiceRow{"LifeSafetyUnknownTag", Make<BACnetLifeSafetyOperationRequest>(), "09 01 49 01", 0}),
    ServiceRowName);

TEST(GetAlarmSummaryAck, KeepsEverySummary)
{
    BACnetGetAlarmSummaryAck ack;
    const std::string two = std::string(kAlarm1) + " " + kAlarm2;
    // Nothing announces how many summaries follow; the decoder goes on to the end of the data,
    // here 2 times 10 octets.
    ASSERT_EQ(DecodeHex(ack, two), 20);
    ASSERT_EQ(ack.list_of_alarm_summaries.size(), 2u);
    EXPECT_EQ(ack.list_of_alarm_summaries[0].object_identifier.instance, 1u);
    EXPECT_EQ(ack.list_of_alarm_summaries[0].alarm_state.value, 2u);
    EXPECT_EQ(ack.list_of_alarm_summaries[1].object_identifier.instance, 2u);
    EXPECT_EQ(ack.list_of_alarm_summaries[1].alarm_state.value, 1u);
    EXPECT_EQ(ack.object_identifier.instance, 2u) << "the members hold the last summary";
    // Encoding writes the list. The single members hold just the second summary, so an encode from
    // them would lose the first.
    EXPECT_EQ(EncodeHex(ack), two);

    BACnetGetAlarmSummaryAck copy;
    ASSERT_TRUE(copy.Assign(&ack));
    EXPECT_EQ(copy.list_of_alarm_summaries.size(), 2u);
    EXPECT_EQ(EncodeHex(copy), two);
    EXPECT_EQ(Xml(copy, nullptr, 65536), Xml(ack, nullptr, 65536));
}

TEST(GetAlarmSummaryAck, EmptyIsValidAndEmpty)
{
    BACnetGetAlarmSummaryAck ack;
    // Fills the object first, so that the empty decode below has an old summary to clear.
    ASSERT_GT(DecodeHex(ack, kAlarm1), 0);
    const uint8_t none[1] = {};
    // A count of 0 is also what a failed decode returns. For this service only IsValid tells an
    // empty acknowledgement from a failure.
    EXPECT_EQ(ack.Decode(none, 0), 0);
    EXPECT_TRUE(ack.IsValid());
    EXPECT_TRUE(ack.list_of_alarm_summaries.empty());
    EXPECT_EQ(Xml(ack, nullptr), "<get_alarm_summary_ack></get_alarm_summary_ack>");
    BACnetGetAlarmSummaryAck fresh;
    // A null pointer with length 0 returns the same 0 but does not make the object valid.
    EXPECT_EQ(fresh.Decode(nullptr, 0), 0);
    EXPECT_FALSE(fresh.IsValid()) << "no octets at all is not an acknowledgement";
}

TEST(GetEventInformationRequest, EncodesOnlyAnIdentifier)
{
    BACnetGetEventInformationRequest request;
    // The identifier is optional: while it is unset the request encodes to no octets at all.
    EXPECT_EQ(EncodeHex(request), "");
    // Object type 0, instance 1. The type takes the top 10 bits and the instance the lower 22,
    // which gives 00 00 00 01 behind context tag 0C.
    request.last_received_object_identifier.Set(0, 1);
    EXPECT_EQ(EncodeHex(request), "0C 00 00 00 01");
    BACnetGetEventInformationRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), "0C 00 00 00 01");
}

TEST(GetEventInformationAck, ReadsSummariesInOrderWithEveryStampForm)
{
    BACnetGetEventInformationAck ack;
    const std::string two = EventInformation(std::string(kSummary) + " " + kSummaryStamps);
    ASSERT_EQ(DecodeHex(ack, two), Hex(two).size());
    ASSERT_EQ(ack.list_of_event_summaries.size(), 2u);
    EXPECT_EQ(ack.list_of_event_summaries[0].objectIdentifier.instance, 1u);
    const BACnetGetEventInformationAckStack& second = ack.list_of_event_summaries[1];
    EXPECT_EQ(second.objectIdentifier.instance, 2u);
    // A stamp has a member for each form, and the valid one tells which form was received: time,
    // then sequence number, then date and time.
    EXPECT_TRUE(second.eventTimeStamps[0].time.IsValid());
    EXPECT_EQ(second.eventTimeStamps[1].sequence_number.value, 5u);
    EXPECT_TRUE(second.eventTimeStamps[2].date_time.IsValid());
    EXPECT_EQ(second.eventTimeStamps[2].date_time.time.hour, 12);
    // The priorities of this summary are 1, 2 and 3, so index 2 reading 3 shows that their order
    // was kept.
    EXPECT_EQ(second.eventPriorities[2].value, 3u);
    EXPECT_FALSE(ack.more_events.value);

    BACnetGetEventInformationAck copy;
    ASSERT_TRUE(copy.Assign(&ack));
    EXPECT_EQ(copy.list_of_event_summaries.size(), 2u);
    EXPECT_TRUE(copy.more_events.IsValid());
    EXPECT_EQ(EncodeHex(copy), ToHex(Hex(two)));
    EXPECT_EQ(Xml(copy, nullptr, 65536), Xml(ack, nullptr, 65536));
}

TEST(GetEventInformationAck, DumpsWhenInvalid)
{
    BACnetGetEventInformationAck ack;
    // An object that was never decoded still dumps its more_events element, empty, and nothing for
    // the list.
    EXPECT_EQ(Xml(ack, nullptr), "<get_event_information_ack><more_events/></get_event_information_ack>");
    EXPECT_EQ(Xml(ack, "ack"),
              "<ack><get_event_information_ack><more_events/></get_event_information_ack></ack>");
}

TEST(AlarmServices, CopiesEveryMember)
{
    BACnetAcknowledgeAlarmRequest acknowledge;
    ASSERT_EQ(DecodeHex(acknowledge, kAcknowledge), 24);
    BACnetAcknowledgeAlarmRequest acknowledgeCopy;
    ASSERT_TRUE(acknowledgeCopy.Assign(&acknowledge));
    EXPECT_EQ(EncodeHex(acknowledgeCopy), kAcknowledge);

    BACnetLifeSafetyOperationRequest lifeSafety;
    ASSERT_EQ(DecodeHex(lifeSafety, kLifeSafety), 18);
    // The length excludes the character-set octet: 7 on the wire, 6 here. Building the string from
    // pointer and length avoids relying on a terminator.
    EXPECT_EQ(std::string(lifeSafety.requesting_source.text, lifeSafety.requesting_source.length), "operat");
    BACnetLifeSafetyOperationRequest lifeSafetyCopy;
    ASSERT_TRUE(lifeSafetyCopy.Assign(&lifeSafety));
    EXPECT_EQ(EncodeHex(lifeSafetyCopy), kLifeSafety);
}

} // namespace

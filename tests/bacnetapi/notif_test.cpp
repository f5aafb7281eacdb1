// Notification parameters and the event notifications from known octets: every variant, the refused
// layouts, dumps under each member's own name (also of the unconfirmed notification), and copies.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetEventNotification.h"
#include "bacnetapi/BACnetNotificationParameters.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks notification parameters, first alone and then inside the confirmed and unconfirmed event
// notifications. Variant and Refused turn a hex string into a table row, and CheckServiceRow
// decodes, dumps and encodes it. The single tests read member values, copy objects and dump
// objects that were never decoded. The unsigned range vector serves both halves: it stands alone
// in the parameter tests and is appended to the event vector as its event values, which works
// because its enclosing tag 12 is the one the notification uses for them.
constexpr const char* kUnsignedRange = "CE BE 09 64 1A 04 00 29 50 BF CF";
// Split by context tag: process 1, device 5, object (0, 1), time stamp with sequence number 7,
// class 4, priority 100, event type, notify type and, under tag 11, the new state. That makes 26
// octets; tags 7, 9, 10 and 12 are left out.
constexpr const char* kEvent =
    "09 01 1C 02 00 00 05 2C 00 00 00 01 3E 19 07 3F 49 04 59 64 69 00 89 00 B9 00";

// The generic rows encode with the tag a decode leaves (application 0): enclosing tags 0E and 0F.
std::string Reenclosed(const std::string& hex)
{
    // Swaps the first and last two characters, so the string must begin and end with the enclosing
    // tags and have no outer spaces. "CE BE 09 64 ... BF CF" becomes "0E BE 09 64 ... BF 0F", with
    // the variant's own tags unchanged.
    std::string out = hex;
    out.replace(0, 2, "0E");
    out.replace(out.size() - 2, 2, "0F");
    return out;
}

// A fixture apart from the one for whole notifications, because GoogleTest ties each table of rows
// to one fixture.
class NotificationParameterRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(NotificationParameterRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

ServiceRow Variant(const char* name, const std::string& hex, std::vector<std::string> has)
{
    // The vector was passed by value, so adding the common element changes this row alone.
    has.push_back("<notification_parameters>");
    // The consumed count comes from the hex itself, so an accepted variant must use up the whole
    // string. The prefix check keeps its default, true: without the closing CF at the end no
    // shorter prefix may decode.
    return ServiceRow{name,
                      Make<BACnetNotificationParameters>(),
                      hex,
                      static_cast<int>(Hex(hex).size()),
                      Reenclosed(hex),
                      has,
                      {"process_identifier"}};
}

ServiceRow Refused(const char* name, const std::string& hex)
{
    // With 0 consumed, CheckServiceRow returns before it looks at the dump or the encoding, so
    // those fields keep their defaults.
    return ServiceRow{name, Make<BACnetNotificationParameters>(), hex, 0};
}

// The upper half of the second octet picks the variant: 0E is 0, 5E is 5, BE is 11. Numbers 7, 9
// and 12 are refused even when properly opened and closed. Change of value has a second choice
// inside, where 0A (tag 0) gives bits, 1C (tag 1) a REAL, and tag 2 is refused. Fields must keep
// their order, unlike the members of an AddListElement request: with the status flags 1A in front
// of 09 64 the decode fails.
INSTANTIATE_TEST_SUITE_P(
    NotificationParameters, NotificationParameterRows,
    testing::Values(
        Variant("ChangeOfBitstring", "CE 0E 0A 04 00 1A 04 00 0F CF",
                {"<referenced_bitstring>", "<bitstring_status_flags>"}),
        Variant("ChangeOfState", "CE 1E 0E 09 03 0F 1A 04 00 1F CF", {"<new_state>", "<state_status_flags>"}),
        Variant("ChangeOfStateOtherChoice", "CE 1E 0E 49 02 0F 1A 04 00 1F CF", {"<new_state>"}),
        Variant("ChangeOfValueReal", "CE 2E 0E 1C 3F 80 00 00 0F 1A 04 00 2F CF",
                {"<changed_value>", "<value_status_flags>"}),
        Variant("ChangeOfValueBits", "CE 2E 0E 0A 04 00 0F 1A 04 00 2F CF", {"<changed_bits>"}),
        Variant("CommandFailure", "CE 3E 0E 91 01 0F 1A 04 00 2E 91 00 2F 3F CF",
                {"<command_value>", "<command_status_flags>", "<feedback_value>"}),
        Variant("FloatingLimit", "CE 4E 0C 41 20 00 00 1A 04 00 2C 41 00 00 00 3C 3F 80 00 00 4F CF",
                {"<reference_value>", "<limit_status_flags>", "<setpoint_value>", "<error_limit>"}),
        Variant("OutOfRange", "CE 5E 0C 41 20 00 00 1A 04 00 2C 41 00 00 00 3C 3F 80 00 00 5F CF",
                {"<exceeding_value>", "<range_status_flags>", "<deadband>", "<exceeded_limit>"}),
        Variant("ComplexEventType", "CE 6E 09 55 2E 44 3F 80 00 00 2F 6F CF", {"<complex_property_value>"}),
        Variant("ChangeOfLifeSafety", "CE 8E 09 01 19 02 2A 04 00 39 00 8F CF",
                {"<life_safety_new_state>", "<new_mode>", "<life_safety_status_flags>",
                 "<operation_expected>"}),
        Variant("BufferReady", "CE AE 0E 0C 00 00 00 01 19 55 0F 19 05 29 06 AF CF",
                {"<buffer_property>", "<previous_notification>", "<current_notification>"}),
        Variant("UnsignedRange", kUnsignedRange,
                {"<unsigned_exceeding_value>", "<unsigned_status_flags>", "<unsigned_exceeded_limit>"}),
        Refused("EnclosingNotClosed", "CE BE 09 64 1A 04 00 29 50 BF"),
        Refused("VariantSeven", "CE 7E 09 01 7F CF"), Refused("VariantNine", "CE 9E 09 01 9F CF"),
        Refused("VariantTwelve", "CE CE 09 01 CF CF"), Refused("VariantNotOpening", "CE 09 64 CF"),
        Refused("ChangeOfValueTagTwo", "CE 2E 0E 2C 3F 80 00 00 0F 1A 04 00 2F CF"),
        Refused("ComplexTwoValues", "CE 6E 09 55 2E 44 3F 80 00 00 2F 09 55 2E 44 3F 80 00 00 2F 6F CF"),
        Refused("FieldOutOfOrder", "CE BE 1A 04 00 09 64 29 50 BF CF"), Refused("NotOpened", "09 64")),
    ServiceRowName);

TEST(NotificationParameters, EncodesUnderItsOwnTag)
{
    BACnetNotificationParameters values;
    ASSERT_EQ(DecodeHex(values, kUnsignedRange), 11);
    // Hex 64 is 100 and hex 50 is 80. The two limits differ, so swapped members would show.
    EXPECT_EQ(values.unsigned_exceeding_value.value, 100u);
    EXPECT_EQ(values.unsigned_exceeded_limit.value, 80u);
    // A decode leaves tag 0, which would encode as 0E and 0F. Setting class 1 (context) and number
    // 12 brings back CE and CF, so the original octets come out unchanged.
    values.SetTag(1, 12);
    EXPECT_EQ(EncodeHex(values), kUnsignedRange);
    BACnetNotificationParameters copy;
    // The copy gets no SetTag of its own, so the same octets prove that Assign carries the tag
    // along with the values.
    ASSERT_TRUE(copy.Assign(&values));
    EXPECT_EQ(EncodeHex(copy), kUnsignedRange);
}

TEST(NotificationParameters, DumpsWithoutVariantAndWhenInvalid)
{
    BACnetNotificationParameters values;
    EXPECT_EQ(Xml(values, nullptr), "<notification_parameters/>");
    // Valid but without a variant: the encode yields nothing, while the dump changes from a single
    // empty element to an opening and closing pair.
    values.SetValid(true);
    EXPECT_EQ(EncodeHex(values), "");
    EXPECT_EQ(Xml(values, nullptr), "<notification_parameters></notification_parameters>");
    // Vendor id and event type alone do not make a variant count as in use.
    values.extended_vendor_id.Set(1);
    values.extended_event_type.Set(2);
    EXPECT_EQ(values.VariantInUse(), BACnetNotificationParameters::kNoVariant);
}

// Holds the rows for both notification classes; the factory in each row decides which of them is
// decoded.
class EventNotificationRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(EventNotificationRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

// Names as they appear in the dump, in the tag order of kEvent, for members that vector carries.
// The spelling is mixed (time_stamp, notifyType) because the search is for exact text.
const std::vector<std::string> kEventElements = {"<process_identifier>",
                                                 "<initiating_device_identifier>",
                                                 "<event_object_identifier>",
                                                 "<time_stamp>",
                                                 "<notification_class>",
                                                 "<priority>",
                                                 "<event_type>",
                                                 "<notifyType>",
                                                 "<toState>"};

// Most members may be missing on decode, so a prefix such as 09 01 is accepted by itself; hence
// the false in the longer rows. OnlyProcess can keep true, since nothing shorter than its two
// octets decodes. It also shows that decoding is not enough for encoding: the absent new state
// dumps as an empty element and the request does not encode. With 5F appended the decode stops at
// 26 octets and leaves the closing tag unread.
INSTANTIATE_TEST_SUITE_P(
    EventNotifications, EventNotificationRows,
    testing::Values(
        ServiceRow{"Confirmed",
                   Make<BACnetConfirmedEventNotificationRequest>(),
                   kEvent,
                   26,
                   "",
                   kEventElements,
                   {"ackRequired", "fromState", "eventValues", "message_text"},
                   false},
        ServiceRow{"UnconfirmedDumps",
                   Make<BACnetUnconfirmedEventNotificationRequest>(),
                   kEvent,
                   26,
                   "",
                   {"<unconfirmed_event_notification_request>", "<process_identifier>", "<toState>"},
                   {},
                   false},
        ServiceRow{"AckRequired",
                   Make<BACnetConfirmedEventNotificationRequest>(),
                   "09 01 1C 02 00 00 05 2C 00 00 00 01 3E 19 07 3F 49 04 59 64 69 00 89 00 99 01 B9 00",
                   28,
                   "",
                   {"<ackRequired>", "<toState>"},
                   {},
                   false},
        ServiceRow{"WithEventValues",
                   Make<BACnetUnconfirmedEventNotificationRequest>(),
                   std::string(kEvent) + " " + kUnsignedRange,
                   37,
                   "",
                   {"<eventValues>", "<unsigned_exceeded_limit>"},
                   {},
                   false},
        ServiceRow{"StopsAtClosingTag",
                   Make<BACnetConfirmedEventNotificationRequest>(),
                   std::string(kEvent) + " 5F",
                   26,
                   std::string(kEvent),
                   {},
                   {},
                   false},
        ServiceRow{"TimeStampNotOpened", Make<BACnetConfirmedEventNotificationRequest>(), "09 01 39 07", 0},
        ServiceRow{"TimeStampNotClosed", Make<BACnetConfirmedEventNotificationRequest>(),
                   "09 01 3E 19 07 49 04", 0},
        ServiceRow{"ApplicationTag", Make<BACnetConfirmedEventNotificationRequest>(), "09 01 21 05", 0},
        ServiceRow{"TagThirteen", Make<BACnetConfirmedEventNotificationRequest>(), "09 01 D9 00", 0},
        ServiceRow{"OnlyProcess",
                   Make<BACnetConfirmedEventNotificationRequest>(),
                   "09 01",
                   2,
                   "-",
                   {"<process_identifier>", "<toState/>"},
                   {"<toState>"}}),
    ServiceRowName);

TEST(EventNotification, ReadsEveryMemberAndCopies)
{
    BACnetConfirmedEventNotificationRequest request;
    // 26 octets of event plus 11 of event values. kEvent is wrapped in std::string because two
    // character pointers can't be added.
    ASSERT_EQ(DecodeHex(request, std::string(kEvent) + " " + kUnsignedRange), 37);
    EXPECT_EQ(request.process_identifier.value, 1u);
    // 1C 02 00 00 05 holds type 8 and instance 5; the instance is the low 22 bits.
    EXPECT_EQ(request.initiating_device_identifier.instance, 5u);
    EXPECT_EQ(request.time_stamp.sequence_number.value, 7u);
    EXPECT_EQ(request.notification_class.value, 4u);
    EXPECT_EQ(request.priority.value, 100u);
    // Also 100, like the priority, but read from the 64 inside the appended vector and not from 59
    // 64.
    EXPECT_EQ(request.eventValues.unsigned_exceeding_value.value, 100u);
    BACnetConfirmedEventNotificationRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), ToHex(Hex(std::string(kEvent) + " " + kUnsignedRange)));
    // Encoding leaves out absent members, so the dumps are compared too. They take the 65536 limit
    // that CheckServiceRow also uses, as the nested event values make them long.
    EXPECT_EQ(Xml(copy, nullptr, 65536), Xml(request, nullptr, 65536));

    BACnetConfirmedEventNotificationRequest invalid;
    EXPECT_EQ(Xml(invalid, nullptr), "<confirmed_event_notification_request/>");
}

} // namespace

// COV services: SubscribeCOV, SubscribeCOVProperty and both COV notifications from known octets, their
// value-list limits, dumps and copies.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetCOVServices.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Process 12 (18), analog input 1, confirmed notifications 01 and lifetime 02 58, which is 600
// seconds. The encoding test below sets the same numbers.
constexpr const char* kSubscribe = "09 12 1C 00 00 00 01 29 01 3A 02 58";
// The 14 octets before the value list: process 18, device 1234, monitored object 0,1 and time
// remaining 0. The list is left off so that rows can add one, omit it or put a wrong tag in its
// place.
constexpr const char* kHead = "09 12 1C 02 00 04 D2 2C 00 00 00 01 39 00";
// Property 85 with the real 1.0 (3F 80 00 00) between the tags 2E and 2F, nine octets in all.
constexpr const char* kValue85 = "09 55 2E 44 3F 80 00 00 2F";
// Property 111 with a bit string: 04 unused bits in one octet leave four bits, all 0.
constexpr const char* kValue111 = "09 6F 2E 82 04 00 2F";

// Puts the values between the opening tag 4E and the closing tag 4F. With kValue85 the length is
// 14 + 1 + 9 + 1 = 25, the number the rows expect.
std::string Notification(const std::string& values)
{
    return std::string(kHead) + " 4E " + values + " 4F";
}

// Joins the copies with single spaces and none in front, so the result can stand inside a longer
// hex string.
std::string Repeat(const std::string& hex, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? " " : "") + hex;
    return out;
}

// The search resumes one character after each hit. Counting an opening tag with its brackets gives
// one per element, as the closing tag has a slash.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Empty, because it exists to bind the row type to the parameterised test.
class COVRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(COVRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

// The rows show where the two notifications differ. Without a value list the confirmed one is
// refused, while the unconfirmed one takes the 14 octets and writes an empty list, 4E 4F, when
// encoded again. Eleven values are refused by both, one more than the ten accepted further down.
INSTANTIATE_TEST_SUITE_P(
    COVServices, COVRows,
    testing::Values(
        ServiceRow{"SubscribeWithLifetime",
                   Make<BACnetSubscribeCOVRequest>(),
                   kSubscribe,
                   12,
                   "",
                   {"<subscribe_cov_request>", "<issue_confirmed_notifications>", "<lifetime>"},
                   {},
                   false},
        ServiceRow{"SubscribeCancellation",
                   Make<BACnetSubscribeCOVRequest>(),
                   "09 12 1C 00 00 00 01",
                   7,
                   "",
                   {"<monitored_object_identifier>"},
                   {"issue_confirmed_notifications", "lifetime"},
                   false},
        ServiceRow{"SubscribeUnknownTag", Make<BACnetSubscribeCOVRequest>(), "09 12 4C 00 00 00 01", 0},
        ServiceRow{"SubscribeApplicationTag", Make<BACnetSubscribeCOVRequest>(), "21 12", 0},
        ServiceRow{"SubscribeClosingTag", Make<BACnetSubscribeCOVRequest>(), "09 12 0F", 0},
        ServiceRow{"SubscribeProperty",
                   Make<BACnetSubscribeCOVPropertyRequest>(),
                   "09 12 1C 00 00 00 01 4E 09 55 4F 5C 3F 00 00 00",
                   16,
                   "",
                   {"<monitored_property_identifier>", "<cov_increment>"},
                   {"lifetime"},
                   false},
        ServiceRow{"SubscribePropertyUnclosed", Make<BACnetSubscribeCOVPropertyRequest>(),
                   "09 12 1C 00 00 00 01 4E 09 55", 0},
        ServiceRow{"SubscribePropertyNotOpened", Make<BACnetSubscribeCOVPropertyRequest>(),
                   "09 12 1C 00 00 00 01 49 55", 0},
        ServiceRow{"ConfirmedOneValue",
                   Make<BACnetConfirmedCOVNotificationRequest>(),
                   Notification(kValue85),
                   25,
                   "",
                   {"<confirmed_cov_notification_request>", "<time_remaining>", "<list_of_values>"}},
        ServiceRow{"UnconfirmedOneValue",
                   Make<BACnetUnconfirmedCOVNotificationRequest>(),
                   Notification(kValue85),
                   25,
                   "",
                   {"<unconfirmed_cov_notification_request>", "<list_of_values>"},
                   {},
                   false},
        ServiceRow{"ConfirmedElevenValues", Make<BACnetConfirmedCOVNotificationRequest>(),
                   Notification(Repeat(kValue85, 11)), 0},
        ServiceRow{"UnconfirmedElevenValues", Make<BACnetUnconfirmedCOVNotificationRequest>(),
                   Notification(Repeat(kValue85, 11)), 0},
        ServiceRow{"ConfirmedWithoutList", Make<BACnetConfirmedCOVNotificationRequest>(), kHead, 0},
        ServiceRow{"UnconfirmedWithoutList",
                   Make<BACnetUnconfirmedCOVNotificationRequest>(),
                   kHead,
                   14,
                   "09 12 1C 02 00 04 D2 2C 00 00 00 01 39 00 4E 4F",
                   {},
                   {"list_of_values"},
                   false},
        ServiceRow{"ConfirmedListNotOpened", Make<BACnetConfirmedCOVNotificationRequest>(),
                   std::string(kHead) + " 49 55", 0}),
    ServiceRowName);

// Builds the request from its members instead of from octets, so a mistake shared by decoder and
// encoder would still show. The copy must encode alike, which needs the validity of each optional
// member to be copied too.
TEST(SubscribeCOV, EncodesKnownVector)
{
    BACnetSubscribeCOVRequest request;
    request.subscriber_process_identifier.Set(18);
    request.monitored_object_identifier.Set(0, 1);
    request.issue_confirmed_notifications.Set(1);
    request.lifetime.Set(600);
    EXPECT_EQ(EncodeHex(request), kSubscribe);
    BACnetSubscribeCOVRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), kSubscribe);
}

TEST(SubscribeCOVProperty, ReadsThePropertyReference)
{
    BACnetSubscribeCOVPropertyRequest request;
    // The octets stop after the closing tag 4F: 2 + 5 + 4 = 11. Lifetime and increment are
    // optional, so the decode succeeds and leaves the increment not valid.
    ASSERT_EQ(DecodeHex(request, "09 12 1C 00 00 00 01 4E 09 55 4F"), 11);
    EXPECT_EQ(request.monitored_property_identifier.propertyIdentifier.value, 85u);
    EXPECT_FALSE(request.cov_increment.IsValid());
    BACnetSubscribeCOVPropertyRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_EQ(copy.monitored_property_identifier.propertyIdentifier.value, 85u);
    EXPECT_EQ(EncodeHex(copy), "09 12 1C 00 00 00 01 4E 09 55 4F");
}

TEST(COVNotification, CountsValuesAndDumpsOnlyThoseInUse)
{
    BACnetConfirmedCOVNotificationRequest confirmed;
    const std::string two = Notification(std::string(kValue85) + " " + kValue111);
    // The head, both values and the two list tags make 14 + 9 + 7 + 2 = 32 octets, and all must be
    // consumed.
    ASSERT_EQ(DecodeHex(confirmed, two), Hex(two).size());
    EXPECT_EQ(confirmed.count, 2);
    EXPECT_EQ(confirmed.list_of_values[1].property_identifier.value, 111u);
    // Entries beyond count hold stale values: they are neither dumped nor written.
    confirmed.list_of_values[5].Assign(&confirmed.list_of_values[0]);
    EXPECT_EQ(Count(Xml(confirmed, nullptr, 65536), "<list_of_values>"), 2u);
    // Passing the text through Hex and ToHex gives it the same spacing and case as EncodeHex, so
    // the strings compare by content.
    EXPECT_EQ(EncodeHex(confirmed), ToHex(Hex(two)));

    BACnetUnconfirmedCOVNotificationRequest unconfirmed;
    // Ten values fill the list to its limit, which also makes the copy below carry each entry in
    // use.
    const std::string ten = Notification(Repeat(kValue85, 10));
    ASSERT_EQ(DecodeHex(unconfirmed, ten), Hex(ten).size());
    EXPECT_EQ(unconfirmed.count, 10);
    BACnetUnconfirmedCOVNotificationRequest copy;
    ASSERT_TRUE(copy.Assign(&unconfirmed));
    EXPECT_EQ(copy.count, 10);
    EXPECT_EQ(EncodeHex(copy), ToHex(Hex(ten)));
}

// Pins a difference between the two classes that otherwise look alike. After the first of two
// entries is reset, the confirmed notification skips it and writes the second, while the
// unconfirmed one writes nothing. Code that clears an entry of the unconfirmed kind must also keep
// the entries below count encodable.
TEST(COVNotification, ConfirmedWritesOnlyValidEntries)
{
    BACnetConfirmedCOVNotificationRequest confirmed;
    const std::string two = Notification(std::string(kValue85) + " " + kValue111);
    ASSERT_GT(DecodeHex(confirmed, two), 0);
    // This clears the entry but the test leaves count as decoded, so the encoder still visits it.
    confirmed.list_of_values[0].Reset();
    EXPECT_EQ(EncodeHex(confirmed), ToHex(Hex(Notification(kValue111))));
    BACnetUnconfirmedCOVNotificationRequest unconfirmed;
    ASSERT_GT(DecodeHex(unconfirmed, two), 0);
    unconfirmed.list_of_values[0].Reset();
    EXPECT_EQ(EncodeHex(unconfirmed), "") << "an entry in use that does not encode fails the whole encode";
}

} // namespace

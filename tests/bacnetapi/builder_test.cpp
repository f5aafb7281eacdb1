// Request builder: known-answer messages, invoke-id counting, size bounds and refused arguments.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bacnetapi/CBACnetAPI.h"
#include "tests/bacnetapi/CodecTestSupport.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::ToHex;

namespace
{

// Builds BACnet requests with CBACnetAPI and compares them octet for octet with known messages.
// Each table row supplies an invoke id and a lambda; the parameterised test sets the id, runs the
// lambda on a fresh builder and compares as many octets as the returned length covers. The
// separate tests follow state that lives on between calls: the invoke id counter, the size limit
// and the local device. A build that fails returns 0, but whether it uses up an invoke id depends
// on how far it got.
const uint8_t kStation0A[] = {0x0A};

struct BuildRow
{
    const char* name;
    uint8_t invokeId;
    std::function<uint16_t(CBACnetAPI&, uint8_t*, uint16_t)> build;
    const char* hex; // empty: the build fails
};

// GoogleTest finds this overload by argument lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const BuildRow& row, std::ostream* os)
{
    *os << row.name;
}

class BuilderKnownAnswer : public testing::TestWithParam<BuildRow>
{
};

TEST_P(BuilderKnownAnswer, WritesTheExactOctets)
{
    const BuildRow& row = GetParam();
    CBACnetAPI api;
    api.SetInvokeID(row.invokeId);
    uint8_t buf[1600] = {};
    const uint16_t n = row.build(api, buf, sizeof buf);
    // Both sides pass through ToHex, so the layout of the table text cannot cause a mismatch.
    EXPECT_EQ(ToHex(buf, n), ToHex(Hex(row.hex)));
}

// The type goes into the top 10 bits and the instance into the lower 22: type 8, instance 1234 is
// 8 * 4194304 + 1234, on the wire 02 00 04 D2.
BACnetPrimitiveObjectIdentifier AI1(0, 1);
BACnetPrimitiveObjectIdentifier Dev1234(8, 1234);
BACnetPrimitiveObjectIdentifier AV2(2, 2);

// Reading the first row: 01 04 is the network header of a message that expects a reply, 00 05 07
// 0C are request type, accepted size code, invoke id and service, 0C starts the four-octet object
// identifier, and 19 55 is property 85. The remote row turns 04 into 24 and inserts network 00 05,
// address length 01, station 0A and hop count FF.
const BuildRow kRows[] = {
    {"ReadPropertyLocal", 7,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     { return api.ReadProperty(b, s, 0, nullptr, 0, &AI1, 85, false, 0); },
     "01 04 00 05 07 0C 0C 00 00 00 01 19 55"},
    {"ReadPropertyRemoteWithIndex", 7,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     { return api.ReadProperty(b, s, 5, kStation0A, 1, &AI1, 85, true, 0); },
     "01 24 00 05 01 0A FF 00 05 07 0C 0C 00 00 00 01 19 55 29 00"},
    // On MS/TP a request claims 480 octets (code 3), what one classic frame carries.
    {"ReadPropertyClaims480", 7,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         // Takes the size code, not an octet count; it lands in the fourth octet, 03 in place of
         // 05.
         api.SetMaxAPDUAccepted(3);
         return api.ReadProperty(b, s, 0, nullptr, 0, &AI1, 85, false, 0);
     },
     "01 04 00 03 07 0C 0C 00 00 00 01 19 55"},
    {"ReadPropertyMultipleClaims480", 3,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         api.SetMaxAPDUAccepted(3);
         return api.ReadPropertyMultiple(b, s, 0, nullptr, 0, &Dev1234, 8);
     },
     "01 04 00 03 03 0E 0C 02 00 04 D2 1E 09 08 1F"},
    // Property identifiers take all 22 bits, from the builder to the wire.
    {"ReadPropertyWholeIdentifier", 7,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     { return api.ReadProperty(b, s, 0, nullptr, 0, &AI1, 70000, false, 0); },
     "01 04 00 05 07 0C 0C 00 00 00 01 1B 01 11 70"},
    {"ReadPropertyMultipleWholeIdentifier", 3,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     { return api.ReadPropertyMultiple(b, s, 0, nullptr, 0, &Dev1234, 4194303); },
     "01 04 00 05 03 0E 0C 02 00 04 D2 1E 0B 3F FF FF 1F"},
    {"WritePropertyWholeIdentifier", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         // 70000 is 0x011170, so it needs three octets and its tag becomes 1B, while 85 fits in
         // one as 19 55. 3E and 3F enclose the value, with 44 42 91 00 00 for the REAL 72.5.
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 70000, &value, 8);
     },
     "01 04 00 05 09 0F 0C 00 80 00 02 1B 01 11 70 3E 44 42 91 00 00 3F 49 08"},
    {"ReadPropertyMultipleAll", 3,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     { return api.ReadPropertyMultiple(b, s, 0, nullptr, 0, &Dev1234, 8); },
     "01 04 00 05 03 0E 0C 02 00 04 D2 1E 09 08 1F"},
    {"WritePropertyReal", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 85, &value, 8);
     },
     "01 04 00 05 09 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 08"},
    // Priority 0 leaves the priority out (the device's default applies); 1..16 go out; 17 is refused.
    {"WritePropertyWithoutPriority", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 85, &value, 0);
     },
     "01 04 00 05 09 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F"},
    {"WritePropertyPriority1", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 85, &value, 1);
     },
     "01 04 00 05 09 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 01"},
    {"WritePropertyPriority16", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 85, &value, 16);
     },
     "01 04 00 05 09 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 10"},
    {"WritePropertyPriority17Refused", 9,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         // Target, property and value match the accepted rows, so the priority alone causes the
         // refusal.
         BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
         return api.WriteProperty(b, s, 0, nullptr, 0, &AV2, 85, &value, 17);
     },
     ""},
    {"WhoIsLocal", 0, [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.WhoIs(b, s, 0, 4194303, 0); },
     "01 00 10 08"},
    {"WhoIsGlobal", 0,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.WhoIs(b, s, 0, 4194303, 65535); },
     "01 20 FF FF 00 FF 10 08"},
    {"WhoIsRange", 0, [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.WhoIs(b, s, 100, 200, 0); },
     "01 00 10 08 09 64 19 C8"},
    {"WhoIsOneRemoteStation", 0,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s)
     {
         // Both limits are 7, which asks for one device, and both are still written, as 09 07 19
         // 07. The full range 0 to 4194303 in the local and global rows goes out without limits.
         const uint8_t station[] = {0x0A};
         return api.WhoIs(b, s, 7, 7, 3, station, 1);
     },
     "01 20 00 03 01 0A FF 10 08 09 07 19 07"},
    {"WhoIsLimitTooHigh", 0,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.WhoIs(b, s, 0, 4194304, 0); }, ""},
    {"IAm", 0,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.IAm(b, s, &Dev1234, 999, 1476, false); },
     "01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7"},
    {"IAmSegmented", 0,
     [](CBACnetAPI& api, uint8_t* b, uint16_t s) { return api.IAm(b, s, &Dev1234, 999, 1476, true); }, ""},
};

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, BuilderKnownAnswer, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<BuildRow>& info)
                         { return std::string(info.param.name); });

} // namespace

TEST(Builder, InvokeIdCountsAndWraps)
{
    CBACnetAPI api;
    EXPECT_EQ(api.GetInvokeID(), 0);
    EXPECT_EQ(api.GetMaxAPDU(), 1497);
    uint8_t buf[64];
    api.SetInvokeID(7);
    // Two octets of network header, four of request header, five for the object and two for the
    // property make 13.
    EXPECT_EQ(api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, &AI1, 85, false, 0), 13);
    EXPECT_EQ(api.GetInvokeID(), 8);
    api.SetInvokeID(255);
    // ASSERT ends the test if nothing was built, because buf is not initialised and buf[4] is read
    // next.
    ASSERT_EQ(api.ReadPropertyMultiple(buf, sizeof buf, 0, nullptr, 0, &AI1, 85), 15);
    EXPECT_EQ(buf[4], 255);
    EXPECT_EQ(api.GetInvokeID(), 0);
    api.SetInvokeID(3);
    api.Reset();
    EXPECT_EQ(api.GetInvokeID(), 0);
}

TEST(Builder, RefusedArgumentsConsumeNoInvokeId)
{
    CBACnetAPI api;
    uint8_t buf[64];
    const uint8_t address[8] = {};
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(1.0f), kAppTagReal);
    BACnetAbstractSyntaxType empty;
    // Address length 8 is refused here and in the next two calls, although the array really has 8
    // octets.
    EXPECT_EQ(api.ReadProperty(buf, sizeof buf, 1, address, 8, &AI1, 85, false, 0), 0);
    EXPECT_EQ(api.ReadPropertyMultiple(buf, sizeof buf, 1, address, 8, &AI1, 85), 0);
    EXPECT_EQ(api.WriteProperty(buf, sizeof buf, 1, address, 8, &AI1, 85, &value, 8), 0);
    EXPECT_EQ(api.WriteProperty(buf, sizeof buf, 0, nullptr, 0, &AI1, 85, &empty, 8), 0);
    EXPECT_EQ(api.ReadProperty(nullptr, 64, 0, nullptr, 0, &AI1, 85, false, 0), 0);
    EXPECT_EQ(api.ReadProperty(buf, 0, 0, nullptr, 0, &AI1, 85, false, 0), 0);
    EXPECT_EQ(api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, nullptr, 85, false, 0), 0);
    // These refusals leave the counter alone, unlike the messages in the next test, which fail
    // after their header was written.
    EXPECT_EQ(api.GetInvokeID(), 0);
}

TEST(Builder, MessagesStayWithinTheMaximumSize)
{
    CBACnetAPI api;
    // The buffer is larger than the default limit of 1497, so the limit and not the buffer size
    // has to stop the writing; the 0xCC fill reveals octets written past it.
    std::vector<uint8_t> buf(1600, 0xCC);
    // 1490 characters alone would fit in 1497, but 13 octets of headers, object and property come
    // first, and 1490 + 13 = 1503.
    std::string text(1490, 'x');
    BACnetAbstractSyntaxType big(
        new BACnetPrimitiveCharSTRING(text.c_str(), static_cast<uint16_t>(text.size())),
        kAppTagCharacterString);
    EXPECT_EQ(api.WriteProperty(buf.data(), 1600, 0, nullptr, 0, &AV2, 28, &big, 8), 0);
    EXPECT_EQ(api.GetInvokeID(), 1); // the header was written, so the id is gone
    for (size_t i = 1497; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xCC) << i;

    uint8_t small[32];
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(1.0f), kAppTagReal);
    // The whole message needs 22 octets. Twelve hold the 6 header octets and the object identifier
    // but not the property, so the failure comes after the id was taken.
    EXPECT_EQ(api.WriteProperty(small, 12, 0, nullptr, 0, &AV2, 85, &value, 8), 0);
    EXPECT_EQ(api.GetInvokeID(), 2);
    // The limit applies although the buffer has 32 octets: 10 is too small for the 13-octet
    // request, and 13 is just enough.
    api.SetMaxAPDU(10);
    EXPECT_EQ(api.ReadProperty(small, sizeof small, 0, nullptr, 0, &AI1, 85, false, 0), 0);
    api.SetMaxAPDU(13);
    EXPECT_EQ(api.ReadProperty(small, sizeof small, 0, nullptr, 0, &AI1, 85, false, 0), 13);
}

TEST(Builder, SetLocalDeviceKeepsTheOldDeviceWhenItRefuses)
{
    CBACnetAPI api;
    BACnetObjectDevice* original = api.GetLocalDevice();
    ASSERT_NE(original, nullptr);
    EXPECT_FALSE(api.SetLocalDevice(nullptr));
    EXPECT_EQ(api.GetLocalDevice(), original);

    BACnetObjectDevice incomplete;
    // Clear is what makes this device unacceptable; the freshly constructed one further down is
    // taken.
    incomplete.Clear();
    // The device lives on the stack, so a builder that kept its pointer after refusing would be
    // left with a dangling one.
    EXPECT_FALSE(api.SetLocalDevice(&incomplete));
    EXPECT_EQ(api.GetLocalDevice(), original);

    auto* replacement = new BACnetObjectDevice();
    EXPECT_TRUE(api.SetLocalDevice(replacement));
    EXPECT_EQ(api.GetLocalDevice(), replacement);
}

TEST(Builder, WritePropertyWithoutPriorityDecodesWithoutOne)
{
    // What the builder leaves out is absent for the receiver too, and a request too small for its value
    // still fails without the priority.
    CBACnetAPI api;
    uint8_t buf[64];
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(1.0f), kAppTagReal);
    const uint16_t n = api.WriteProperty(buf, sizeof buf, 0, nullptr, 0, &AV2, 85, &value, 0);
    // With a priority the message has 22 octets; without 49 and its value octet 20 remain.
    ASSERT_EQ(n, 20);
    CBACnetAPIResponce received;
    ASSERT_EQ(received.Decode(buf, n), n);
    CBACnetConfirmedRequestPDU* pdu = received.GetPDUConfirmedRequest();
    ASSERT_NE(pdu, nullptr);
    auto* request = dynamic_cast<BACnetWritePropertyRequest*>(pdu->service_request);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->priority.IsValid());
    ASSERT_NE(request->property_value.GetPrimitiveREAL(0), nullptr);
    EXPECT_EQ(request->property_value.GetPrimitiveREAL(0)->value, 1.0f);
    // One octet short of the 20 needed, so the closing tag 3F has no room.
    EXPECT_EQ(api.WriteProperty(buf, 19, 0, nullptr, 0, &AV2, 85, &value, 0), 0);
}

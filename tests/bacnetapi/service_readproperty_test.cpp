// ReadProperty request and acknowledgement: known vectors, full property numbers, decode walks, dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetReadProperty.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

struct RequestRow
{
    const char* name;
    uint32_t property;
    // 64 bits wide, so that -1 can stand beside every 32-bit index. Index 0 is a real index and
    // must be encoded.
    int64_t arrayIndex; // -1: none
    const char* hex;
};

void PrintTo(const RequestRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReadPropertyRequestTest : public testing::TestWithParam<RequestRow>
{
};

TEST_P(ReadPropertyRequestTest, EncodesAndDecodesKnownVector)
{
    const RequestRow& row = GetParam();
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    BACnetReadPropertyRequest request;
    // The overload without an index leaves propertyArrayIndex unset, which is different from
    // passing 0.
    ASSERT_TRUE(row.arrayIndex < 0
                    ? request.Set(&object, row.property)
                    : request.Set(&object, row.property, static_cast<uint32_t>(row.arrayIndex)));
    // Set fills the members but does not mark the request valid; decoding does. Encoding works all
    // the same.
    EXPECT_FALSE(request.IsValid());
    EXPECT_EQ(EncodeHex(request), row.hex);
    ExpectShortBuffersRefused(request, Hex(row.hex).size());

    BACnetReadPropertyRequest decoded;
    EXPECT_EQ(DecodeHex(decoded, row.hex), Hex(row.hex).size());
    EXPECT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded.objectIdentifier.instance, 1u);
    EXPECT_EQ(decoded.propertyIdentifier.value, row.property);
    EXPECT_EQ(decoded.propertyArrayIndex.IsValid(), row.arrayIndex >= 0);
    // Encoding the decoded request again shows that no bit was lost on the way in.
    EXPECT_EQ(EncodeHex(decoded), row.hex);
}

// The length in the property tag grows with the number: 85 is 19 55, 300 is 1A 01 2C, and 4194303
// needs three octets, 1B 3F FF FF. Index 0 still takes its two octets, 29 00.
INSTANTIATE_TEST_SUITE_P(
    Requests, ReadPropertyRequestTest,
    testing::Values(RequestRow{"PresentValue", 85, -1, "0C 00 00 00 01 19 55"},
                    RequestRow{"WithIndex0", 85, 0, "0C 00 00 00 01 19 55 29 00"},
                    // Property numbers above 255 keep every bit.
                    RequestRow{"Property256", 256, -1, "0C 00 00 00 01 1A 01 00"},
                    RequestRow{"Property300", 300, -1, "0C 00 00 00 01 1A 01 2C"},
                    RequestRow{"Property512Index3", 512, 3, "0C 00 00 00 01 1A 02 00 29 03"},
                    RequestRow{"LargestProperty", 4194303, -1, "0C 00 00 00 01 1B 3F FF FF"}),
    [](const testing::TestParamInfo<RequestRow>& info) { return info.param.name; });

TEST(ReadPropertyRequest, DecodeWalk)
{
    BACnetReadPropertyRequest request;
    EXPECT_EQ(DecodeHex(request, "19 55 0C 00 00 00 01"), 7) << "members in any order";
    EXPECT_EQ(request.propertyIdentifier.value, 85u);
    EXPECT_EQ(DecodeHex(request, "29 04"), 2) << "no member is required";
    EXPECT_TRUE(request.IsValid());
    // Tag class matters: C4 holds the same identifier as an application tag and is refused, and
    // the request loses the validity of the decode before it.
    EXPECT_EQ(DecodeHex(request, "C4 00 00 00 01 19 55"), 0);
    EXPECT_FALSE(request.IsValid());
    // Context tag 3 is not passed over in a request, and neither is F9, whose extended tag number
    // is missing.
    EXPECT_EQ(DecodeHex(request, "0C 00 00 00 01 39 55"), 0);
    EXPECT_EQ(DecodeHex(request, "0C 00 00 00 01 1A 01"), 0) << "property cut short";
    EXPECT_EQ(DecodeHex(request, "0C 00 00 00 01 F9"), 0);
    EXPECT_EQ(request.Decode(nullptr, 4), 0);
    ExpectPrefixesBounded<BACnetReadPropertyRequest>("0C 00 00 00 01 1A 01 2C 29 03");
}

TEST(ReadPropertyRequest, SetRefusesWithoutChanges)
{
    BACnetReadPropertyRequest request;
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    ASSERT_TRUE(request.Set(&object, 77));
    BACnetPrimitiveObjectIdentifier tooLarge;
    // Written straight to the member, so the value reaches Set unchecked. An object type has 10
    // bits, which makes 1023 the largest.
    tooLarge.objectType = 1024;
    EXPECT_FALSE(request.Set(&tooLarge, 85));
    // The object is refused before the property is stored, so 77 stays in place.
    EXPECT_EQ(request.propertyIdentifier.value, 77u);
    EXPECT_FALSE(request.Set(nullptr, 85));
    EXPECT_EQ(Xml(request, "x"), "<x/>") << "a request filled with Set is not valid";
}

TEST(ReadPropertyRequest, Dumps)
{
    BACnetReadPropertyRequest request;
    ASSERT_EQ(DecodeHex(request, "0C 00 00 00 01 19 55"), 7);
    const std::string xml = Xml(request, nullptr);
    EXPECT_EQ(xml.rfind("<read_property_request><object_identifier>", 0), 0u) << xml;
    // The outer element names the member and the inner one its type, hence the doubled name.
    EXPECT_NE(xml.find("<property_identifier><property_identifier>"), std::string::npos) << xml;
    // A request omits the element of an absent index, whereas the acknowledgement writes it empty.
    EXPECT_EQ(xml.find("property_array_index"), std::string::npos);
    ExpectDumpBounded(request, "service");
}

// The identifier takes 5 octets and property 85 takes 2. Then 3E opens the value, 44 41 AC 00 00
// is the REAL 21.5, and 3F closes it: 14 octets.
constexpr const char* kAckReal = "0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F";

TEST(ReadPropertyAck, DecodesKnownVector)
{
    BACnetReadPropertyAck ack;
    EXPECT_EQ(DecodeHex(ack, kAckReal), 14);
    EXPECT_TRUE(ack.IsValid());
    EXPECT_EQ(ack.propertyIdentifier.value, 85u);
    // Fatal on null, because the next line reads through the pointer.
    ASSERT_NE(ack.propertyValue.GetPrimitiveREAL(0), nullptr);
    EXPECT_FLOAT_EQ(ack.propertyValue.GetPrimitiveREAL(0)->value, 21.5f);
    EXPECT_EQ(EncodeHex(ack), kAckReal);
    ExpectShortBuffersRefused(ack, 14);
    ExpectPrefixesBounded<BACnetReadPropertyAck>(kAckReal);

    BACnetReadPropertyAck copy;
    EXPECT_TRUE(copy.Assign(&ack));
    // Encoding the copy proves that Assign took the nested value along, not just the plain
    // members.
    EXPECT_EQ(EncodeHex(copy), kAckReal);
}

TEST(ReadPropertyAck, FullPropertyNumberAndIndex)
{
    const std::string hex = "0C 00 00 00 01 1A 01 2C 29 02 3E 21 07 3F";
    BACnetReadPropertyAck ack;
    ASSERT_EQ(DecodeHex(ack, hex), 14);
    EXPECT_EQ(ack.propertyIdentifier.value, 300u);
    EXPECT_EQ(ack.propertyArrayIndex.value, 2u);
    EXPECT_EQ(EncodeHex(ack), hex);
    // Resetting the index removes 29 02 from the encoding and leaves the other members as they
    // were.
    ack.propertyArrayIndex.Reset();
    EXPECT_EQ(EncodeHex(ack), "0C 00 00 00 01 1A 01 2C 3E 21 07 3F");
}

TEST(ReadPropertyAck, DecodeWalk)
{
    BACnetReadPropertyAck ack;
    // 5E and 5F are the opening and closing tag 5, one octet each, so the 14 octets grow to 16.
    EXPECT_EQ(DecodeHex(ack, "0C 00 00 00 01 5E 5F 19 55 3E 44 41 AC 00 00 3F"), 16)
        << "other context tags are passed over by their header";
    EXPECT_EQ(ack.propertyIdentifier.value, 85u);
    // The closing 3F may be absent if the value before it is complete: 13 octets are accepted. A
    // REAL with part of its content missing is refused below.
    EXPECT_EQ(DecodeHex(ack, "0C 00 00 00 01 19 55 3E 44 41 AC 00 00"), 13)
        << "the value ends with the octets";
    EXPECT_EQ(DecodeHex(ack, "0C 00 00 00 01 19 55 3E 44 41 AC"), 0) << "value cut short";
    EXPECT_EQ(DecodeHex(ack, "0C 00 00 00 01 21 55"), 0);
    // The failure on application tag 21 also ends the validity left by the earlier decodes.
    EXPECT_FALSE(ack.IsValid());
    EXPECT_EQ(ack.Decode(nullptr, 3), 0);
}

TEST(ReadPropertyAck, DumpsTheIndexAlways)
{
    BACnetReadPropertyAck ack;
    ASSERT_EQ(DecodeHex(ack, kAckReal), 14);
    const std::string xml = Xml(ack, "ack");
    EXPECT_EQ(xml.rfind("<ack><read_property_ack><object_identifier>", 0), 0u) << xml;
    // The vector holds no index, so this element comes from the dump itself and is empty.
    EXPECT_NE(xml.find("<property_array_index/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<property_value>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<property_identifier><property_identifier>"), std::string::npos)
        << "only its type element";
    ExpectDumpBounded(ack, "ack");
}

} // namespace

// ReadPropertyMultiple acknowledgement: known vectors, values and access errors, lists as long as the
// message, bounds of every decode, encodes and dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Decodes ReadPropertyMultiple answers from hex vectors, inspects the results and encodes or dumps
// them again. An acknowledgement holds one access result per object, and that in turn holds a list
// of results, where readResultChoice tells whether the value or the access error applies.
// DecodeHex hands the decoder a heap block of the exact length and returns the octets taken, with
// 0 for a refused message, so the expected numbers are plain octet counts. The row table covers
// broken and minimal lists, and LargeAck builds a message with hundreds of results.
constexpr const char* kOneValue = "0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F 1F";

TEST(ReadPropertyMultipleAck, DecodesKnownVector)
{
    BACnetReadPropertyConditionalAck ack;
    // The 16 octets are 0C and four octets for object type 0, instance 1 (5), 1E opening the list
    // (1), 29 55 for property 85 (2), 4E to 4F around the REAL 41 AC 00 00 = 21.5 (7), and 1F
    // closing the list (1).
    EXPECT_EQ(DecodeHex(ack, kOneValue), 16);
    EXPECT_TRUE(ack.IsValid());
    // A wrong count has to end the test here, because the following lines index into the list.
    ASSERT_EQ(ack.GetResultCount(), 1);
    BACnetReadAccessResult& result = ack.listOfReadAccessResults[0];
    EXPECT_TRUE(result.IsValid());
    EXPECT_EQ(result.objectIdentifier.objectType, 0u);
    EXPECT_EQ(result.objectIdentifier.instance, 1u);
    ASSERT_EQ(result.GetResultCount(), 1);
    BACnetReadAccessResultStack& property = result.listOfResults[0];
    EXPECT_EQ(property.propertyIdentifier.value, 85u);
    EXPECT_EQ(property.readResultChoice, 0);
    EXPECT_TRUE(property.propertyValue.IsValueValid());
    ASSERT_NE(property.propertyValue.GetPrimitiveREAL(0), nullptr);
    EXPECT_FLOAT_EQ(property.propertyValue.GetPrimitiveREAL(0)->value, 21.5f);

    EXPECT_EQ(EncodeHex(ack), kOneValue);
    ExpectShortBuffersRefused(ack, 16);
    // Some prefixes are messages in their own right: the first 5 octets are an object without a
    // list and decode. The sweep therefore accepts either 0 or the whole prefix, but no partial
    // count.
    ExpectPrefixesBounded<BACnetReadPropertyConditionalAck>(kOneValue);
}

TEST(ReadPropertyMultipleAck, AccessErrorBetweenItsTags)
{
    // The error sits between 5E and 5F as two application-tagged enumerations, 91 02 for class 2
    // and 91 20 for code 32. It takes the place of the 4E to 4F value, and the sum is 5 + 1 + 2 +
    // 6 + 1 = 15 octets.
    const std::string hex = "0C 00 00 00 01 1E 29 55 5E 91 02 91 20 5F 1F";
    BACnetReadAccessResult result;
    EXPECT_EQ(DecodeHex(result, hex), 15);
    ASSERT_EQ(result.GetResultCount(), 1);
    const BACnetReadAccessResultStack& property = result.listOfResults[0];
    EXPECT_EQ(property.readResultChoice, 1);
    EXPECT_EQ(property.propertyAccessError.error_class.value, 2u);
    EXPECT_EQ(property.propertyAccessError.error_code.value, 32u);
    EXPECT_EQ(EncodeHex(result), hex);

    BACnetReadAccessResultStack indexed;
    indexed.propertyIdentifier.Set(85);
    indexed.propertyArrayIndex.Set(3);
    // The choice must be set by hand when a result is built. With 1 the encoder writes the error
    // and needs no property value; the array index goes between the property and the error as 39
    // 03.
    indexed.readResultChoice = 1;
    indexed.propertyAccessError.Set(2, 32);
    EXPECT_EQ(EncodeHex(indexed), "29 55 39 03 5E 91 02 91 20 5F");
}

struct ResultRow
{
    const char* name;
    const char* hex;
    // The same number also decides validity: a row with 0 must leave the object not valid, any
    // other row valid.
    uint16_t consumed; // 0: fails
};

void PrintTo(const ResultRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReadAccessResultDecodeTest : public testing::TestWithParam<ResultRow>
{
};

TEST_P(ReadAccessResultDecodeTest, StaysWithinLength)
{
    BACnetReadAccessResult result;
    EXPECT_EQ(DecodeHex(result, GetParam().hex), GetParam().consumed);
    EXPECT_EQ(result.IsValid(), GetParam().consumed != 0);
    // The row is decoded once more as a whole acknowledgement. A list of one access result must
    // take the same octets, and a broken access result must fail the list around it instead of
    // being skipped.
    BACnetReadPropertyConditionalAck ack;
    EXPECT_EQ(DecodeHex(ack, GetParam().hex), GetParam().consumed);
}

// An object without a list and an object with an empty list are both accepted. Property 300 needs
// two octets, 2A 01 2C, since 0x012C = 300. In the failing rows a closing tag is absent, content
// ends early, or a tag is of the wrong kind: 59 and 19 carry data where 5E and 1E must open, 69 is
// context tag 6, and C4 is an application tag where context tag 0 is due.
INSTANTIATE_TEST_SUITE_P(
    Results, ReadAccessResultDecodeTest,
    testing::Values(ResultRow{"Value", kOneValue, 16}, ResultRow{"ObjectAlone", "0C 00 00 00 01", 5},
                    ResultRow{"EmptyList", "0C 00 00 00 01 1E 1F", 7},
                    ResultRow{"PropertyNumber300", "0C 00 00 00 01 1E 2A 01 2C 4E 21 07 4F 1F", 14},
                    ResultRow{"ListNotClosed", "0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F", 0},
                    // The closing tag of an access error is checked, never assumed.
                    ResultRow{"ErrorNotClosed", "0C 00 00 00 01 1E 29 55 5E 91 02 91 20 1F", 0},
                    ResultRow{"ErrorCutShort", "0C 00 00 00 01 1E 29 55 5E 91 02 91 20", 0},
                    ResultRow{"ErrorWithoutCode", "0C 00 00 00 01 1E 29 55 5E 91 02", 0},
                    ResultRow{"ErrorNotOpening", "0C 00 00 00 01 1E 29 55 59 02 1F", 0},
                    ResultRow{"ValueCutShort", "0C 00 00 00 01 1E 29 55 4E 44 41", 0},
                    ResultRow{"UnknownTagInList", "0C 00 00 00 01 1E 69 55 1F", 0},
                    ResultRow{"ApplicationTag", "C4 00 00 00 01", 0},
                    ResultRow{"ListNotOpening", "0C 00 00 00 01 19 55", 0}),
    [](const testing::TestParamInfo<ResultRow>& info) { return info.param.name; });

// An acknowledgement of objects objects, each with properties Unsigned values (property numbers 1000 up).
std::string LargeAck(int objects, int properties)
{
    std::string hex;
    char piece[64];
    for (int o = 0; o < objects; ++o)
    {
        // The object number becomes the last octet of the instance, so it has to stay below 256.
        // The first object gets no leading space, which lets the text match the output of ToHex
        // character for character.
        std::snprintf(piece, sizeof piece, "%s0C 00 00 00 %02X 1E", o == 0 ? "" : " ", o);
        hex += piece;
        for (int p = 0; p < properties; ++p)
        {
            // Each result takes 7 octets. For p = 119 the property is 1119 = 0x045F and the value
            // 0x77, giving 2A 04 5F 4E 21 77 4F. The value is masked to one octet, so it would
            // repeat from p = 256 on.
            std::snprintf(piece, sizeof piece, " 2A %02X %02X 4E 21 %02X 4F", (1000 + p) >> 8,
                          (1000 + p) & 0xFF, p & 0xFF);
            hex += piece;
        }
        hex += " 1F";
    }
    return hex;
}

TEST(ReadPropertyMultipleAck, HoldsEveryObjectAndResultOfTheMessage)
{
    const std::string hex = LargeAck(6, 120);
    // One object takes 6 octets of head, 120 * 7 = 840 of results and 1 closing tag, 847 together;
    // six objects make 5082. The length must fit the uint16_t that Decode and Encode take.
    const size_t size = Hex(hex).size();
    ASSERT_LT(size, 65536u);
    auto ack = std::make_unique<BACnetReadPropertyConditionalAck>();
    EXPECT_EQ(DecodeHex(*ack, hex), size);
    ASSERT_EQ(ack->GetResultCount(), 6);
    for (uint16_t o = 0; o < ack->GetResultCount(); ++o)
    {
        BACnetReadAccessResult& result = ack->listOfReadAccessResults[o];
        EXPECT_EQ(result.objectIdentifier.instance, o);
        ASSERT_EQ(result.GetResultCount(), 120);
        EXPECT_EQ(result.listOfResults[119].propertyIdentifier.value, 1119u);
        ASSERT_NE(result.listOfResults[119].propertyValue.GetPrimitiveUINT(0), nullptr);
        EXPECT_EQ(result.listOfResults[119].propertyValue.GetPrimitiveUINT(0)->value, 119u);
    }
    // The buffer has exactly the size of the message, so the encoder must manage without a spare
    // octet.
    std::vector<uint8_t> buf(size);
    EXPECT_EQ(ToHex(buf.data(), ack->Encode(buf.data(), static_cast<uint16_t>(size))), hex);
}

TEST(ReadPropertyMultipleAck, ArrayIndexAfterTheValueIsNoResultOfItsOwn)
{
    // Index 2 and its value follow property 85's value without an identifier of their own.
    BACnetReadAccessResult result;
    // All 19 octets are taken although one value is discarded: the 39 02 after the closing 4F
    // neither starts a new result nor is attached to property 85.
    ASSERT_EQ(DecodeHex(result, "0C 00 00 00 01 1E 29 55 4E 21 01 4F 39 02 4E 21 02 4F 1F"), 19);
    ASSERT_EQ(result.GetResultCount(), 1);
    EXPECT_EQ(result.listOfResults[0].propertyIdentifier.value, 85u);
    EXPECT_FALSE(result.listOfResults[0].propertyArrayIndex.IsValid());
    EXPECT_EQ(DecodeHex(result, "0C 00 00 00 01 1E 29 55 1F"), 9) << "a result without its value is dropped";
    // The zero also shows that decoding into a used object removes the result left by the decode
    // before.
    EXPECT_EQ(result.GetResultCount(), 0);
}

TEST(ReadPropertyMultipleAck, AValueWithoutItsPropertyIdentifierIsDropped)
{
    // Unsigned 7 comes before any property identifier, alone or after an array index;
    // property 85 follows with REAL 21.5.
    const struct
    {
        const char* name;
        const char* hex;
    } cases[] = {
        {"value first", "0C 00 00 00 01 1E 4E 21 07 4F 29 55 4E 44 41 AC 00 00 4F 1F"},
        {"array index first", "0C 00 00 00 01 1E 39 02 4E 21 07 4F 29 55 4E 44 41 AC 00 00 4F 1F"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BACnetReadAccessResult result;
        // Dropping the stray value must not shorten the count, or a caller would take the rest of
        // the message for unread data.
        ASSERT_EQ(DecodeHex(result, c.hex), Hex(c.hex).size());
        ASSERT_EQ(result.GetResultCount(), 1);
        EXPECT_EQ(result.listOfResults[0].propertyIdentifier.value, 85u);
        // In the second case index 2 belongs to the dropped value and must not carry over to
        // property 85.
        EXPECT_FALSE(result.listOfResults[0].propertyArrayIndex.IsValid());
        ASSERT_NE(result.listOfResults[0].propertyValue.GetPrimitiveREAL(0), nullptr);
        EXPECT_FLOAT_EQ(result.listOfResults[0].propertyValue.GetPrimitiveREAL(0)->value, 21.5f);
    }
}

TEST(ReadPropertyMultipleAck, EncodeAndDump)
{
    BACnetReadPropertyConditionalAck empty;
    EXPECT_EQ(EncodeHex(empty), "");
    EXPECT_EQ(Xml(empty, nullptr), "<read_property_conditional_ack></read_property_conditional_ack>");

    BACnetReadPropertyConditionalAck ack;
    // The second object adds 15 octets to the 16 of kOneValue, so the dump has one value and one
    // error to show.
    ASSERT_EQ(DecodeHex(ack, std::string(kOneValue) + " 0C 00 00 00 02 1E 29 55 5E 91 02 91 20 5F 1F"), 31);
    const std::string xml = Xml(ack, "ack");
    // Searching backwards from position 0 can match just at the start, so this tests what the dump
    // begins with.
    EXPECT_EQ(xml.rfind("<ack><read_property_conditional_ack><primitive_object_identifier", 0), 0u) << xml;
    EXPECT_NE(xml.find("<list_of_results><result><property_identifier>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<error>"), std::string::npos) << xml;
    ExpectDumpBounded(ack, "ack");

    BACnetReadAccessResult copy;
    // The copy has to take over the choice as well, since without it the encoder would write a
    // value where the error belongs.
    EXPECT_TRUE(copy.Assign(&ack.listOfReadAccessResults[1]));
    EXPECT_EQ(copy.listOfResults[0].readResultChoice, 1);
    EXPECT_EQ(EncodeHex(copy), "0C 00 00 00 02 1E 29 55 5E 91 02 91 20 5F 1F");
}

TEST(ReadPropertyConditionalRequest, NeverDecodesOrEncodes)
{
    BACnetReadPropertyConditionalRequest request;
    // The input is the vector that the acknowledgement accepts, so the refusal comes from this
    // type and not from broken octets.
    EXPECT_EQ(DecodeHex(request, kOneValue), 0);
    EXPECT_EQ(EncodeHex(request), "");
    EXPECT_FALSE(request.IsValid());
    // A given name replaces the element's own name here, whereas the acknowledgement puts its own
    // element inside the given one.
    EXPECT_EQ(Xml(request, "x"), "<x/>");
    EXPECT_EQ(Xml(request, nullptr), "<read_property_conditional_request/>");
}

} // namespace

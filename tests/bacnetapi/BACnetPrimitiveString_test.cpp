// Octet, character and bit string values: wire forms, text forms, XML dumps and decoder bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetPrimitiveString.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks octet, character and bit string values against fixed wire octets and texts. Rows in two
// tables carry factories for the value type, and the shared row checks encode, decode and print
// whatever object a factory makes. Single tests then cover what a row cannot express: refused
// sources, the 1024 limit, fields written directly, copying and XML dumps. The row factories
// capture these arrays as pointers and run later, inside the tests, so the arrays need static
// storage. A recurring distinction is between a valid empty value and an object that holds no
// value.
const uint8_t kSixOctets[] = {1, 2, 3, 4, 5, 6};
const uint8_t kTwoOctets[] = {0x0A, 0x1B};
const int32_t kOneZeroOne[] = {1, 0, 1};
const int32_t kTenSet[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int32_t kFortyFirstSet[40] = {1};
// Bits are given as one int32_t per bit, and any nonzero word counts as set. 256 has a zero low
// octet and -3 is negative, so a cast to uint8_t or a test for 1 or for greater than zero would
// lose bits here.
const int32_t kNonZeroWords[] = {7, 0, -3, 0, 0, 0, 0, 0, 256};

class StringValueTest : public testing::TestWithParam<PrimitiveRow>
{
};

TEST_P(StringValueTest, EncodesKnownAnswerAndDecodesBack)
{
    CheckPrimitiveRow(GetParam());
}

// The first octet holds the tag number in its high four bits, the context flag in bit 3 and the
// length in the low three, where 5 means that a length octet follows. Character strings count the
// character set octet in their length, so "AB" announces 3. Bit strings count the unused-bit
// octet: ten bits need two octets with 6 bits left over, giving 83 06 FF C0. Row names become test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringValueTest,
    testing::Values(
        Row<BACnetPrimitiveOctSTRING>("OctSix", "65 06 01 02 03 04 05 06", "01,02,03,04,05,06,", kSixOctets,
                                      uint16_t{6}),
        Row<BACnetPrimitiveOctSTRING>("OctEmpty", "60", "NULL", nullptr, uint16_t{0}),
        Row<BACnetPrimitiveOctSTRING>("OctContext1", "1A 0A 1B", "0A,1B,", kTwoOctets, uint16_t{2}).Tagged(1),
        Row<BACnetPrimitiveCharSTRING>("CharAB", "73 00 41 42", "AB", "AB", uint16_t{2}),
        Row<BACnetPrimitiveCharSTRING>("CharRoom", "75 05 00 52 6F 6F 6D", "Room", "Room", uint16_t{4}),
        Row<BACnetPrimitiveCharSTRING>("CharContext1", "1C 00 61 62 63", "abc", "abc", uint16_t{3}).Tagged(1),
        Row<BACnetPrimitiveBitSTRING>("Bits101", "82 05 A0", "T.F.T.", kOneZeroOne, uint16_t{3}),
        Row<BACnetPrimitiveBitSTRING>("BitsTenSet", "83 06 FF C0", "T.T.T.T.T.T.T.T.T.T.", kTenSet,
                                      uint16_t{10}),
        Row<BACnetPrimitiveBitSTRING>(
            "BitsFortyFirstSet", "85 06 00 80 00 00 00 00",
            "T.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F.F."
            "F.",
            kFortyFirstSet, uint16_t{40}),
        Row<BACnetPrimitiveBitSTRING>("BitsNonZeroWordsAreSet", "83 07 A0 80", "T.F.T.F.F.F.F.F.T.",
                                      kNonZeroWords, uint16_t{9}),
        // No bits at all: the unused-bit octet 0 alone, as application and as context tag.
        Row<BACnetPrimitiveBitSTRING>("BitsNone", "81 00", "NULL", nullptr, uint16_t{0}),
        Row<BACnetPrimitiveBitSTRING>("BitsNoneContext3", "39 00", "NULL", nullptr, uint16_t{0}).Tagged(3)),
    RowName);

class StringDecodeTest : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(StringDecodeTest, DecodesWithinLength)
{
    CheckDecodeRow(GetParam());
}

// A consumed count of 0 means refusal, and the object must then be invalid as well. Octets after
// the value are left for the caller, so 62 AA BB CC consumes 3. In BitsAbove1024 the length 0x0082
// is 130: one unused-bit octet and 129 octets, or 1032 bits. An unused count of 8 or more is
// refused, and without any bit octets it has to be 0. CharOnlyCharacterSet decodes to a string
// without text, for which the expected text is left at its empty default.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringDecodeTest,
    testing::Values(Decodes<BACnetPrimitiveOctSTRING>("OctLengthBeyondBuffer", "64 01 02 03", 0),
                    Decodes<BACnetPrimitiveOctSTRING>("OctTooLong", "65 FE 04 01", 0),
                    Decodes<BACnetPrimitiveOctSTRING>("OctLeavesTrailing", "62 AA BB CC", 3, "AA,BB,"),
                    // The announced length is checked against the octets at hand before copying.
                    Decodes<BACnetPrimitiveCharSTRING>("CharLengthBeyondBuffer", "75 10 00 41 42", 0),
                    Decodes<BACnetPrimitiveCharSTRING>("CharLengthZero", "70", 0),
                    Decodes<BACnetPrimitiveCharSTRING>("CharOnlyCharacterSet", "71 00", 2),
                    Decodes<BACnetPrimitiveCharSTRING>("CharTooLong", "75 FE 04 02 00", 0),
                    Decodes<BACnetPrimitiveCharSTRING>("CharExtendedLengthCutOff", "75", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsOneSet", "82 07 80", 3, "T."),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsNoneLeavesTrailing", "81 00 82 05 A0", 2, "NULL"),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsNoOctetsButUnusedBits", "81 07", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsAllUnused", "82 08 00", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsNoUnusedOctet", "80", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsMoreUnusedThanBits", "82 09 FF", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsAbove1024", "85 FE 00 82 00", 0),
                    Decodes<BACnetPrimitiveBitSTRING>("BitsBeyondBuffer", "83 00 FF", 0)),
    DecodeRowName);

TEST(StringValues, SetRefusesTooLongOrNullSource)
{
    uint8_t big[1025] = {};
    BACnetPrimitiveOctSTRING octets(kSixOctets, 6);
    EXPECT_FALSE(octets.Set(big, 1025));
    // A refused Set leaves the earlier value in place, both its length here and its last octet
    // below.
    EXPECT_EQ(octets.length, 6);
    EXPECT_FALSE(octets.Set(nullptr, 3));
    EXPECT_EQ(octets.data[5], 6);
    EXPECT_TRUE(octets.Set(big, 1024));
    // A null source is accepted when the length is 0 and makes a valid empty value. With a nonzero
    // length it is refused.
    EXPECT_TRUE(octets.Set(nullptr, 0));
    EXPECT_TRUE(octets.IsValid());
    EXPECT_EQ(octets.length, 0);
    EXPECT_EQ(octets.data[0], 0);

    BACnetPrimitiveBitSTRING bits;
    EXPECT_FALSE(bits.Set(nullptr, 1));
    EXPECT_FALSE(bits.IsValid());
}

TEST(StringValues, LargestValuesRoundTrip)
{
    uint8_t big[1024];
    // The cast wraps at 256, so the pattern 00 to FF repeats four times.
    for (int i = 0; i < 1024; ++i)
        big[i] = static_cast<uint8_t>(i);
    BACnetPrimitiveOctSTRING octets(big, 1024);
    uint8_t buf[1100];
    ASSERT_EQ(octets.Encode(buf, sizeof buf), 1028); // 65 FE 04 00 and the octets
    EXPECT_EQ(ToHex(buf, 4), "65 FE 04 00");
    BACnetPrimitiveOctSTRING back;
    ASSERT_EQ(back.Decode(buf, 1028), 1028);
    EXPECT_EQ(std::memcmp(back.data, big, 1024), 0);

    std::vector<int32_t> words(1024, 1);
    BACnetPrimitiveBitSTRING bits(words.data(), 1024);
    // The length is 1 + 1024 / 8 = 129, or 0x81, which still fits a single length octet. With the
    // tag octet that makes 1 + 1 + 129 = 131.
    ASSERT_EQ(bits.Encode(buf, sizeof buf), 131); // 85 81, the unused-bit octet 00 and 128 octets
    EXPECT_EQ(ToHex(buf, 3), "85 81 00");
    BACnetPrimitiveBitSTRING bitsBack;
    ASSERT_EQ(bitsBack.Decode(buf, 131), 131);
    EXPECT_EQ(bitsBack.count, 1024);

    BACnetPrimitiveBitSTRING tooMany;
    // Writing the field directly bypasses Set, so Encode is the call that has to refuse here.
    tooMany.count = 1025;
    EXPECT_EQ(tooMany.Encode(buf, sizeof buf), 0);
}

TEST(StringValues, OctetStringTextForms)
{
    const uint8_t two[] = {0x0A, 0x1B};
    BACnetPrimitiveOctSTRING value(two, 2);
    char buf[16];
    // Two octets give three characters apiece, and the terminator needs a seventh place that the
    // result does not count. With one place less the call returns 0 instead of a shortened text.
    EXPECT_EQ(value.ToString(buf, 7), 6);
    EXPECT_STREQ(buf, "0A,1B,");
    EXPECT_EQ(value.ToString(buf, 6), 0);
    EXPECT_EQ(Xml(value, "mac_address"),
              "<mac_address><primitive_oct_string>0A,1B,</primitive_oct_string></mac_address>");
    BACnetPrimitiveOctSTRING notValid;
    notValid.Reset();
    // An object without a value gives 0, whereas a valid empty octet string gives the text "NULL".
    EXPECT_EQ(notValid.ToString(buf, sizeof buf), 0);
}

TEST(StringValues, CharacterStringEmptyNeverEncodes)
{
    BACnetPrimitiveCharSTRING empty("", 0);
    EXPECT_TRUE(empty.IsValid());
    uint8_t buf[8];
    // A character string of length 0 is valid yet produces no octets, no text and no XML element.
    // Octet and bit strings differ: their empty values encode as 60 and 81 00.
    EXPECT_EQ(empty.Encode(buf, sizeof buf), 0);
    char text[8];
    EXPECT_EQ(empty.ToString(text, sizeof text), 0);
    EXPECT_EQ(Xml(empty, "description"), "");
}

TEST(StringValues, CharacterStringWithZeroOctetsRoundTrips)
{
    // UCS-2 "AB": zero octets inside the characters.
    const Octets wire = Hex("75 05 04 00 41 00 42");
    BACnetPrimitiveCharSTRING value;
    ASSERT_EQ(value.Decode(wire.data(), static_cast<uint16_t>(wire.size())), wire.size());
    EXPECT_EQ(value.characterSet, 4);
    // The length counts octets after the character set octet, not characters: 5 announced less 1
    // leaves 4 for two characters. Encoding must rely on this count, because the first text octet
    // is already zero and a search for a terminator would stop there.
    EXPECT_EQ(value.length, 4);
    uint8_t buf[16];
    const uint16_t written = value.Encode(buf, sizeof buf);
    EXPECT_EQ(ToHex(buf, written), ToHex(wire));

    // Text written straight into the field still encodes up to its terminator.
    BACnetPrimitiveCharSTRING direct;
    std::strcpy(direct.text, "Hi");
    EXPECT_EQ(ToHex(buf, direct.Encode(buf, sizeof buf)), "73 00 48 69");
}

TEST(StringValues, CharacterStringKeepsCharacterSetAndSetLeavesIt)
{
    const Octets wire = Hex("73 04 41 42");
    BACnetPrimitiveCharSTRING value;
    ASSERT_EQ(value.Decode(wire.data(), 4), 4);
    EXPECT_EQ(value.characterSet, 4);
    // Set replaces the text and length but keeps the decoded character set. Three characters plus
    // that octet make length 4, the largest that fits in the tag octet, hence 74. Reset is what
    // brings the set back to 0.
    EXPECT_TRUE(value.Set("xyz", 3));
    EXPECT_EQ(value.characterSet, 4);
    uint8_t buf[8];
    EXPECT_EQ(ToHex(buf, value.Encode(buf, sizeof buf)), "74 04 78 79 7A");

    BACnetPrimitiveCharSTRING copy;
    EXPECT_TRUE(copy.Assign(&value));
    EXPECT_EQ(copy.characterSet, 4);
    EXPECT_EQ(copy.length, 3);
    value.Reset();
    EXPECT_EQ(value.characterSet, 0);
}

TEST(StringValues, CharacterStringTextAndXML)
{
    BACnetPrimitiveCharSTRING ab("AB", 2);
    char buf[8];
    EXPECT_EQ(ab.ToString(buf, 3), 2);
    EXPECT_STREQ(buf, "AB");
    EXPECT_EQ(ab.ToString(buf, 2), 0);
    EXPECT_EQ(Xml(ab, "object_name"),
              "<object_name><primitive_char_string length='2'>AB</primitive_char_string></object_name>");
    ExpectDumpBounded(ab, "object_name");

    BACnetPrimitiveCharSTRING notValid;
    // Without a value the dump is an empty element, named after the caller's element or, when that
    // is null, after the type. This differs from the valid empty string, which dumps nothing.
    EXPECT_EQ(Xml(notValid, nullptr), "<primitive_char_string/>");
    EXPECT_EQ(Xml(notValid, "object_name"), "<object_name/>");
}

TEST(StringValues, CharacterStringXMLEscapesItsText)
{
    const char raw[] = "a<b>&'\"";
    BACnetPrimitiveCharSTRING value(raw, 7);
    // The length attribute counts the 7 stored characters, not the 27 that the escaped text takes.
    EXPECT_EQ(Xml(value, "description"), "<description><primitive_char_string length='7'>"
                                         "a&lt;b&gt;&amp;&apos;&quot;</primitive_char_string></description>");
    ExpectDumpBounded(value, "description");
    char buf[16];
    EXPECT_EQ(value.ToString(buf, sizeof buf), 7); // the display text stays as it is
    EXPECT_STREQ(buf, raw);
}

TEST(StringValues, BitStringTextAndXML)
{
    BACnetPrimitiveBitSTRING bits(kOneZeroOne, 3);
    char buf[8];
    EXPECT_EQ(bits.ToString(buf, 7), 6);
    EXPECT_STREQ(buf, "T.F.T.");
    EXPECT_EQ(bits.ToString(buf, 6), 0);
    EXPECT_EQ(Xml(bits, "status_flags"),
              "<status_flags><primitive_bit_string>T.F.T.</primitive_bit_string></status_flags>");

    BACnetPrimitiveBitSTRING none(nullptr, 0);
    // A valid bit string without bits prints "NULL" and encodes as a lone unused-bit octet, unlike
    // the default-constructed one below.
    EXPECT_EQ(none.ToString(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "NULL");
    EXPECT_EQ(Xml(none, "status_flags"),
              "<status_flags><primitive_bit_string>NULL</primitive_bit_string></status_flags>");
    uint8_t out[8];
    EXPECT_EQ(ToHex(out, none.Encode(out, sizeof out)), "81 00");
    // A reset bit string holds no value, so it writes nothing.
    BACnetPrimitiveBitSTRING reset;
    EXPECT_EQ(reset.Encode(out, sizeof out), 0);
}

TEST(StringValues, AssignCopiesAllBits)
{
    std::vector<int32_t> words(300);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (i % 3 == 0) ? 1 : 0;
    BACnetPrimitiveBitSTRING source(words.data(), 300);
    BACnetPrimitiveBitSTRING copy;
    ASSERT_TRUE(copy.Assign(&source));
    EXPECT_EQ(copy.count, 300);
    EXPECT_EQ(std::vector<int32_t>(copy.bits, copy.bits + 300), words);
    // The word just past the copied count must read zero, so the copy shows no stray bit behind
    // its 300.
    EXPECT_EQ(copy.bits[300], 0);
    EXPECT_FALSE(copy.Assign(nullptr));
}

} // namespace

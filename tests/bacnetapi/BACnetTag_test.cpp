// Tag header codec, bit and octet routines, XML element writers.
#include <gtest/gtest.h>

#include <cstring>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetXMLWriter.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks the tag header codec, the small octet and bit routines beneath it and the XML element
// writers. Table rows drive the header encoder, the header decoder and the extended length
// decoder, while single tests cover null arguments, refused tags and cut output. Encoder rows
// expect exact octets and a refusal when one octet of room is missing. Decoder rows run on heap
// copies of exact size and then on shorter prefixes, so a read past the header can be detected.
// Failure is 0 for the codecs, while an XML writer gives -1 for text that was cut.
struct EncodeTagRow
{
    const char* name;
    uint8_t tagNumber;
    bool context;
    // Wider than the 16 bits the decoder stores, so that the table can reach the four-octet length
    // form at 65536.
    uint32_t lvt;
    // True treats lvt as a length, where 5 and above move to extra octets. False writes values up
    // to 7 straight into the low three bits, which is how 6 and 7 become opening and closing tags.
    bool isLength;
    // Compared as text with ToHex output, so it needs uppercase digits and single spaces.
    const char* hex;
};

void PrintTo(const EncodeTagRow& row, std::ostream* os)
{
    *os << row.name;
}

class EncodeTagHeaderTest : public testing::TestWithParam<EncodeTagRow>
{
};

TEST_P(EncodeTagHeaderTest, WritesKnownHeader)
{
    const EncodeTagRow& row = GetParam();
    const Octets expected = Hex(row.hex);
    uint8_t buf[16] = {};
    EXPECT_EQ(ToHex(buf, EncodeTagHeader(buf, sizeof buf, row.tagNumber, row.context, row.lvt, row.isLength)),
              row.hex);
    // One octet short is refused and nothing lands beyond the shorter buffer.
    auto shortBuf = std::make_unique<uint8_t[]>(expected.size() > 1 ? expected.size() - 1 : 1);
    // For a one-octet header the size passed is 0. The allocation still holds one octet, so the
    // pointer is real and the size alone causes the refusal.
    EXPECT_EQ(EncodeTagHeader(shortBuf.get(), static_cast<uint16_t>(expected.size() - 1), row.tagNumber,
                              row.context, row.lvt, row.isLength),
              0);
}

// The rows sit on both sides of the points where the form changes. Tag number 14 fits the high
// four bits, while 15 puts F there and adds an octet. Lengths up to 4 are inline, up to 253 take
// one octet, up to 65535 take FE and two, and beyond that FF and four. Context40Length300 combines
// them: F for the number, 8 for context plus 5 for extended gives FD, then 28 is 40 and FE 01 2C
// is 300.
INSTANTIATE_TEST_SUITE_P(
    Tags, EncodeTagHeaderTest,
    testing::Values(EncodeTagRow{"App14Lvt0", 14, false, 0, true, "E0"},
                    EncodeTagRow{"App15Lvt0", 15, false, 0, true, "F0 0F"},
                    EncodeTagRow{"Context32Length1", 32, true, 1, true, "F9 20"},
                    EncodeTagRow{"Length4Inline", 2, false, 4, true, "24"},
                    EncodeTagRow{"Length5Extended", 2, false, 5, true, "25 05"},
                    EncodeTagRow{"Length253", 6, false, 253, true, "65 FD"},
                    EncodeTagRow{"Length254", 6, false, 254, true, "65 FE 00 FE"},
                    EncodeTagRow{"Length65535", 6, false, 65535, true, "65 FE FF FF"},
                    EncodeTagRow{"Length65536", 6, false, 65536, true, "65 FF 00 01 00 00"},
                    EncodeTagRow{"OpeningTag3", 3, true, 6, false, "3E"},
                    EncodeTagRow{"ClosingTag3", 3, true, 7, false, "3F"},
                    EncodeTagRow{"Value8Extended", 0, false, 8, false, "05 08"},
                    EncodeTagRow{"Context40Length300", 40, true, 300, true, "FD 28 FE 01 2C"}),
    [](const testing::TestParamInfo<EncodeTagRow>& info) { return info.param.name; });

struct DecodeTagRow
{
    const char* name;
    const char* hex;
    uint16_t consumed; // 0: the decode fails
    uint8_t tagNumber;
    int tagClass;
    // Lengths are kept in 16 bits, so a four-octet length decodes up to 65535 and fails from 65536
    // on.
    uint16_t lvt;
    bool opening;
    bool closing;
};

void PrintTo(const DecodeTagRow& row, std::ostream* os)
{
    *os << row.name;
}

class DecodeTagTest : public testing::TestWithParam<DecodeTagRow>
{
};

TEST_P(DecodeTagTest, ReadsHeaderWithinLength)
{
    const DecodeTagRow& row = GetParam();
    const Octets data = Hex(row.hex);
    auto exact = ExactCopy(data, data.size());
    BACnetTag tag;
    ASSERT_EQ(tag.Decode(exact.get(), static_cast<uint16_t>(data.size())), row.consumed);
    EXPECT_EQ(tag.IsValid(), row.consumed != 0);
    // After a failed decode the tag only has to be invalid; its other fields are not checked.
    if (row.consumed == 0)
        return;
    EXPECT_EQ(tag.tagNumber, row.tagNumber);
    EXPECT_EQ(tag.tagClass, row.tagClass);
    EXPECT_EQ(tag.lengthValueType, row.lvt);
    EXPECT_EQ(tag.IsOpeningTag(), row.opening);
    EXPECT_EQ(tag.IsClosingTag(), row.closing);
    // The header is all the decoder needs, and no shorter prefix of it will do.
    ExpectEveryPrefixFails(Octets(data.begin(), data.begin() + row.consumed),
                           [](const uint8_t* p, uint16_t n) { return BACnetTag().Decode(p, n); });
}

// An opening or closing tag needs the context class and 6 or 7 in the first octet's low bits. FD
// 20 06 has 5 there and reads its 6 from a length octet, so it is an ordinary length, and 26 is
// application class. A length in a longer form than it needs is accepted, as with 65535 in four
// octets. Header 21 announces one content octet that is absent, and still decodes because the
// header is judged alone.
INSTANTIATE_TEST_SUITE_P(
    Tags, DecodeTagTest,
    testing::Values(DecodeTagRow{"Context32Length6IsNotOpening", "FD 20 06", 3, 32, 1, 6, false, false},
                    DecodeTagRow{"ExtendedLength7IsNotClosing", "3D 07", 2, 3, 1, 7, false, false},
                    DecodeTagRow{"Opening3", "3E", 1, 3, 1, 6, true, false},
                    DecodeTagRow{"Closing3", "3F", 1, 3, 1, 7, false, true},
                    DecodeTagRow{"ApplicationLvt6IsNotOpening", "26", 1, 2, 0, 6, false, false},
                    DecodeTagRow{"App6Length300", "65 FE 01 2C", 4, 6, 0, 300, false, false},
                    DecodeTagRow{"FourOctetLength65535", "65 FF 00 00 FF FF", 6, 6, 0, 65535, false, false},
                    DecodeTagRow{"FourOctetLengthTooLarge", "65 FF 00 01 00 00", 0, 0, 0, 0, false, false},
                    DecodeTagRow{"ContentIsNotExamined", "21", 1, 2, 0, 1, false, false},
                    // A last octet that announces more octets fails instead of reading beyond.
                    DecodeTagRow{"ExtendedTagNumberCutOff", "F8", 0, 0, 0, 0, false, false},
                    DecodeTagRow{"ExtendedLengthCutOff", "25", 0, 0, 0, 0, false, false},
                    DecodeTagRow{"TwoOctetLengthCutOff", "65 FE 01", 0, 0, 0, 0, false, false},
                    DecodeTagRow{"FourOctetLengthCutOff", "65 FF 00 00 01", 0, 0, 0, 0, false, false},
                    DecodeTagRow{"ExtendedNumberAndLength", "FD 28 FE 01 2C", 5, 40, 1, 300, false, false}),
    [](const testing::TestParamInfo<DecodeTagRow>& info) { return info.param.name; });

TEST(BACnetTag, SetRefusesTagNumberAbove15AndEncodeNeedsValidTag)
{
    BACnetTag tag;
    EXPECT_FALSE(tag.Set(16, 0, 1));
    EXPECT_FALSE(tag.IsValid());
    uint8_t buf[4] = {};
    EXPECT_EQ(tag.Encode(buf, sizeof buf), 0);

    BACnetTag refused(16, 0, 1);
    EXPECT_FALSE(refused.IsValid());
    // The class argument was 0, yet the field reads 1, so the refused arguments were not stored.
    // The limit of 15 applies to tags built from arguments; Decode accepts larger numbers such as
    // 40.
    EXPECT_EQ(refused.tagClass, 1);

    // APDU header octets: type in the number, flag bits written unchanged in value mode.
    BACnetTag apdu(3, 0, 0);
    ASSERT_EQ(apdu.Encode(buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x30);
    BACnetTag flags(0, 1, 2);
    ASSERT_EQ(flags.Encode(buf, sizeof buf), 1);
    // Number 0, class 1 shifted to bit 3 and value 2 combine to 0x08 | 0x02.
    EXPECT_EQ(buf[0], 0x0A);
}

TEST(BACnetTag, TwoOctetHeaderInOneOctetFailsBothWays)
{
    uint8_t buf[1] = {};
    EXPECT_EQ(EncodeTagHeader(buf, 1, 32, true, 1, true), 0);
    // F9 says the tag number is in the next octet, which the one-octet copy does not have.
    const Octets data = Hex("F9 20");
    auto one = ExactCopy(data, 1);
    BACnetTag tag;
    EXPECT_EQ(tag.Decode(one.get(), 1), 0);
    EXPECT_EQ(EncodeTagHeader(nullptr, 4, 1, false, 0, true), 0);
    EXPECT_EQ(tag.Decode(nullptr, 4), 0);
}

TEST(DecodeTagOctet, IsBoundedAndTakesNullOutputs)
{
    const Octets data = Hex("F9 20");
    uint8_t number = 0, lvt = 0;
    int context = -1;
    // The result is the number of octets the tag number took, here 2 because F9 sends the reader
    // on to 0x20. The low three bits come back as they stand, without following an extended
    // length.
    EXPECT_EQ(DecodeTagOctet(data.data(), 2, &number, &context, &lvt), 2);
    EXPECT_EQ(number, 32);
    EXPECT_EQ(context, 1);
    EXPECT_EQ(lvt, 1);
    EXPECT_EQ(DecodeTagOctet(data.data(), 2, nullptr, nullptr, nullptr), 2);

    auto one = ExactCopy(data, 1);
    EXPECT_EQ(DecodeTagOctet(one.get(), 1, &number, &context, &lvt), 0);
    EXPECT_EQ(DecodeTagOctet(nullptr, 2, &number, &context, &lvt), 0);
    EXPECT_EQ(DecodeTagOctet(data.data(), 0, &number, &context, &lvt), 0);

    // APDU header octet: type 3 with flag bits.
    const Octets apdu = Hex("3A");
    EXPECT_EQ(DecodeTagOctet(apdu.data(), 1, &number, &context, &lvt), 1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(context, 1);
    EXPECT_EQ(lvt, 2);
}

struct ExtendedLengthRow
{
    const char* name;
    const char* hex;
    int ok;
    uint16_t length;
    // Octets used by the length alone: 0 inline, otherwise 1, 3 or 5 including the FE or FF
    // marker. An extended tag number octet is not counted, so FD 28 FE 01 2C gives 3.
    uint16_t extra;
};

void PrintTo(const ExtendedLengthRow& row, std::ostream* os)
{
    *os << row.name;
}

class DecodeExtendedLengthTest : public testing::TestWithParam<ExtendedLengthRow>
{
};

TEST_P(DecodeExtendedLengthTest, ReadsWithinLength)
{
    const ExtendedLengthRow& row = GetParam();
    const Octets data = Hex(row.hex);
    auto exact = ExactCopy(data, data.size());
    // Starting values that no row expects, so an output left unwritten shows up as a mismatch.
    int ok = -1;
    uint16_t extra = 99;
    const uint16_t length =
        DecodeExtendedLength(exact.get(), static_cast<uint32_t>(data.size()), &ok, &extra);
    EXPECT_EQ(ok, row.ok);
    // Success is reported through ok, since a returned length of 0 could also be a real length.
    // The other two results are compared only on success.
    if (row.ok)
    {
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(extra, row.extra);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DecodeExtendedLengthTest,
    testing::Values(ExtendedLengthRow{"OneOctet", "65 FD", 1, 253, 1},
                    ExtendedLengthRow{"TwoOctets", "65 FE 01 2C", 1, 300, 3},
                    ExtendedLengthRow{"FourOctets", "65 FF 00 00 01 00", 1, 256, 5},
                    ExtendedLengthRow{"AfterExtendedTagNumber", "FD 28 FE 01 2C", 1, 300, 3},
                    ExtendedLengthRow{"InlineBitsReturned", "24", 1, 4, 0},
                    ExtendedLengthRow{"FourOctetsTooLarge", "65 FF 00 01 00 00", 0, 0, 0},
                    ExtendedLengthRow{"LengthOctetMissing", "65", 0, 0, 0},
                    ExtendedLengthRow{"TwoOctetsCutOff", "65 FE 01", 0, 0, 0}),
    [](const testing::TestParamInfo<ExtendedLengthRow>& info) { return info.param.name; });

TEST(DecodeExtendedLength, NullOutputWritesNothing)
{
    const Octets data = Hex("65 FD");
    int ok = 7;
    uint16_t extra = 7;
    // Both outputs are required: if either is null the call returns 0 and leaves the other one at
    // 7.
    EXPECT_EQ(DecodeExtendedLength(data.data(), 2, &ok, nullptr), 0);
    EXPECT_EQ(DecodeExtendedLength(data.data(), 2, nullptr, &extra), 0);
    EXPECT_EQ(ok, 7);
    EXPECT_EQ(extra, 7);
}

TEST(OctetRoutines, DecodeUInt16)
{
    const Octets data = Hex("BA C0");
    uint16_t out = 1234;
    EXPECT_EQ(DecodeUInt16(&out, data.data(), 1), 0);
    // A failed read leaves the output as it was. On success the high octet comes first, so BA C0
    // becomes 0xBAC0.
    EXPECT_EQ(out, 1234);
    EXPECT_EQ(DecodeUInt16(&out, nullptr, 2), 0);
    EXPECT_EQ(DecodeUInt16(nullptr, data.data(), 2), 0);
    EXPECT_EQ(DecodeUInt16(&out, data.data(), 2), 2);
    EXPECT_EQ(out, 0xBAC0);
}

TEST(OctetRoutines, BitTestAndSet)
{
    EXPECT_TRUE(IsBitSet(0x04, 2));
    EXPECT_FALSE(IsBitSet(0x04, 1));
    EXPECT_TRUE(IsBitSet(0x80000000u, 31));
    // Index 32 is outside the word and reads as clear even with all bits set. Shifting a 32-bit
    // value by 32 would be undefined, so the index has to be checked first.
    EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 32));
    EXPECT_EQ(SetBit(0x00, 3, true), 0x08);
    EXPECT_EQ(SetBit(0x08, 3, true), 0x08);
    EXPECT_EQ(SetBit(0x08, 3, false), 0x00);
    // SetBit works on one octet; index 8 is out of range and returns the input unchanged.
    EXPECT_EQ(SetBit(0x5A, 8, true), 0x5A);
}

TEST(XMLWriters, FormatsAndCuts)
{
    char buf[100];
    EXPECT_EQ(WriteXMLEmptyElement(buf, 100, nullptr, "primitive_uint"), 17);
    EXPECT_STREQ(buf, "<primitive_uint/>");
    // The first name wins when it is given, and the second serves as fallback for a null first
    // name.
    EXPECT_EQ(WriteXMLEmptyElement(buf, 100, "vendor_id", "primitive_uint"), 12);
    EXPECT_STREQ(buf, "<vendor_id/>");
    EXPECT_EQ(WriteXMLEmptyElement(nullptr, 100, "a", nullptr), 0);
    EXPECT_EQ(WriteXMLEmptyElement(buf, 0, "a", nullptr), 0);

    EXPECT_EQ(WriteXMLOpenElement(buf, 100, "abc"), 5);
    EXPECT_STREQ(buf, "<abc>");
    EXPECT_EQ(WriteXMLCloseElement(buf, 100, "abc"), 6);
    EXPECT_STREQ(buf, "</abc>");
    EXPECT_EQ(WriteXMLOpenElement(buf, 100, nullptr), 0);
    EXPECT_EQ(WriteXMLCloseElement(buf, 100, nullptr), 0);

    char four[4];
    // "<abc>" needs 6 places with its terminator. The writer keeps the 3 characters that fit,
    // terminates them and returns -1, which tells a cut apart from the 0 for null arguments or no
    // room.
    EXPECT_EQ(WriteXMLOpenElement(four, 4, "abc"), -1);
    EXPECT_STREQ(four, "<ab");
}

TEST(XMLWriters, EscapesTextFromValues)
{
    char buf[64];
    const char* text = "a<b>&'\"";
    // The two letters stay single, and the five markup characters grow to 4 + 4 + 5 + 6 + 6,
    // giving 27.
    EXPECT_EQ(WriteXMLEscapedText(buf, 64, text, 7), 27);
    EXPECT_STREQ(buf, "a&lt;b&gt;&amp;&apos;&quot;");
    // Cut like the other writers when the escaped text does not fit.
    char small[6];
    EXPECT_EQ(WriteXMLEscapedText(small, 6, text, 7), -1);
    EXPECT_EQ(std::strlen(small), 5u);
    EXPECT_EQ(WriteXMLEscapedText(nullptr, 6, text, 7), 0);
    // Control octets other than tab and line ends: the replacement character, so a
    // NUL inside a string neither ends the dump nor makes it ill-formed XML.
    const char controls[] = {'x', '\0', 'y', '\x01', '\t', '\n', '\r'};
    // The length is passed explicitly because the array holds a NUL and has no terminator. Two
    // controls become 8 characters apiece, and x, y, tab and the two line ends stay single: 16 + 5
    // = 21.
    EXPECT_EQ(WriteXMLEscapedText(buf, 64, controls, 7), 21);
    EXPECT_EQ(std::string(buf, 21), "x&#xFFFD;y&#xFFFD;\t\n\r");
}

} // namespace

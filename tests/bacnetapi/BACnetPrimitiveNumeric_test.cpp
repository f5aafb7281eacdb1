// Numeric primitive values: wire forms, text forms, XML dumps and decoder bounds.
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "tests/TestFolders.h"
#include "tests/TestTools.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Rows are built as for the date and time values: test name, octets, text form and the value to
// construct from.
class NumericValueTest : public testing::TestWithParam<PrimitiveRow>
{
};

TEST_P(NumericValueTest, EncodesKnownAnswerAndDecodesBack)
{
    CheckPrimitiveRow(GetParam());
}

// Integers take the fewest octets that hold them: 255 needs one, 256 two, 65536 three. Signed ones
// must keep their sign bit, so 127 fits one octet but 128 becomes 00 80, and -200 is FF 38 (65336
// - 65536). F9 0F is context tag 15, whose number no longer fits the first octet. 55 08 puts the
// length 8 in a second octet. A BOOL has its value in the length bits under an application tag,
// but in an octet of its own under a context tag.
INSTANTIATE_TEST_SUITE_P(
    Numeric, NumericValueTest,
    testing::Values(Row<BACnetPrimitiveUINT>("Uint0", "21 00", "0", 0u),
                    Row<BACnetPrimitiveUINT>("Uint255", "21 FF", "255", 255u),
                    Row<BACnetPrimitiveUINT>("Uint256", "22 01 00", "256", 256u),
                    Row<BACnetPrimitiveUINT>("Uint65536", "23 01 00 00", "65536", 65536u),
                    Row<BACnetPrimitiveUINT>("Uint16777216", "24 01 00 00 00", "16777216", 16777216u),
                    Row<BACnetPrimitiveUINT>("UintMax", "24 FF FF FF FF", "4294967295", 0xFFFFFFFFu),
                    Row<BACnetPrimitiveUINT>("UintContext3", "39 05", "5", 5u).Tagged(3),
                    Row<BACnetPrimitiveUINT>("UintContext15", "F9 0F 05", "5", 5u).Tagged(15),
                    Row<BACnetPrimitiveINT>("IntMinus1", "31 FF", "-1", -1),
                    Row<BACnetPrimitiveINT>("Int127", "31 7F", "127", 127),
                    Row<BACnetPrimitiveINT>("Int128", "32 00 80", "128", 128),
                    Row<BACnetPrimitiveINT>("IntMinus129", "32 FF 7F", "-129", -129),
                    Row<BACnetPrimitiveINT>("IntMinus200", "32 FF 38", "-200", -200),
                    Row<BACnetPrimitiveINT>("Int3Octets", "33 80 00 00", "-8388608", -8388608),
                    Row<BACnetPrimitiveINT>("IntMin", "34 80 00 00 00", "-2147483648", INT32_MIN),
                    Row<BACnetPrimitiveENUM>("Enum9", "91 09", "9", 9u),
                    Row<BACnetPrimitiveENUM>("Enum300", "92 01 2C", "300", 300u),
                    Row<BACnetPrimitiveREAL>("Real72", "44 42 90 00 00", "72.000", 72.0f),
                    Row<BACnetPrimitiveREAL>("Real21_5", "44 41 AC 00 00", "21.500", 21.5f),
                    Row<BACnetPrimitiveDOUBLE>("Double1", "55 08 3F F0 00 00 00 00 00 00", "1.000", 1.0),
                    Row<BACnetPrimitiveBOOL>("BoolTrue", "11", "True", 1),
                    Row<BACnetPrimitiveBOOL>("BoolFalse", "10", "False", 0),
                    Row<BACnetPrimitiveBOOL>("BoolTrueContext2", "29 01", "True", 1).Tagged(2),
                    Row<BACnetPrimitiveBOOL>("BoolFalseContext0", "09 00", "False", 0).Tagged(0),
                    // Any non-zero value is true and is written as 1.
                    Row<BACnetPrimitiveBOOL>("BoolNonZeroIsOne", "11", "True", 5),
                    Row<BACnetPrimitiveBOOL>("BoolNegativeIsOne", "11", "True", -1),
                    Row<BACnetPrimitiveBOOL>("BoolNonZeroContextIsOne", "29 01", "True", 256).Tagged(2),
                    Row<BACnetPrimitiveNULL>("Null", "00", "NULL")),
    RowName);

// Decodes that fail or that read a form the encoder never writes.
class NumericDecodeTest : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(NumericDecodeTest, DecodesWithinLength)
{
    CheckDecodeRow(GetParam());
}

// Integers need 1 to 4 octets and REAL and DOUBLE their exact size. A length or tag number
// announced for the next octet fails if that octet is absent, as with 25 or F9 alone. Octets after
// the value are left for the next decoder: 22 01 00 44 uses 3. The tag number is not compared with
// the type, so C1 07 reads as 7; a caller that cares must check it beforehand. NULL refuses a
// context tag.
INSTANTIATE_TEST_SUITE_P(
    Numeric, NumericDecodeTest,
    testing::Values(Decodes<BACnetPrimitiveUINT>("UintLength0", "20", 0),
                    Decodes<BACnetPrimitiveUINT>("UintLength5", "25 05 01 02 03 04 05", 0),
                    Decodes<BACnetPrimitiveUINT>("UintBufferShort", "22 01", 0),
                    Decodes<BACnetPrimitiveUINT>("UintLeavesTrailing", "22 01 00 44", 3, "256"),
                    Decodes<BACnetPrimitiveUINT>("UintAnyTagNumber", "C1 07", 2, "7"),
                    Decodes<BACnetPrimitiveUINT>("UintExtendedLengthCutOff", "25", 0),
                    Decodes<BACnetPrimitiveUINT>("UintExtendedTagCutOff", "F9", 0),
                    Decodes<BACnetPrimitiveENUM>("EnumLength0", "90", 0),
                    Decodes<BACnetPrimitiveINT>("IntPositive255", "32 00 FF", 3, "255"),
                    Decodes<BACnetPrimitiveINT>("IntOneOctetBuffer", "31", 0),
                    Decodes<BACnetPrimitiveINT>("IntLength5", "35 05 00 00 00 00 01", 0),
                    Decodes<BACnetPrimitiveREAL>("RealLength2", "42 00 00 00 00", 0),
                    Decodes<BACnetPrimitiveDOUBLE>("DoubleLength4", "54 3F F0 00 00", 0),
                    Decodes<BACnetPrimitiveBOOL>("BoolApplicationValueIsLvt", "11", 1, "True"),
                    Decodes<BACnetPrimitiveBOOL>("BoolContextLength2", "2A 00 01", 0),
                    Decodes<BACnetPrimitiveBOOL>("BoolContextMissingOctet", "29", 0),
                    Decodes<BACnetPrimitiveNULL>("NullContextTag", "08", 0),
                    Decodes<BACnetPrimitiveNULL>("NullApplication", "00 21", 1, "NULL")),
    DecodeRowName);

TEST(NumericValues, NullBufferOrZeroLengthFails)
{
    // Left uninitialised on purpose of the checks: with a length of 0 neither call may read or
    // write it, and a null pointer is refused whatever length comes with it.
    uint8_t buf[8];
    BACnetPrimitiveUINT u(5);
    BACnetPrimitiveREAL r(1.0f);
    BACnetPrimitiveNULL n;
    EXPECT_EQ(u.Encode(nullptr, 8), 0);
    EXPECT_EQ(u.Encode(buf, 0), 0);
    EXPECT_EQ(r.Decode(nullptr, 8), 0);
    EXPECT_EQ(n.Encode(buf, 0), 0);
    EXPECT_EQ(n.Decode(buf, 0), 0);
}

TEST(NumericValues, ValidityOnEncodeFollowsItsClass)
{
    uint8_t buf[16] = {};
    BACnetPrimitiveUINT uint;
    EXPECT_EQ(uint.Encode(buf, sizeof buf), 0); // an Unsigned that is not valid is refused

    BACnetPrimitiveENUM enumerated;
    // An ENUM that is not valid is written as 0 and becomes valid by it, as a date does. Unsigned
    // values are refused instead, so a caller can't rely on one rule for all classes.
    ASSERT_EQ(enumerated.Encode(buf, sizeof buf), 2);
    EXPECT_EQ(ToHex(buf, 2), "91 00");
    EXPECT_TRUE(enumerated.IsValid());

    BACnetPrimitiveNULL null;
    // The context tag given here has no effect: NULL is written as the single octet 00 and its tag
    // class is back at 0 afterwards.
    null.SetTag(1, 4);
    ASSERT_EQ(null.Encode(buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_TRUE(null.IsValid()); // encoding a stored NULL must not spoil it for the next reader
    EXPECT_EQ(null.tagClass, 0);
}

TEST(NumericValues, ApplicationClassResetsTagNumberBeforeEncoding)
{
    uint8_t buf[8] = {};
    BACnetPrimitiveUINT value(7);
    // With class 0 the number given is ignored: encoding puts the type's own number 2 in place of
    // 5, both on the wire (21) and in the object.
    value.SetTag(0, 5);
    ASSERT_EQ(value.Encode(buf, sizeof buf), 2);
    EXPECT_EQ(ToHex(buf, 2), "21 07");
    EXPECT_EQ(value.tagNumber, 2);

    // 15 is the largest context number shown to encode, in the table above; 16 is refused, and the
    // return value of 0 is the sign of it.
    value.SetTag(1, 16); // cannot be written
    EXPECT_EQ(value.Encode(buf, sizeof buf), 0);
}

TEST(NumericValues, DecodeKeepsEncodingTagAndFailureResets)
{
    BACnetPrimitiveUINT value(9);
    // The context tag set here does not survive the decode, and the context tag 3 on the wire is
    // not taken over either. A value that is to be written under a context tag again needs a new
    // SetTag after decoding.
    value.SetTag(1, 3);
    const Octets data = Hex("39 05");
    ASSERT_EQ(value.Decode(data.data(), 2), 2);
    EXPECT_EQ(value.value, 5u);
    EXPECT_EQ(value.tagClass, 0); // decode starts from the reset encoding tag
    EXPECT_EQ(value.tagNumber, 2);

    // A failed decode clears the object: the 5 read before is gone, so an old value can't be
    // mistaken for the new one.
    const Octets bad = Hex("20");
    EXPECT_EQ(value.Decode(bad.data(), 1), 0);
    EXPECT_FALSE(value.IsValid());
    EXPECT_EQ(value.value, 0u);
}

TEST(NumericValues, CopyAndAssignCarryEverything)
{
    // The value, validity and both tag fields must all be copied. A copy that lost the tag would
    // encode the same number under another tag.
    BACnetPrimitiveINT source(-42);
    source.SetTag(1, 6);
    BACnetPrimitiveINT copy(source);
    EXPECT_EQ(copy.value, -42);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.tagClass, 1);
    EXPECT_EQ(copy.tagNumber, 6);

    BACnetPrimitiveINT assigned;
    // Assign works through a pointer and reports success. A null source is refused with false. The
    // application type stays 3, the tag number of a signed integer.
    EXPECT_TRUE(assigned.Assign(&source));
    EXPECT_EQ(assigned.value, -42);
    EXPECT_EQ(assigned.applicationType, 3);
    EXPECT_FALSE(assigned.Assign(nullptr));
}

TEST(NumericValues, TextForms)
{
    char buf[32];
    BACnetPrimitiveUINT notValid;
    // ToString has three kinds of result: the length without terminator, -1 when the text does not
    // fit, and 0 when there is no valid value or no buffer. Callers that treat 0 and -1 alike lose
    // that difference.
    EXPECT_EQ(notValid.ToString(buf, sizeof buf), 0);
    BACnetPrimitiveNULL null;
    EXPECT_EQ(null.ToString(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "NULL");
    BACnetPrimitiveBOOL yes(1);
    EXPECT_EQ(yes.ToString(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "True");
    BACnetPrimitiveREAL real(21.5f);
    // The text 21.500 has 6 characters and needs 7 with its terminator, so 7 is the smallest size
    // that works.
    EXPECT_EQ(real.ToString(buf, 7), 6);
    EXPECT_EQ(real.ToString(buf, 6), -1); // does not fit with its terminator
    EXPECT_EQ(real.ToString(nullptr, 6), 0);
}

// The C library's number formatting switched to a locale with a decimal comma and
// back: a German locale made with localedef in the test's own folder.
class CommaLocale
{
  public:
    // The old LOCPATH is saved before anything can change it, so that the destructor can put it
    // back. Every early return below leaves the object inactive, which the test asserts against.
    CommaLocale() : m_locpath(testfolders::Env("LOCPATH"))
    {
        if (m_folder.Path().empty())
            return;
        const std::string made = m_folder.Path() + "/de_DE.UTF-8";
        // The -c option makes localedef write its output in spite of warnings. Its exit code is
        // not judged, apart from -1 for a command that could not be started; whether the locale
        // folder exists decides.
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1 || !std::filesystem::is_directory(made))
            return;
        // LOCPATH has to be set before setlocale, which looks there for the locale by name.
        setenv("LOCPATH", m_folder.Path().c_str(), 1);
        // Just the number category is switched, so other locale-dependent behaviour stays as it
        // was. A null result means the locale could not be loaded.
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Runs the same way whether or not the switch succeeded. The body finishes before the members
    // are destroyed, so the locale and LOCPATH no longer refer to the folder when its object goes.
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        testfolders::RestoreEnv("LOCPATH", m_locpath);
    }
    // The object stands for process-wide state; the destructor of a copy would switch the locale
    // back while the original still counts on it.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Active() const { return m_active; }

  private:
    testfolders::TempFolder m_folder;
    std::optional<std::string> m_locpath;
    bool m_active = false;
};

TEST(NumericValues, TextsUnderACommaLocaleKeepThePoint)
{
    QUARROW_REQUIRE_PROGRAM("localedef", "makes the locale with a decimal comma");
    CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "localedef made no usable de_DE.UTF-8 locale (package locales)";
    char buf[512];
    // The C library itself is asked first. If it printed 2.5 with a point, the checks below would
    // pass without proving anything.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    ASSERT_STREQ(buf, "2,5") << "the locale has no decimal comma: this test would show nothing";

    BACnetPrimitiveREAL real(72.5f);
    EXPECT_EQ(real.ToString(buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "72.500");
    // .0625 lies exactly between .062 and .063, and the tie goes to the even digit, so the text
    // ends in .062. Sign, 7 digits, point and 3 decimals make 12 characters.
    BACnetPrimitiveDOUBLE negative(-1234567.0625);
    EXPECT_EQ(negative.ToString(buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "-1234567.062");
    // The largest double has 309 digits before the point, so 4 more characters give 313, and a
    // buffer needs 314. The tail is compared from position 309, where the point must stand.
    BACnetPrimitiveDOUBLE largest(1.7976931348623157e308);
    EXPECT_EQ(largest.ToString(buf, sizeof buf), 313);
    EXPECT_EQ(std::string(buf).substr(309), ".000");
    EXPECT_EQ(largest.ToString(buf, 313), -1) << "does not fit with its terminator";

    // A priority array: 16 slots, so 16 fields between its commas.
    BACnetAbstractSyntaxType slots(new BACnetPrimitiveNULL(), 0);
    // Slot 0 came with the constructor, so the loop adds 15 more: odd slots hold i + 0.5, even
    // ones NULL. The cast gives both branches of the conditional a common pointer type. The second
    // argument follows the type of the value, 4 for REAL and 0 for NULL. A decimal comma would
    // turn 1.500 into two fields and shift all slots after it.
    for (int i = 1; i < 16; ++i)
        slots.Insert(i % 2 ? static_cast<BACnetPrimitiveBase*>(new BACnetPrimitiveREAL(i + 0.5f))
                           : new BACnetPrimitiveNULL(),
                     i % 2 ? 4 : 0);
    ASSERT_GT(slots.ToString(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf),
              "NULL,1.500,NULL,3.500,NULL,5.500,NULL,7.500,NULL,9.500,NULL,11.500,NULL,13.500,"
              "NULL,15.500");
}

TEST(NumericValues, XMLDumps)
{
    BACnetPrimitiveUINT vendor(5);
    EXPECT_EQ(Xml(vendor, "vendor_id"), "<vendor_id><primitive_uint>5</primitive_uint></vendor_id>");
    EXPECT_EQ(Xml(vendor, nullptr), "<primitive_uint>5</primitive_uint>");
    ExpectDumpBounded(vendor, "vendor_id");

    BACnetPrimitiveUINT notValid;
    EXPECT_EQ(Xml(notValid, nullptr), "<primitive_uint/>");
    // With a name given, a value that is not valid gives the outer element empty, without the type
    // element inside; with no name the type element itself is empty.
    EXPECT_EQ(Xml(notValid, "vendor_id"), "<vendor_id/>");

    // A value written under a context tag keeps its own type name.
    uint8_t buf[8];
    vendor.SetTag(1, 3);
    ASSERT_EQ(vendor.Encode(buf, sizeof buf), 2);
    EXPECT_EQ(Xml(vendor, nullptr), "<primitive_uint>5</primitive_uint>");

    BACnetPrimitiveNULL null;
    EXPECT_EQ(Xml(null, "x"), "<x><primitive_null>NULL</primitive_null></x>");
    null.Reset(); // not valid: the empty element
    EXPECT_EQ(Xml(null, "x"), "<x/>");
    BACnetPrimitiveBOOL flag(0);
    EXPECT_EQ(Xml(flag, "out_of_service"),
              "<out_of_service><primitive_bool>False</primitive_bool></out_of_service>");
    BACnetPrimitiveDOUBLE d(-0.5);
    EXPECT_EQ(Xml(d, nullptr), "<primitive_double>-0.500</primitive_double>");
    char out[8];
    // A dump without a buffer or without room returns 0, also for a valid value; the out array is
    // not to be written.
    EXPECT_EQ(d.ToXML(nullptr, 100, nullptr), 0);
    EXPECT_EQ(d.ToXML(out, 0, nullptr), 0);
}

TEST(NumericValues, ApplicationTagTypeNames)
{
    // The position in the table is the application tag number, 0 to 12. These are the element
    // names seen in the XML dumps, so a change here changes the dump format.
    const char* expected[] = {"primitive_null",
                              "primitive_bool",
                              "primitive_uint",
                              "primitive_int",
                              "primitive_real",
                              "primitive_double",
                              "primitive_oct_string",
                              "primitive_char_string",
                              "primitive_bit_string",
                              "primitive_enum",
                              "primitive_date",
                              "primitive_time",
                              "primitive_object_identifier"};
    char buf[100];
    for (uint8_t tag = 0; tag < 13; ++tag)
    {
        EXPECT_GT(BACnetApplicationTagToXMLTypeName(tag, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, expected[tag]);
    }
    // 16 lies outside the run of primitive tags but has a name of its own, while 13, right after
    // the last primitive, gets the text for undefined values. That text contains spaces and could
    // not serve as an element name.
    BACnetApplicationTagToXMLTypeName(16, buf, sizeof buf);
    EXPECT_STREQ(buf, "primitive_abstract_syntax_type");
    BACnetApplicationTagToXMLTypeName(13, buf, sizeof buf);
    EXPECT_STREQ(buf, "Not an ASHRAE defined value");
    // The same convention as ToString: -1 for a name that does not fit its buffer, 0 for no buffer
    // at all.
    EXPECT_EQ(BACnetApplicationTagToXMLTypeName(2, buf, 5), -1);
    EXPECT_EQ(BACnetApplicationTagToXMLTypeName(2, nullptr, 5), 0);
}

} // namespace

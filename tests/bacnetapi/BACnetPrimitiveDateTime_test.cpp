// Date, time and object identifier values: wire forms, limits, text forms and XML dumps.
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Each row gives a test name, the octets expected, the text form and the constructor arguments.
// Tagged sets a context tag for the encoding.
class FourOctetValueTest : public testing::TestWithParam<PrimitiveRow>
{
};

TEST_P(FourOctetValueTest, EncodesKnownAnswerAndDecodesBack)
{
    CheckPrimitiveRow(GetParam());
}

// The first octet is tag number times 16, plus 8 for a context tag, plus the length: A4 is
// application tag 10 with 4 octets, 0C is context tag 0. Years count from 1900, so 124 (7C) is
// 2024. An identifier is the type shifted left by 22 bits plus the instance: 8 gives 02 00 00 00,
// and 1234 adds 04 D2. Its largest row, 1023 and 4194302, gives FF FF FF FE.
INSTANTIATE_TEST_SUITE_P(
    FourOctets, FourOctetValueTest,
    testing::Values(
        Row<BACnetPrimitiveDATE>("Date20240315", "A4 7C 03 0F 05", "2024-03-15", 124, 3, 15, 5),
        Row<BACnetPrimitiveDATE>("DateContext0", "0C 7C 03 0F 05", "2024-03-15", 124, 3, 15, 5).Tagged(0),
        Row<BACnetPrimitiveTIME>("Time134530", "B4 0D 2D 1E 19", "13:45:30.25", 13, 45, 30, 25),
        Row<BACnetPrimitiveTIME>("TimeHour24", "B4 18 00 00 00", "24:00:00.00", 24, 0, 0, 0),
        Row<BACnetPrimitiveObjectIdentifier>("ObjectDevice1234", "C4 02 00 04 D2", "Device (1234)", 8u,
                                             1234u),
        Row<BACnetPrimitiveObjectIdentifier>("ObjectDeviceContext0", "0C 02 00 04 D2", "Device (1234)", 8u,
                                             1234u)
            .Tagged(0),
        Row<BACnetPrimitiveObjectIdentifier>("ObjectAnalogInput0", "C4 00 00 00 00", "Analog_input (0)", 0u,
                                             0u),
        Row<BACnetPrimitiveObjectIdentifier>("ObjectType25", "C4 06 40 00 07",
                                             "Not an ASHRAE defined value (7)", 25u, 7u),
        Row<BACnetPrimitiveObjectIdentifier>("ObjectLargest", "C4 FF FF FF FE",
                                             "Not an ASHRAE defined value (4194302)", 1023u, 4194302u)),
    RowName);

// Each row gives the input octets, the number of octets the decoder must use and the text of the
// result. A count of 0 means the input is refused, so no text is given.
class FourOctetDecodeTest : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(FourOctetDecodeTest, DecodesWithinLength)
{
    CheckDecodeRow(GetParam());
}

// FF stands for unspecified and prints as a star; year 254 is still a year, 1900 + 254 = 2154.
// Dates and times need exactly 4 octets. A5 04 puts the length in a second octet, and then just 3
// of 4 value octets follow. Values are not range-checked, so 254:60:60.99 decodes although Set
// would refuse it. Identifiers take shorter lengths and a foreign tag: 21 05 is the number 5,
// hence type 0, instance 5.
INSTANTIATE_TEST_SUITE_P(
    FourOctets, FourOctetDecodeTest,
    testing::Values(Decodes<BACnetPrimitiveDATE>("DateUnspecified", "A4 FF FF FF FF", 5, "*-*-*"),
                    Decodes<BACnetPrimitiveDATE>("DateEveryYearsDecember24", "A4 FF 0C 18 FF", 5, "*-12-24"),
                    Decodes<BACnetPrimitiveDATE>("DateYear254IsAYear", "A4 FE 01 FF 01", 5, "2154-01-*"),
                    Decodes<BACnetPrimitiveDATE>("DateLength3", "A3 7C 03 0F 05", 0),
                    Decodes<BACnetPrimitiveDATE>("DateBufferOf4", "A4 7C 03 0F", 0),
                    Decodes<BACnetPrimitiveDATE>("DateExtendedLength4CutOff", "A5 04 7C 03 0F", 0),
                    Decodes<BACnetPrimitiveTIME>("TimeAnyOctets", "B4 FE 3C 3C 63", 5, "254:60:60.99"),
                    Decodes<BACnetPrimitiveTIME>("TimeUnspecified", "B4 FF FF FF FF", 5, "*:*:*.*"),
                    Decodes<BACnetPrimitiveTIME>("TimeHundredthsUnspecified", "B4 0D 2D 1E FF", 5,
                                                 "13:45:30.*"),
                    Decodes<BACnetPrimitiveTIME>("TimeLength5", "B5 05 01 02 03 04 05", 0),
                    Decodes<BACnetPrimitiveObjectIdentifier>("ObjectInstance4194303", "C4 02 3F FF FF", 5,
                                                             "Device (4194303)"),
                    Decodes<BACnetPrimitiveObjectIdentifier>("ObjectFromOneOctetUnsigned", "21 05", 2,
                                                             "Analog_input (5)"),
                    Decodes<BACnetPrimitiveObjectIdentifier>("ObjectLength0", "C0", 0),
                    Decodes<BACnetPrimitiveObjectIdentifier>("ObjectLength5", "C5 05 00 00 00 00 01", 0)),
    DecodeRowName);

TEST(DateTimeValues, SetLimits)
{
    BACnetPrimitiveDATE date(124, 3, 15, 5);
    // Each refused call breaks one limit: month 13, day 32, weekday 8. The month checked
    // afterwards shows that a refused Set leaves the old value in place.
    EXPECT_FALSE(date.Set(124, 13, 1, 1));
    EXPECT_FALSE(date.Set(124, 1, 32, 1));
    EXPECT_FALSE(date.Set(124, 1, 1, 8));
    EXPECT_EQ(date.month, 3);
    // 255 is the unspecified year, and zeros are accepted for month, day and weekday, so Set does
    // not demand a real calendar date.
    EXPECT_TRUE(date.Set(255, 0, 0, 0));

    BACnetPrimitiveTIME time;
    // Hour 24 is allowed as the end of a day, 25 is not. Minutes and seconds stop below 60.
    EXPECT_TRUE(time.Set(24, 0, 0, 0));
    EXPECT_FALSE(time.Set(25, 0, 0, 0));
    EXPECT_FALSE(time.Set(1, 60, 0, 0));
    EXPECT_FALSE(time.Set(1, 0, 60, 0));
    // Hundredths have no limit at 99: 250 is accepted, unlike a minute or second out of range.
    EXPECT_TRUE(time.Set(1, 2, 3, 250));
    EXPECT_EQ(time.hour, 1);

    // The constructor applies the same limits as Set. As there is no earlier value to keep, the
    // refused date stays at zero and is not valid.
    BACnetPrimitiveDATE refused(124, 13, 1, 1);
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(refused.month, 0);
}

TEST(DateTimeValues, EncodeOfValuesNotValidAndSmallBuffers)
{
    uint8_t buf[8] = {};
    BACnetPrimitiveDATE date; // not valid: still written, 1900-00-00 weekday 0
    ASSERT_EQ(date.Encode(buf, 5), 5);
    EXPECT_EQ(ToHex(buf, 5), "A4 00 00 00 00");
    // Encoding has changed the object: the date that was not valid counts as valid from now on.
    // Code that encodes first and checks validity later can't tell the two apart.
    EXPECT_TRUE(date.IsValid());

    BACnetPrimitiveTIME notValid;
    // Unlike a date, a time that is not valid is refused and nothing is written. The identifier at
    // the end of this test behaves like the time.
    EXPECT_EQ(notValid.Encode(buf, sizeof buf), 0);
    BACnetPrimitiveTIME time(13, 45, 30, 25);
    EXPECT_EQ(time.Encode(buf, 5), 0); // a time needs a buffer of at least 6 octets
    // With 6 octets the same time is written, and the return value is still the 5 octets used, not
    // the space needed.
    EXPECT_EQ(time.Encode(buf, 6), 5);

    BACnetPrimitiveObjectIdentifier object;
    EXPECT_EQ(object.Encode(buf, sizeof buf), 0);
}

TEST(DateTimeValues, XMLDumps)
{
    BACnetPrimitiveDATE date(124, 3, 15, 5);
    // The given name becomes an outer element around the one named after the type. A null name
    // gives the inner element alone, and a value that is not valid gives it empty.
    EXPECT_EQ(Xml(date, "local_date"),
              "<local_date><primitive_date>2024-03-15</primitive_date></local_date>");
    BACnetPrimitiveTIME time(13, 45, 30, 25);
    EXPECT_EQ(Xml(time, nullptr), "<primitive_time>13:45:30.25</primitive_time>");
    BACnetPrimitiveTIME notValid;
    EXPECT_EQ(Xml(notValid, nullptr), "<primitive_time/>");
}

TEST(ObjectIdentifierValues, SetLimitsAndTextForm)
{
    BACnetPrimitiveObjectIdentifier object(8, 1234);
    // The type has 10 bits, so 1024 is one too many. Instance 4194303 would fit its 22 bits but is
    // refused by Set, while the decoder accepts it from the wire. Neither refusal touches the
    // stored 8 and 1234.
    EXPECT_FALSE(object.Set(1024, 0));
    EXPECT_FALSE(object.Set(8, 4194303));
    EXPECT_EQ(object.objectType, 8u);
    EXPECT_EQ(object.instance, 1234u);

    // The position in the table is the object type number. Some names have an underscore and
    // others a space; the texts are compared exactly, so making them uniform in the library would
    // break this test. The last entry, 25, is the first type without a name.
    const char* expected[] = {"Analog_input (1)",
                              "Analog output (1)",
                              "Analog value (1)",
                              "Binary input (1)",
                              "Binary_output (1)",
                              "Binary value (1)",
                              "Calendar (1)",
                              "Command (1)",
                              "Device (1)",
                              "Event enrollment (1)",
                              "File (1)",
                              "Group (1)",
                              "Loop (1)",
                              "Multi state input (1)",
                              "Multi state output (1)",
                              "Notification class (1)",
                              "Program (1)",
                              "Schedule (1)",
                              "Averaging (1)",
                              "Multi state value (1)",
                              "Trend_log (1)",
                              "Life safety point (1)",
                              "Life safety zone (1)",
                              "Accumulator (1)",
                              "Pulse converter (1)",
                              "Not an ASHRAE defined value (1)"};
    // The bound comes from the table, so a name added at the end is checked without changing the
    // loop. Instance 1 is used throughout, as the type alone varies.
    for (uint32_t type = 0; type < std::size(expected); ++type)
    {
        BACnetPrimitiveObjectIdentifier id(type, 1);
        EXPECT_EQ(Text(id), expected[type]);
    }
}

TEST(ObjectIdentifierValues, XMLDump)
{
    BACnetPrimitiveObjectIdentifier object(8, 1234);
    // The dump carries type and instance as numbers in attributes besides the text, so a type
    // without a name can still be told apart.
    EXPECT_EQ(Xml(object, "object_identifier"),
              "<object_identifier><primitive_object_identifier object_type='8' instance_number='1234'>"
              "Device (1234)</primitive_object_identifier></object_identifier>");
    ExpectDumpBounded(object, "object_identifier");
    BACnetPrimitiveObjectIdentifier notValid;
    EXPECT_EQ(Xml(notValid, nullptr), "<primitive_object_identifier/>");
}

} // namespace

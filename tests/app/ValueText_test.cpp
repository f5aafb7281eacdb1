// The Write property dialog's value text, for every data type of its list: what each
// text becomes, and which texts are refused.
#include "app/commands/ValueText.h"

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"

#include <gtest/gtest.h>

#include <string>

using namespace HCWBACnetAPI;

namespace
{

struct ValueCase
{
    const char* text;
    uint16_t dataType;
    // The value as its class prints it; null: the text is refused.
    const char* expected;
};

std::string Printed(BACnetAbstractSyntaxType& value)
{
    char text[4096] = "";
    value.ToString(text, sizeof text);
    return text;
}

TEST(ValueTextTest, EachDataTypeReadsItsTextsAndRefusesTheRest)
{
    const ValueCase cases[] = {
        // NULL needs some text, any text.
        {"x", 0, "NULL"},
        {"", 0, nullptr},
        // BOOLEAN: true exactly for the integer 1.
        {"1", 1, "True"},
        {" +1xyz", 1, "True"},
        {"2", 1, "False"},
        {"true", 1, "False"},
        {"0", 1, "False"},
        // UNSIGNED: the whole unsigned range, nothing beyond it, no minus sign.
        {"4294967295", 2, "4294967295"},
        {"0", 2, "0"},
        {"12abc", 2, "12"},
        {"abc", 2, "0"},
        {"  +7", 2, "7"},
        {"4294967296", 2, nullptr},
        {"99999999999999999999", 2, nullptr},
        {"-1", 2, nullptr},
        // SIGNED: the signed range, beyond it the nearest limit.
        {"-2147483648", 3, "-2147483648"},
        {"2147483647", 3, "2147483647"},
        {"3000000000", 3, "2147483647"},
        {"-12abc", 3, "-12"},
        // REAL and DOUBLE, with '.' as the point.
        {"72.5", 4, "72.500"},
        {" -1.5e2", 4, "-150.000"},
        {"abc", 4, "0.000"},
        {"1e39", 4, nullptr},
        {"0.1", 5, "0.100"},
        {"1e400", 5, nullptr},
        // Strings: the octets of the text.
        {"This is an example", 7, "This is an example"},
        // BIT STRING: one bit per character, 1 for '1'.
        {"1011", 8, "T.F.T.T."},
        {"1x1", 8, "T.F.T."},
        // ENUMERATED: unsigned like UNSIGNED.
        {"3", 9, "3"},
        {"4294967295", 9, "4294967295"},
        {"-1", 9, nullptr},
        // DATE as MM/DD/YYYY; the tree's own form is refused.
        {"12/18/2009", 10, "2009-12-18"},
        {" 4/ 5/1983", 10, "1983-04-05"},
        {"2009-12-18", 10, nullptr},
        {"12/18", 10, nullptr},
        {"13/18/2009", 10, nullptr},
        {"12/18/1899", 10, nullptr},
        // TIME as HH:MM:SS.
        {"13:05:30", 11, "13:05:30.00"},
        {"13:05", 11, nullptr},
        {"13:61:00", 11, nullptr},
        // Nothing beyond TIME is written here.
        {"8,1", 12, nullptr},
        {"1", 13, nullptr},
        {"1", 65535, nullptr},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.dataType));
        BACnetAbstractSyntaxType value;
        const bool parsed = ParseValueText(&value, c.text, c.dataType);
        EXPECT_EQ(parsed, c.expected != nullptr);
        if (parsed && c.expected != nullptr)
        {
            EXPECT_EQ(value.GetDataType(0), c.dataType);
            EXPECT_EQ(Printed(value), c.expected);
        }
    }
}

TEST(ValueTextTest, ValuesCarryTheirExactFields)
{
    BACnetAbstractSyntaxType date;
    ASSERT_TRUE(ParseValueText(&date, "12/18/2009", 10));
    const BACnetPrimitiveDATE* d = date.GetPrimitiveDATE(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->year, 109);
    EXPECT_EQ(d->month, 12);
    EXPECT_EQ(d->day, 18);
    EXPECT_EQ(d->weekday, 0);

    BACnetAbstractSyntaxType octets;
    ASSERT_TRUE(ParseValueText(&octets, "ab\xC3\xA9", 6));
    const BACnetPrimitiveOctSTRING* o = octets.GetPrimitiveOctSTRING(0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->length, 4);

    // Bits count characters, not octets; 1023 is the most.
    BACnetAbstractSyntaxType bits;
    ASSERT_TRUE(ParseValueText(&bits,
                               "1\xC3\xA9"
                               "1",
                               8));
    EXPECT_EQ(bits.GetPrimitiveBitSTRING(0)->count, 3);
    EXPECT_TRUE(ParseValueText(&bits, std::string(1023, '1'), 8));
    EXPECT_FALSE(ParseValueText(&bits, std::string(1024, '1'), 8));
    EXPECT_FALSE(ParseValueText(nullptr, "1", 2));
}

} // namespace

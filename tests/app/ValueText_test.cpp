// The Write property dialog's value text, for every data type of its list: what each
// text becomes, and which texts are refused.
#include "app/commands/ValueText.h"

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

// A value text and what it becomes: the value as its class prints it, or null where
// the text is refused.
struct ValueCase
{
    const char* text;
    const char* expected;
};

// The texts of one data type.
struct TypeTable
{
    uint16_t dataType;
    std::vector<ValueCase> cases;
};

std::string Printed(BACnetAbstractSyntaxType& value)
{
    char text[4096] = "";
    value.ToString(text, sizeof text);
    return text;
}

TEST(ValueTextTest, EachDataTypeReadsItsTextsWholeAndRefusesTheRest)
{
    const TypeTable tables[] = {
        // NULL needs some text, any text.
        {0, {{"x", "NULL"}, {"", nullptr}}},
        // BOOLEAN: "1" is True and "0" False, nothing else.
        {1,
         {{"1", "True"},
          {" 0 ", "False"},
          {" +1xyz", nullptr},
          {"2", nullptr},
          {"true", nullptr},
          {"", nullptr}}},
        // UNSIGNED: the whole unsigned range, blanks around, nothing else.
        {2,
         {{"4294967295", "4294967295"},
          {"0", "0"},
          {"  +7 ", "7"},
          {"12abc", nullptr},
          {"abc", nullptr},
          {"1 2", nullptr},
          {"+", nullptr},
          {"4294967296", nullptr},
          {"99999999999999999999", nullptr},
          {"-1", nullptr}}},
        // SIGNED: the signed range, never clamped.
        {3,
         {{"-2147483648", "-2147483648"},
          {"2147483647", "2147483647"},
          {" -5\t", "-5"},
          {"3000000000", nullptr},
          {"2147483648", nullptr},
          {"-2147483649", nullptr},
          {"-12abc", nullptr},
          {"-", nullptr}}},
        // REAL: a sign, digits with '.' as the point, an exponent, blanks around.
        {4,
         {{"72.5", "72.500"},
          {" -1.5e2 ", "-150.000"},
          {"+1.", "1.000"},
          {".5", "0.500"},
          {"3E+1", "30.000"},
          {"abc", nullptr},
          {"55,5", nullptr},
          {"nan", nullptr},
          {"inf", nullptr},
          {"-Infinity", nullptr},
          {"0x10", nullptr},
          {"72.5x", nullptr},
          {".", nullptr},
          {"1e", nullptr},
          {"1e39", nullptr}}},
        // DOUBLE: the same form, the range of double.
        {5,
         {{"0.1", "0.100"},
          {" -2.5e3", "-2500.000"},
          {"NaN", nullptr},
          {"1e400", nullptr},
          {"-1e400", nullptr},
          {"1,5", nullptr}}},
        // Strings: the octets of the text.
        {7, {{"This is an example", "This is an example"}}},
        // BIT STRING: the characters 0 and 1 only.
        {8, {{"1011", "T.F.T.T."}, {"1x1", nullptr}, {"10 1", nullptr}}},
        // ENUMERATED: unsigned like UNSIGNED.
        {9, {{"3", "3"}, {"4294967295", "4294967295"}, {"-1", nullptr}, {"3x", nullptr}}},
        // DATE as MM/DD/YYYY; the tree's own form is refused.
        {10,
         {{"12/18/2009", "2009-12-18"},
          {" 4/ 5/1983 ", "1983-04-05"},
          {"12/18/2009x", nullptr},
          {"12/18/20091", nullptr},
          {"2009-12-18", nullptr},
          {"12/18", nullptr},
          {"13/18/2009", nullptr},
          {"12/18/1899", nullptr}}},
        // TIME as HH:MM:SS.
        {11,
         {{"13:05:30", "13:05:30.00"}, {"13:05:30pm", nullptr}, {"13:05", nullptr}, {"13:61:00", nullptr}}},
        // Nothing beyond TIME is written here.
        {12, {{"8,1", nullptr}}},
        {13, {{"1", nullptr}}},
        {65535, {{"1", nullptr}}},
    };
    for (const TypeTable& table : tables)
        for (const ValueCase& c : table.cases)
        {
            SCOPED_TRACE("\"" + std::string(c.text) + "\" as type " + std::to_string(table.dataType));
            BACnetAbstractSyntaxType value;
            const bool parsed = ParseValueText(&value, c.text, table.dataType);
            EXPECT_EQ(parsed, c.expected != nullptr);
            if (parsed && c.expected != nullptr)
            {
                EXPECT_EQ(value.GetDataType(0), table.dataType);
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

    // One bit per character, 1023 at most; any character but 0 and 1 is refused.
    BACnetAbstractSyntaxType bits;
    EXPECT_FALSE(ParseValueText(&bits,
                                "1\xC3\xA9"
                                "1",
                                8));
    EXPECT_TRUE(ParseValueText(&bits, std::string(1023, '1'), 8));
    EXPECT_FALSE(ParseValueText(&bits, std::string(1024, '1'), 8));
    EXPECT_FALSE(ParseValueText(nullptr, "1", 2));
}

} // namespace

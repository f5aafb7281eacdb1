// The Write property dialog's value text, for every data type of its list: what each
// text becomes, and which texts are refused.
#include "app/commands/ValueText.h"

#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/CBACnetAPI.h"
#include "tests/app/WriteRequestOctets.h"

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
        // NULL needs no text; any text is passed over.
        {0, {{"x", "NULL"}, {"", "NULL"}}},
        // BOOLEAN: "1" and "True" are True, "0" and "False" False, nothing else.
        {1,
         {{"1", "True"},
          {" 0 ", "False"},
          {"True", "True"},
          {" False ", "False"},
          {"Falsey", nullptr},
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
          {"1e39", nullptr},
          // Too small for a REAL is refused like too large; zero is zero.
          {"1e-50", nullptr},
          {"-1e-50", nullptr},
          {"0e-50", "0.000"},
          {"-0.0", "-0.000"}}},
        // DOUBLE: the same form, the range of double.
        {5,
         {{"0.1", "0.100"},
          {" -2.5e3", "-2500.000"},
          {"NaN", nullptr},
          {"1e400", nullptr},
          {"-1e400", nullptr},
          {"1e-400", nullptr},
          {"1e-50", "0.000"},
          {"0.0e-400", "0.000"},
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
          {"12/18/1899", nullptr},
          {"00/18/2009", nullptr},
          {"12/00/2009", nullptr},
          {"02/29/2023", nullptr},
          {"04/31/2009", nullptr},
          {"-4/05/1983", nullptr},
          {"256/1/2009", nullptr},
          // "*" is a field left unspecified, as the tree shows it.
          {"*/18/2009", "2009-*-18"},
          {"12/ */2009", "2009-12-*"},
          {"12/18/*", "*-12-18"},
          {"*/*/*", "*-*-*"},
          {"**/18/2009", nullptr},
          {"1*/18/2009", nullptr},
          {"12/18/20*", nullptr}}},
        // TIME as HH:MM:SS, with hundredths as the tree shows them.
        {11,
         {{"13:05:30", "13:05:30.00"},
          {"13:05:30.25", "13:05:30.25"},
          {"13:05:30.5", nullptr},
          {"13:05:30.", nullptr},
          {"13:05:30pm", nullptr},
          {"13:05", nullptr},
          {"13:61:00", nullptr},
          {"12:30:00.*", "12:30:00.*"},
          {"*:30:00", "*:30:00.00"},
          {"12:*:00.00", "12:*:00.00"},
          {" 12: 30: *.05", "12:30:*.05"},
          {"*:*:*.*", "*:*:*.*"},
          {"24:61:*", nullptr},
          {"12:30:00.**", nullptr},
          {"12:30:00.5*", nullptr}}},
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
    EXPECT_EQ(d->weekday, 5);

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

TEST(ValueTextTest, ADateCarriesItsDayOfWeekOr255WhereAFieldIsUnspecified)
{
    struct DateCase
    {
        const char* text;
        int month, day, weekday; // 1 = Monday .. 7 = Sunday
    };
    const DateCase cases[] = {
        {"01/01/1900", 1, 1, 1},         {"03/01/2000", 3, 1, 3},       {"02/29/2024", 2, 29, 4},
        {"12/31/2023", 12, 31, 7},       {"01/06/2024", 1, 6, 6},       {"12/31/2154", 12, 31, 2},
        {"02/29/2155", 2, 29, 255},      {"255/18/2009", 255, 18, 255}, {"12/255/2009", 12, 255, 255},
        {"255/255/2155", 255, 255, 255},
    };
    for (const DateCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        BACnetAbstractSyntaxType value;
        ASSERT_TRUE(ParseValueText(&value, c.text, 10));
        const BACnetPrimitiveDATE* d = value.GetPrimitiveDATE(0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->month, c.month);
        EXPECT_EQ(d->day, c.day);
        EXPECT_EQ(d->weekday, c.weekday);
    }
}

// A value as a device sends it, of one primitive.
BACnetAbstractSyntaxType Sent(BACnetPrimitiveBase* primitive, uint8_t dataType)
{
    BACnetAbstractSyntaxType value;
    value.Insert(primitive, dataType);
    return value;
}

// A value as the device sent it, in the octets between the opening and closing tag.
BACnetAbstractSyntaxType Decoded(const std::vector<uint8_t>& element)
{
    std::vector<uint8_t> octets = {0x3E};
    octets.insert(octets.end(), element.begin(), element.end());
    octets.push_back(0x3F);
    BACnetAbstractSyntaxType value;
    EXPECT_EQ(value.Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size());
    return value;
}

std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> octets;
    for (const char* c = text; *c != '\0';)
    {
        if (*c == ' ')
        {
            ++c;
            continue;
        }
        octets.push_back(static_cast<uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
        c += 2;
    }
    return octets;
}

TEST(ValueTextTest, AValueADeviceSentIsProposedInATextThatWritesTheOctetsItSent)
{
    // The proposal, read back, is written in the very octets the device sent where it
    // sent the value in its canonical encoding, and as the value it sent otherwise.
    struct ProposalCase
    {
        const char* sent;
        uint16_t dataType;
        const char* text;
        bool canonical = true;
    };
    const ProposalCase cases[] = {
        {"00", 0, ""},
        {"10", 1, "False"},
        {"11", 1, "True"},
        {"24 FF FF FF FF", 2, "4294967295"},
        {"31 F9", 3, "-7"},
        {"44 42 91 00 00", 4, "72.5"},
        {"55 08 FE 37 E4 3C 88 00 75 9C", 5, nullptr}, // -1e300
        {"63 41 62 31", 6, "Ab1"},
        {"75 08 00 52 6F 6F 6D 20 31 32", 7, "Room 12"},
        {"82 04 B0", 8, "1011"},
        {"91 01", 9, "1"},
        {"A4 7C 02 1D 04", 10, "02/29/2024"},
        {"B4 0D 05 1E 19", 11, "13:05:30.25"},
        // Integers in more octets than they need.
        {"22 00 07", 2, "7", false},
        {"32 FF F9", 3, "-7", false},
        {"92 00 01", 9, "1", false},
    };
    for (const ProposalCase& c : cases)
    {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.dataType) + ": " + c.sent);
        const std::vector<uint8_t> element = Hex(c.sent);
        ASSERT_EQ(IsCanonicalValue(element.data(), element.size()), c.canonical);
        BACnetAbstractSyntaxType sent = Decoded(element);
        const std::optional<ValueProposal> proposal = ProposeValueText(sent);
        ASSERT_TRUE(proposal);
        EXPECT_EQ(proposal->dataType, c.dataType);
        if (c.text != nullptr)
        {
            EXPECT_EQ(proposal->text, c.text);
        }
        BACnetAbstractSyntaxType written;
        ASSERT_TRUE(ParseValueText(&written, proposal->text, proposal->dataType)) << proposal->text;
        if (c.canonical)
            EXPECT_EQ(WrittenElement(WriteRequestOctets(written)), element);
        else
            EXPECT_EQ(WriteRequestOctets(written), WriteRequestOctets(sent));
    }

    // Octets that are no text are not proposed as their hexadecimal form.
    const uint8_t binary[] = {0x00, 0xFF};
    BACnetAbstractSyntaxType unprintable = Sent(new BACnetPrimitiveOctSTRING(binary, 2), 6);
    const std::optional<ValueProposal> none = ProposeValueText(unprintable);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text, "");
    // A list, and an object identifier, are nothing the dialog writes.
    BACnetAbstractSyntaxType list = Sent(new BACnetPrimitiveUINT(1), 2);
    list.Insert(new BACnetPrimitiveUINT(2), 2);
    EXPECT_FALSE(ProposeValueText(list));
    EXPECT_FALSE(ProposeValueText(Sent(new BACnetPrimitiveObjectIdentifier(8, 1), 12)));
}

} // namespace

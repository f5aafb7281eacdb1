// Name conversions of the enumerations: a table of cases per kind of conversion, the
// rules of their own for object types and property identifiers, and buffer limits.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{
namespace
{

// ---- name to value -------------------------------------------------------------

struct FromCase
{
    const char* label;
    // Function pointers must match this signature exactly, so a conversion with another one goes
    // through a small wrapper.
    uint32_t (*convert)(const char*);
    const char* text;
    uint32_t expected;
};

// Test names and failure messages show the case label.
std::ostream& operator<<(std::ostream& out, const FromCase& c)
{
    return out << c.label;
}

// Gives the object type conversion the signature of the table; the result widens to 32 bits
// without change.
uint32_t ObjectTypeFrom(const char* text)
{
    return BACnetObjectTypeFromString(text);
}
uint32_t PropertyFrom(const char* text)
{
    return BACnetPropertyIdentifierFromString(text);
}

// Matching runs in two steps. First the longest name that begins the text wins:
// "trend_log_multiple" gives 27 although "trend_log" with 20 begins it too, and "binary_output: 3
// (analog_input sensor)" gives 4. Only if no name begins the text is one searched inside it. For
// no match and for null the result is 0, which is also a real value such as analog_input, so
// callers cannot tell the two apart. In a fall-back text the number keeps its low 16 bits: 65537
// gives 1.
const FromCase kFromCases[] = {
    // The longest row name the text begins with wins over earlier, shorter names in it.
    {"ObjectTrendLogMultiple", ObjectTypeFrom, "trend_log_multiple", 27},
    {"ObjectTrendLog", ObjectTypeFrom, "trend_log", 20},
    {"ObjectTreeText", ObjectTypeFrom, "binary_output: 3 (analog_input sensor)", 4},
    {"ObjectAnalogInput", ObjectTypeFrom, "analog_input", 0},
    {"ObjectAccessDoor", ObjectTypeFrom, "access_door", 30},
    {"EventStateOffnormal", BACnetEventStateFromString, "offnormal", 2},
    {"EventStateNormal", BACnetEventStateFromString, "normal", 0},
    {"ServicesReadPropertyMultiple", BACnetServicesSupportedFromString, "readPropertyMultiple", 14},
    {"ServicesReadPropertyConditional", BACnetServicesSupportedFromString, "readPropertyConditional", 13},
    {"ServicesReadProperty", BACnetServicesSupportedFromString, "readProperty", 12},
    {"AckReadPropertyMultiple", BACnetServiceAckChoiceFromString, "Read Property Multiple", 14},
    {"LifeSafetyTestSupervisory", BACnetLifeSafetyStateFromString, "test_supervisory", 23},
    {"LifeSafetyFaultAlarm", BACnetLifeSafetyStateFromString, "fault_alarm", 5},
    {"UnitsKilojoulesPerKgDryAir", BACnetEngineeringUnitsFromString, "kilojoules_per_kilogram_dry_air", 149},
    {"UnitsPoundsMassPerMinute", BACnetEngineeringUnitsFromString, "pounds_mass_per_minute", 45},
    {"UnitsDegreesKelvinPerHour", BACnetEngineeringUnitsFromString, "degrees_Kelvin_per_hour", 181},
    // No name begins the text: the first row whose name occurs in it.
    {"ObjectNameInsideText", ObjectTypeFrom, "(3) binary_input #7", 3},
    {"EventStateInsideText", BACnetEventStateFromString, "state: highLimit", 3},
    {"AbortOther", BACnetAbortReasonFromString, "Other", 0},
    {"AbortInsideText", BACnetAbortReasonFromString, "reason=buffer_overflow", 1},
    {"UnconfirmedWhoIs", BACnetUnconfirmedServiceChoiceFromString, "who_Is", 8},
    {"PduDisplay", BACnetPDUTypeFromDisplayString, "Complex Ack", 3},
    {"PduName", BACnetPDUTypeFromString, "segmentAck", 4},
    {"ApplicationTag", BACnetApplicationTagFromString, "AbstractSyntaxType", 16},
    {"CaseSensitive", BACnetEventStateFromString, "Fault", 0},
    {"NoName", BACnetReliabilityFromString, "nothing here", 0},
    {"NullText", BACnetErrorCodeFromString, nullptr, 0},
    // Object types read their fall-back text back to its number.
    {"ObjectFallBack", ObjectTypeFrom, "(500) Not an ASHRAE defined object", 500},
    {"ObjectFallBackLow16Bits", ObjectTypeFrom, "(65537) Not an ASHRAE defined object", 1},
    {"ObjectWrongCase", ObjectTypeFrom, "Analog_Input", 0},
    {"ObjectNull", ObjectTypeFrom, nullptr, 0},
    // Property identifiers match whole names only, trailing blanks included.
    {"PropertyPresentValue", PropertyFrom, "present_value", 85},
    {"PropertyWithoutBlank", PropertyFrom, "inactive_text", 0},
    {"PropertyWithBlank", PropertyFrom, "inactive_text ", 46},
    {"PropertyEnable", PropertyFrom, "enable", 133},
    {"PropertyLogEnable", PropertyFrom, "log_enable", 133},
    {"PropertyInsideText", PropertyFrom, "present_value ", 0},
    {"PropertyNull", PropertyFrom, nullptr, 0},
};

class EnumFromStringTest : public ::testing::TestWithParam<FromCase>
{
};

// A single body serves name conversions of many enumerations, so a new case needs only a row in
// the table.
TEST_P(EnumFromStringTest, GivesValue)
{
    EXPECT_EQ(GetParam().convert(GetParam().text), GetParam().expected);
}

// The label becomes part of the test name and must be unique within the table; other tables may
// reuse it, since their fixtures differ.
INSTANTIATE_TEST_SUITE_P(Cases, EnumFromStringTest, ::testing::ValuesIn(kFromCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- value to name -------------------------------------------------------------

struct ToCase
{
    const char* label;
    int (*convert)(uint32_t, char*, int);
    uint32_t value;
    const char* expected; // null: nothing written
    // Kept apart from the expected text because a conversion may write nothing and give 0.
    int result;
};

// Test names and failure messages show the case label.
std::ostream& operator<<(std::ostream& out, const ToCase& c)
{
    return out << c.label;
}

int ObjectTypeTo(uint32_t v, char* b, int l)
{
    return BACnetObjectTypeToString(v, b, l);
}
// Narrows the value to 16 bits and the length to unsigned, as the property conversion takes them.
// Table values must stay below 65536 or another property is looked up.
int PropertyTo(uint32_t v, char* b, int l)
{
    return BACnetPropertyIdentifierToString(static_cast<uint16_t>(v), b, static_cast<uint32_t>(l));
}
// Narrows the value to 8 bits, so a row with 256 would test choice 0.
int UnconfirmedTo(uint32_t v, char* b, int l)
{
    return BACnetUnconfirmedServiceChoiceToString(static_cast<uint8_t>(v), b, l);
}

// Values without a row are handled in three ways. Object types write the number into the text, so
// 500 gives 34 characters and 26 gives 33. Property identifiers write nothing and return 0. The
// other enumerations shown write a fixed text of 27 characters, which returns a positive length
// like a real name, so the result alone does not reveal an unknown value.
const ToCase kToCases[] = {
    {"ObjectAnalogInput", ObjectTypeTo, 0, "analog_input", 12},
    {"ObjectTrendLogMultiple", ObjectTypeTo, 27, "trend_log_multiple", 18},
    {"ObjectWithoutRow", ObjectTypeTo, 500, "(500) Not an ASHRAE defined object", 34},
    {"ObjectTwentySix", ObjectTypeTo, 26, "(26) Not an ASHRAE defined object", 33},
    {"PropertyEnable", PropertyTo, 133, "enable", 6},
    {"PropertyNotificationClass", PropertyTo, 17, "notification_class", 18},
    {"PropertyTrailingBlank", PropertyTo, 46, "inactive_text ", 14},
    {"PropertyWithoutRow", PropertyTo, 18, nullptr, 0},
    {"UnconfirmedWhoIs", UnconfirmedTo, 8, "who_Is", 6},
    {"UnconfirmedWithoutRow", UnconfirmedTo, 10, "Not an ASHRAE defined value", 27},
    {"AbortOther", BACnetAbortReasonToString, 0, "Other", 5},
    {"UnitsEightyTwo", BACnetEngineeringUnitsToString, 82, "Not an ASHRAE defined value", 27},
    {"UnitsFortyFive", BACnetEngineeringUnitsToString, 45, "pounds_mass_per_minute", 22},
    {"UnitsLowerCaseKelvin", BACnetEngineeringUnitsToString, 141, "watts_per_square_meter_degree_kelvin", 36},
    {"LifeSafetySeventeen", BACnetLifeSafetyStateToString, 17, "emergency_power", 15},
    {"ErrorCodeThirtyThree", BACnetErrorCodeToString, 33, "Not an ASHRAE defined value", 27},
    {"ErrorCodeLast", BACnetErrorCodeToString, 44, "not_cov_property", 16},
    {"ConfirmedTwentyNine", BACnetConfirmedServiceChoiceToString, 29, "getEventInformation", 19},
    {"AckReadRange", BACnetServiceAckChoiceToString, 26, "Read Range", 10},
    {"PduDisplay", BACnetPDUTypeToDisplayString, 6, "Reject", 6},
    {"PduName", BACnetPDUTypeToString, 2, "simpleACK", 9},
    {"ApplicationTag", BACnetApplicationTagToString, 16, "AbstractSyntaxType", 18},
    {"ApplicationTagThirteen", BACnetApplicationTagToString, 13, "Not an ASHRAE defined value", 27},
    {"NotifyType", BACnetNotifyTypeToString, 2, "ack_notificationNotifyType", 26},
    {"PropertyStates", BACnetPropertyStatesToString, 15, "door_alarm_state", 16},
    {"TagClass", BACnetTagClassToString, 1, "content", 7},
    {"ErrorClass", BACnetErrorClassToString, 6, "vt", 2},
    {"VTClass", BACnetVTClassToString, 7, "Not an ASHRAE defined value", 27},
};

class EnumToStringTest : public ::testing::TestWithParam<ToCase>
{
};

TEST_P(EnumToStringTest, WritesName)
{
    char buf[100];
    // The x characters show whether the conversion touched the buffer, and the 0 in the last place
    // keeps the string comparison inside it if a conversion fails to end its text.
    std::memset(buf, 'x', sizeof buf);
    buf[sizeof buf - 1] = 0;
    EXPECT_EQ(GetParam().convert(GetParam().value, buf, sizeof buf), GetParam().result);
    if (GetParam().expected != nullptr)
    {
        EXPECT_STREQ(buf, GetParam().expected);
    }
    else
    {
        // For a row without expected text, even the first character must be left alone, so an
        // empty string would fail too.
        EXPECT_EQ(buf[0], 'x');
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EnumToStringTest, ::testing::ValuesIn(kToCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- bit names -----------------------------------------------------------------

struct BitCase
{
    const char* label;
    int (*convert)(uint16_t, char*, int);
    // Bits count from 0, so sunday, the seventh day, is bit 6.
    uint16_t bit;
    const char* expected;
};

// Test names and failure messages show the case label.
std::ostream& operator<<(std::ostream& out, const BitCase& c)
{
    return out << c.label;
}

// A bit without a row depends on the family: status and result flags give "unknown", while the two
// supported-lists give the same fall-back text as the value conversions. Both return their length
// like a real name.
const BitCase kBitCases[] = {
    {"StatusOutOfService", BACnetStatusFlagsBitToString, 3, "out_of_service"},
    {"StatusUnknown", BACnetStatusFlagsBitToString, 4, "unknown"},
    {"DaysSunday", BACnetDaysOfWeekBitToString, 6, "sunday"},
    {"TransitionToNormal", BACnetEventTransitionBitsBitToString, 2, "to_normal"},
    {"LimitHigh", BACnetLimitEnableBitToString, 1, "highLimitEnable"},
    {"LogInterrupted", BACnetLogStatusBitToString, 2, "log_interrupted"},
    {"ResultMore", BACnetResultFlagsBitToString, 2, "more_items"},
    {"ResultUnknown", BACnetResultFlagsBitToString, 3, "unknown"},
    {"ObjectsSupportedDevice", BACnetObjectTypesSupportedBitToString, 8, "device"},
    {"ObjectsSupportedTwentySix", BACnetObjectTypesSupportedBitToString, 26, "Not an ASHRAE defined value"},
    {"ServicesWhoIs", BACnetServicesSupportedBitToString, 34, "who_Is"},
    {"ServicesForty", BACnetServicesSupportedBitToString, 40, "Not an ASHRAE defined value"},
};

class EnumBitToStringTest : public ::testing::TestWithParam<BitCase>
{
};

TEST_P(EnumBitToStringTest, WritesBitName)
{
    char buf[100];
    EXPECT_EQ(GetParam().convert(GetParam().bit, buf, sizeof buf),
              static_cast<int>(std::strlen(GetParam().expected)));
    EXPECT_STREQ(buf, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnumBitToStringTest, ::testing::ValuesIn(kBitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- buffer limits -------------------------------------------------------------

TEST(EnumLookupBufferTest, NullBufferOrZeroLengthGivesZero)
{
    // The text must survive the calls given this buffer with length 0: with no room, not even a
    // terminator may be written.
    char buf[8] = "keep";
    EXPECT_EQ(BACnetEventStateToString(1, nullptr, 10), 0);
    EXPECT_EQ(BACnetEventStateToString(1, buf, 0), 0);
    EXPECT_EQ(BACnetObjectTypeToString(1, nullptr, 10), 0);
    EXPECT_EQ(BACnetObjectTypeToString(1, buf, 0), 0);
    EXPECT_EQ(BACnetStatusFlagsBitToString(1, nullptr, 10), 0);
    EXPECT_EQ(BACnetStatusFlagsBitToString(1, buf, 0), 0);
    EXPECT_EQ(BACnetPropertyIdentifierToString(85, nullptr, 100), 0);
    EXPECT_STREQ(buf, "keep");
}

TEST(EnumLookupBufferTest, NameThatDoesNotFitIsCutAndGivesMinusOne)
{
    // Nine places are just enough for lowLimit, 8 characters and a terminator; the same name with
    // a length of 8 is cut.
    char buf[9];
    // A cut name keeps length - 1 characters and is still terminated: 8 places hold "lifeSaf". The
    // -1 tells it from the 0 of a call without a usable buffer.
    EXPECT_EQ(BACnetEventStateToString(5, buf, 8), -1); // lifeSafetyAlarm
    EXPECT_STREQ(buf, "lifeSaf");
    EXPECT_EQ(BACnetEventStateToString(4, buf, 9), 8); // lowLimit and its terminator fill 9
    EXPECT_EQ(BACnetEventStateToString(4, buf, 8), -1);
    // The fall-back text with the number follows the same rule as a name from the table.
    EXPECT_EQ(BACnetObjectTypeToString(500, buf, 8), -1);
    EXPECT_STREQ(buf, "(500) N");
    EXPECT_EQ(BACnetPropertyIdentifierToString(85, buf, 8), -1); // present_value
    EXPECT_STREQ(buf, "present");
}

TEST(EnumLookupBufferTest, PropertyIdentifierNeedsMoreThanFiveCharacters)
{
    char buf[16] = "keep";
    // Property identifiers have a lower limit of their own. Length 5 is refused with 0 and the
    // buffer stays as it was, length 6 cuts "action" and gives -1, and length 7 holds its 6
    // characters and the terminator.
    EXPECT_EQ(BACnetPropertyIdentifierToString(2, buf, 5), 0); // "action"
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(BACnetPropertyIdentifierToString(2, buf, 6), -1);
    EXPECT_EQ(BACnetPropertyIdentifierToString(2, buf, 7), 6);
    EXPECT_STREQ(buf, "action");
}

TEST(EnumLookupBufferTest, BitNameThatDoesNotFitIsNotWritten)
{
    char buf[9] = "keep";
    // Bit names are written whole or not at all: too small a buffer gives 0 and no text, where
    // value names are cut and give -1. Code that handles both must treat each result in its own
    // way.
    EXPECT_EQ(BACnetStatusFlagsBitToString(0, buf, 8), 0); // in_alarm needs 9
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(BACnetStatusFlagsBitToString(0, buf, 9), 8);
    EXPECT_STREQ(buf, "in_alarm");
}

TEST(EnumLookupTest, EveryRowNameReadsBackToAValueWithThatName)
{
    // Over whole tables: each name, given alone, converts to a value that converts back
    // to the same name (the first row with that value).
    for (const BACnetEnumTable* table :
         {&BACnetEngineeringUnitsNames, &BACnetObjectTypeNames, &BACnetLifeSafetyStateNames,
          &BACnetErrorCodeNames, &BACnetServicesSupportedNames, &BACnetConfirmedServiceChoiceNames})
    {
        // A new row whose name begins with another row's name, or holds one inside it, is checked
        // here without a case of its own.
        for (const BACnetEnumRow& row : table->Rows())
        {
            char buf[100];
            // The positive length alone proves little, because an unmatched name reads as 0 and
            // the text for 0 has a length as well. The string comparison below catches that, and
            // also a second name given to a value already in the table.
            ASSERT_GT(BACnetEnumToString(*table, BACnetEnumFromString(*table, row.name), buf, sizeof buf), 0);
            EXPECT_STREQ(buf, row.name);
        }
    }
    for (const BACnetEnumRow& row : BACnetPropertyIdentifierNames.Rows())
    {
        char buf[100];
        // Here values are compared, not names, since two rows may share a value: "log_enable"
        // reads as 133, which is written as "enable", and that reads as 133 again.
        ASSERT_GT(
            BACnetPropertyIdentifierToString(BACnetPropertyIdentifierFromString(row.name), buf, sizeof buf),
            0);
        EXPECT_EQ(BACnetPropertyIdentifierFromString(buf), row.value) << row.name;
    }
}

TEST(EnumLookupTest, ApplicationTagXmlTypeNames)
{
    char buf[64];
    // The XML names form a separate set of texts: tag 16 is "AbstractSyntaxType" in the plain
    // conversion but a 30-character name with the prefix "primitive_" here.
    EXPECT_EQ(BACnetApplicationTagToXMLTypeName(16, buf, sizeof buf), 30);
    EXPECT_STREQ(buf, "primitive_abstract_syntax_type");
    // Tags 13 to 15 lie in a gap before 16, so the lookup must not assume that the numbers run on
    // without a break.
    for (uint8_t tag : {13, 14, 15})
    {
        EXPECT_EQ(BACnetApplicationTagToXMLTypeName(tag, buf, sizeof buf), 27);
        EXPECT_STREQ(buf, "Not an ASHRAE defined value");
    }
}

} // namespace
} // namespace HCWBACnetAPI

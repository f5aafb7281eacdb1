// Bit-string texts of the bit-name families: one case per family, the fall-back names,
// and texts that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{
namespace
{

// Builds a bit string from one 32-bit word per bit, not from packed bits, so {1, 0, 1} is three
// bits. The count is narrowed to 16 bits, which the short lists used here stay well within.
BACnetPrimitiveBitSTRING Bits(std::vector<int32_t> words)
{
    return BACnetPrimitiveBitSTRING(words.data(), static_cast<uint16_t>(words.size()));
}

struct BitsCase
{
    const char* label;
    // Returns the number of characters written without the terminator, and takes the buffer size
    // last.
    int (*convert)(const BACnetPrimitiveBitSTRING*, char*, int);
    std::vector<int32_t> bits;
    const char* expected;
};

// Test names and failure messages show the case label.
std::ostream& operator<<(std::ostream& out, const BitsCase& c)
{
    return out << c.label;
}

// The text is a run of "name (0 or 1), " pieces, one for each bit held and not for each name
// known: two bits of LimitEnable give two pieces, and no bits give an empty text. The comma and
// blank after the last piece belong to the result. A word other than 0 counts as set, so 7 is
// written as 1.
const BitsCase kBitsCases[] = {
    {"StatusFlags",
     BACnetStatusFlagsBitsToString,
     {1, 0, 0, 1},
     "in_alarm (1), fault (0), overridden (0), out_of_service (1), "},
    {"StatusFlagsFifthBitUnknown",
     BACnetStatusFlagsBitsToString,
     {0, 0, 0, 0, 1},
     "in_alarm (0), fault (0), overridden (0), out_of_service (0), unknown (1), "},
    {"DaysOfWeek",
     BACnetDaysOfWeekBitsToString,
     {1, 1, 0, 0, 0, 0, 1},
     "monday (1), tuesday (1), wednesday (0), thursday (0), friday (0), saturday (0), sunday (1), "},
    {"EventTransitionBits",
     BACnetEventTransitionBitsBitsToString,
     {1, 0, 1},
     "to_offnormal (1), to_fault (0), to_normal (1), "},
    {"LimitEnable", BACnetLimitEnableBitsToString, {0, 1}, "lowLimitEnable (0), highLimitEnable (1), "},
    {"LogStatus",
     BACnetLogStatusBitsToString,
     {0, 1, 0},
     "log_disabled (0), buffer_purged (1), log_interrupted (0), "},
    {"ResultFlags",
     BACnetResultFlagsBitsToString,
     {1, 1, 0},
     "first_item (1), last_item (1), more_items (0), "},
    {"ObjectTypesSupported",
     BACnetObjectTypesSupportedBitsToString,
     {1, 0, 1},
     "analog_input (1), analog_output (0), analog_value (1), "},
    {"SetWordOtherThanOne", BACnetResultFlagsBitsToString, {7}, "first_item (1), "},
    {"NoBits", BACnetStatusFlagsBitsToString, {}, ""},
};

class EnumBitsToStringTest : public ::testing::TestWithParam<BitsCase>
{
};

TEST_P(EnumBitsToStringTest, NamesEveryBit)
{
    const BACnetPrimitiveBitSTRING bits = Bits(GetParam().bits);
    // The junk text makes the NoBits case meaningful: the converter has to write an empty string,
    // not just return 0.
    char buf[512] = "junk";
    EXPECT_EQ(GetParam().convert(&bits, buf, sizeof buf), static_cast<int>(std::strlen(GetParam().expected)));
    EXPECT_STREQ(buf, GetParam().expected);
}

// The label becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EnumBitsToStringTest, ::testing::ValuesIn(kBitsCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(EnumBitsTest, SupportedBitsWithoutRowTakeTheValueFallBack)
{
    // 41 words reach bit 40, the first after getEventInformation at bit 39. It has no row, and
    // this family then writes the value fall-back where the status flags write "unknown".
    std::vector<int32_t> words(41, 0);
    words[40] = 1;
    const BACnetPrimitiveBitSTRING services = Bits(words);
    std::vector<char> buf(4096);
    const int n = BACnetServicesSupportedBitsToString(&services, buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(n, 0);
    const std::string text(buf.data(), static_cast<size_t>(n));
    const std::string tail = "getEventInformation (0), Not an ASHRAE defined value (1), ";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.substr(0, 21), "acknowledgeAlarm (0),");

    // 27 words end at bit 26, which has no row and directly follows event_log at bit 25.
    std::vector<int32_t> objectWords(27, 0);
    const BACnetPrimitiveBitSTRING objects = Bits(objectWords);
    ASSERT_GT(BACnetObjectTypesSupportedBitsToString(&objects, buf.data(), static_cast<int>(buf.size())), 0);
    EXPECT_NE(std::string(buf.data()).find("event_log (0), Not an ASHRAE defined value (0), "),
              std::string::npos);
}

TEST(EnumBitsTest, TextThatDoesNotFitGivesZeroAndStaysInBuffer)
{
    const BACnetPrimitiveBitSTRING bits = Bits({1, 0, 0, 1});
    const std::string full = "in_alarm (1), fault (0), overridden (0), out_of_service (1), ";
    // The text has 61 characters. The longest length tried in the loop is 61, and 8 guard
    // characters after it need 69 of the 70 here.
    std::vector<char> buf(full.size() + 9, '#');
    EXPECT_EQ(BACnetStatusFlagsBitsToString(&bits, buf.data(), static_cast<int>(full.size()) + 1),
              static_cast<int>(full.size()));
    EXPECT_EQ(std::string(buf.data()), full);
    // Length 61 must still fail, because the terminator needs a 62nd place. The buffer is refilled
    // each time, since a failed call may have written inside its limit.
    for (int len = 1; len <= static_cast<int>(full.size()); ++len)
    {
        std::fill(buf.begin(), buf.end(), '#');
        EXPECT_EQ(BACnetStatusFlagsBitsToString(&bits, buf.data(), len), 0) << len;
        EXPECT_EQ(std::string(buf.data() + len, 8), "########") << len;
    }
}

TEST(EnumBitsTest, NullArgumentsGiveZero)
{
    const BACnetPrimitiveBitSTRING bits = Bits({1});
    char buf[32] = "keep";
    EXPECT_EQ(BACnetStatusFlagsBitsToString(nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(BACnetStatusFlagsBitsToString(&bits, nullptr, 32), 0);
    EXPECT_EQ(BACnetStatusFlagsBitsToString(&bits, buf, 0), 0);
    // A refused call does not even write an empty string, so callers must go by the result and not
    // read the buffer.
    EXPECT_STREQ(buf, "keep");
}

// A count of 65535 must not be believed. Following it would read past the stored words and need 61
// + 65531 * 13 = 851964 characters, far more than the buffer holds; the text stops after 1024 bits
// instead.
TEST(EnumBitsTest, CountBeyondStorageStopsAtStorage)
{
    BACnetPrimitiveBitSTRING bits;
    bits.count = 0xFFFF; // set directly, past what Set or Decode allow
    std::vector<char> buf(1 << 16);
    const int n = BACnetStatusFlagsBitsToString(&bits, buf.data(), static_cast<int>(buf.size()));
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buf.data()).find("unknown (0), "), std::string::npos);
    // 4 named bits, then 1020 "unknown (0), " pieces of 13 characters.
    EXPECT_EQ(n, 61 + 1020 * 13);
}

} // namespace
} // namespace HCWBACnetAPI

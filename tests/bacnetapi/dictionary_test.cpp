// Property dictionary: property lists by object type and data types by property.
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "bacnetapi/BACnetPropertyDictionary.h"

using namespace HCWBACnetAPI;

namespace
{

// Returns the identifiers whose flag is 1 for one list selector and object type. The buffer starts
// as 0xEE, so a flag the call leaves unwritten fails the 0-or-1 check, and the failure message
// names its identifier.
std::set<int> ListOf(uint16_t list, uint16_t objectType)
{
    std::vector<uint8_t> flags(kPropertyListSize, 0xEE);
    EXPECT_TRUE(GetObjectPropertyList(list, objectType, flags.data(), kPropertyListSize));
    std::set<int> listed;
    for (int id = 0; id < kPropertyListSize; ++id)
    {
        EXPECT_TRUE(flags[id] == 0 || flags[id] == 1) << id;
        if (flags[id] == 1)
            listed.insert(id);
    }
    return listed;
}

} // namespace

TEST(PropertyDictionary, ListsOfAnalogInput)
{
    EXPECT_EQ(ListOf(105, 0), (std::set<int>{36, 75, 77, 79, 85}));
    EXPECT_EQ(ListOf(80, 0), (std::set<int>{31, 65, 69, 81, 103, 111, 117, 118, 168}));
    // Selector 8 gives the union of the other two: the 5 identifiers under 105 and the 9 under 80
    // do not overlap and make these 14.
    EXPECT_EQ(ListOf(8, 0), (std::set<int>{31, 36, 65, 69, 75, 77, 79, 81, 85, 103, 111, 117, 118, 168}));
    EXPECT_TRUE(ListOf(105, 8).count(76));
    // A commanded value lists its priority array and relinquish default.
    EXPECT_EQ(ListOf(80, 19), (std::set<int>{28, 87, 104, 110}));
    for (uint16_t type : {2, 5})
        EXPECT_TRUE(ListOf(8, type).count(87) && ListOf(8, type).count(104)) << type;
    // Present value is required of every type that has one.
    for (uint16_t type : {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 17, 19, 21, 22, 23, 24, 28, 30})
        EXPECT_TRUE(ListOf(105, type).count(85)) << type;
    // The split depends on the object type: 81 and 111 come under selector 80 for type 0 but under
    // 105 for type 5.
    EXPECT_EQ(ListOf(105, 5), (std::set<int>{36, 75, 77, 79, 81, 85, 111}));
}

TEST(PropertyDictionary, TypesWithoutEntriesHaveOnlyTheIdentity)
{
    for (uint16_t type : {26, 31, 1023})
        EXPECT_EQ(ListOf(8, type), (std::set<int>{75, 77, 79})) << type;
}

TEST(PropertyDictionary, RefusedCallsWriteNothing)
{
    // 0xAA is neither 0 nor 1, so a write shows. The one comparison below covers three refusals: a
    // buffer one octet short, selector 85 and a null buffer.
    std::vector<uint8_t> flags(1000, 0xAA);
    EXPECT_FALSE(GetObjectPropertyList(8, 0, flags.data(), 511));
    EXPECT_FALSE(GetObjectPropertyList(85, 0, flags.data(), 1000));
    EXPECT_FALSE(GetObjectPropertyList(8, 0, nullptr, 1000));
    EXPECT_EQ(std::vector<uint8_t>(1000, 0xAA), flags);
    EXPECT_TRUE(GetObjectPropertyList(8, 0, flags.data(), 1000));
    EXPECT_EQ(flags[85], 1);
    // Exactly 512 flags are written, 0 to 511, even when the caller offers 1000 octets.
    EXPECT_EQ(flags[511], 0);
    EXPECT_EQ(flags[512], 0xAA);
    EXPECT_EQ(flags[999], 0xAA);
}

struct DataTypeRow
{
    uint16_t objectType;
    uint16_t property;
    uint16_t expected;
};

class PropertyDataType : public testing::TestWithParam<DataTypeRow>
{
};

TEST_P(PropertyDataType, IsTheTablesEntry)
{
    EXPECT_EQ(GetPropertyDataType(GetParam().objectType, GetParam().property), GetParam().expected);
}

// A result of 0 does not mean that the object lacks the property: type 3 gives 0 for 85, yet 85 is
// in its list under selector 105.
INSTANTIATE_TEST_SUITE_P(Rows, PropertyDataType,
                         testing::Values(DataTypeRow{0, 85, 4}, DataTypeRow{3, 85, 0}, DataTypeRow{13, 85, 2},
                                         DataTypeRow{8, 77, 7}, DataTypeRow{8, 75, 12},
                                         DataTypeRow{1, 168, 0}, DataTypeRow{0, 168, 7},
                                         DataTypeRow{31, 77, 0}, DataTypeRow{0, 600, 0},
                                         DataTypeRow{0, 81, 1}, DataTypeRow{4, 4, 7}, DataTypeRow{17, 74, 2},
                                         DataTypeRow{2, 104, 4}, DataTypeRow{0, 104, 0}));

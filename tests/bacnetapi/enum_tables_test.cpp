// Checks every value-name table: row count, first and last rows,
// the closing row, and the rows that make a table more than a plain numbered list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>

#include "bacnetapi/BACnetEnumTables.h"

namespace HCWBACnetAPI
{
namespace
{

// Checks the value-name tables by comparing each one with an expected row count and expected end
// rows held in a list of cases. GoogleTest runs the two parameterized tests once per case, and a
// further test reads the header's declarations to make sure that no table lacks a case. The
// remaining tests pin what counts and end rows can't show: gaps, repeated values, names ending in
// a blank, two tables with equal contents, and XML type names. Rows() gives the named rows, while
// StoredRows() also includes the closing row, so the expected counts leave that row out.
struct TableCase
{
    // Must equal the table's variable name exactly, because it is compared with the names read
    // from the header. It also becomes part of the test name, so it has to be unique and hold only
    // letters, digits and underscores.
    const char* label;
    const BACnetEnumTable* table;
    // Named rows only. BACnetTagClassNames has 2 here and 3 stored rows, the third being the
    // closing row.
    std::size_t count;
    // First row in stored order, which need not hold the lowest value: BACnetObjectTypeNames
    // starts with 30.
    BACnetEnumRow first;
    // Last named row in stored order, not the highest value: BACnetErrorCodeNames has 50 rows but
    // ends with 44. In BACnetAbortReasonNames the first and last rows are equal.
    BACnetEnumRow last;
};

// Test names and failure messages show the case label.
std::ostream& operator<<(std::ostream& out, const TableCase& c)
{
    // GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the same
    // namespace as TableCase. Without it a failing case would be printed as raw bytes.
    return out << c.label;
}

// clang-format off
const TableCase kTableCases[] = {
    {"BACnetAbortReasonNames", &BACnetAbortReasonNames, 6, {0, "Other"}, {0, "Other"}},
    {"BACnetTagClassNames", &BACnetTagClassNames, 2, {0, "application"}, {1, "content"}},
    {"BACnetPDUTypeNames", &BACnetPDUTypeNames, 8, {0, "confirmed_request"}, {7, "abort"}},
    {"BACnetPDUTypeDisplayNames", &BACnetPDUTypeDisplayNames, 8, {0, "Confirmed Request"}, {7, "Abort"}},
    {"BACnetApplicationTagDisplayNames",
     &BACnetApplicationTagDisplayNames,
     14,
     {0, "Null"},
     {16, "AbstractSyntaxType"}},
    {"BACnetConfirmedServiceChoiceNames",
     &BACnetConfirmedServiceChoiceNames,
     30,
     {0, "acknowledgeAlarm"},
     {25, "requestKey"}},
    {"BACnetDaysOfWeekNames", &BACnetDaysOfWeekNames, 7, {0, "monday"}, {6, "sunday"}},
    {"BACnetDeviceStatusNames", &BACnetDeviceStatusNames, 6, {0, "operational"}, {5, "backup_in_progress"}},
    {"BACnetErrorChoiceNames", &BACnetErrorChoiceNames, 30, {0, "acknowledgeAlarm"}, {25, "requestKey"}},
    {"BACnetErrorClassNames", &BACnetErrorClassNames, 7, {0, "device"}, {6, "vt"}},
    {"BACnetErrorCodeNames", &BACnetErrorCodeNames, 50, {0, "other"}, {44, "not_cov_property"}},
    {"BACnetEventStateNames", &BACnetEventStateNames, 6, {0, "normal"}, {5, "lifeSafetyAlarm"}},
    {"BACnetEventTransitionBitsNames",
     &BACnetEventTransitionBitsNames,
     3,
     {0, "to_offnormal"},
     {2, "to_normal"}},
    {"BACnetEventTypeNames", &BACnetEventTypeNames, 10, {0, "changeOfBitstring"}, {11, "unsignedRange"}},
    {"BACnetLifeSafetyModeNames", &BACnetLifeSafetyModeNames, 15, {0, "off"}, {14, "default"}},
    {"BACnetLifeSafetyOperationNames",
     &BACnetLifeSafetyOperationNames,
     10,
     {0, "none"},
     {9, "unsilence_visual"}},
    {"BACnetLifeSafetyStateNames", &BACnetLifeSafetyStateNames, 24, {0, "quiet"}, {23, "test_supervisory"}},
    {"BACnetLimitEnableNames", &BACnetLimitEnableNames, 2, {0, "lowLimitEnable"}, {1, "highLimitEnable"}},
    {"BACnetLogStatusNames", &BACnetLogStatusNames, 3, {0, "log_disabled"}, {2, "log_interrupted"}},
    {"BACnetMaintenanceNames", &BACnetMaintenanceNames, 4, {0, "none"}, {3, "need_service_inoperative"}},
    {"BACnetNotifyTypeNames",
     &BACnetNotifyTypeNames,
     3,
     {0, "alarmNotifyType"},
     {2, "ack_notificationNotifyType"}},
    {"BACnetObjectTypeNames", &BACnetObjectTypeNames, 30, {30, "access_door"}, {27, "trend_log_multiple"}},
    {"BACnetObjectTypesSupportedNames",
     &BACnetObjectTypesSupportedNames,
     31,
     {0, "analog_input"},
     {30, "access_door"}},
    {"BACnetProgramErrorNames", &BACnetProgramErrorNames, 5, {0, "normal"}, {4, "other"}},
    {"BACnetPropertyStatesNames",
     &BACnetPropertyStatesNames,
     16,
     {0, "boolean_value"},
     {15, "door_alarm_state"}},
    {"BACnetRejectReasonNames", &BACnetRejectReasonNames, 10, {0, "other"}, {9, "unrecognized_service"}},
    {"BACnetReliabilityNames",
     &BACnetReliabilityNames,
     11,
     {0, "no_fault_detected"},
     {10, "configuration_error"}},
    {"BACnetResultFlagsNames", &BACnetResultFlagsNames, 3, {0, "first_item"}, {2, "more_items"}},
    {"BACnetSegmentationNames", &BACnetSegmentationNames, 4, {0, "segmented_both"}, {3, "no_segmentation"}},
    {"BACnetServiceAckChoiceNames",
     &BACnetServiceAckChoiceNames,
     16,
     {3, "Get Alarm Summary"},
     {24, "Authenticate"}},
    {"BACnetServicesSupportedNames",
     &BACnetServicesSupportedNames,
     40,
     {0, "acknowledgeAlarm"},
     {39, "getEventInformation"}},
    {"BACnetSilencedStateNames", &BACnetSilencedStateNames, 4, {0, "unsilenced"}, {3, "all_silenced"}},
    {"BACnetStatusFlagsNames", &BACnetStatusFlagsNames, 4, {0, "in_alarm"}, {3, "out_of_service"}},
    {"BACnetUnconfirmedServiceChoiceNames",
     &BACnetUnconfirmedServiceChoiceNames,
     11,
     {0, "i_Am"},
     {9, "utcTimeSynchronization"}},
    {"BACnetVTClassNames", &BACnetVTClassNames, 7, {0, "default_terminal"}, {6, "ibm_3130"}},
    {"BACnetEngineeringUnitsNames",
     &BACnetEngineeringUnitsNames,
     189,
     {166, "meters_per_second_per_second"},
     {141, "watts_per_square_meter_degree_kelvin"}},
    {"BACnetPropertyIdentifierNames",
     &BACnetPropertyIdentifierNames,
     214,
     {175, "accepted_modes"},
     {165, "zone_members"}},
};
// clang-format on

class EnumTableTest : public ::testing::TestWithParam<TableCase>
{
};

// Comparing both end rows as well as the count catches a reordered table, or one that lost a row
// at one end and gained one at the other.
TEST_P(EnumTableTest, RowCountAndEndRowsAreAsStored)
{
    const TableCase& c = GetParam();
    const auto rows = c.table->Rows();
    // This has to stop the test on a mismatch, since front() and back() are undefined on an empty
    // range. Every expected count is above zero, so past this line there is a row to read.
    ASSERT_EQ(rows.size(), c.count);
    EXPECT_EQ(rows.front().value, c.first.value);
    // Compares characters. EXPECT_EQ on two const char pointers would compare addresses, which may
    // differ for equal text.
    EXPECT_STREQ(rows.front().name, c.first.name);
    EXPECT_EQ(rows.back().value, c.last.value);
    EXPECT_STREQ(rows.back().name, c.last.name);
}

// Code that walks a table up to the null name relies on two things checked here: the last stored
// row has no name, and no earlier row lacks one, which would end the walk too soon.
TEST_P(EnumTableTest, EndsWithClosingRowAndNamesEveryOtherRow)
{
    const auto stored = GetParam().table->StoredRows();
    // The one extra row is the closing row, so a case with 6 named rows must have 7 stored.
    ASSERT_EQ(stored.size(), GetParam().count + 1);
    EXPECT_EQ(stored.back().name, nullptr);
    for (const BACnetEnumRow& row : GetParam().table->Rows())
    {
        // Fatal on purpose, because the strlen below must not be given a null pointer.
        ASSERT_NE(row.name, nullptr);
        EXPECT_GT(std::strlen(row.name), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, EnumTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The stack's list of tables: every table its header declares.
std::set<std::string> DeclaredTables()
{
    // A header that can't be opened raises no error here. The loop reads nothing and the result is
    // an empty set, which the caller has to reject.
    std::ifstream header(std::string(QUARROW_SOURCE_DIR) + "/bacnetapi/BACnetEnumTables.h");
    // Group 1 captures the variable name. Matching is done line by line, so a declaration is found
    // only if it stands on one line from extern to the semicolon.
    const std::regex declaration(R"(^\s*extern\s+const\s+BACnetEnumTable\s+(\w+)\s*;)");
    std::set<std::string> names;
    std::smatch match;
    for (std::string line; std::getline(header, line);)
        if (std::regex_search(line, match, declaration))
            names.insert(match[1]);
    return names;
}

// When a table is added to the header, this test fails until kTableCases has a case for it. A case
// whose table is no longer declared fails as well, since the two sets must be equal.
TEST(EnumTableTest, EveryTableOfTheStackIsChecked)
{
    const std::set<std::string> declared = DeclaredTables();
    // Reports an unreadable header or a changed declaration style directly, before the comparison
    // below lists every label as a difference.
    ASSERT_FALSE(declared.empty()) << "no table declaration found in bacnetapi/BACnetEnumTables.h";
    std::set<std::string> checked;
    std::set<const BACnetEnumTable*> tables;
    for (const TableCase& c : kTableCases)
    {
        checked.insert(c.label);
        tables.insert(c.table);
    }
    EXPECT_EQ(checked, declared);
    // The label and the pointer of a case are written separately, so a copied case may have a new
    // label but the old pointer. The label set would then look complete while the pointer set is
    // one smaller.
    EXPECT_EQ(tables.size(), checked.size()) << "two cases check the same table";
}

// Returns a multiset because a plain set would merge repeated values and count() could never give
// 2.
std::multiset<uint32_t> ValuesOf(const BACnetEnumTable& table)
{
    std::multiset<uint32_t> values;
    for (const BACnetEnumRow& row : table.Rows())
        values.insert(row.value);
    return values;
}

TEST(EnumTableTest, PropertyIdentifiersRepeatThreeValuesAndKeepTrailingBlanks)
{
    const auto values = ValuesOf(BACnetPropertyIdentifierNames);
    EXPECT_EQ(values.count(17), 2u);
    EXPECT_EQ(values.count(133), 2u);
    EXPECT_EQ(values.count(171), 2u);
    for (uint32_t missing :
         {18u, 51u, 95u, 101u, 129u, 138u, 172u, 194u, 196u, 198u, 204u, 206u, 209u, 216u, 218u, 222u, 225u})
    {
        EXPECT_EQ(values.count(missing), 0u) << missing;
    }
    // The trailing blanks are part of the stored names. Trimming one, or adding one to another
    // name, changes this set and fails the comparison.
    std::set<std::string> blankEnded;
    for (const BACnetEnumRow& row : BACnetPropertyIdentifierNames.Rows())
    {
        // Needs a name of at least one character, as length minus one would wrap around for an
        // empty one. EndsWithClosingRowAndNamesEveryOtherRow checks that for this table too.
        if (row.name[std::strlen(row.name) - 1] == ' ')
            blankEnded.insert(row.name);
    }
    EXPECT_EQ(blankEnded, (std::set<std::string>{"inactive_text ", "in_process ", "integral_constant ",
                                                 "integral_constant_units ", "interval_offset ",
                                                 "list_of_object_property_references ",
                                                 "protocol_object_types_supported ",
                                                 "time_synchronization_recipients "}));
}

// Some of these gaps can't be seen from the row count. BACnetObjectTypesSupportedNames has 31 rows
// and runs from 0 to 30 like a plain list, yet 26 is absent and 5 occurs twice.
TEST(EnumTableTest, GapsAndRepeatsOfTheSmallerTables)
{
    EXPECT_EQ(ValuesOf(BACnetEngineeringUnitsNames).count(82), 0u);
    EXPECT_EQ(ValuesOf(BACnetObjectTypeNames).count(26), 0u);
    EXPECT_EQ(ValuesOf(BACnetObjectTypesSupportedNames).count(26), 0u);
    EXPECT_EQ(ValuesOf(BACnetObjectTypesSupportedNames).count(5), 2u);
    EXPECT_EQ(ValuesOf(BACnetErrorCodeNames).count(33), 0u);
    EXPECT_EQ(ValuesOf(BACnetEventTypeNames).count(6), 0u);
    EXPECT_EQ(ValuesOf(BACnetEventTypeNames).count(7), 0u);
    EXPECT_EQ(ValuesOf(BACnetUnconfirmedServiceChoiceNames).count(5), 2u);
    // Every value of the units (but 82) and of the life-safety states has a row.
    const auto units = ValuesOf(BACnetEngineeringUnitsNames);
    // Copying into a set drops repeats, so 189 distinct values in a table of 189 rows means that
    // no unit value occurs twice.
    EXPECT_EQ(std::set<uint32_t>(units.begin(), units.end()).size(), 189u);
    EXPECT_EQ(ValuesOf(BACnetLifeSafetyStateNames).size(), 24u);
}

TEST(EnumTableTest, ConfirmedServicesAndErrorChoicesHoldTheSameRows)
{
    const auto a = BACnetConfirmedServiceChoiceNames.Rows();
    const auto b = BACnetErrorChoiceNames.Rows();
    // Equal sizes are required before the loop, which uses one index for both tables.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].value, b[i].value);
        EXPECT_STREQ(a[i].name, b[i].name);
    }
}

TEST(EnumTableTest, XmlTypeNames)
{
    EXPECT_STREQ(BACnetPDUTypeNames.XmlTypeName(), "pdu");
    EXPECT_STREQ(BACnetPropertyIdentifierNames.XmlTypeName(), "property_identifier");
    EXPECT_STREQ(BACnetEngineeringUnitsNames.XmlTypeName(), "engineering_units");
    // A table without an XML type name returns a null pointer, not an empty string, so callers
    // have to test for null before using it.
    EXPECT_EQ(BACnetTagClassNames.XmlTypeName(), nullptr);
    EXPECT_EQ(BACnetNotifyTypeNames.XmlTypeName(), nullptr);
}

} // namespace
} // namespace HCWBACnetAPI

// Vocabularies of the request dialogs: the rows of each list, their texts, and the default data types.
#include "app/NameTables.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

// Reads the name tables row by row and compares them with ids and texts typed here, then checks
// the default data type lookup and the combo boxes filled from the tables. Row is a comparable
// copy of a table entry, and Walk turns a table into a vector of them for the first three tests.
// The priority texts and DefaultDataType are checked directly, without Walk. The last test builds
// a dialog on the headless backend, so that the list texts and the preselected entry are checked
// as the operator would see them.
struct Row
{
    uint32_t id;
    std::string name;
    bool operator==(const Row&) const = default;
};

// Stops at the row whose name is null and leaves that row out. A table without such an end row
// would be read past its end.
std::vector<Row> Walk(const NameTableRow* table)
{
    std::vector<Row> out;
    for (const NameTableRow* row = table; row->name; ++row)
        out.push_back({row->value, row->name});
    return out;
}

TEST(NameTablesTest, ObjectTypesInNameOrderWithoutGlobalGroup)
{
    const auto rows = Walk(ObjectTypeNameTable);
    for (const Row& known :
         {Row{0, "analog_input"}, Row{2, "analog_value"}, Row{8, "device"}, Row{10, "file"},
          Row{19, "multi_state_value"}, Row{20, "trend_log"}, Row{30, "access_door"}})
        EXPECT_NE(std::find(rows.begin(), rows.end(), known), rows.end()) << known.id << " " << known.name;
    std::set<uint32_t> ids;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        ids.insert(rows[i].id);
        if (i > 0)
        {
            // Strictly less, so two equal names fail as well as a wrong order. The comparison goes
            // by character code, where '_' comes before the lower case letters.
            EXPECT_LT(rows[i - 1].name, rows[i].name);
        }
    }
    // Ids 0 to 30 without 26 make 30 values. The set swallows doubles, so the row count below is
    // what shows that no id occurs twice.
    std::set<uint32_t> expected;
    for (uint32_t id = 0; id <= 30; ++id)
        if (id != 26)
            expected.insert(id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(rows.size(), 30u);
}

TEST(NameTablesTest, PropertyRowsWithTheirDoublesGapsAndTrailingBlanks)
{
    const auto rows = Walk(PropertyNameTable);
    // Stops the test on a wrong count, because rows[77], front() and back() below need the rows to
    // be there.
    ASSERT_EQ(rows.size(), 214u);
    // A few identifiers as the standard numbers them, typed here rather than taken
    // from the stack's table that the dialogs show.
    for (const Row& known : {Row{28, "description"}, Row{75, "object_identifier"}, Row{76, "object_list"},
                             Row{77, "object_name"}, Row{79, "object_type"}, Row{85, "present_value"},
                             Row{87, "priority_array"}, Row{111, "status_flags"}, Row{117, "units"}})
        EXPECT_NE(std::find(rows.begin(), rows.end(), known), rows.end()) << known.id << " " << known.name;
    EXPECT_EQ(rows.front(), (Row{175, "accepted_modes"}));
    EXPECT_EQ(rows[77], (Row{46, "inactive_text "}));
    EXPECT_EQ(rows.back(), (Row{165, "zone_members"}));
    // A multiset keeps equal ids apart, so count() can return 2 for an id that has two rows.
    std::multiset<uint32_t> ids;
    for (const Row& r : rows)
        ids.insert(r.id);
    for (uint32_t twice : {17u, 133u, 171u})
        EXPECT_EQ(ids.count(twice), 2u) << twice;
    for (uint32_t none : {18u,  51u,  95u,  101u, 129u, 138u, 172u, 194u, 196u, 198u, 199u, 200u, 201u,
                          202u, 203u, 204u, 206u, 209u, 216u, 217u, 218u, 222u, 223u, 224u, 225u})
        EXPECT_EQ(ids.count(none), 0u) << none;
    size_t blanks = 0;
    for (const Row& r : rows)
        blanks += r.name.back() == ' ';
    EXPECT_EQ(blanks, 8u);
}

TEST(NameTablesTest, DataTypesByPosition)
{
    // Compares the whole table, so order and length count too. There are no rows for 13 to 15: id
    // 16 sits at index 13, and an index into this table is therefore not always the tag.
    const std::vector<Row> expected = {{0, "Null"},
                                       {1, "Boolean"},
                                       {2, "UnsignedInteger"},
                                       {3, "SignedInteger"},
                                       {4, "Real"},
                                       {5, "Double"},
                                       {6, "OctetString"},
                                       {7, "CharacterString"},
                                       {8, "BitString"},
                                       {9, "Enumerated"},
                                       {10, "Date"},
                                       {11, "Time"},
                                       {12, "ObjectIdentifier"},
                                       {16, "AbstractSyntaxType"}};
    EXPECT_EQ(Walk(ApplicationTagNameTable), expected);
}

TEST(NameTablesTest, PriorityTexts)
{
    EXPECT_STREQ(PriorityNames[0], "01 - Manual Life Safety");
    EXPECT_STREQ(PriorityNames[4], "05 - Critical Equipment Control");
    EXPECT_STREQ(PriorityNames[5], "06 - Minimum On Off");
    EXPECT_STREQ(PriorityNames[7], "08 - Manual Operator");
    EXPECT_STREQ(PriorityNames[15], "16");
    // stoi reads decimal digits and stops at the first other character, so "05 - Critical
    // Equipment Control" at index 4 gives 5.
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(std::stoi(PriorityNames[p]), p + 1);
}

TEST(NameTablesTest, DefaultDataTypes)
{
    // The tag depends on both numbers: property 85 gives 4 for object type 0 but 9 for type 3.
    // Pairs without an entry of their own give 2, as 999/999 does, and so does 28/8 although 28/0
    // gives 7.
    const struct
    {
        uint16_t property, objectType, tag;
    } rows[] = {{85, 0, 4},  {85, 1, 4},  {85, 2, 4},  {85, 3, 9}, {85, 4, 9}, {85, 5, 9},   {85, 13, 2},
                {85, 14, 2}, {85, 19, 2}, {85, 20, 2}, {28, 0, 7}, {31, 0, 7}, {77, 0, 7},   {75, 0, 12},
                {75, 1, 2},  {77, 2, 2},  {28, 8, 2},  {0, 0, 2},  {85, 8, 2}, {999, 999, 2}};
    for (const auto& r : rows)
        EXPECT_EQ(DefaultDataType(r.property, r.objectType), r.tag) << r.property << "/" << r.objectType;
}

TEST(NameTablesTest, ListsShowNameAndNumberAndPreselectTheLaterDouble)
{
    ui::HeadlessBackend h;
    ui::Dialog dlg(h.GetContext(), "Read Property", {300, 200});
    auto& properties = dlg.AddControl<ui::ComboBox>(1005, ui::Rect{});
    // Two rows carry 133, and the selection must end on the later one.
    FillListFromTable(properties, PropertyNameTable, 133u);
    EXPECT_EQ(properties.GetCount(), 214);
    EXPECT_EQ(properties.GetLBText(properties.GetCurSel()), "log_enable (133)");
    EXPECT_GE(properties.FindStringExact(-1, "present_value (85)"), 0);
    EXPECT_GE(properties.FindStringExact(-1, "inactive_text  (46)"),
              0); // the name's own blank, then the list's
    EXPECT_EQ(properties.FindStringExact(-1, "(511)"), -1);

    auto& types = dlg.AddControl<ui::ComboBox>(1006, ui::Rect{}, ui::ComboBox::Style{.sorted = true});
    FillListFromTable(types, ObjectTypeNameTable, 2u);
    EXPECT_EQ(types.GetCount(), 30);
    // Checked by text and not by index, so it holds wherever the sorted box places the entry.
    EXPECT_EQ(types.GetLBText(types.GetCurSel()), "analog_value (2)");

    auto& other = dlg.AddControl<ui::ComboBox>(1007, ui::Rect{});
    FillListFromTable(other, ObjectTypeNameTable, 26u); // no row: nothing selected
    EXPECT_EQ(other.GetCurSel(), -1);
}

} // namespace

// Read Property Index dialog: the object choice, the property check list, profiles, Send and Cancel.
#include "app/NameTables.h"
#include "app/dialogs/ReadPropertyIndexDlg.h"
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "tests/app/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace
{

using Selection = std::array<uint8_t, ReadPropertyIndexDlg::kSelectionSize>;
using Dlg = ReadPropertyIndexDlg;

// The setting is longer than the part the dialog edits. Only the first kSelectionSize entries are
// copied, so entry 950 is checked separately in TearDown.
Selection Stored()
{
    Selection s{};
    std::copy_n(theSettings.propertySelection, s.size(), s.begin());
    return s;
}

// The expected checks are taken from the property dictionary instead of being written out here. A
// failed lookup is reported but does not stop the test, which then compares with whatever is in
// the array.
Selection Listed(uint16_t objectType)
{
    Selection s{};
    EXPECT_TRUE(
        HCWBACnetAPI::GetObjectPropertyList(8, objectType, s.data(), static_cast<uint16_t>(s.size())));
    return s;
}

// The dialog works on a global setting, so the fixture saves it, puts a known selection in its
// place and restores it at the end. Tests that press Send in a loop also put `initial` back after
// each round.
class ReadPropertyIndexDlgTest : public dialogtest::DialogTest
{
  protected:
    Dlg dlg{h.GetContext()};
    // The complete setting as it was before the test, including the entries beyond the dialog's
    // list.
    std::array<uint8_t, AppSettings::kPropertySelectionSize> saved{};
    // The selection each test starts from, indexed by property identifier with 1 for ticked.
    Selection initial{};

    void SetUp() override
    {
        std::copy(std::begin(theSettings.propertySelection), std::end(theSettings.propertySelection),
                  saved.begin());
        // Present value, object name and identifier 950 (a row-less entry past the list).
        initial[85] = initial[77] = 1;
        // The order matters: clear everything, copy the short selection over the front, then set
        // 950. Exactly three entries are 1 afterwards.
        std::fill(std::begin(theSettings.propertySelection), std::end(theSettings.propertySelection), 0);
        std::copy(initial.begin(), initial.end(), theSettings.propertySelection);
        theSettings.propertySelection[950] = 1;
    }
    // Entry 950 has to be checked before the saved setting is copied back, or the check would see
    // the restored value instead of what the dialog left.
    void TearDown() override
    {
        DialogTest::TearDown();
        EXPECT_EQ(theSettings.propertySelection[950], 1) << "entries past the list are never touched";
        std::copy(saved.begin(), saved.end(), theSettings.propertySelection);
    }
    int Run(const std::function<void(ui::Dialog&)>& op) { return DialogTest::Run(dlg, op); }
    static ui::ListControl& List(ui::Dialog& d)
    {
        return *d.GetItem<ui::ListControl>(Dlg::IDC_PROPERTY_LIST);
    }
    // The checks the list shows, by identifier (for twin rows: ticked when either row is).
    static Selection Shown(ui::Dialog& d)
    {
        Selection s{};
        // The first column starts with the decimal identifier, and std::stoul stops at the blank
        // after it: "85 (0x55)" gives 85. Twin rows write to the same entry, so one tick is enough
        // to set it.
        for (int row = 0; row < List(d).GetItemCount(); ++row)
            if (List(d).GetCheck(row))
                s[std::stoul(List(d).GetItemText(row, 0))] = 1;
        return s;
    }
    void ChooseProfile(ui::Dialog& d, const std::string& text) { Choose(d, Dlg::IDC_PROFILE, text); }
    // The search begins behind `after`, so passing the row found first looks for a second one of
    // the same name. The result is -1 when there is none.
    static int RowOf(ui::Dialog& d, const std::string& name, int after = -1)
    {
        for (int row = after + 1; row < List(d).GetItemCount(); ++row)
            if (List(d).GetItemText(row, 1) == name)
                return row;
        return -1;
    }
};

TEST_F(ReadPropertyIndexDlgTest, FillsTheObjectAndEveryPropertyRowFromTheRequestAndTheSelection)
{
    // The request starts with the object instance, followed by the type: instance 7 of type 3.
    dlg.request = {7, 3, 0};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            EXPECT_EQ(d.GetDlgItem(Dlg::IDC_OBJECT_INSTANCE)->GetWindowText(), "7");
            EXPECT_EQ(Selected(d, Dlg::IDC_OBJECT_TYPE), "binary_input (3)");
            EXPECT_EQ(Selected(d, Dlg::IDC_PROFILE), "binary_input (3)");
            auto& profiles = Combo(d, Dlg::IDC_PROFILE);
            // The last row is "Custom", so the other 30 are object types.
            EXPECT_EQ(profiles.GetCount(), 31);
            EXPECT_EQ(profiles.GetLBText(profiles.GetCount() - 1), "Custom");
            EXPECT_GE(profiles.FindStringExact(-1, "analog_input (0)"), 0);

            // The box is ticked although the request holds 0, and it cannot be seen or changed by
            // the operator. This is why a sent request comes back with displayErrors set to 1.
            const auto* hidden = d.GetItem<ui::CheckBox>(Dlg::IDC_DISPLAY_ERRORS);
            EXPECT_FALSE(hidden->IsVisible());
            EXPECT_EQ(hidden->GetCheck(), 1);

            ui::ListControl& list = List(d);
            ASSERT_EQ(list.GetColumnCount(), 2);
            EXPECT_EQ(list.GetColumn(0)->heading, "ID");
            EXPECT_EQ(list.GetColumn(0)->width, 100);
            EXPECT_EQ(list.GetColumn(1)->heading, "Name");
            EXPECT_EQ(list.GetColumn(1)->width, 300);
            EXPECT_TRUE(list.GetStyle().checkBoxes);
            // The count is of rows, not of identifiers. Some identifiers have two rows, so there
            // are fewer identifiers than this.
            EXPECT_EQ(list.GetItemCount(), 214);
            // The identifier is shown in decimal and in hexadecimal with at least two digits, so 8
            // is written 0x08 and 235 is written 0xEB.
            EXPECT_EQ(list.GetItemText(RowOf(d, "all"), 0), "8 (0x08)");
            EXPECT_EQ(list.GetItemText(RowOf(d, "secured_status"), 0), "235 (0xEB)");
            // The blank at the end belongs to the name in the table, and RowOf compares the whole
            // text.
            EXPECT_EQ(list.GetItemText(RowOf(d, "inactive_text "), 0), "46 (0x2E)");
            // Identifiers 85 and 77 are ticked and nothing else. Entry 950 is set as well but has
            // no row to show it.
            EXPECT_EQ(Shown(d), initial);
            h.Command(d, ui::IDCANCEL);
        });
    EXPECT_EQ(result, ui::IDCANCEL);
}

struct ProfileCase
{
    const char* name;
    const char* profile;
    int listedType; // the dictionary's list that replaces the checks, -1: the checks stay
};

// A tick is made by hand before the profile is chosen. A known type must discard it unless its own
// list has that property, while "Custom" must keep it.
TEST_F(ReadPropertyIndexDlgTest, ProfileOfEveryKnownTypeReplacesTheChecksAndCustomKeepsThem)
{
    const ProfileCase cases[] = {
        {"binary input", "binary_input (3)", 3},
        {"analog input, type 0", "analog_input (0)", 0},
        {"event log, beyond 24", "event_log (25)", 25},
        {"access door, the last type", "access_door (30)", 30},
        {"custom is no type", "Custom", -1},
    };
    for (const ProfileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        dlg.request = {1, 0, 0};
        const int result = Run(
            [&](ui::Dialog& d)
            {
                // A hand-made tick before the choice.
                List(d).SetCheck(RowOf(d, "description"), true);
                // 28 is the identifier of "description", the row just ticked. This is the result
                // expected if the profile changes nothing.
                Selection expected = initial;
                expected[28] = 1;
                ChooseProfile(d, c.profile);
                // The type's list replaces the checks as a whole and is not merged with them, so
                // earlier ticks that it lacks are expected to go.
                if (c.listedType >= 0)
                    expected = Listed(static_cast<uint16_t>(c.listedType));
                EXPECT_EQ(Shown(d), expected);
                // A profile changes which rows are ticked, never which rows there are.
                EXPECT_EQ(List(d).GetItemCount(), 214);
                EXPECT_EQ(Stored(), initial) << "nothing is stored before Send";
                h.Click(d, ui::IDOK);
                h.RunPending();
                // The setting is written when Send is handled, so it can be checked before the
                // dialog has closed.
                EXPECT_EQ(Stored(), expected);
            });
        EXPECT_EQ(result, ui::IDOK);
        // Send has overwritten the stored selection. Without this line the next case would start
        // from the last profile and its expected values would be wrong.
        std::copy(initial.begin(), initial.end(), theSettings.propertySelection);
    }
}

// Both kinds of change are made before leaving, a profile and a single tick. The close box is used
// to leave and must count as Cancel.
TEST_F(ReadPropertyIndexDlgTest, CancelAfterAProfileOrTicksLeavesTheStoredSelection)
{
    dlg.request = {1, 3, 0};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            ChooseProfile(d, "device (8)");
            List(d).SetCheck(RowOf(d, "units"), true);
            h.Close(d);
        });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(Stored(), initial);
    EXPECT_EQ(dlg.request.objectInstance, 1u);
    EXPECT_EQ(dlg.request.objectType, 3u);
}

TEST_F(ReadPropertyIndexDlgTest, SelectAllAndNoneReachTheSelectionOnSendOnly)
{
    // The identifiers that have a row. The table ends at the entry with a null name, and the set
    // merges twin rows into one identifier.
    std::set<uint32_t> listed;
    for (const NameTableRow* row = PropertyNameTable; row->name; ++row)
        listed.insert(row->value);
    for (const bool all : {true, false})
    {
        SCOPED_TRACE(all ? "all" : "none");
        dlg.request = {1, 0, 0};
        Run(
            [&](ui::Dialog& d)
            {
                h.Click(d, all ? Dlg::IDC_SELECT_ALL : Dlg::IDC_SELECT_NONE);
                h.RunPending();
                // The buttons change only the ticks on screen, so the setting must still be the
                // old one here.
                EXPECT_EQ(Stored(), initial);
                h.Click(d, ui::IDOK);
            });
        const Selection s = Stored();
        // Identifiers with a row follow the button, the rest keep their old value. With "none", 85
        // goes from 1 to 0 because it has a row.
        for (uint32_t id = 0; id < s.size(); ++id)
            EXPECT_EQ(s[id], listed.count(id) ? (all ? 1 : 0) : initial[id]) << id;
        std::copy(initial.begin(), initial.end(), theSettings.propertySelection);
    }
}

// One tick on either of two rows with the same identifier must be enough, and the other, unticked
// row must not cancel it.
TEST_F(ReadPropertyIndexDlgTest, EitherRowOfATwinIdentifierDecides)
{
    struct Twin
    {
        const char* name;
        uint32_t id;
        bool later; // tick the later of the two rows, else the earlier
    };
    // Twins come in two kinds. The rows of 17 share one name and are told apart by position, while
    // those of 133 are called "log_enable" and "enable" and are found by name.
    const Twin twins[] = {{"notification_class", 17, false},
                          {"notification_class", 17, true},
                          {"slave_address_binding", 171, false},
                          {"log_enable", 133, true},
                          {"enable", 133, false}};
    for (const Twin& t : twins)
    {
        SCOPED_TRACE(std::string(t.name) + (t.later ? " later" : " earlier"));
        dlg.request = {1, 0, 0};
        Run(
            [&](ui::Dialog& d)
            {
                const int first = RowOf(d, t.name);
                const int second = RowOf(d, t.name, first);
                // The later row is used only if the name occurs twice. For "log_enable" a missing
                // second row gives -1 and the first match is taken.
                const int row = t.later && second >= 0 ? second : first;
                ASSERT_GE(row, 0);
                List(d).SetCheck(row, true);
                // Rebuilt for "Custom", the list shows the tick on both rows.
                ChooseProfile(d, "Custom");
                // Rows are matched by identifier and not by name, so that both rows of 133 are
                // found despite their different names.
                for (int r = 0; r < List(d).GetItemCount(); ++r)
                {
                    if (std::stoul(List(d).GetItemText(r, 0)) == t.id)
                    {
                        EXPECT_TRUE(List(d).GetCheck(r)) << r;
                    }
                }
                h.Click(d, ui::IDOK);
            });
        EXPECT_EQ(Stored()[t.id], 1);
        std::copy(initial.begin(), initial.end(), theSettings.propertySelection);
    }
}

// An object to send and what must become of it. In a case with a message, returnedType is only a
// filler and is not compared.
struct SendCase
{
    const char* name;
    uint32_t objectType;
    const char* instance;
    const char* message; // the box the first Send shows, null for none
    uint32_t returnedType;
};

TEST_F(ReadPropertyIndexDlgTest, SendReturnsTheObjectOrRefusesWhatItCannotSend)
{
    // The types are picked to catch wrong matches: 27 must not turn into 20, and 150 must come
    // back as itself although its row is a general text. 4194303 is the highest instance accepted,
    // and 4194304 is refused.
    const SendCase cases[] = {
        {"listed type", 20, "12", nullptr, 20},
        {"trend_log_multiple is not trend_log", 27, "12", nullptr, 27},
        {"undefined type above 100", 150, "4194303", nullptr, 150},
        {"type without a row", 26, "12", "Please select an object type.", 0},
        {"instance out of range", 0, "4194304",
         "Invalid APDU Object identifier.\nPlease enter a number between 0-4194303", 0},
    };
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case types 99, so finding it in the request after a refusal proves that the request
        // was left alone.
        dlg.request = {99, c.objectType, 0};
        const int result = Run(
            [&](ui::Dialog& d)
            {
                if (c.objectType == 150)
                {
                    EXPECT_EQ(Selected(d, Dlg::IDC_OBJECT_TYPE), "(150) Not an ASHRAE defined object");
                }
                d.GetDlgItem(Dlg::IDC_OBJECT_INSTANCE)->SetWindowText(c.instance);
                if (c.message)
                {
                    h.ExpectMessageBox(c.message, ui::IDOK);
                    h.Click(d, ui::IDOK);
                    h.RunPending();
                    EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                    // Only the range message contains "APDU". In that case the field must have
                    // been set to the maximum, while the message about the type changes no
                    // instance.
                    if (std::string(c.message).find("APDU") != std::string::npos)
                    {
                        EXPECT_EQ(d.GetDlgItem(Dlg::IDC_OBJECT_INSTANCE)->GetWindowText(), "4194303");
                    }
                    // The refused dialog is still open and has to be cancelled. The return keeps
                    // the lambda from pressing Send a second time.
                    h.Command(d, ui::IDCANCEL);
                    return;
                }
                h.Click(d, ui::IDOK);
            });
        if (c.message)
        {
            EXPECT_EQ(result, ui::IDCANCEL);
            EXPECT_EQ(dlg.request.objectInstance, 99u);
            EXPECT_EQ(Stored(), initial);
            continue;
        }
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(dlg.request.objectType, c.returnedType);
        EXPECT_EQ(dlg.request.objectInstance, std::stoul(c.instance));
        // The request was passed in with 0, so the 1 comes from the hidden box that is ticked when
        // the dialog opens.
        EXPECT_EQ(dlg.request.displayErrors, 1u);
    }
}

} // namespace

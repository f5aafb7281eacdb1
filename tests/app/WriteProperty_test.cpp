// Write property end to end: the program, headless, writes through its Write command
// to bacnet-sim and to the npm peer device over real UDP on loopback, reads the value
// and the priority array back, relinquishes with NULL, and lists a refused write.
#include "tests/app/RoadTestSupport.h"

#include "app/commands/MainCommands.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <optional>

using roadtest::RoadTest;

namespace
{

// The parameter of the WritePropertyTest suite, so its tests run once against either device. The
// request lines of the device are compared for Sim alone; an Npm run is judged by the tree, the
// dialogs and the error list.
enum class Peer
{
    Sim,
    Npm,
};

// GoogleTest finds this through the namespace of Peer and uses it when it prints a parameter.
// Moved to another namespace it would no longer be found, and failures would show the parameter as
// a bare number or bytes.
void PrintTo(Peer peer, std::ostream* os)
{
    *os << (peer == Peer::Sim ? "bacnet-sim" : "npm device");
}

// A device's request lines without the reads of its device object's identifier that
// ask which device it is (every Write asks first: its own instance, then the
// wildcard); `checks` counts them.
std::vector<std::string> WithoutIdentityReads(const std::vector<std::string>& lines, size_t* checks = nullptr)
{
    std::vector<std::string> rest;
    size_t found = 0;
    for (const std::string& line : lines)
    {
        // Both parts must be in the line: the comma ends the object type, so type 80 is not taken
        // for type 8, and any instance matches, the wildcard included. Other lines keep their
        // order in `rest`, which the tests rely on when they index it.
        if (line.find(" object=8,") != std::string::npos && line.find(" property=75") != std::string::npos)
            ++found;
        else
            rest.push_back(line);
    }
    // A caller that asks for the count can check it against two per write: one write gives 2, two
    // writes give 4.
    if (checks != nullptr)
        *checks = found;
    return rest;
}

// The tests call StartPeer first and skip when it returns false, then work inside Run. There
// DiscoverObject makes the object's item, ReadAndSelect or a direct read fills in a property and
// selects it, and WriteThroughDialog acts on whatever item is selected.
class WritePropertyTest : public RoadTest, public ::testing::WithParamInterface<Peer>
{
  protected:
    // The peer with two analog outputs (commandable), an analog input and a binary value.
    bool StartPeer()
    {
        // The simulator branch returns true whatever happens, so a skip can come from the npm
        // branch alone. Both branches must offer the same objects, since the tests address
        // instance 1 without asking which peer runs.
        if (GetParam() == Peer::Sim)
        {
            StartSim({"--ao", "2", "--ai", "1", "--bv", "1"});
            return true;
        }
        return StartNpmDevice({"--objects", "analog-input:1,analog-output:2,binary-value:1"});
    }

    // Discovers the peer and adds its object of that type, instance 1, to the tree;
    // none where the peer was not found.
    ui::TreeItem DiscoverObject(CQuarrowDlg& main, uint16_t objectType)
    {
        const ui::TreeItem device = Discover(main);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        // The empty item returned below then stops the caller at its own ASSERT_TRUE.
        EXPECT_TRUE(device) << "the peer was not discovered";
        if (!device)
            return {};
        // The tests pass 0 for the analog input and 1 for the analog output; the binary value,
        // type 5, is added by a call of this same form.
        return main.AddObjectItem(device, objectType, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
    }

    // Compares values without regard to trailing zeros: "72.500" and "72.5" both give 72.5. Text
    // that holds no number gives 0, so an empty value can pass for a real zero unless the caller
    // rules it out first.
    static double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
    // The dialog's proposal for a REAL the tree shows with three decimals that are all
    // its digits (0.000, 72.500): the number without the zeros the tree adds.
    static std::string RealProposal(const std::string& text)
    {
        // Narrowed to float so that to_chars finds the fewest digits that identify a REAL:
        // "72.500" becomes "72.5" and "0.000" becomes "0".
        const float number = static_cast<float>(Number(text));
        // The shortest form of a float needs well under 32 characters, so the error part of the
        // result is not looked at. to_chars writes no terminating zero, which is why the string is
        // built from a pointer range.
        char shortest[32];
        return std::string(shortest, std::to_chars(shortest, shortest + sizeof shortest, number).ptr);
    }

    // The value part of a property item of the object.
    std::string Value(CQuarrowDlg& main, ui::TreeItem object, const std::string& name)
    {
        const std::string text = ChildText(main, object, name);
        // Skips the name and the two characters that separate it from the value; for present_value
        // that is 13 + 2 = 15 characters. The length test also keeps substr from throwing when the
        // item is missing and the text is shorter than that; the result is then empty.
        return text.size() > name.size() + 2 ? text.substr(name.size() + 2) : std::string();
    }

    static std::vector<std::string> Split(const std::string& text)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        // Cuts at each comma and moves `start` past it, so n commas give n + 1 parts. A full
        // priority array of 16 slots therefore needs 15 commas. Empty parts are kept, and an empty
        // text gives one empty part, not none.
        for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(text.substr(start, comma - start));
        parts.push_back(text.substr(start));
        return parts;
    }

    // The data type row and the value text the dialog proposes.
    struct Proposal
    {
        // Row numbers from 0. Those used in these tests match the BACnet application tags: 0 NULL,
        // 1 BOOLEAN, 2 UNSIGNED, 4 REAL, 9 ENUMERATED.
        int dataTypeRow;
        std::string value;
    };

    // The Write command on the selected item: the dialog as proposed, with the data
    // type row, the value and the priority row the operator picks; a value of none
    // cancels.
    void WriteThroughDialog(CQuarrowDlg& main, const Proposal& proposed, int dataTypeRow,
                            const std::optional<std::string>& value, int priorityRow)
    {
        // The script for the dialog must be in place before the command is sent, as the dialog is
        // answered by this handler while it is open. The proposal and the picks are captured by
        // value.
        h.ExpectDialog(CWriteSimpleDlg::kCaption,
                       [&, proposed, dataTypeRow, value, priorityRow](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           auto* types = d.GetItem<ui::ComboBox>(CWriteSimpleDlg::IDC_DATA_TYPE);
                           auto* priorities = d.GetItem<ui::ComboBox>(CWriteSimpleDlg::IDC_PRIORITY);
                           EXPECT_EQ(types->GetCurSel(), proposed.dataTypeRow);
                           // Rows count from 0 and priorities from 1, so row 7 is priority 8, the
                           // one the request line shows as "priority=8".
                           EXPECT_EQ(priorities->GetCurSel(), 7);
                           EXPECT_EQ(d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->GetWindowText(),
                                     proposed.value);
                           // No value and an empty value differ: std::nullopt presses Cancel,
                           // while "" goes on to OK, which is how a NULL is written.
                           if (!value)
                           {
                               h.Command(d, ui::IDCANCEL);
                               return;
                           }
                           types->SetCurSel(dataTypeRow);
                           priorities->SetCurSel(priorityRow);
                           d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText(*value);
                           h.Click(d, ui::IDOK);
                       });
        // The command takes its target from the tree's selection, so the caller must have selected
        // the property item. RunPending works off what is still queued, and callers then look at
        // the tree at once.
        h.Command(main, ID_ADVANCED_WRITE);
        h.RunPending();
    }

    // Reads the property of the item's record into the tree and selects its item.
    ui::TreeItem ReadAndSelect(CQuarrowDlg& main, ui::TreeItem owner, uint16_t property,
                               const std::string& name)
    {
        // Starts from the record of the owning object or device and changes just the property, so
        // the read goes to the same device and object.
        BACnetTreeObject record = Describe(main, owner);
        record.property = property;
        EXPECT_TRUE(main.ReadProperty(false, &record, true, false, 0));
        // Looked up after the read, because it is the read that puts the property's item under its
        // owner. Selecting it makes it the target of the next WriteThroughDialog.
        const ui::TreeItem item = FindChildByName(main.Tree(), owner, name);
        EXPECT_TRUE(item) << name;
        main.Tree().SelectItem(item);
        return item;
    }
};

TEST_P(WritePropertyTest, WriteAtPriorityEightReadsBackAndNullRelinquishes)
{
    // The skip has to be here in the test body, since GTEST_SKIP returns from the function it
    // stands in.
    if (!StartPeer())
        GTEST_SKIP() << "the npm test peers are unavailable";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem ao1 = DiscoverObject(main, 1);
            ASSERT_TRUE(ao1);
            // One record serves both reads, with the property number changed in between. The
            // default is read as well because it is the value the output must fall back to once no
            // priority slot is in use.
            BACnetTreeObject record = Describe(main, ao1);
            record.property = 104; // relinquish_default
            ASSERT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            record.property = 85;
            ASSERT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            const std::string relinquished = Value(main, ao1, "relinquish_default");
            const std::string before = Value(main, ao1, "present_value");
            // Without this check, an unread value would count as 0 and could equal a default of 0
            // in the comparison below.
            ASSERT_FALSE(before.empty());
            // Holds because no slot has been commanded yet; it is also the starting point for the
            // relinquish check at the end.
            EXPECT_EQ(Number(before), Number(relinquished));

            // 72.5 as REAL at priority 8: the device takes it, the value and the
            // priority array are read back into the tree.
            main.Tree().SelectItem(FindChildByName(main.Tree(), ao1, "present_value"));
            // The result is dropped on purpose: DeviceLines hands over the lines since its last
            // call, so this leaves out the discovery and the reads above, and the counts below
            // cover the write alone.
            DeviceLines();
            WriteThroughDialog(main, {4, RealProposal(before)}, 4, "72.5", 7);
            EXPECT_EQ(Number(Value(main, ao1, "present_value")), 72.5);
            const std::vector<std::string> slots = Split(Value(main, ao1, "priority_array"));
            // ASSERT, because the loop needs the full array to mean anything: with fewer parts,
            // slot 7 might not be looked at and the test would pass.
            ASSERT_EQ(slots.size(), 16u) << Value(main, ao1, "priority_array");
            for (size_t i = 0; i < slots.size(); ++i)
            {
                // Slot i holds priority i + 1, so index 7 is priority 8. The other fifteen must
                // stay NULL, which shows that the write touched a single slot.
                if (i == 7)
                    EXPECT_EQ(Number(slots[i]), 72.5);
                else
                    EXPECT_EQ(slots[i], "NULL") << i;
            }
            if (GetParam() == Peer::Sim)
            {
                size_t checks = 0;
                const std::vector<std::string> lines = WithoutIdentityReads(DeviceLines(), &checks);
                // The single write is preceded by two identity reads, for the device's own
                // instance and for the wildcard.
                EXPECT_EQ(checks, 2u);
                // What remains is the write, then the read-back of present_value (85), then that
                // of priority_array (87), in this order.
                ASSERT_EQ(lines.size(), 3u);
                EXPECT_NE(lines[0].find("property=85 priority=8"), std::string::npos) << lines[0];
                EXPECT_NE(lines[1].find("read-property"), std::string::npos);
                EXPECT_NE(lines[1].find("property=85"), std::string::npos);
                EXPECT_NE(lines[2].find("property=87"), std::string::npos);
            }

            // NULL at priority 8, with no value text, gives the slot up: back to
            // relinquish_default.
            main.Tree().SelectItem(FindChildByName(main.Tree(), ao1, "present_value"));
            // The proposal is now the REAL just written, "72.5". Row 0 turns the request into a
            // NULL, and the priority must be the same as before, or another slot would be released
            // and 72.5 would stay in force.
            WriteThroughDialog(main, {4, RealProposal(Value(main, ao1, "present_value"))}, 0, "", 7);
            EXPECT_EQ(Number(Value(main, ao1, "present_value")), Number(relinquished));
            // Split gives at least one part even for an empty text, so a priority array that was
            // not read fails here instead of passing with no slots to compare.
            for (const std::string& slot : Split(Value(main, ao1, "priority_array")))
                EXPECT_EQ(slot, "NULL");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_P(WritePropertyTest, TheDialogProposesTheTypeAndTextTheDeviceSentAndTheDeviceTakesThem)
{
    if (!StartPeer())
        GTEST_SKIP() << "the npm test peers are unavailable";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem ai1 = DiscoverObject(main, 0);
            ASSERT_TRUE(ai1);
            const ui::TreeItem device = DeviceItem(main);

            // A BOOLEAN as the tree shows it, "False", is sent as proposed; then "True".
            ReadAndSelect(main, ai1, 81, "out_of_service");
            // The steps below start from False, and the second write is expected to propose
            // "False" again because the first one changes nothing.
            ASSERT_EQ(Value(main, ai1, "out_of_service"), "False");
            DeviceLines();
            // Sends the proposal untouched, which shows that the text the tree displays is also
            // text the dialog can turn back into a BOOLEAN.
            WriteThroughDialog(main, {1, "False"}, 1, "False", 7);
            EXPECT_EQ(Value(main, ai1, "out_of_service"), "False");
            WriteThroughDialog(main, {1, "False"}, 1, "True", 7);
            EXPECT_EQ(Value(main, ai1, "out_of_service"), "True");
            if (GetParam() == Peer::Sim)
            {
                size_t checks = 0;
                const std::vector<std::string> lines = WithoutIdentityReads(DeviceLines(), &checks);
                // Two writes with two identity reads before either of them.
                EXPECT_EQ(checks, 4u);
                ASSERT_EQ(lines.size(), 4u);
                EXPECT_NE(lines[0].find("write-property"), std::string::npos) << lines[0];
                EXPECT_NE(lines[0].find("property=81 priority=8"), std::string::npos) << lines[0];
                EXPECT_NE(lines[2].find("property=81 priority=8"), std::string::npos) << lines[2];
            }

            // The input, out of service, takes a present value. It has no priority_array:
            // the read-back's unknown_property is no error of the write.
            if (GetParam() == Peer::Sim)
            {
                // Depends on the step above: the input accepts a present value because
                // out_of_service is now True. While in service it refuses, as the next test shows.
                ReadAndSelect(main, ai1, 85, "present_value");
                WriteThroughDialog(main, {4, RealProposal(Value(main, ai1, "present_value"))}, 4, "12.5", 7);
                EXPECT_EQ(Number(Value(main, ai1, "present_value")), 12.5);
                EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            }

            // A binary present value, of no type the program knows, as the ENUMERATED
            // the device sent.
            const ui::TreeItem bv1 =
                main.AddObjectItem(device, 5, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
            ASSERT_TRUE(bv1);
            ReadAndSelect(main, bv1, 85, "present_value");
            // The tree shows the state as a plain number, and the dialog must propose that same
            // number with row 9.
            ASSERT_EQ(Value(main, bv1, "present_value"), "0");
            WriteThroughDialog(main, {9, "0"}, 9, "1", 7);
            EXPECT_EQ(Value(main, bv1, "present_value"), "1");

            // A property of no known type is proposed as the UNSIGNED the device sent.
            ReadAndSelect(main, device, 73, "number_of_APDU_retries");
            ASSERT_EQ(Value(main, device, "number_of_APDU_retries"), "3");
            DeviceLines();
            // Looks at the proposal and cancels, so the device keeps its retry count.
            WriteThroughDialog(main, {2, "3"}, 2, std::nullopt, 7);
            if (GetParam() == Peer::Sim)
            {
                // The log was emptied after the property was read, so even the identity reads that
                // precede a write would show here. A cancelled dialog sends none of them.
                EXPECT_TRUE(DeviceLines().empty());
            }
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_P(WritePropertyTest, AWriteAnsweredWithAnErrorIsListedReturnsFalseAndReadsNothingBack)
{
    if (!StartPeer())
        GTEST_SKIP() << "the npm test peers are unavailable";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem ai1 = DiscoverObject(main, 0);
            ASSERT_TRUE(ai1);
            // The record is made by hand and the property is not read, so present_value has no
            // item in the tree yet. The check for a read-back below needs this.
            BACnetTreeObject record = Describe(main, ai1);
            record.property = 85; // an input that is in service refuses the write
            DeviceLines();
            h.ExpectDialog(CWriteSimpleDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("1.5");
                               h.Click(d, ui::IDOK);
                           });
            // Called directly rather than through the command, because the command gives no result
            // to check. The handler leaves data type and priority as the dialog presents them and
            // sets just the value.
            EXPECT_FALSE(main.WriteProperts(&record, 8, 4, false));
            ui::ListControl& errors = main.ErrorList().List();
            // ASSERT, since the next check reads row 0 of the list; the error's text is in column
            // 2.
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_NE(errors.GetItemText(0, 2).find("WRITE_ACCESS_DENIED"), std::string::npos)
                << errors.GetItemText(0, 2);
            // A read-back would have added this item, so its absence shows that a refused write
            // ends without one.
            EXPECT_FALSE(FindChildByName(main.Tree(), ai1, "present_value"));
            if (GetParam() == Peer::Sim)
            {
                // One line is the write itself; the identity reads are filtered out, and a
                // read-back would make it two or more.
                EXPECT_EQ(WithoutIdentityReads(DeviceLines()).size(), 1u);
            }
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_P(WritePropertyTest, AWriteLeftWithoutPriorityOrDataTypeSendsNothing)
{
    if (!StartPeer())
        GTEST_SKIP() << "the npm test peers are unavailable";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem ao1 = DiscoverObject(main, 1);
            ASSERT_TRUE(ao1);
            BACnetTreeObject record = Describe(main, ao1);
            record.property = 85;
            DeviceLines();
            // The first pass clears the priority, the second the data type, and the other list
            // keeps its proposed row. The dialog is closed before the pass ends, so the handler
            // may capture the loop variable by reference.
            for (const bool noPriority : {true, false})
            {
                h.ExpectDialog(CWriteSimpleDlg::kCaption,
                               [&](ui::Dialog& d)
                               {
                                   h.RunFor(ui::Millis(1));
                                   d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("72.5");
                                   const int list = noPriority ? CWriteSimpleDlg::IDC_PRIORITY
                                                               : CWriteSimpleDlg::IDC_DATA_TYPE;
                                   // A row of -1 clears the selection, as if nothing had been
                                   // picked.
                                   d.GetItem<ui::ComboBox>(list)->SetCurSel(-1);
                                   h.Click(d, ui::IDOK);
                               });
                // The two cases end differently: a missing data type brings up the message, while
                // a missing priority returns false with no box.
                if (!noPriority)
                    h.ExpectMessageBox("Error, Invalid format for this data type.", ui::IDOK);
                EXPECT_FALSE(main.WriteProperts(&record, 8, 4, false));
            }
            // A silent call has no text, so it ends with the same message.
            h.ExpectMessageBox("Error, Invalid format for this data type.", ui::IDOK);
            // With the last argument true no dialog opens, so none is scripted here; the message
            // box still appears.
            EXPECT_FALSE(main.WriteProperts(&record, 8, 4, true));
            // A null record is refused with false, and neither a dialog nor a message is expected.
            EXPECT_FALSE(main.WriteProperts(nullptr, 8, 4, false));
            if (GetParam() == Peer::Sim)
            {
                // Covers all four calls above: they end before even the identity reads that
                // precede a write.
                EXPECT_TRUE(DeviceLines().empty());
            }
        });
}

// Items under an object of bacnet-sim named as the tree names them.
class WholePropertyTest : public RoadTest
{
};

TEST_F(WholePropertyTest, APropertyItemIsWrittenWithItsWholeIdentifierAndOneThatNamesNoneIsRefused)
{
    // The counts of 0 leave a single analog output beside the device object.
    StartSim({"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = Discover(main);
            ASSERT_TRUE(deviceItem);
            const ui::TreeItem ao1 =
                main.AddObjectItem(deviceItem, 1, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
            ASSERT_TRUE(ao1);
            // The Write command on property_<n> sends n, all 22 bits of it.
            for (const uint32_t property : {512u, 70000u, 4194303u})
            {
                SCOPED_TRACE(property);
                const std::string name = "property_" + std::to_string(property);
                // The item is put into the tree without a read, since the device need not have
                // such a property. What counts is the request that goes out, not the answer to it.
                main.Tree().SelectItem(main.SetPropertyItem(ao1, name, "3"));
                DeviceLines();
                h.ExpectDialog(CWriteSimpleDlg::kCaption,
                               [&](ui::Dialog& d)
                               {
                                   h.RunFor(ui::Millis(1));
                                   d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("3");
                                   h.Click(d, ui::IDOK);
                               });
                h.Command(main, ID_ADVANCED_WRITE);
                h.RunPending();
                const std::vector<std::string> lines = WithoutIdentityReads(DeviceLines());
                ASSERT_FALSE(lines.empty());
                EXPECT_NE(lines[0].find("write-property"), std::string::npos) << lines[0];
                // The spaces on both sides make the whole number match, so a longer number that
                // begins with the same digits would not pass.
                EXPECT_NE(lines[0].find(" property=" + std::to_string(property) + " "), std::string::npos)
                    << lines[0];
            }
            // Items that name no property: Write, Read Property and Refresh property
            // are refused with a message and send nothing.
            const ui::TreeItem noProperty[] = {FindChildByName(main.Tree(), ao1, "Last updated"),
                                               FindChildByName(main.Tree(), deviceItem, "IP Address"),
                                               FindChildByName(main.Tree(), deviceItem, "MAC (hex)")};
            for (const ui::TreeItem item : noProperty)
            {
                ASSERT_TRUE(item);
                SCOPED_TRACE(main.Tree().GetItemText(item));
                main.Tree().SelectItem(item);
                for (const int command : {ID_ADVANCED_WRITE, IDC_READ_PROPERTY_COMMAND})
                {
                    // Scripted before the command, as the box is answered while the command runs.
                    // If the item were taken for a property, another dialog would come up instead.
                    h.ExpectMessageBox(kNoPropertyText, ui::IDOK);
                    h.Command(main, command);
                    h.RunPending();
                }
                // The right click first opens the menu, where the script picks Refresh property,
                // and then the box; the expectations are set in that order.
                h.ExpectMenu(ID_TREE_REFRESH_PROPERTY);
                h.ExpectMessageBox(kNoPropertyText, ui::IDOK);
                h.Notify(main, IDC_TREE, ui::Notify::RightClick, item);
                h.RunPending();
                // Shows that both the menu and the box really came up; a box that was left out
                // would otherwise go unnoticed at this point.
                EXPECT_TRUE(h.ScriptDone());
            }
            // Nothing is expected to arrive, so a late request gets a second to show up before the
            // log is checked.
            main.WaitSeconds(1);
            // The log was last emptied in the final pass of the property loop, so this covers the
            // refused commands on all three items.
            EXPECT_TRUE(DeviceLines().empty());
        });
}

TEST_F(WholePropertyTest, WriteGoesOnlyToAnItemThatIsAPropertyAndAckedTransitionsIsOne)
{
    StartSim({"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = Discover(main);
            ASSERT_TRUE(deviceItem);
            const ui::TreeItem ao1 =
                main.AddObjectItem(deviceItem, 1, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
            ASSERT_TRUE(ao1);
            // The tree nests link, network, device and object, so the parents of the device's item
            // lead to the two upper levels.
            const ui::TreeItem network = main.Tree().GetParentItem(deviceItem);
            // Their records carry property 0, yet none of them is acked_transitions.
            const struct
            {
                const char* name;
                ui::TreeItem item;
            } others[] = {
                {"link", main.Tree().GetParentItem(network)},
                {"network", network},
                {"device", deviceItem},
                {"object", ao1},
                {"note", FindChildFyiNote(main.Tree(), network, kFyiLocalNetwork)},
            };
            DeviceLines();
            for (const auto& other : others)
            {
                SCOPED_TRACE(other.name);
                // A lookup that found nothing would select no item, and the refusal would then say
                // nothing about this kind of item.
                ASSERT_TRUE(other.item);
                main.Tree().SelectItem(other.item);
                h.ExpectMessageBox(kNoPropertyText, ui::IDOK);
                h.Command(main, ID_ADVANCED_WRITE);
                h.RunPending();
                EXPECT_TRUE(h.ScriptDone());
            }
            main.WaitSeconds(1);
            EXPECT_TRUE(DeviceLines().empty());

            // A real acked_transitions item (property 0) is offered Write and written.
            main.Tree().SelectItem(main.SetPropertyItem(ao1, "acked_transitions", "T.T.T."));
            // Choosing Write from the context menu also shows that the menu offers it for this
            // item.
            h.ExpectMenu(ID_TREE_WRITE_PROPERTY);
            h.ExpectDialog(CWriteSimpleDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("111");
                               h.Click(d, ui::IDOK);
                           });
            h.Notify(main, IDC_TREE, ui::Notify::RightClick, main.Tree().GetSelectedItem());
            h.RunPending();
            EXPECT_TRUE(h.ScriptDone());
            const std::vector<std::string> lines = WithoutIdentityReads(DeviceLines());
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines[0].find("write-property"), std::string::npos) << lines[0];
            // The object is type 1, instance 1, and the space after the 0 ends the number.
            EXPECT_NE(lines[0].find("object=1,1 property=0 "), std::string::npos) << lines[0];
        });
}

TEST_F(WholePropertyTest, ReadPropertyFromAnItemWithoutANameReadsItsNumber)
{
    StartSim({"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = Discover(main);
            ASSERT_TRUE(deviceItem);
            const ui::TreeItem ao1 =
                main.AddObjectItem(deviceItem, 1, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
            ASSERT_TRUE(ao1);
            for (const uint32_t property : {70000u, 4194303u})
            {
                SCOPED_TRACE(property);
                const std::string number = std::to_string(property);
                main.Tree().SelectItem(main.SetPropertyItem(ao1, "property_" + number, "3"));
                DeviceLines();
                h.ExpectDialog(CReadPropertyDlg::kCaption,
                               [&](ui::Dialog& d)
                               {
                                   h.RunFor(ui::Millis(1));
                                   auto* list = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_PROPERTY);
                                   // Being fatal, this leaves the handler before GetLBText is
                                   // asked for row -1.
                                   ASSERT_GE(list->GetCurSel(), 0);
                                   // A property without a name is listed by its number in
                                   // brackets, such as "(70000)", and is already selected when the
                                   // dialog opens.
                                   EXPECT_EQ(list->GetLBText(list->GetCurSel()), "(" + number + ")");
                                   h.Click(d, ui::IDOK);
                               });
                h.Command(main, IDC_READ_PROPERTY_COMMAND);
                h.RunPending();
                EXPECT_TRUE(h.ScriptDone());
                // Taken unfiltered: Read Property sends its request first, without the identity
                // reads that come before a write.
                const std::vector<std::string> lines = DeviceLines();
                ASSERT_FALSE(lines.empty());
                EXPECT_NE(lines[0].find("read-property"), std::string::npos) << lines[0];
                EXPECT_NE(lines[0].find(" property=" + number), std::string::npos) << lines[0];
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Peers, WritePropertyTest, ::testing::Values(Peer::Sim, Peer::Npm),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the texts of PrintTo, with their hyphen and space, could not be
                             // used.
                             return info.param == Peer::Sim ? std::string("BacnetSim")
                                                            : std::string("NpmDevice");
                         });

} // namespace

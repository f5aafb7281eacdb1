// The request road end to end: the program, headless, reads from bacnet-sim and the
// npm peer device over real UDP on loopback, through its start-up, poll, dispatch
// and waits; answers, errors, rejects, time-outs, the fall-backs after an abort,
// refusals while busy, and the operator leaving or clearing the tree mid-request.
#include "tests/app/RoadTestSupport.h"

#include "app/dialogs/ReadPropertyDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/ReplyTexts.h"
#include "datalink/UdpSocket.h"

using roadtest::RoadTest;

namespace
{

// Picks the row of a list whose text starts with `text`.
void Choose(ui::Dialog& d, int list, const std::string& text)
{
    // A fatal assertion returns only from this helper, so the calling dialog script carries on to
    // its click even when the combo box is missing.
    auto* combo = d.GetItem<ui::ComboBox>(list);
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetLBText(i).rfind(text, 0) == 0)
        {
            // The first row that starts with the text wins, and the search stops there. Callers
            // put the number in as well, as in "object_name (77)", so that a name which merely
            // begins another name cannot pick the wrong row.
            combo->SetCurSel(i);
            return;
        }
    // A non-fatal failure: the test is marked as failed, but the script still reaches its click on
    // OK instead of leaving the modal dialog open.
    ADD_FAILURE() << "no row " << text;
}

TEST_F(RoadTest, OperatorsReadPropertyAnswersFromTheDeviceIntoTheItemTheDialogNames)
{
    StartSim();
    // The body runs as a callback with the main window. A failed ASSERT inside it leaves only the
    // callback, and Run still gets control back. The simulator has to be up before this, because
    // Discover needs its answer.
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            EXPECT_EQ(ChildText(main, device, "IP Address"), "IP Address: 127.0.0.2");

            // The object list by the road itself, then the operator's own request.
            BACnetTreeObject record = Describe(main, device);
            // Property 76 is the object list. Its answer puts analog input 1 into the tree, and
            // the second half of the test needs that item to be there before the operator names
            // it.
            record.property = 76;
            ASSERT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            const ui::TreeItem ai1 = FindChildByNumber(main.Tree(), device, "analog_input", 1);
            ASSERT_TRUE(ai1);

            main.Tree().SelectItem(device);
            // The script is registered before the command is given, because the dialog is modal:
            // once it is open, only the script can fill it in and close it.
            h.ExpectDialog(
                "Read Property",
                [&](ui::Dialog& d)
                {
                    h.RunFor(ui::Millis(1));
                    auto& dlg = static_cast<CReadPropertyDlg&>(d);
                    std::array<uint8_t, 4> ip{};
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->GetAddress(ip);
                    EXPECT_EQ(ip, (std::array<uint8_t, 4>{127, 0, 0, 2}));
                    EXPECT_EQ(d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->GetWindowText(), "1001");
                    EXPECT_EQ(dlg.networkType, 0);
                    Choose(d, CReadPropertyDlg::IDC_PROPERTY, "object_name (77)");
                    h.Click(d, ui::IDOK);
                });
            h.Command(main, ID_ADVANCED_READPROPERTY);
            // Command only queues the choice; the dialog, the request and the wait for its answer
            // all run in here. The tree can therefore be checked as soon as this returns.
            h.RunPending();
            // The answer to object_name shows in two places: in brackets after the device's own
            // text, and as a child item of its own.
            EXPECT_EQ(main.Tree().GetItemText(device), "device: 1001  (Simulated Device)");
            EXPECT_EQ(ChildText(main, device, "object_name"), "object_name: Simulated Device");

            // With the device selected, the operator names analog input 1: the value
            // goes under that object, not under the selected device.
            h.ExpectDialog("Read Property",
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               Choose(d, CReadPropertyDlg::IDC_OBJECT_TYPE, "analog_input (0)");
                               d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("1");
                               Choose(d, CReadPropertyDlg::IDC_PROPERTY, "present_value (85)");
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_READPROPERTY);
            h.RunPending();
            // Only the label is compared, so the test does not depend on the value the simulator
            // happens to report.
            EXPECT_EQ(ChildText(main, ai1, "present_value").rfind("present_value: ", 0), 0u);
            // The counterpart of the check above: a value filed by the selection, not by the
            // object named in the dialog, would turn up here.
            EXPECT_FALSE(FindChildByName(main.Tree(), device, "present_value"));
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_F(RoadTest, TheOperatorsReadOfAnObjectNotInTheTreeMakesItsItemsAsDiscoveryDoes)
{
    StartSim();
    Run(
        [&](CQuarrowDlg& main)
        {
            // Nothing has been discovered, so every item checked below must have been made by the
            // operator's own read.
            ASSERT_FALSE(DeviceItem(main));
            h.ExpectDialog("Read Property",
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               // With no device in the tree to prefill the dialog, the script has
                               // to supply both the address and the instance.
                               d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)
                                   ->SetAddress({127, 0, 0, 2});
                               d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("1001");
                               Choose(d, CReadPropertyDlg::IDC_OBJECT_TYPE, "analog_input (0)");
                               d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("2");
                               Choose(d, CReadPropertyDlg::IDC_PROPERTY, "object_name (77)");
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_READPROPERTY);
            h.RunPending();
            const ui::TreeItem device = DeviceItem(main);
            ASSERT_TRUE(device);
            EXPECT_EQ(ChildText(main, device, "IP Address"), "IP Address: 127.0.0.2");
            const ui::TreeItem ai2 = FindChildByNumber(main.Tree(), device, "analog_input", 2);
            ASSERT_TRUE(ai2);
            EXPECT_EQ(main.Tree().GetItemText(ai2), "analog_input: 2  (AI-2)");
            EXPECT_EQ(ChildText(main, ai2, "object_type"), "object_type: analog_input");
            EXPECT_EQ(ChildText(main, ai2, "object_name"), "object_name: AI-2");
            // This text is logged when an answer finds no place in the tree. Its absence shows
            // that the items were there by the time the answer was placed.
            EXPECT_EQ(DebugLog().find("Unsolicited answer"), std::string::npos);
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_F(RoadTest, ErrorsEndTheRequestAndRejectsAreListedWithIt)
{
    // Only multiple-property requests are affected by this option. The first half uses a single
    // read and gets an ordinary Error answer.
    StartSim({"--no-rpm"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            // The device's description supplies the address and network; the fields overwritten
            // below then point it at analog input 99, which the simulator does not have.
            BACnetTreeObject missing = Describe(main, device);
            missing.type = ItemObjectProperty;
            missing.objectType = 0;
            missing.objectInstance = 99;
            missing.property = 85;
            // An Error answer ends the request at once: the result is false and exactly one row is
            // listed, with no retry by another way.
            EXPECT_FALSE(main.ReadProperty(false, &missing, true, false, 0));
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            // Code 31 is unknown_object in the standard. The expected text comes from the
            // program's own table, so rewording it there does not break this test.
            const std::string unknownObject = ErrorCodeText(31);
            EXPECT_EQ(errors.GetItemText(0, 2), unknownObject);
            EXPECT_EQ(errors.GetItemText(0, 3), "Network Type:\tIP\nNetwork:\t\t0\nDevice Address:\t1001\n"
                                                "Object:\t\tanalog_input:99\nProperty:\t\tpresent_value\n\n" +
                                                    unknownObject);

            // A device that does not know ReadPropertyMultiple is listed with the reject
            // and read one property at a time.
            BACnetTreeObject all = Describe(main, device);
            // Property 8 stands for all properties, and the first argument of ReadProperty is true
            // for such a group, which makes the program try ReadPropertyMultiple first.
            all.property = 8;
            // The result is true in spite of the reject, because the single reads that follow it
            // succeed.
            EXPECT_TRUE(main.ReadProperty(true, &all, true, false, 0));
            ASSERT_GE(errors.GetItemCount(), 2);
            // New rows go in at the top, so the unknown-object row is now the last and the reject
            // sits just above it. With two rows the reject is row 0, with five it is row 3;
            // whatever the single reads add comes above both.
            EXPECT_EQ(
                errors.GetItemText(errors.GetItemCount() - 2, 2).rfind("Reject::unrecognized_service\n", 0),
                0u);
            EXPECT_EQ(ChildText(main, device, "object_name"), "object_name: Simulated Device");
            EXPECT_TRUE(FindChildFyiNote(main.Tree(), device, 11));
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_F(RoadTest, ASilentDeviceTimesOutAfterTwoToThreeSecondsOfTheClock)
{
    // The device answers its Who-Is, so it was heard at its address, then nothing.
    StartSim({"--silent-after", "1"});
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(Discover(main));
            // The record is filled in by hand and names the device by address and instance only,
            // so the read does not depend on a tree item.
            BACnetTreeObject record;
            record.type = ItemDeviceProperty;
            record.networkType = NETWORK_BACNET_IP;
            // A device object carries the instance of its device, so both fields get 1001, with
            // object type 8 for the device.
            record.deviceInstance = record.objectInstance = 1001;
            record.objectType = 8;
            record.property = 77;
            std::memcpy(record.ipAddress, roadtest::kDeviceIP, 4);
            record.ip = record.ipAddress;
            // Virtual time: each turn moves the clock without waiting.
            main.SetTurnWaiter([&](std::chrono::milliseconds most) { h.GetClock().Advance(most); });
            // The first read waits once; after it the program no longer vouches for the
            // device at its address, and the next read first waits for the answer to
            // the read of its identifier, then for an I-Am: two waits.
            for (const auto& [offset, waits] : {std::pair{0, 1}, std::pair{999, 2}})
            {
                // The second read starts 999 ms further on, so the bounds are also tried from a
                // different point within a second.
                h.GetClock().Advance(ui::Millis(offset));
                const ui::Millis start = h.GetClock().Now();
                EXPECT_FALSE(main.ReadProperty(false, &record, true, false, 0));
                const ui::Millis took = h.GetClock().Now() - start;
                // The bounds grow with the number of waits: 2000 to 3000 ms for the first read,
                // 4000 to 6000 ms for the second.
                EXPECT_GE(took.count(), 2000 * waits);
                EXPECT_LE(took.count(), 3000 * waits);
            }
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 2);
            // The newest row is on top, so row 0 belongs to the second read, which failed while
            // looking for the device, and row 1 to the first, which timed out on object_name
            // itself. Each read lists one error, however many waits it took.
            EXPECT_EQ(errors.GetItemText(0, 2), "Device not found");
            EXPECT_NE(errors.GetItemText(0, 3).find("object_identifier sent there got no answer"),
                      std::string::npos);
            EXPECT_EQ(errors.GetItemText(1, 2), "Request timed out");
            EXPECT_EQ(errors.GetItemText(1, 3),
                      "Network Type:\tIP\nNetwork:\t\t0\nDevice Address:\t1001\nProperty:\t\t"
                      "object_name\nThe request for the above property has timed out, Please "
                      "try again.");
        });
}

// One case of the abort tests: what is asked for, under which option, and which notes and items
// must be in the tree afterwards.
struct FallBack
{
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    bool device;       // the device object, else analog input 1
    uint16_t property; // 76 object list, or 8, 105, 80
    bool byIndex;      // the object-index option
    // The expected return value. It is true even for ObjectListIndexDisabled, where the list is
    // never obtained: the abort is answered with a note, not with a failure.
    bool result;
    // Numbers of the FYI notes that must hang under the device item; the next list holds those
    // that must not.
    std::vector<unsigned> deviceNotes;
    std::vector<unsigned> deviceNoNotes;
    // Notes expected under analog input 1. Rows that read the device leave this empty, since that
    // item need not exist for them.
    std::vector<unsigned> objectNotes;
    bool optionalToo; // the optional properties read after the required ones
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FallBack. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FallBack& f, std::ostream* os)
{
    *os << f.name;
}

// Joins the road fixture with a parameter, so that the test body can use GetParam beside the
// helpers of RoadTest.
class FallBackTest : public RoadTest, public ::testing::WithParamInterface<FallBack>
{
};

// Answers above 40 octets are aborted as too long to send unsegmented: the whole
// object list and every multiple-property answer, but no single property.
TEST_P(FallBackTest, AbortForSegmentationFallsBackToReadingPieceByPiece)
{
    const FallBack& f = GetParam();
    StartSim({"--abort-above", "40", "--ai", "10"});
    // The options are set before Run, so they are in force from the first request. Multiple reads
    // are switched on in each case, since otherwise the group reads would have no abort to fall
    // back from.
    theSettings.bEnableReadObjectIndex = f.byIndex ? 1 : 0;
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            // The object to read is in the tree already.
            if (!f.device)
                main.AddObjectItem(device, 0, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr);
            // Empty in the device cases, where the object list has not been read yet. Nothing
            // below uses it then, because their objectNotes are empty and the owner is the device.
            const ui::TreeItem ai1 = FindChildByNumber(main.Tree(), device, "analog_input", 1);
            BACnetTreeObject record = Describe(main, f.device ? device : ai1);
            record.property = f.property;
            // The result is dropped on purpose: this takes the lines the simulator has logged so
            // far, so that the later call sees only the requests of the read under test.
            DeviceLines();
            // Only 76 is a single property. 8, 105 and 80 name groups (all, required and
            // optional), so they go out as a multiple read.
            EXPECT_EQ(main.ReadProperty(f.property != 76, &record, true, false, 0), f.result);
            for (unsigned note : f.deviceNotes)
                EXPECT_TRUE(FindChildFyiNote(main.Tree(), device, note)) << "FYI " << note;
            for (unsigned note : f.deviceNoNotes)
                EXPECT_FALSE(FindChildFyiNote(main.Tree(), device, note)) << "FYI " << note;
            for (unsigned note : f.objectNotes)
                EXPECT_TRUE(FindChildFyiNote(main.Tree(), ai1, note)) << "FYI " << note;

            const std::vector<std::string> lines = DeviceLines();
            ASSERT_FALSE(lines.empty());
            if (f.property == 76)
            {
                std::vector<std::string> indexes;
                // Each matching line is cut to start at the property, so that the comparisons
                // below do not depend on what the simulator logs in front of it.
                for (const std::string& line : lines)
                    if (line.find("property=76") != std::string::npos)
                        indexes.push_back(line.substr(line.find("property=76")));
                // Nineteen requests are expected: the whole list, which is aborted, then index 0
                // for the count, then indexes 1 to 17 for the elements. Changing the number of
                // simulated objects changes this figure.
                if (f.byIndex)
                {
                    // The count, then every element in order; all the objects are in the tree.
                    ASSERT_EQ(indexes.size(), 19u);
                    EXPECT_EQ(indexes[1], "property=76 index=0");
                    // Entry 0 is the aborted request and entry 1 the count, so element n stands at
                    // position n + 1: entry 2 asks for index 1 and entry 18 for index 17.
                    for (size_t i = 2; i < indexes.size(); ++i)
                        EXPECT_EQ(indexes[i], "property=76 index=" + std::to_string(i - 1));
                    EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "analog_input", 10));
                    EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "binary_value", 2));
                }
                else
                {
                    EXPECT_EQ(indexes.size(), 1u); // nothing more is read
                    EXPECT_FALSE(FindChildByNumber(main.Tree(), device, "analog_input", 1));
                }
                // The object-list cases end here; the checks below hold only for the reads of a
                // property group.
                return;
            }
            // The required properties one by one: the object list never among them.
            int singles = 0;
            for (const std::string& line : lines)
            {
                // Reading the object list whole would be aborted again, as it is longer than 40
                // octets, so the fall-back must leave it out.
                EXPECT_EQ(line.find("property=76"), std::string::npos) << line;
                // Service 12 is ReadProperty. The leading space and the service number keep
                // ReadPropertyMultiple lines out of the count.
                if (line.find(" read-property service=12") != std::string::npos)
                    ++singles;
            }
            EXPECT_GT(singles, 3);
            const ui::TreeItem owner = f.device ? device : ai1;
            // This holds for OptionalOfDevice too: its fall-back reads the required properties,
            // which include object_name, and not the optional ones it was asked for.
            EXPECT_TRUE(FindChildByName(main.Tree(), owner, "object_name"));
            if (!f.device)
            {
                EXPECT_TRUE(FindChildByName(main.Tree(), ai1, "present_value"));
            }
            // Location is an optional property of the device, so it tells whether the second round
            // of reads took place. Both directions are checked: only AllOfDevice may have it.
            EXPECT_EQ(bool(FindChildByName(main.Tree(), owner, "location")), f.optionalToo);
            EXPECT_FALSE(main.IsBusy());
        });
}

// Notes 2 and 3 exclude each other: an aborted object list gives 2 when it is then read by index
// and 3 when that option is off. Note 11 marks a multiple read that went on property by property,
// and for an object it is expected under both the object and its device.
INSTANTIATE_TEST_SUITE_P(
    Aborts, FallBackTest,
    ::testing::Values(FallBack{"ObjectListByIndex", true, 76, true, true, {2}, {3}, {}, false},
                      FallBack{"ObjectListIndexDisabled", true, 76, false, true, {3}, {2}, {}, false},
                      FallBack{"AllOfDevice", true, 8, true, true, {11}, {}, {}, true},
                      FallBack{"RequiredOfDevice", true, 105, true, true, {11}, {}, {}, false},
                      FallBack{"OptionalOfDevice", true, 80, true, true, {11}, {}, {}, false},
                      FallBack{"AllOfObject", false, 8, true, true, {11}, {}, {11}, false},
                      FallBack{"RequiredOfObject", false, 105, true, true, {11}, {}, {11}, false}),
    [](const ::testing::TestParamInfo<FallBack>& info) { return std::string(info.param.name); });

TEST_F(RoadTest, OperatorRequestsAreRefusedWhileBusyAndFromInsideAPoll)
{
    // The delay keeps the automatic request waiting long enough for the command on the fifth turn
    // to arrive before the answer.
    StartSim({"--delay", "200"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            main.Tree().SelectItem(device);
            // The operator's command arrives while an automatic request waits.
            h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            OnTurn(main, 5, [&] { h.Command(main, ID_ADVANCED_READPROPERTY); });
            BACnetTreeObject record = Describe(main, device);
            record.property = 77;
            // The refusal does not disturb the request in progress, which still gets its answer
            // and returns true.
            EXPECT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            // Shows that the refusal really appeared; without this check the test would also pass
            // if the command had been silently ignored.
            EXPECT_TRUE(h.ScriptDone());

            // Inside the poll: an answer's dispatch pumps the operator's command, whose
            // wait could never poll. Refused although the window is not busy.
            EXPECT_FALSE(main.IsBusy());
            // This request is sent by hand, not through main.ReadProperty, so an answer is due
            // while the window is not marked busy.
            BACnetTreeObject next = Describe(main, device);
            next.property = 75;
            // The request is entered under the current invoke ID before it is encoded and sent, so
            // that its answer can be matched when the poll receives it.
            main.Pending().Set(main.Api().GetInvokeID(), &next);
            uint8_t buf[64];
            const HCWBACnetAPI::BACnetPrimitiveObjectIdentifier id(8, 1001);
            const uint16_t length =
                main.Api().ReadProperty(buf, sizeof buf, 0, nullptr, 0, &id, 75, false, 0);
            main.Drivers().Send(buf, length, nullptr, roadtest::kDeviceIP, NETWORK_BACNET_IP);
            h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            // The command is left in the queue with no RunPending after it. It must be picked up
            // while PollUntil dispatches the answer, which is the case being tested.
            h.Command(main, ID_ADVANCED_READPROPERTY);
            EXPECT_TRUE(PollUntil(main, [&] { return main.Pending().ReplyLength() > 0; }));
            EXPECT_TRUE(h.ScriptDone());
        });
}

TEST_F(RoadTest, ExitWhileAnAnswerIsAwaitedEndsTheWaitWithoutAnError)
{
    StartSim({"--delay", "300"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            BACnetTreeObject record = Describe(main, device);
            record.property = 77;
            // Twenty turns in, the request is out and the 300 ms delay has not yet passed, so the
            // exit lands in the middle of the wait.
            OnTurn(main, 20, [&] { h.Command(main, ID_MENU_EXIT); });
            // The result is false because no answer was taken, yet the error list stays empty:
            // leaving is not reported as a time-out.
            EXPECT_FALSE(main.ReadProperty(false, &record, true, false, 0));
            EXPECT_TRUE(g_bShuttingDown);
            EXPECT_TRUE(main.EndRequested());
            EXPECT_EQ(main.Tree().GetCount(), 0);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
        });
    // The file is read back after Run has returned, so it shows what the exit left on disk rather
    // than what the program held in memory.
    AppSettings stored;
    ASSERT_TRUE(stored.LoadSettings((productFolder + "Settings.xml").c_str()));
    EXPECT_EQ(stored.started, 0);
}

TEST_F(RoadTest, ClearingTheTreeWhileAnAnswerIsAwaitedPlacesItNowhere)
{
    StartSim({"--delay", "300"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            BACnetTreeObject record = Describe(main, device);
            record.property = 77;
            constexpr int kClear = 40001;
            // Mapping the clearing to a command lets it arrive through the message queue during
            // the wait, as an operator's choice would.
            main.MapCommand(kClear, [&] { main.Tree().DeleteAllItems(); });
            OnTurn(main, 20, [&] { h.Command(main, kClear); });
            // The answer itself came in, so the read counts as successful even though there was no
            // item left to put it under.
            EXPECT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            EXPECT_EQ(main.Tree().GetCount(), 0);
            // The record still holds the handle of the deleted item, so code that resumes after a
            // wait must test a handle with IsValid before using it.
            EXPECT_FALSE(main.Tree().IsValid(record.deviceItem));
            EXPECT_NE(DebugLog().find(
                          "FYI. Unsolicited answer, property_identifier=[77] is not placed in the tree"),
                      std::string::npos);

            // Found again by its keys when the device came back meanwhile.
            constexpr int kBack = 40002;
            main.MapCommand(kBack,
                            [&]
                            {
                                // The device is deleted and added again in one command, so when
                                // the answer arrives the old handle is dead but an item with the
                                // same type, instance and address exists.
                                main.Tree().DeleteAllItems();
                                main.AddObjectItem({}, 8, 1001, 0, NETWORK_BACNET_IP, roadtest::kDeviceIP,
                                                   nullptr, nullptr);
                            });
            // The first half left the tree empty, so the device is put back by hand before it can
            // be described.
            BACnetTreeObject again =
                Describe(main, main.AddObjectItem({}, 8, 1001, 0, NETWORK_BACNET_IP, roadtest::kDeviceIP,
                                                  nullptr, nullptr));
            again.property = 77;
            OnTurn(main, 20, [&] { h.Command(main, kBack); });
            EXPECT_TRUE(main.ReadProperty(false, &again, true, false, 0));
            // The item is looked up afresh, because the one described above was deleted during the
            // wait.
            const ui::TreeItem back = DeviceItem(main);
            ASSERT_TRUE(back);
            EXPECT_EQ(ChildText(main, back, "object_name"), "object_name: Simulated Device");
        });
}

// A device behind a broadcast management device: its I-Am comes forwarded (a
// Forwarded-NPDU from the forwarder's own address) naming the device's B/IP
// address, here at another port than the program's. The device is filed at that
// address and port and asked there, by the road and by the operator's dialog,
// and its answers are taken.
TEST_F(RoadTest, AForwardedDeviceIsFiledAndAskedAtTheAddressAndPortItsForwarderNames)
{
    // The draw is repeated until the port differs from the program's own. With equal ports, a
    // request sent to the default port would reach the device too and the test would prove
    // nothing.
    do
        simPort = QuarrowTest::FreeUdpPort("127.0.0.2");
    while (simPort == port);
    StartSim();
    UdpSocket forwarder;
    ASSERT_TRUE(forwarder.Open("127.0.0.1", QuarrowTest::FreeUdpPort("127.0.0.3"), "127.0.0.3"));
    Run(
        [&](CQuarrowDlg& main)
        {
            uint8_t iAm[64];
            const HCWBACnetAPI::BACnetPrimitiveObjectIdentifier id(8, deviceInstance);
            const uint16_t length = main.Api().IAm(iAm, sizeof iAm, &id, 260, 1476, false);
            ASSERT_GT(length, 0);
            // The header is ten octets: the B/IP type, function 4 for Forwarded-NPDU, a two-octet
            // length, then the device's address and port, high octet first. Port 47809, for
            // example, goes out as 0xBA 0xC1. The high length octet can stay 0, since the message
            // is at most 10 + 64 octets.
            std::vector<uint8_t> datagram = {
                0x81, 0x04, 0, static_cast<uint8_t>(10 + length),  127,
                0,    0,    2, static_cast<uint8_t>(simPort >> 8), static_cast<uint8_t>(simPort)};
            datagram.insert(datagram.end(), iAm, iAm + length);
            ASSERT_GT(forwarder.SendTo("127.0.0.1", port, datagram.data(), static_cast<int>(datagram.size())),
                      0);
            ui::TreeItem device;
            // The lambda assigns as well as tests, so the item found by the last poll is kept for
            // the checks below. Discover is not called, so the forwarded I-Am is the only
            // announcement the test supplies.
            ASSERT_TRUE(PollUntil(main, [&] { return bool(device = DeviceItem(main)); }));
            EXPECT_EQ(ChildText(main, device, "IP Address"),
                      "IP Address: 127.0.0.2:" + std::to_string(simPort));

            BACnetTreeObject list = Describe(main, device);
            list.property = 76;
            // The simulator listens only on the port named in the forwarded message, so an answer
            // shows that the request went to that port and not to the forwarder.
            EXPECT_TRUE(main.ReadProperty(false, &list, true, false, 0));
            EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "analog_input", 1));

            main.Tree().SelectItem(device);
            h.ExpectDialog("Read Property",
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               Choose(d, CReadPropertyDlg::IDC_PROPERTY, "object_name (77)");
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_READPROPERTY);
            h.RunPending();
            EXPECT_EQ(ChildText(main, device, "object_name"), "object_name: Simulated Device");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            // Checked again after the answers, which come straight from the device: they must not
            // replace the address and port taken from the forwarded I-Am.
            EXPECT_EQ(ChildText(main, device, "IP Address"),
                      "IP Address: 127.0.0.2:" + std::to_string(simPort));
        });
}

TEST_F(RoadTest, ThePeerDeviceAnswersAndItsLongObjectListIsReadByIndex)
{
    // When the peer cannot be started the test is skipped, not failed, so the suite still runs on
    // a machine without it.
    if (!StartNpmDevice({"--objects", "analog-input:300"}))
        GTEST_SKIP() << "the npm test peers are unavailable";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            main.Tree().SelectItem(device);
            h.ExpectDialog("Read Property",
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               Choose(d, CReadPropertyDlg::IDC_PROPERTY, "object_name (77)");
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_READPROPERTY);
            h.RunPending();
            EXPECT_EQ(ChildText(main, device, "object_name"), "object_name: Peer Device 1234");

            BACnetTreeObject list = Describe(main, device);
            list.property = 76;
            // An object identifier takes five octets in the answer, so 300 of them need 1500, more
            // than the 1476 of the largest B/IP APDU. The peer aborts the whole list, and the read
            // returns true only through the reads by index.
            EXPECT_TRUE(main.ReadProperty(false, &list, true, false, 0));
            EXPECT_TRUE(FindChildFyiNote(main.Tree(), device, 2));
            EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "analog_input", 300));
            // The abort stays listed although the fall-back succeeded, so an empty error list
            // cannot be expected here.
            EXPECT_EQ(main.ErrorList().List().GetItemText(0, 2).rfind("Abort::segmentation_not_supported", 0),
                      0u);
        });
}

} // namespace

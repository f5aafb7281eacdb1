// Who-Is, discovery, refresh and reading by index, end to end: the program, headless,
// against several bacnet-sim devices, the npm peer device and scripted devices over
// real UDP on loopback; and the operator's side of the commands without a network.
#include "tests/app/SimsTestSupport.h"

#include "app/commands/MainCommands.h"
#include "app/dialogs/AddObjectDlg.h"
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/ReadPropertyIndexDlg.h"
#include "app/dialogs/WhoIsDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/discovery/ReportUpdate.h"
#include "app/notes/FYIMessages.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/tree/DeviceTree.h"
#include "platform/ui/ListControl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>

using roadtest::RoadTest;

namespace
{

// The dump with the device blocks under each network in order of their texts:
// devices answer a Who-Is in no fixed order.
std::string SortDevices(const std::string& dump)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < dump.size();)
    {
        const size_t end = dump.find('\n', at);
        const size_t next = end == std::string::npos ? dump.size() : end + 1;
        lines.push_back(dump.substr(at, next - at));
        at = next;
    }
    std::string out;
    for (size_t i = 0; i < lines.size();)
    {
        if (lines[i].rfind("\t\tdevice: ", 0) != 0)
        {
            out += lines[i++];
            continue;
        }
        std::vector<std::string> blocks;
        while (i < lines.size() && lines[i].rfind("\t\tdevice: ", 0) == 0)
        {
            std::string block = lines[i++];
            while (i < lines.size() && lines[i].rfind("\t\t\t", 0) == 0)
                block += lines[i++];
            blocks.push_back(block);
        }
        std::sort(blocks.begin(), blocks.end());
        for (const std::string& b : blocks)
            out += b;
    }
    return out;
}

std::string ExpectedPath(const std::string& name)
{
    return std::string(QUARROW_SOURCE_DIR) + "/tests/app/data/" + name;
}

// The expected dump; QUARROW_WRITE_EXPECTED=1 writes the actual one in its place
// (to be reviewed by hand before it is committed).
void ExpectDump(const std::string& actual, const std::string& name)
{
    if (const char* write = std::getenv("QUARROW_WRITE_EXPECTED"); write && std::string(write) == "1")
    {
        std::ofstream(ExpectedPath(name), std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, apptest::ReadFile(ExpectedPath(name)));
}

// Several devices behind one broadcast domain: bacnet-sim at 127.0.0.2 (the road
// test's device) and more at the following addresses, reached through the relay.
class DiscoveryTest : public simstest::SimsTest
{
  protected:
    std::string Dump(CQuarrowDlg& main)
    {
        std::FILE* file = std::tmpfile();
        main.DumpTreeText(file, main.Tree().GetRootItem(), 0);
        std::string text(static_cast<size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        return text;
    }

    // The item at a path of texts from the top.
    static ui::TreeItem Item(CQuarrowDlg& main, const std::vector<std::string>& path)
    {
        ui::TreeItem at{};
        for (const std::string& text : path)
        {
            ui::TreeItem c = main.Tree().GetChildItem(at);
            while (c && main.Tree().GetItemText(c) != text)
                c = main.Tree().GetNextSiblingItem(c);
            if (!c)
                return {};
            at = c;
        }
        return at;
    }
};

TEST_F(DiscoveryTest, DiscoveringAllFindsEveryAnsweringDeviceAndReadsItWhole)
{
    StartSim();
    StartMoreSim("127.0.0.3",
                 {"--instance", "2002", "--no-rpm", "--ai", "1", "--ao", "0", "--bi", "0", "--bv", "1"});
    StartMoreSim("127.0.0.4", {"--instance", "3003", "--abort-above", "200", "--ai", "40", "--ao", "0",
                               "--bi", "0", "--bv", "0"});
    StartMoreSim("127.0.0.5", {"--instance", "4004", "--silent"});
    StartMoreSim("127.0.0.6",
                 {"--instance", "5005", "--odd-values", "--ai", "0", "--ao", "0", "--bi", "0", "--bv", "0"});
    StartRelay({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"});
    theSettings.bEnableReadObjectIndex = 1;
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    Run(
        [&](CQuarrowDlg& main)
        {
            EXPECT_TRUE(main.OnDiscover(true, {}, true));
            EXPECT_EQ(theSettings.discoverDevices, 0);
            EXPECT_EQ(theSettings.discoverNetwork, 65535);
            EXPECT_FALSE(main.IsBusy());
            const std::string dump = SortDevices(Dump(main));
            ExpectDump(dump, "discovery_sims.txt");
            // The long list was read by index, the device without ReadPropertyMultiple one by one.
            const ui::TreeItem net = Item(main, {"BACnet IP", "Network: 0 - Local area network"});
            EXPECT_TRUE(
                FindChildFyiNote(main.Tree(), FindChildByNumber(main.Tree(), net, "device", 3003), 2));
            EXPECT_TRUE(
                FindChildFyiNote(main.Tree(), FindChildByNumber(main.Tree(), net, "device", 2002), 9));
            EXPECT_FALSE(FindChildByNumber(main.Tree(), net, "device", 4004));
            // Values of unusual kinds each reach the tree under their own names.
            const std::string odd = "trend_log: 100  (ODD-100)";
            for (const char* text : {"log_device_object_property: [0] 00000001,[1] 55,[3] 0200138D",
                                     "log_buffer: Error (property, read_access_denied)", "property_4194: 7",
                                     "property_65613: 100.000"})
                EXPECT_TRUE(Item(main, {"BACnet IP", "Network: 0 - Local area network",
                                        "device: 5005  (Simulated Device)", odd, text}))
                    << text;
        });
}

TEST_F(DiscoveryTest, DiscoveringThePeerDeviceReadsItWhole)
{
    if (!StartNpmDevice({"--objects", "analog-input:2,binary-value:1"}))
        GTEST_SKIP() << "the npm test peers are unavailable";
    StartRelay({"127.0.0.2"});
    Run(
        [&](CQuarrowDlg& main)
        {
            EXPECT_TRUE(main.OnDiscover(true, {}, true));
            ExpectDump(SortDevices(Dump(main)), "discovery_peer.txt");
        });
}

// The operator's Discover with nothing selected: the dialog asks for the devices, and
// the Who-Is goes out although the window is busy with the discovery itself.
TEST_F(DiscoveryTest, TheOperatorsDiscoverFindsTheDevicesItsDialogAsksFor)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    StartRelay({"127.0.0.2"});
    Run(
        [&](CQuarrowDlg& main)
        {
            main.Tree().SelectItem({});
            h.ExpectDialog(CComandDiscoveryDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               for (int id : {CComandDiscoveryDlg::IDC_DISCOVER_DEVICES,
                                              CComandDiscoveryDlg::IDC_DISCOVER_OBJECTS})
                                   d.GetItem<ui::CheckBox>(id)->SetCheck(1);
                               h.Click(d, ui::IDOK);
                           });
            EXPECT_TRUE(main.OnDiscover(false, {}, false));
            EXPECT_FALSE(main.IsBusy());
            const ui::TreeItem net = Item(main, {"BACnet IP", "Network: 0 - Local area network"});
            const ui::TreeItem device = FindChildByNumber(main.Tree(), net, "device", 1001);
            ASSERT_TRUE(device) << Dump(main);
            EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "analog_input", 1)) << Dump(main);
        });
}

// The test clock moves by the real time the program's waits took, and no more: a wait
// of the program lasts at least as long in real time as on the test clock, with frames
// on the links ending its turns early, so a device's answer has the time to come that
// it has on a real clock however loaded the machine is.
TEST_F(DiscoveryTest, TheTestClockRunsNoFasterThanRealTime)
{
    StartSim();
    StartRelay({"127.0.0.2"});
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::Millis clockStart = h.GetClock().Now();
            const auto realStart = std::chrono::steady_clock::now();
            // Who-Is broadcasts through the relay while the program waits: answers end turns early.
            for (int i = 0; i < 3; ++i)
            {
                main.WhoIs(0, 0, 4194303, true);
                main.WaitSeconds(1);
            }
            const auto real =
                std::chrono::duration_cast<ui::Millis>(std::chrono::steady_clock::now() - realStart);
            const ui::Millis onClock = h.GetClock().Now() - clockStart;
            EXPECT_GE(onClock, ui::Millis(2000)); // three waits of 1 s: each 0 to 1 s
            EXPECT_LE(onClock, real);
            EXPECT_EQ(relay->Forwarded(), 3);
        });
}

// ---- the object list element by element, from a scripted device ----

struct ByIndex
{
    const char* name;
    uint32_t count;                  // element 0's answer
    uint32_t start;                  // 0: the count is read first; else the elements from here
    uint32_t answerUpTo;             // the elements the device answers
    size_t exitAfter;                // the exit command once this many requests arrived (0: never)
    std::vector<int64_t> sent;       // the indexes requested, in order
    std::vector<std::string> errors; // the error list's descriptions, newest first
    uint32_t listEnd = UINT32_MAX;   // elements past it are answered invalid-array-index
};

const std::string kTimedOut = "Request timed out";
const std::string kNotAnswering = "Device not answering";

void PrintTo(const ByIndex& b, std::ostream* os)
{
    *os << b.name;
}

class ByIndexTest : public DiscoveryTest, public ::testing::WithParamInterface<ByIndex>
{
};

TEST_P(ByIndexTest, TheObjectListIsReadElementByElementInOrder)
{
    const ByIndex& b = GetParam();
    discoverytest::ScriptedListDevice scripted("127.0.0.3", port, 5005, b.count, b.answerUpTo, b.listEnd);
    ASSERT_TRUE(scripted.Ready());
    Run(
        [&](CQuarrowDlg& main)
        {
            const uint8_t ip[4] = {127, 0, 0, 3};
            const ui::TreeItem device =
                main.AddObjectItem({}, 8, 5005, 0, NETWORK_BACNET_IP, ip, nullptr, nullptr);
            BACnetTreeObject record = Describe(main, device);
            bool exited = false;
            main.SetTurnWaiter(roadtest::RealTimeTurns(main, testClock,
                                                       [&]
                                                       {
                                                           if (b.exitAfter > 0 && !exited &&
                                                               scripted.RequestCount() >= b.exitAfter)
                                                           {
                                                               exited = true;
                                                               h.Command(main, ID_MENU_EXIT);
                                                           }
                                                       }));
            main.ReadObjectListByIndex(&record, b.start == 0 ? 0 : b.count, b.start);
            EXPECT_EQ(scripted.Requests(), b.sent);
            EXPECT_EQ(exited, b.exitAfter > 0);
            if (exited)
                return;
            for (uint32_t i = 1; i <= std::min({b.count, b.answerUpTo, b.listEnd}); ++i)
                EXPECT_TRUE(FindChildByNumber(main.Tree(), device, "analog_input", i)) << i;
            EXPECT_TRUE(FindChildFyiNote(main.Tree(), device, 2));
            EXPECT_FALSE(FindChildFyiNote(main.Tree(), device, 3));
            ui::ListControl& errors = main.ErrorList().List();
            std::vector<std::string> descriptions;
            for (int i = 0; i < errors.GetItemCount(); ++i)
                descriptions.push_back(errors.GetItemText(i, 2));
            EXPECT_EQ(descriptions, b.errors);
            // The device that stopped answering is named once, with the reads not sent.
            if (!b.errors.empty() && b.errors.front() == kNotAnswering)
            {
                EXPECT_NE(errors.GetItemText(0, 3).find("Device Address:\t5005\nThe device did not answer 3 "
                                                        "requests in a row: the " +
                                                        std::to_string(b.count - b.sent.back()) +
                                                        " further reads of it were skipped."),
                          std::string::npos)
                    << errors.GetItemText(0, 3);
            }
        });
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ByIndexTest,
    ::testing::Values(
        ByIndex{"ThreeObjects", 3, 0, 3, 0, {0, 1, 2, 3}, {}}, ByIndex{"EmptyList", 0, 0, 0, 0, {0}, {}},
        ByIndex{"StopsAnsweringAtTheEnd",
                5,
                0,
                2,
                0,
                {0, 1, 2, 3, 4, 5},
                {kNotAnswering, kTimedOut, kTimedOut, kTimedOut}},
        // After three time-outs in a row the rest of the list is not asked for.
        ByIndex{"StopsAnsweringHalfWay",
                2000,
                0,
                2,
                0,
                {0, 1, 2, 3, 4, 5},
                {kNotAnswering, kTimedOut, kTimedOut, kTimedOut}},
        // A list shorter than its count ends at the first element it does not hold.
        ByIndex{"EndsAtTheFirstInvalidIndex",
                6,
                0,
                6,
                0,
                {0, 1, 2, 3, 4},
                {"Error:INVALID_ARRAY_INDEX - An array element was accessed with an index outside "
                 "the bounds of the array."},
                3},
        // 65539 keeps its upper bits: a 16-bit count would end after element 3.
        // The request the exit comes at is left unanswered, so the exit
        // always lands while the walk waits for it.
        ByIndex{"CountAboveSixteenBits", 65539, 0, 3, 5, {0, 1, 2, 3, 4}, {}},
        ByIndex{"IndexPastSixteenBits", 70000, 65534, 65536, 4, {65534, 65535, 65536, 65537}, {}}),
    [](const ::testing::TestParamInfo<ByIndex>& info) { return std::string(info.param.name); });

// ---- a device that stops answering during a run ----

struct StopsAnswering
{
    const char* name;
    std::vector<std::string> options; // more options of the device that stops answering
    int answered;                     // the requests it answers before it falls silent
    bool refresh;                     // the run is a refresh of the tree a first walk read whole
    uint64_t skipped;                 // its reads not sent after the third time-out
};

void PrintTo(const StopsAnswering& c, std::ostream* os)
{
    *os << c.name;
}

class StopsAnsweringTest : public DiscoveryTest, public ::testing::WithParamInterface<StopsAnswering>
{
  protected:
    static size_t CountLines(QuarrowTest::PeerProcess& sim)
    {
        size_t n = 0;
        while (!sim.ReadLine(200).empty())
            ++n;
        return n;
    }
};

TEST_P(StopsAnsweringTest, TheRestOfTheDeviceIsSkippedOnceAndTheOthersAreReadWhole)
{
    const StopsAnswering& c = GetParam();
    StartSim();
    std::vector<std::string> options = {"--instance", "2002", "--ai",           "6",
                                        "--ao",       "0",    "--bi",           "0",
                                        "--bv",       "0",    "--silent-after", std::to_string(c.answered)};
    options.insert(options.end(), c.options.begin(), c.options.end());
    StartMoreSim("127.0.0.3", options);
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            // The device that stops answering comes first: the other one is read after it.
            const uint8_t silentIP[4] = {127, 0, 0, 3};
            main.AddObjectItem({}, 8, 2002, 0, NETWORK_BACNET_IP, silentIP, nullptr, nullptr);
            main.AddObjectItem({}, 8, 1001, 0, NETWORK_BACNET_IP, roadtest::kDeviceIP, nullptr, nullptr);
            const ui::TreeItem net = Item(main, {"BACnet IP", "Network: 0 - Local area network"});
            theSettings.discoverDeviceProperties = 1;
            theSettings.discoverObjects = 1;
            theSettings.discoverObjectProperties = 1;
            EXPECT_TRUE(main.OnDiscover(true, net, false));
            if (c.refresh)
            {
                EXPECT_TRUE(main.Refresh(true, FindChildByNumber(main.Tree(), net, "device", 2002), 8));
            }
            EXPECT_FALSE(main.IsBusy());

            ui::ListControl& errors = main.ErrorList().List();
            std::vector<std::string> descriptions;
            for (int i = 0; i < errors.GetItemCount(); ++i)
                descriptions.push_back(errors.GetItemText(i, 2));
            // The newest entries: the device named once after its three time-outs (its own
            // answers before may have added others). After the first, the program no
            // longer vouches for the device at its address: the next reads ask which
            // device is there, and the silence is told once as the device not found.
            descriptions.resize(std::min<size_t>(descriptions.size(), 3));
            EXPECT_EQ(descriptions,
                      (std::vector<std::string>{kNotAnswering, kDeviceNotFoundText, kTimedOut}));
            int timeOuts = 0;
            for (int i = 0; i < errors.GetItemCount(); ++i)
                timeOuts += errors.GetItemText(i, 2) == kTimedOut ||
                            errors.GetItemText(i, 2) == kNotAnswering ||
                            errors.GetItemText(i, 2) == kDeviceNotFoundText;
            EXPECT_EQ(timeOuts, 3);
            EXPECT_EQ(errors.GetItemText(0, 3),
                      "Network Type:\tIP\nNetwork:\t\t0\nDevice Address:\t2002\nThe "
                      "device did not answer 3 requests in a row: the " +
                          std::to_string(c.skipped) + " further reads of it were skipped.");
            // Nothing more went to it after the third time-out: the read that went
            // unanswered, then twice the identity read and the Who-Is of a check.
            EXPECT_EQ(CountLines(*sims.back()), static_cast<size_t>(c.answered) + 5);
            // The other device was read whole: its identifier twice (its own instance and
            // the wildcard), its device, list and eight objects, and as much again but the
            // identifier by the refresh.
            EXPECT_EQ(CountLines(*device), c.refresh ? 21u : 12u);
            const ui::TreeItem other = FindChildByNumber(main.Tree(), net, "device", 1001);
            EXPECT_TRUE(FindChildByName(main.Tree(), FindChildByNumber(main.Tree(), other, "binary_value", 2),
                                        "present_value"));
        });
}

INSTANTIATE_TEST_SUITE_P(Runs, StopsAnsweringTest,
                         ::testing::Values(
                             // Each device was added at an address from outside the run: the reads
                             // of its identifier that confirm it there (its own instance, then the
                             // wildcard) come first, once. After the first time-out each read asks
                             // which device is there first, and finds none.
                             // The device and its list answered; object 1 times out, objects 2 and
                             // 3 are not found.
                             StopsAnswering{"DiscoveryWalk", {}, 4, false, 3},
                             // Its properties one by one, as a device without ReadPropertyMultiple is read.
                             // The rejected ReadPropertyMultiple and three of the eighteen required
                             // properties answered; the other twelve and the object list are skipped.
                             StopsAnswering{"PropertiesOneByOne", {"--no-rpm"}, 6, false, 13},
                             // The first walk's eight answers, then the device.
                             StopsAnswering{"Refresh", {}, 11, true, 3}),
                         [](const ::testing::TestParamInfo<StopsAnswering>& info)
                         { return std::string(info.param.name); });

// ---- refresh ----

TEST_F(DiscoveryTest, RefreshRereadsValuesInPlaceAndAddsNothing)
{
    StartSim();
    StartRelay({"127.0.0.2"});
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(main.OnDiscover(true, {}, true));
            const std::string discovered = Dump(main);
            const ui::TreeItem device = DeviceItem(main);
            const ui::TreeItem ai1 = FindChildByNumber(main.Tree(), device, "analog_input", 1);
            ASSERT_TRUE(ai1);
            // A stale value, and a property the tree no longer shows.
            const ui::TreeItem value = FindChildByName(main.Tree(), ai1, "present_value");
            ASSERT_TRUE(value);
            const std::string fresh = main.Tree().GetItemText(value);
            main.Tree().SetItemText(value, "present_value: stale");
            main.Tree().DeleteItem(FindChildByName(main.Tree(), ai1, "description"));
            const unsigned count = main.Tree().GetCount();
            DeviceLines();

            main.Tree().SelectItem(device);
            EXPECT_TRUE(main.Refresh(true, Item(main, {"BACnet IP"}), 8));
            EXPECT_EQ(main.Tree().GetItemText(value), fresh);
            EXPECT_FALSE(FindChildByName(main.Tree(), ai1, "description"));
            EXPECT_EQ(main.Tree().GetCount(), count);
            EXPECT_TRUE(main.AllowInsert());
            EXPECT_FALSE(main.IsBusy());
            int multiple = 0;
            for (const std::string& line : DeviceLines())
                multiple += line.find("read-property-multiple") != std::string::npos ? 1 : 0;
            EXPECT_EQ(multiple, 9);           // the device and its eight objects
            EXPECT_EQ(relay->Forwarded(), 2); // the discovery's Who-Is and the network's

            // The report's "present values only": one read of present_value per object.
            UpdateTreeForReport(main, 1);
            int presentValues = 0;
            for (const std::string& line : DeviceLines())
                presentValues += line.find("read-property-multiple") != std::string::npos &&
                                         line.find("property=85") != std::string::npos
                                     ? 1
                                     : 0;
            EXPECT_EQ(presentValues, 8);
            EXPECT_EQ(main.Tree().GetCount(), count);
            // With ReadPropertyMultiple disabled, each present value is read with ReadProperty.
            theSettings.bEnableReadPropertyMultipleGlobal = 0;
            main.Tree().SetItemText(value, "present_value: stale");
            UpdateTreeForReport(main, 1);
            theSettings.bEnableReadPropertyMultipleGlobal = 1;
            presentValues = 0;
            for (const std::string& line : DeviceLines())
                presentValues += line.find(" read-property ") != std::string::npos &&
                                         line.find("property=85") != std::string::npos
                                     ? 1
                                     : 0;
            EXPECT_EQ(presentValues, 8);
            EXPECT_EQ(main.Tree().GetItemText(value), fresh);

            // A record that names no device is never read: that would be a broadcast.
            EXPECT_TRUE(main.Refresh(true, Item(main, {"BACnet IP"}), 85));
            const uint8_t broadcast[4] = {255, 255, 255, 255};
            const ui::TreeItem byHand =
                main.AddObjectItem({}, 8, 77, 0, NETWORK_BACNET_IP, broadcast, nullptr, nullptr);
            EXPECT_TRUE(main.Refresh(true, byHand, 8));
            BACnetTreeObject handRecord = Describe(main, byHand);
            handRecord.property = 77;
            EXPECT_FALSE(main.RefreshDevice(&handRecord));
            EXPECT_TRUE(DeviceLines().empty());
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            (void)discovered;
        });
}

TEST_F(DiscoveryTest, OperatorsRefreshOfATreeWithoutDevicesShowsTheNoDevicesNote)
{
    StartSim();
    Run(
        [&](CQuarrowDlg& main)
        {
            // The standing notes at the top do not count as something to refresh.
            theFYIMessages.AddFYITreeItem(&main.Tree(), {}, 21);
            theFYIMessages.AddFYITreeItem(&main.Tree(), {}, 6);
            main.Tree().SelectItem(main.Tree().GetRootItem());
            h.ExpectDialog("FYI #006", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            h.Command(main, IDC_BUTTON_REFRESH);
            h.RunPending();
            // With a device, nothing selected: FYI 13; with a selection, the Refresh dialog.
            main.AddObjectItem({}, 8, 1001, 0, NETWORK_BACNET_IP, roadtest::kDeviceIP, nullptr, nullptr);
            main.Tree().SelectItem({});
            h.ExpectDialog("FYI #013", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            EXPECT_FALSE(main.Refresh(false, {}, 8));
            main.Tree().SelectItem(DeviceItem(main));
            h.ExpectDialog("Refresh", [&](ui::Dialog& d) { h.Click(d, ui::IDCANCEL); });
            EXPECT_FALSE(main.Refresh(false, {}, 8));
            EXPECT_TRUE(DeviceLines().empty());
            EXPECT_EQ(main.GetTreeValueText(nullptr), "Error");
            BACnetTreeObject id = Describe(main, DeviceItem(main));
            id.type = ItemDeviceProperty;
            id.property = 75;
            EXPECT_EQ(main.GetTreeValueText(&id), "Device (1001)");
        });
}

// ---- devices added by hand: no confirmed request to every device ----

TEST_F(DiscoveryTest, AWriteToADeviceAddedByHandIsRefusedAndReachesNoDevice)
{
    // Two devices with the same object behind the relay, which carries every
    // broadcast of the program to both.
    StartSim({"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    StartMoreSim("127.0.0.3", {"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    StartRelay({"127.0.0.2", "127.0.0.3"});
    Run(
        [&](CQuarrowDlg& main)
        {
            // Device 1001 and its analog output 1 added by hand, the IP address left
            // as the dialog proposes it (255.255.255.255).
            AddByHand(main, "analog_output (1)", 1001, 1);
            const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), DeviceItem(main), "analog_output", 1);
            ASSERT_TRUE(ao1);

            // The Write command on one of its properties refuses before it asks for a
            // value; a silent write and an automatic read (the read-back, a refresh)
            // send nothing either.
            main.Tree().SelectItem(FindChildByName(main.Tree(), ao1, "object_identifier"));
            h.ExpectMessageBox(kAddressUnknownText, ui::IDOK);
            h.Command(main, ID_ADVANCED_WRITE);
            h.RunPending();
            BACnetTreeObject record = Describe(main, ao1);
            record.property = 85;
            h.ExpectMessageBox(kAddressUnknownText, ui::IDOK);
            EXPECT_FALSE(main.WriteProperts(&record, 8, 0, true));
            EXPECT_FALSE(main.ReadProperty(false, &record, true, false, 0));
            main.WaitSeconds(1);
            EXPECT_EQ(relay->Forwarded(), 0);
            EXPECT_TRUE(DeviceLines().empty());
            EXPECT_EQ(sims[0]->ReadLine(200), "");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);

            // The operator's own Read Property may ask every device: the first answer
            // ends the request, with no time-out. Both devices answer the Who-Is for
            // their one instance, so the error list tells the second address, and
            // nothing else.
            h.ExpectDialog(CReadPropertyDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               auto* properties = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_PROPERTY);
                               properties->SetCurSel(properties->FindStringExact(-1, "present_value (85)"));
                               ASSERT_GE(properties->GetCurSel(), 0);
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, IDC_READ_PROPERTY_COMMAND);
            h.RunPending();
            EXPECT_EQ(relay->Forwarded(), 1);
            ui::ListControl& errors = main.ErrorList().List();
            EXPECT_TRUE(PollUntil(main, [&] { return errors.GetItemCount() > 0; }));
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceSecondAddressText);
            EXPECT_TRUE(FindChildByName(main.Tree(), ao1, "present_value"));
        });
}

// ---- the operator's read of a device whose address is not known ----

TEST_F(DiscoveryTest, ABroadcastReadFindsTheNamedDeviceFirstAndNoItemTakesAnotherDevicesAddress)
{
    // Device 1001 at 127.0.0.2 and device 2002 at 127.0.0.3, each with an analog
    // output 1, behind the relay; the tree starts without devices.
    StartSim({"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    StartMoreSim("127.0.0.3", {"--instance", "2002", "--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    StartRelay({"127.0.0.2", "127.0.0.3"});
    const auto linesOf = [](QuarrowTest::PeerProcess& sim)
    {
        std::string all;
        for (std::string line; !(line = sim.ReadLine(200)).empty();)
            all += line + "\n";
        return all;
    };
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            // Read Property with nothing selected: the address left as proposed
            // (255.255.255.255), the device, analog output 1 and present_value named.
            const auto readBroadcast = [&](uint32_t instance)
            {
                h.ExpectDialog(CReadPropertyDlg::kCaption,
                               [&, instance](ui::Dialog& d)
                               {
                                   h.RunFor(ui::Millis(1));
                                   d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)
                                       ->SetWindowText(std::to_string(instance));
                                   auto* types = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_OBJECT_TYPE);
                                   types->SetCurSel(types->FindStringExact(-1, "analog_output (1)"));
                                   d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("1");
                                   auto* properties = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_PROPERTY);
                                   properties->SetCurSel(
                                       properties->FindStringExact(-1, "present_value (85)"));
                                   h.Click(d, ui::IDOK);
                               });
                main.Tree().SelectItem({});
                h.Command(main, IDC_READ_PROPERTY_COMMAND);
                h.RunPending();
            };

            // Device 3003 does not exist: its Who-Is goes unanswered, the read is not
            // sent, the operator is told, and no item is made with the address of a
            // device that answered something else.
            readBroadcast(3003);
            EXPECT_EQ(relay->Forwarded(), 1);
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_FALSE(main.HasDeviceItems()) << Dump(main);
            // A Write to it afterwards, named as the read named it, reaches no device.
            BACnetTreeObject ghost;
            ghost.type = ItemObjectProperty;
            ghost.networkType = NETWORK_BACNET_IP;
            ghost.deviceInstance = 3003;
            ghost.objectType = 1;
            ghost.objectInstance = 1;
            ghost.property = 85;
            ghost.FindTreeItem(&main.Tree());
            h.ExpectMessageBox(kAddressUnknownText, ui::IDOK);
            EXPECT_FALSE(main.WriteProperts(&ghost, 8, 4, true));
            main.WaitSeconds(1);
            for (QuarrowTest::PeerProcess* sim : {device.get(), sims[0].get()})
            {
                const std::string lines = linesOf(*sim);
                EXPECT_NE(lines.find("who-is"), std::string::npos) << lines;
                EXPECT_EQ(lines.find("read-property"), std::string::npos) << lines;
                EXPECT_EQ(lines.find("write-property"), std::string::npos) << lines;
            }

            // Device 2002 answers its Who-Is from 127.0.0.3: the read goes there alone
            // and its answer is placed under that device, with that address.
            readBroadcast(2002);
            EXPECT_EQ(relay->Forwarded(), 2);
            EXPECT_EQ(errors.GetItemCount(), 1);
            const ui::TreeItem device2002 = FindChildByNumber(
                main.Tree(), Item(main, {"BACnet IP", "Network: 0 - Local area network"}), "device", 2002);
            ASSERT_TRUE(device2002) << Dump(main);
            EXPECT_EQ(ChildText(main, device2002, "IP Address"), "IP Address: 127.0.0.3");
            const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), device2002, "analog_output", 1);
            ASSERT_TRUE(ao1);
            EXPECT_TRUE(FindChildByName(main.Tree(), ao1, "present_value"));
            EXPECT_FALSE(FindChildByNumber(
                main.Tree(), Item(main, {"BACnet IP", "Network: 0 - Local area network"}), "device", 1001));
            const std::string at3 = linesOf(*sims[0]);
            EXPECT_NE(at3.find("read-property service=12"), std::string::npos) << at3;
            EXPECT_NE(at3.find("object=1,1 property=85"), std::string::npos) << at3;
            EXPECT_EQ(linesOf(*device).find("read-property"), std::string::npos);

            // Added by hand with the address the dialog proposes, the device keeps
            // the address it answered from, and a Write reaches it and no other.
            AddByHand(main, "device (8)", 2002, 0);
            EXPECT_EQ(ChildText(main, device2002, "IP Address"), "IP Address: 127.0.0.3");
            main.Tree().SelectItem(FindChildByName(main.Tree(), ao1, "present_value"));
            h.ExpectDialog(CWriteSimpleDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("77");
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_WRITE);
            h.RunPending();
            const std::string written = linesOf(*sims[0]);
            EXPECT_NE(written.find("write-property service=15"), std::string::npos) << written;
            EXPECT_NE(written.find("object=1,1 property=85"), std::string::npos) << written;
            EXPECT_EQ(linesOf(*device), "");
            EXPECT_EQ(relay->Forwarded(), 2);
            EXPECT_EQ(errors.GetItemCount(), 1);
        });
}

// ---- the exit command during a walk ----

TEST_F(DiscoveryTest, ExitDuringAWalkEndsItWithoutAnotherRequest)
{
    StartSim({"--delay", "50", "--ai", "30"});
    StartRelay({"127.0.0.2"});
    Run(
        [&](CQuarrowDlg& main)
        {
            int invokeAtExit = -1;
            const ui::Millis start = h.GetClock().Now();
            main.SetTurnWaiter(roadtest::RealTimeTurns(main, testClock,
                                                       [&]
                                                       {
                                                           // Well into the walk: after the wait for the
                                                           // I-Am answers.
                                                           if (invokeAtExit < 0 &&
                                                               h.GetClock().Now() - start >= ui::Millis(3300))
                                                           {
                                                               invokeAtExit = main.Api().GetInvokeID();
                                                               h.Command(main, ID_MENU_EXIT);
                                                           }
                                                       }));
            EXPECT_FALSE(main.OnDiscover(true, {}, true));
            EXPECT_TRUE(g_bShuttingDown);
            ASSERT_GE(invokeAtExit, 0);
            EXPECT_EQ(main.Api().GetInvokeID(), invokeAtExit);
            // Nothing else goes out once the walk has ended.
            EXPECT_FALSE(main.WhoIs(0, 0, 4194303, true));
        });
}

// ---- the operator's Who-Is and Read Property Index ----

TEST_F(DiscoveryTest, OperatorsWhoIsToOneAddressAndReadPropertyIndexInAscendingOrder)
{
    StartSim();
    Run(
        [&](CQuarrowDlg& main)
        {
            h.ExpectDialog(
                CWhoIsDlg::kCaption,
                [&](ui::Dialog& d)
                {
                    h.RunFor(ui::Millis(1));
                    EXPECT_EQ(d.GetDlgItem(CWhoIsDlg::IDC_NETWORK)->GetWindowText(), "0");
                    h.Click(d, CWhoIsDlg::IDC_IP_BROADCAST);
                    d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->SetAddress({127, 0, 0, 2});
                    h.Click(d, ui::IDOK);
                });
            h.Command(main, ID_ADVANCED_WHOIS);
            h.RunPending();
            EXPECT_TRUE(PollUntil(main, [&] { return bool(DeviceItem(main)); }));
            const ui::TreeItem device = DeviceItem(main);
            ASSERT_TRUE(device);
            DeviceLines();

            // Cancel sends nothing; Send reads the ticked properties in ascending order.
            main.Tree().SelectItem(device);
            h.ExpectDialog(ReadPropertyIndexDlg::kCaption, [&](ui::Dialog& d) { h.Click(d, ui::IDCANCEL); });
            h.Command(main, ID_ADVANCED_READPROPERTYINDEX);
            h.RunPending();
            h.ExpectDialog(ReadPropertyIndexDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               h.Click(d, ReadPropertyIndexDlg::IDC_SELECT_NONE);
                               h.RunPending();
                               auto* list =
                                   d.GetItem<ui::ListControl>(ReadPropertyIndexDlg::IDC_PROPERTY_LIST);
                               for (int row = list->GetItemCount() - 1; row >= 0; --row)
                               {
                                   const std::string id = list->GetItemText(row, 0);
                                   if (id.rfind("121 ", 0) == 0 || id.rfind("77 ", 0) == 0)
                                       list->SetCheck(row, true);
                               }
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, ID_ADVANCED_READPROPERTYINDEX);
            h.RunPending();
            std::vector<std::string> read;
            for (const std::string& line : DeviceLines())
                read.push_back(line.substr(line.find("property=")));
            EXPECT_EQ(read, (std::vector<std::string>{"property=77", "property=121"}));
            EXPECT_EQ(ChildText(main, device, "vendor_name").rfind("vendor_name: ", 0), 0u);

            // A network item names no device or object.
            main.Tree().SelectItem(main.Tree().GetParentItem(device));
            h.ExpectDialog("FYI #015", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            h.Command(main, ID_ADVANCED_READPROPERTYINDEX);
            h.RunPending();
        });
}

// ---- load: many I-Am answers at once ----

TEST_F(DiscoveryTest, AThousandIAmAnswersAtOnceAllReachTheTreeOnce)
{
    constexpr uint32_t kDevices = 1000;
    Run(
        [&](CQuarrowDlg& main)
        {
            ui::TreeItem net;
            auto devices = [&]
            {
                net = Item(main, {"BACnet IP", "Network: 0 - Local area network"});
                uint32_t count = 0;
                for (ui::TreeItem c = main.Tree().GetChildItem(net); c; c = main.Tree().GetNextSiblingItem(c))
                    count += main.Tree().GetItemText(c).rfind("device: ", 0) == 0 ? 1 : 0;
                return count;
            };
            // The operator's commands, queued before the answers come, are handled meanwhile.
            std::vector<uint32_t> seen;
            constexpr int kCommand = 40010;
            main.MapCommand(kCommand, [&] { seen.push_back(devices()); });
            for (int i = 0; i < 50; ++i)
                h.Command(main, kCommand);

            const int sender = discoverytest::BoundSocket("127.0.0.9", 0);
            ASSERT_GE(sender, 0);
            const auto start = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration sending{};
            std::atomic<bool> firstSent{false};
            std::thread send(
                [&]
                {
                    // Paced over 80 ms by the clock, so that a late wake-up is made up
                    // by the following datagrams instead of stretching the burst.
                    for (uint32_t i = 1; i <= kDevices; ++i)
                    {
                        std::this_thread::sleep_until(start + std::chrono::microseconds(80) * (i - 1));
                        const std::vector<uint8_t> d = discoverytest::IAmDatagram(i);
                        discoverytest::SendTo(sender, "127.0.0.1", port, d.data(), d.size());
                        if (i == 1)
                        {
                            firstSent = true;
                            firstSent.notify_one();
                        }
                    }
                    sending = std::chrono::steady_clock::now() - start;
                });
            // The window turns once the answers come: a sender thread that starts late
            // does not leave the commands handled before the first answer.
            firstSent.wait(false);
            const auto deadline = start + std::chrono::seconds(20);
            while (devices() < kDevices && std::chrono::steady_clock::now() < deadline)
            {
                main.Drivers().WaitForTraffic(1);
                main.Poll();
                main.PumpMessages(true);
            }
            const auto done = std::chrono::steady_clock::now();
            send.join();
            close(sender);
            ASSERT_EQ(devices(), kDevices);
            for (uint32_t i = 1; i <= kDevices; ++i)
                ASSERT_TRUE(FindChildByNumber(main.Tree(), net, "device", i)) << i;
            // Answers spread over more time are no burst: what the window did meanwhile
            // tells nothing then.
            if (sending >= std::chrono::milliseconds(100))
                GTEST_SKIP() << "the machine was too loaded to send the answers within 100 ms ("
                             << std::chrono::duration_cast<std::chrono::milliseconds>(sending).count()
                             << " ms)";
            EXPECT_TRUE(
                std::any_of(seen.begin(), seen.end(), [&](uint32_t n) { return n > 0 && n < kDevices; }))
                << "no command was handled while the answers came in: " << ::testing::PrintToString(seen);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(done - start).count();
            RecordProperty("last_device_in_tree_ms", static_cast<int>(ms));
            std::printf("1000 I-Am answers in the tree after %lld ms\n", static_cast<long long>(ms));
        });
}

// ---- the operator's discovery: the dialog's options by the selection, adding by hand ----

class DiscoverCommandTest : public apptest::MainWindowTest
{
  protected:
    void SetUp() override
    {
        apptest::MainWindowTest::SetUp();
        theSettings.bEnabledBACnetIP = 1;
        Load("FYI #021 - BBMD warring\nBACnet IP\n\tNetwork: 0 - Local area network\n\t\tdevice: 5 \n"
             "\t\t\tobject_name: D5\n\t\t\tanalog_input: 1 \n\t\t\t\tpresent_value: 1.0\n");
    }
    static int Check(ui::Dialog& d, int id) { return d.GetItem<ui::CheckBox>(id)->GetCheck(); }
};

struct Selection
{
    const char* name;
    std::vector<std::string> path; // empty: nothing selected
    int devices, deviceProperties, objects, objectProperties;
};

TEST_F(DiscoverCommandTest, TheDialogStartsWithTheOptionsOfTheSelectedItem)
{
    using D = CComandDiscoveryDlg;
    const Selection cases[] = {
        {"nothing", {}, 1, 0, 0, 0},
        {"link root", {"BACnet IP"}, 1, 0, 0, 0},
        {"device", {"BACnet IP", "Network: 0 - Local area network", "device: 5"}, 0, 1, 1, 0},
        {"device property",
         {"BACnet IP", "Network: 0 - Local area network", "device: 5", "object_name: D5"},
         0,
         1,
         1,
         0},
        {"object",
         {"BACnet IP", "Network: 0 - Local area network", "device: 5", "analog_input: 1"},
         0,
         0,
         1,
         1},
        {"object property",
         {"BACnet IP", "Network: 0 - Local area network", "device: 5", "analog_input: 1",
          "present_value: 1.0"},
         0,
         0,
         0,
         1},
        // A note is no selection.
        {"note", {"FYI #021 - BBMD warring"}, 1, 0, 0, 0},
    };
    for (const Selection& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tree().SelectItem(c.path.empty() ? ui::TreeItem{} : Item(c.path));
        h.ExpectDialog(D::kCaption,
                       [&](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           EXPECT_EQ(Check(d, D::IDC_DISCOVER_DEVICES), c.devices);
                           EXPECT_EQ(Check(d, D::IDC_DISCOVER_DEVICE_PROPERTIES), c.deviceProperties);
                           EXPECT_EQ(Check(d, D::IDC_DISCOVER_OBJECTS), c.objects);
                           EXPECT_EQ(Check(d, D::IDC_DISCOVER_OBJECT_PROPERTIES), c.objectProperties);
                           h.Click(d, ui::IDCANCEL);
                       });
        EXPECT_FALSE(main->OnDiscover(false, Tree().GetSelectedItem(), false));
        EXPECT_FALSE(main->IsBusy());
    }
    // Refused while busy, before any dialog.
    main->SetBusy(true);
    h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    EXPECT_FALSE(main->OnDiscover(false, {}, false));
    main->SetBusy(false);
}

TEST_F(DiscoverCommandTest, ADeviceAndObjectAddedByHandGoIntoTheTreeWithoutARequest)
{
    const uint8_t invokeBefore = main->Api().GetInvokeID();
    h.ExpectDialog(CComandDiscoveryDlg::kCaption,
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       h.Click(d, CComandDiscoveryDlg::IDC_MANUAL_ADD);
                   });
    h.ExpectDialog(CAddObjectDlg::kCaption,
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       auto* links = d.GetItem<ui::ComboBox>(CAddObjectDlg::IDC_NETWORK_TYPE);
                       const int mstp = links->FindStringExact(-1, "BACnet MSTP");
                       ASSERT_GE(mstp, 0);
                       h.Notify(d, CAddObjectDlg::IDC_NETWORK_TYPE, ui::Notify::SelChange, {}, mstp);
                       h.RunPending();
                       d.GetDlgItem(CAddObjectDlg::IDC_MAC_ADDRESS)->SetWindowText("1A");
                       d.GetDlgItem(CAddObjectDlg::IDC_NETWORK)->SetWindowText("7");
                       d.GetDlgItem(CAddObjectDlg::IDC_DEVICE_INSTANCE)->SetWindowText("77");
                       d.GetDlgItem(CAddObjectDlg::IDC_OBJECT_INSTANCE)->SetWindowText("3");
                       h.Click(d, ui::IDOK);
                   });
    main->Tree().SelectItem({});
    h.Command(*main, IDC_BUTTON_DISCOVER);
    h.RunPending();
    const ui::TreeItem device = Item({"BACnet MSTP", "Network: 7", "device: 77 "});
    ASSERT_TRUE(device);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), device, "MAC (hex)")), "MAC (hex): 1A");
    EXPECT_TRUE(FindChildByNumber(Tree(), device, "analog_input", 3));
    EXPECT_FALSE(FindChildByName(Tree(), device, "IP Address"));
    EXPECT_EQ(main->Api().GetInvokeID(), invokeBefore);
    EXPECT_NE(DebugLog().find("OnBnClickedDiscover()"), std::string::npos);
}

} // namespace

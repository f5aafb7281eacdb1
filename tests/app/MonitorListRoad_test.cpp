// The monitor list end to end: the program, headless, refreshes its rows from
// bacnet-sim over real UDP on loopback, one row per second of the test clock.
#include "DiscoveryTestSupport.h"
#include "tests/app/RoadTestSupport.h"

#include "app/commands/MainCommands.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/road/Destination.h"

using roadtest::RoadTest;

namespace
{

class MonitorRoadTest : public RoadTest
{
  protected:
    void WriteColumnFile(const std::string& ids)
    {
        std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n" << ids;
    }

    // The device in the tree with its object list read.
    ui::TreeItem DiscoverObjects(CQuarrowDlg& main)
    {
        const ui::TreeItem device = Discover(main);
        EXPECT_TRUE(device);
        BACnetTreeObject record = Describe(main, device);
        record.property = 76;
        EXPECT_TRUE(main.ReadProperty(false, &record, true, false, 0));
        return device;
    }

    // The device's objects listed from the tree and the window shown; the device's
    // log read up to here.
    ui::TreeItem ShowDeviceObjects(CQuarrowDlg& main, int rows)
    {
        const ui::TreeItem device = DiscoverObjects(main);
        main.Tree().SelectItem(device);
        main.AddToMonitorList(true);
        EXPECT_EQ(List(main).GetItemCount(), rows);
        main.OnBnClickedMonitorList();
        DeviceLines();
        return device;
    }

    // The device's analog input 1 alone in the list, and the window shown.
    ui::TreeItem ShowFirstInput(CQuarrowDlg& main)
    {
        const ui::TreeItem device = DiscoverObjects(main);
        main.Tree().SelectItem(FindChildByNumber(main.Tree(), device, "analog_input", 1));
        main.AddToMonitorList(false);
        EXPECT_EQ(List(main).GetItemCount(), 1);
        main.OnBnClickedMonitorList();
        return device;
    }

    // The analog inputs read since the last call, in order, one entry per request.
    std::vector<std::string> ReadsSince()
    {
        std::vector<std::string> reads;
        for (const std::string& line : DeviceLines())
        {
            const size_t object = line.find(" object=");
            if (line.find(" read-property ") != std::string::npos && object != std::string::npos)
                reads.push_back(line.substr(object + 1));
        }
        return reads;
    }

    // The objects read and the Who-Is requests the device received since the last call.
    struct Traffic
    {
        std::vector<std::string> reads;
        int whoIs = 0;
    };
    Traffic TrafficSince()
    {
        Traffic traffic;
        for (const std::string& line : DeviceLines())
        {
            const size_t object = line.find(" object=");
            if (line.find(" read-property ") != std::string::npos && object != std::string::npos)
                traffic.reads.push_back(line.substr(object + 1));
            traffic.whoIs += line.find(" who-is ") != std::string::npos ? 1 : 0;
        }
        return traffic;
    }

    // The reads of the rows from the top, `times` rounds, as the device logs them.
    static std::vector<std::string> RowReads(ui::ListControl& list, int times)
    {
        std::vector<std::string> reads;
        for (int round = 0; round < times; ++round)
            for (int row = 0; row < list.GetItemCount(); ++row)
                reads.push_back("object=0," + list.GetItemText(row, 6) + " property=77");
        return reads;
    }

    static ui::ListControl& List(CQuarrowDlg& main) { return main.MonitorList().List(); }

    // Runs until the list has a read out (at most five seconds of the test clock).
    bool RunUntilReadOut(CQuarrowDlg& main)
    {
        for (int step = 0; step < 500 && main.MonitorList().ReadsOut() == 0; ++step)
            h.RunFor(ui::Millis(10));
        return main.MonitorList().ReadsOut() > 0;
    }

    // The error list's entries with this description.
    static int Errors(CQuarrowDlg& main, const std::string& description)
    {
        ui::ListControl& errors = main.ErrorList().List();
        int count = 0;
        for (int row = 0; row < errors.GetItemCount(); ++row)
            count += errors.GetItemText(row, 2) == description ? 1 : 0;
        return count;
    }
};

TEST_F(MonitorRoadTest, RowsFromTheTreeAreReadInTurnOnePerSecondIntoTheirOwnCells)
{
    StartSim({"--ai", "3", "--ao", "0", "--bi", "0", "--bv", "0"});
    WriteColumnFile("85,77,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = DiscoverObjects(main);
            main.Tree().SelectItem(device);
            main.AddToMonitorList(true);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 3);
            ASSERT_EQ(GetColumnHeaderText(&list, 7), "object_name");
            ASSERT_EQ(GetColumnHeaderText(&list, 8), "present_value");
            ReadsSince();
            // Hidden, the window reads nothing.
            h.RunFor(ui::Millis(2000));
            EXPECT_TRUE(ReadsSince().empty());

            main.OnBnClickedMonitorList();
            h.RunFor(ui::Millis(4500));
            const std::vector<std::string> reads = ReadsSince();
            ASSERT_GE(reads.size(), 8u);
            // From the top, one row per tick, both properties of a row one after the other.
            const std::vector<std::string> expected = {"object=0,3 property=77", "object=0,3 property=85",
                                                       "object=0,2 property=77", "object=0,2 property=85",
                                                       "object=0,1 property=77", "object=0,1 property=85",
                                                       "object=0,3 property=77", "object=0,3 property=85"};
            EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 8), expected);
            for (int row = 0; row < 3; ++row)
            {
                const std::string instance = list.GetItemText(row, 6);
                EXPECT_EQ(list.GetItemText(row, 7), "AI-" + instance);
                EXPECT_EQ(
                    ChildText(main,
                              FindChildByNumber(main.Tree(), device, "analog_input", std::stoul(instance)),
                              "present_value"),
                    "present_value: " + list.GetItemText(row, 8));
            }

            // After the last two rows are removed the next step reads the top row.
            list.SetSelected(1, true);
            list.SetSelected(2, true);
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REMOVE);
            h.RunFor(ui::Millis(1000));
            const std::vector<std::string> after = ReadsSince();
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.front(), "object=0,3 property=77");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
        });
}

TEST_F(MonitorRoadTest, ColumnsOfIdentifiersWithoutANameAreReadUnderTheirWholeNumbers)
{
    // Trend log 100 answers 4194 (no name) and 65613 (proprietary, 77 in its low 16 bits).
    StartSim({"--ai", "0", "--ao", "0", "--bi", "0", "--bv", "0", "--odd-values"});
    WriteColumnFile("77,4194,65613,");
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(Discover(main));
            main.MonitorList().AddMonitorRow(0, deviceInstance, 100, 20, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            ui::ListControl& list = List(main);
            ASSERT_EQ(GetColumnCount(&list), 10);
            EXPECT_EQ(GetColumnHeaderText(&list, 7), "object_name");
            EXPECT_EQ(GetColumnHeaderText(&list, 8), "property_4194");
            EXPECT_EQ(GetColumnHeaderText(&list, 9), "property_65613");
            main.OnBnClickedMonitorList();
            ReadsSince();
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
            h.RunFor(ui::Millis(900));
            const std::vector<std::string> reads = ReadsSince();
            ASSERT_GE(reads.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 3),
                      (std::vector<std::string>{"object=20,100 property=77", "object=20,100 property=4194",
                                                "object=20,100 property=65613"}));
            EXPECT_EQ(list.GetItemText(0, 7), "ODD-100");
            EXPECT_EQ(list.GetItemText(0, 8), "7");
            EXPECT_EQ(list.GetItemText(0, 9), "100.000");
        });
}

TEST_F(MonitorRoadTest, ARowRemovedWhileItsRequestWaitsReceivesNothingAndNoOtherRowDoes)
{
    StartSim({"--ai", "2", "--ao", "0", "--bi", "0", "--bv", "0", "--delay", "300"});
    WriteColumnFile("77,");
    Run(
        [&](CQuarrowDlg& main)
        {
            ShowDeviceObjects(main, 2);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemText(0, 6), "2");
            // While the read of the top row waits, the operator removes that row.
            ASSERT_TRUE(RunUntilReadOut(main));
            list.SetSelected(0, true);
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REMOVE);
            h.RunFor(ui::Millis(1000));
            ASSERT_EQ(list.GetItemCount(), 1);
            EXPECT_EQ(list.GetItemText(0, 6), "1");
            EXPECT_NE(list.GetItemText(0, 7), "AI-2");
            const std::vector<std::string> reads = ReadsSince();
            ASSERT_FALSE(reads.empty());
            EXPECT_EQ(reads.front(), "object=0,2 property=77");
            // The row left is read in its turn.
            h.RunFor(ui::Millis(2000));
            EXPECT_EQ(list.GetItemText(0, 7), "AI-1");
        });
}

TEST_F(MonitorRoadTest, ADeviceThatStopsAnsweringShowsTimeoutErrorAndRestsUntilTheNextRefresh)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    WriteColumnFile("77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = DiscoverObjects(main);
            main.Tree().SelectItem(FindChildByNumber(main.Tree(), deviceItem, "analog_input", 1));
            main.AddToMonitorList(false);
            // The device object itself: its properties stand under the device item.
            main.Tree().SelectItem(deviceItem);
            main.AddToMonitorList(false);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 2);
            main.OnBnClickedMonitorList();
            h.RunFor(ui::Millis(2500));
            EXPECT_EQ(list.GetItemText(0, 7), "Simulated Device");
            EXPECT_EQ(list.GetItemText(1, 7), "AI-1");
            EXPECT_NE(list.GetItemText(1, 8), "");
            // A device has no present value: its answer is an error, listed as such.
            EXPECT_EQ(list.GetItemText(0, 8), "Error (property, unknown_property)");
            ASSERT_EQ(main.ErrorList().List().GetItemCount(), 1);
            EXPECT_NE(main.ErrorList().List().GetItemText(0, 3).find("UNKNOWN_PROPERTY"), std::string::npos);

            device->Stop();
            theSettings.requestTimeout = 1;
            const int before = main.ErrorList().List().GetItemCount();
            // One read that times out, then two identity checks (a read and a Who-Is each).
            h.RunFor(ui::Millis(10000));
            for (int row = 0; row < 2; ++row)
                for (int column = 7; column < 9; ++column)
                    EXPECT_EQ(list.GetItemText(row, column), "Device not answering") << row << "," << column;
            // Three time-outs in a row, then one entry naming the device; its rows
            // rest, costing the error list nothing more, until the next Refresh. After
            // the first, the program no longer vouches for the device at its address:
            // each next read first asks which device is there, and finds none, told
            // once while the device stays away.
            const auto timeOuts = [&]
            { return Errors(main, "Request timed out") + Errors(main, kDeviceNotFoundText); };
            EXPECT_EQ(Errors(main, "Request timed out"), 1);
            EXPECT_EQ(Errors(main, kDeviceNotFoundText), 1);
            EXPECT_EQ(Errors(main, "Device not answering"), 1);
            EXPECT_EQ(main.ErrorList().List().GetItemText(0, 2), "Device not answering");
            EXPECT_NE(main.ErrorList().List().GetItemText(0, 3).find("Device Address:\t1001\n"),
                      std::string::npos);
            h.RunFor(ui::Millis(20000));
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), before + 3);
            // After the Refresh the device is asked first: one "Device not found" again.
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
            h.RunFor(ui::Millis(10000));
            EXPECT_EQ(timeOuts(), 3);
            EXPECT_EQ(Errors(main, "Device not answering"), 2);
            h.RunFor(ui::Millis(5000));
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), before + 5);
            EXPECT_FALSE(main.IsBusy());
        });
}

TEST_F(MonitorRoadTest, ARowsDeviceIsLookedForOnTheRowsOwnLinkOnly)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    discoverytest::BroadcastRelay relay(port, {"127.0.0.2"});
    ASSERT_TRUE(relay.Ready()) << "cannot bind the relay's sockets";
    WriteColumnFile("77,");
    theSettings.requestTimeout = 1;
    Run(
        [&](CQuarrowDlg& main)
        {
            // Two rows of devices the tree does not hold: one on BACnet/IP, one on
            // MS/TP, a link that is off; the BACnet/IP device hears one Who-Is.
            main.SetAllowInsert(false);
            ui::ListControl& list = List(main);
            const uint8_t station[1] = {2};
            main.MonitorList().AddMonitorRow(0, 1001, 1, 0, station, nullptr, NETWORK_BACNET_MSTP);
            main.MonitorList().AddMonitorRow(0, 1001, 1, 0, nullptr, roadtest::kDeviceIP, NETWORK_BACNET_IP);
            main.OnBnClickedMonitorList();
            TrafficSince();
            h.RunFor(ui::Millis(3500));
            EXPECT_EQ(TrafficSince().whoIs, 1);
            EXPECT_EQ(list.GetItemText(0, 7), "AI-1");
            // The MS/TP link is off: the read asking which device is at the row's
            // address was not sent, and reached no device.
            EXPECT_EQ(list.GetItemText(1, 7), "Request not sent");
        });
}

TEST_F(MonitorRoadTest, AnOperatorsCommandMeetingAMonitorReadRunsAtOnceAndTheListGoesOn)
{
    StartSim({"--ai", "2", "--ao", "0", "--bi", "0", "--bv", "0", "--delay", "300"});
    WriteColumnFile("77,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = ShowDeviceObjects(main, 2);
            ui::ListControl& list = List(main);
            const ui::TreeItem input = FindChildByNumber(main.Tree(), device, "analog_input", 1);
            ASSERT_TRUE(input);
            // While the list's first read is out, the operator picks an object in the
            // tree and presses Refresh: no "busy" note, the Refresh dialog comes at
            // once, and the refresh starts at the object picked.
            ASSERT_TRUE(RunUntilReadOut(main));
            EXPECT_TRUE(main.Tree().IsEnabled());
            h.Notify(main, IDC_TREE, ui::Notify::SelChange, input);
            h.Click(main, IDC_BUTTON_REFRESH);
            size_t readsOutWhenAsked = 0;
            h.ExpectDialog("Refresh",
                           [&](ui::Dialog& d)
                           {
                               readsOutWhenAsked = main.MonitorList().ReadsOut();
                               h.Click(d, ui::IDOK);
                           });
            h.RunFor(ui::Millis(1500));
            EXPECT_TRUE(h.ScriptDone());
            EXPECT_EQ(readsOutWhenAsked, 1u);
            EXPECT_EQ(main.Tree().GetSelectedItem(), input);
            // The objects of the requests, whatever the service.
            std::vector<std::string> reads;
            for (const std::string& line : DeviceLines())
                if (const size_t object = line.find(" object="); object != std::string::npos)
                    reads.push_back(line.substr(object + 1));
            ASSERT_GE(reads.size(), 2u);
            EXPECT_EQ(reads[0], "object=0,2 property=77");
            EXPECT_EQ(reads[1].rfind("object=0,1 ", 0), 0u) << reads[1];
            // The list's answer reached its cell, and the list reads its rows on.
            h.RunFor(ui::Millis(3000));
            EXPECT_EQ(list.GetItemText(0, 7), "AI-2");
            EXPECT_EQ(list.GetItemText(1, 7), "AI-1");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
        });
}

TEST_F(MonitorRoadTest, AnEmptyCharacterStringShowsAsAnEmptyCell)
{
    if (!StartNpmDevice({"--objects", "analog-input:1"}))
        GTEST_SKIP() << "the npm test peers cannot be installed here (Node.js, npm or the registry missing)";
    // The description made empty by a client of the peers' own stack (ours writes no
    // empty character string).
    QuarrowTest::PeerProcess client("node", {QuarrowTest::PeersDir() + "/client.js", "--target",
                                             "127.0.0.2:" + std::to_string(port),
                                             "wp:analog-input,1:description:string:"});
    const std::string written = client.ReadLine(20000);
    ASSERT_NE(written.find("\"status\":\"ack\""), std::string::npos) << written;
    WriteColumnFile("28,77,");
    Run(
        [&](CQuarrowDlg& main)
        {
            main.MonitorList().AddMonitorRow(0, deviceInstance, 1, 0, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            ui::ListControl& list = List(main);
            list.SetItemText(0, 7, "before");
            main.OnBnClickedMonitorList();
            h.RunFor(ui::Millis(1500));
            EXPECT_EQ(list.GetItemText(0, 8), "AI-1");
            EXPECT_EQ(list.GetItemText(0, 7), "");
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
        });
}

TEST_F(MonitorRoadTest, ALoadedListReadsItsRowsIntoTheRowsWithOneWhoIsPerLoadOrRefresh)
{
    StartSim({"--ai", "3", "--ao", "0", "--bi", "0", "--bv", "0"});
    // The device hears the program's broadcasts (the Who-Is) through the relay.
    discoverytest::BroadcastRelay relay(port, {"127.0.0.2"});
    ASSERT_TRUE(relay.Ready()) << "cannot bind the relay's sockets";
    WriteColumnFile("77,");
    const std::string file = productFolder + "saved_list.xml";
    Run(
        [&](CQuarrowDlg& main)
        {
            // As after a restart: a saved list, a tree that does not hold its device
            // (and takes none in, so every read runs without it).
            main.SetAllowInsert(false);
            ui::ListControl& list = List(main);
            for (const uint32_t instance : {1u, 2u, 3u})
                main.MonitorList().AddMonitorRow(0, 1001, instance, 0, nullptr, roadtest::kDeviceIP,
                                                 NETWORK_BACNET_IP);
            ASSERT_TRUE(WriteMonitorListXml(file, &list));
            list.DeleteAllItems();
            main.OnBnClickedMonitorList();
            h.ExpectFileDialog(file);
            h.ExpectMessageBox("The file has been loaded.", ui::IDOK);
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_LOAD);
            h.RunPending();
            ASSERT_EQ(list.GetItemCount(), 3);
            TrafficSince();

            // One row a tick, from the top round and round; one Who-Is for the
            // device before its first read, none after. The device, at an address
            // from a file, names itself there once before its first read.
            h.RunFor(ui::Millis(4500));
            const Traffic ticks = TrafficSince();
            ASSERT_GE(ticks.reads.size(), 6u);
            EXPECT_EQ(ticks.reads[0], "object=8,1001 property=75");
            EXPECT_EQ(ticks.reads[1], "object=8,4194303 property=75");
            const std::vector<std::string> rotation = RowReads(list, 2);
            EXPECT_EQ(std::vector<std::string>(ticks.reads.begin() + 2, ticks.reads.begin() + 6),
                      std::vector<std::string>(rotation.begin(), rotation.begin() + 4));
            EXPECT_EQ(ticks.whoIs, 1);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(list.GetItemText(row, 7), "AI-" + list.GetItemText(row, 6)) << row;
            EXPECT_FALSE(DeviceItem(main));

            // Refresh reads every row once, from the top, after one Who-Is again.
            for (int row = 0; row < 3; ++row)
                list.SetItemText(row, 7, "");
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
            h.RunFor(ui::Millis(900));
            const Traffic refresh = TrafficSince();
            ASSERT_GE(refresh.reads.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(refresh.reads.begin(), refresh.reads.begin() + 3),
                      RowReads(list, 1));
            EXPECT_EQ(refresh.whoIs, 1);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(list.GetItemText(row, 7), "AI-" + list.GetItemText(row, 6)) << row;
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
        });
}

// A column for a property the object does not have: the device answers at once
// with an error, which its cell shows as the device gave it. The error list tells
// it once, however often the row is read, and comes up without the keyboard.
TEST_F(MonitorRoadTest, AnErrorAnswerShowsInItsCellAndIsListedOncePerCell)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    WriteColumnFile("77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = DiscoverObjects(main);
            // The device object: it has a name but no present value.
            main.Tree().SelectItem(deviceItem);
            main.AddToMonitorList(false);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 1);
            main.OnBnClickedMonitorList();
            const size_t shownBefore = h.Transcript().size();
            ReadsSince();
            h.RunFor(ui::Millis(5500));
            const std::vector<std::string> reads = ReadsSince();
            EXPECT_GE(std::count(reads.begin(), reads.end(), "object=8,1001 property=85"), 4);
            EXPECT_EQ(list.GetItemText(0, 7), "Simulated Device");
            EXPECT_EQ(list.GetItemText(0, 8), "Error (property, unknown_property)");
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_NE(errors.GetItemText(0, 3).find("UNKNOWN_PROPERTY"), std::string::npos);
            // Shown once, and without taking the keyboard from the window in use.
            const std::vector<std::string> shown(h.Transcript().begin() + static_cast<long>(shownBefore),
                                                 h.Transcript().end());
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "window \"Error\" shown without activating"), 1);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "window \"Error\" shown"), 0);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "window \"Error\" raised"), 0);

            // Closed by the operator, the error list stays closed while the reads go on.
            h.Click(main.ErrorList(), ui::IDCANCEL);
            h.RunFor(ui::Millis(4000));
            EXPECT_FALSE(main.ErrorList().IsWindowVisible());
            EXPECT_EQ(errors.GetItemCount(), 0);
            // The list's Refresh starts its reads afresh: the error is told again, once.
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
            h.RunFor(ui::Millis(4000));
            EXPECT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(list.GetItemText(0, 8), "Error (property, unknown_property)");
        });
}

// A device given up after its time-outs is tried again with one read about once a
// minute, adding nothing to the error list; once it answers again (restarted, and
// announcing nothing) its rows are read as before.
TEST_F(MonitorRoadTest, AGivenUpDeviceIsTriedOnceAMinuteAndResumesWithoutAnnouncingItself)
{
    const std::vector<std::string> sim = {"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"};
    StartSim(sim);
    WriteColumnFile("77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            ShowFirstInput(main);
            ui::ListControl& list = List(main);
            // The device hears every request and answers none.
            device->Stop();
            std::vector<std::string> silent = sim;
            silent.push_back("--silent");
            StartSim(silent);
            theSettings.requestTimeout = 1;
            h.RunFor(ui::Millis(10000));
            ASSERT_EQ(Errors(main, "Device not answering"), 1);
            EXPECT_EQ(list.GetItemText(0, 7), "Device not answering");
            EXPECT_EQ(list.GetItemText(0, 8), "Device not answering");
            const int errors = main.ErrorList().List().GetItemCount();

            // Each try asks which device is at its address first: the program no longer
            // vouches for a device that left requests unanswered there. The try is that
            // one request: no Who-Is follows it.
            TrafficSince();
            h.RunFor(3 * CMonitorListDlg::kGivenUpRetry + ui::Millis(8000));
            const Traffic tries = TrafficSince();
            EXPECT_EQ(tries.reads, std::vector<std::string>(3, "object=8,1001 property=75"));
            EXPECT_EQ(tries.whoIs, 0);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), errors);
            EXPECT_EQ(list.GetItemText(0, 7), "Device not answering");

            device->Stop();
            StartSim(sim);
            h.RunFor(CMonitorListDlg::kGivenUpRetry + ui::Millis(3000));
            EXPECT_EQ(list.GetItemText(0, 7), "AI-1");
            EXPECT_NE(list.GetItemText(0, 8), "Device not answering");
            EXPECT_EQ(Errors(main, "Device not answering"), 1);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), errors);
        });
}

// A device the list gave up (three time-outs) and that is heard again (an I-Am,
// an answer to a read of the main window) has its rows read again from the
// list's next turn, without the list's Refresh.
struct HowHeard
{
    const char* name;
    bool byIAm; // else by an answer to a read of the main window
};

class MonitorHeardAgainTest : public MonitorRoadTest, public testing::WithParamInterface<HowHeard>
{
};

TEST_P(MonitorHeardAgainTest, AGivenUpDeviceHeardAgainIsReadAgainWithoutTheListsRefresh)
{
    const std::vector<std::string> sim = {"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"};
    StartSim(sim);
    WriteColumnFile("77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = ShowFirstInput(main);
            ui::ListControl& list = List(main);
            device->Stop();
            theSettings.requestTimeout = 1;
            h.RunFor(ui::Millis(10000));
            ASSERT_EQ(Errors(main, "Device not answering"), 1);
            ASSERT_EQ(list.GetItemText(0, 7), "Device not answering");

            // Back on the line, but not heard yet: the list leaves it alone until
            // its next try.
            StartSim(sim);
            h.RunFor(ui::Millis(3000));
            EXPECT_TRUE(ReadsSince().empty());
            EXPECT_EQ(list.GetItemText(0, 7), "Device not answering");

            if (GetParam().byIAm)
            {
                const uint32_t before = main.NetworkStats().GetCount(CNetworkStats::UnconfirmedRequestPDU);
                uint8_t whoIs[64];
                const uint16_t length = main.Api().WhoIs(whoIs, sizeof whoIs, 1001, 1001, 0);
                main.Drivers().Send(whoIs, length, nullptr, roadtest::kDeviceIP, NETWORK_BACNET_IP);
                ASSERT_TRUE(PollUntil(
                    main,
                    [&]
                    { return main.NetworkStats().GetCount(CNetworkStats::UnconfirmedRequestPDU) > before; },
                    20000));
            }
            else
            {
                BACnetTreeObject record = Describe(main, deviceItem);
                record.property = 77;
                ASSERT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            }
            ReadsSince();
            h.RunFor(ui::Millis(2500));
            const std::vector<std::string> reads = ReadsSince();
            ASSERT_FALSE(reads.empty());
            EXPECT_EQ(reads.front(), "object=0,1 property=77");
            EXPECT_EQ(list.GetItemText(0, 7), "AI-1");
            EXPECT_NE(list.GetItemText(0, 8), "Timeout/Error");
            EXPECT_EQ(Errors(main, "Device not answering"), 1);
        });
}

INSTANTIATE_TEST_SUITE_P(Heard, MonitorHeardAgainTest,
                         testing::Values(HowHeard{"ByItsIAm", true},
                                         HowHeard{"ByAReadOfTheMainWindow", false}),
                         [](const testing::TestParamInfo<HowHeard>& info) { return info.param.name; });

// A command given while the list's read of a device that does not answer is out
// runs at once: the list gives way to nothing, it never waits.
TEST_F(MonitorRoadTest, ACommandMeetingAReadOfADeadDeviceRunsAtOnce)
{
    const std::vector<std::string> sim = {"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"};
    StartSim(sim);
    WriteColumnFile("28,77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = DiscoverObjects(main);
            const ui::TreeItem input = FindChildByNumber(main.Tree(), deviceItem, "analog_input", 1);
            main.Tree().SelectItem(input);
            main.AddToMonitorList(false);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 1);
            // The device hears every request and answers none.
            device->Stop();
            std::vector<std::string> silent = sim;
            silent.push_back("--silent");
            StartSim(silent);
            theSettings.requestTimeout = 1;
            main.OnBnClickedMonitorList();
            ASSERT_TRUE(RunUntilReadOut(main));
            h.Notify(main, IDC_TREE, ui::Notify::SelChange, input);
            h.Click(main, IDC_BUTTON_REFRESH);
            std::vector<std::string> readsWhenAsked;
            size_t readsOutWhenAsked = 0;
            h.ExpectDialog("Refresh",
                           [&](ui::Dialog& d)
                           {
                               readsWhenAsked = ReadsSince();
                               readsOutWhenAsked = main.MonitorList().ReadsOut();
                               h.Click(d, ui::IDCANCEL);
                           });
            h.RunFor(ui::Millis(1500));
            EXPECT_TRUE(h.ScriptDone());
            EXPECT_EQ(readsWhenAsked, std::vector<std::string>{"object=0,1 property=28"});
            EXPECT_EQ(readsOutWhenAsked, 1u);
        });
}

// While the list waits on a device that hears every request and answers none, the
// program's windows act on their keys at once: a dialog of the main window leaves
// at its Escape, a command to the main window acts, and the list goes on reading
// its other rows meanwhile.
TEST_F(MonitorRoadTest, ASilentDeviceHoldsNeitherTheKeyboardNorTheOtherRows)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    QuarrowTest::PeerProcess silent(BACNET_SIM_PATH,
                                    {"--address", "127.0.0.5", "--port", std::to_string(port), "--lifetime",
                                     "120", "--instance", "1005", "--ai", "1", "--silent"});
    ASSERT_TRUE(silent.Started());
    ASSERT_EQ(silent.ReadLine(30000).rfind("bacnet-sim ready 127.0.0.5:", 0), 0u);
    WriteColumnFile("85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            ShowFirstInput(main);
            static const uint8_t kSilentIP[4] = {127, 0, 0, 5};
            main.MonitorList().AddMonitorRow(0, 1005, 1, 0, nullptr, kSilentIP, NETWORK_BACNET_IP);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 2);
            ReadsSince();
            // The links polled in real time while the test clock moves.
            const auto now = [&] { return h.GetClock().Now(); };
            const auto live = [&](ui::Millis span, const std::function<bool()>& until = {})
            {
                const ui::Millis end = now() + span;
                while (now() < end && !(until && until()))
                {
                    main.Drivers().WaitForTraffic(1);
                    h.RunFor(ui::Millis(1));
                }
            };
            // The list's first tick went to the silent device's row (on top).
            live(ui::Millis(1500));
            ui::Millis keyAt{}, goneAt{};
            h.ExpectDialog("Who Is",
                           [&](ui::Dialog& d)
                           {
                               live(ui::Millis(300));
                               keyAt = now();
                               h.PressKey(d, 0, ui::VK_ESCAPE);
                               live(ui::Millis(5000), [&] { return !d.IsWindowVisible(); });
                               goneAt = now();
                           });
            h.Command(main, ID_ADVANCED_WHOIS);
            const auto whoIsOpen = [&]
            {
                for (const ui::Dialog* d : h.GetContext().ModalStack())
                    if (d->GetWindowText() == "Who Is")
                        return true;
                return false;
            };
            live(ui::Millis(6000), [&] { return h.ScriptDone() && !whoIsOpen(); });
            EXPECT_TRUE(h.ScriptDone());
            EXPECT_LE((goneAt - keyAt).count(), 500);
            // A command to the main window acts at once too.
            const ui::Millis commandAt = now();
            h.Command(main, ID_DIAGNOSTICS_NETWORKSTATS);
            live(ui::Millis(5000), [&] { return main.NetworkStatsWindow().IsWindowVisible(); });
            EXPECT_TRUE(main.NetworkStatsWindow().IsWindowVisible());
            EXPECT_LE((now() - commandAt).count(), 500);
            // Ten seconds of the silent device's time-outs: the other row is read
            // every other second all the same.
            ReadsSince();
            live(ui::Millis(10000));
            const std::vector<std::string> reads = ReadsSince();
            EXPECT_GE(std::count(reads.begin(), reads.end(), "object=0,1 property=85"), 4)
                << testing::PrintToString(reads);
            EXPECT_NE(list.GetItemText(1, 7), "");
            EXPECT_NE(list.GetItemText(1, 7), "Timeout/Error");
        });
}

// A click on the list's Settings that comes while the list's tick runs is taken after
// the tick: the tick hands out no message, so the chooser never opens inside it, where
// the list would stand still, its tick half done, until the chooser closed.
TEST_F(MonitorRoadTest, AClickDuringTheListsTickIsTakenAfterIt)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    WriteColumnFile("85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            ShowFirstInput(main);
            // A device never heard from: its row's tick asks for it and says so in the status line.
            static const uint8_t kNobodyIP[4] = {127, 0, 0, 5};
            main.MonitorList().AddMonitorRow(0, 1005, 1, 0, nullptr, kNobodyIP, NETWORK_BACNET_IP);
            bool inTick = false, opened = false, openedInTick = false;
            h.ExpectDialog("Settings",
                           [&](ui::Dialog& d)
                           {
                               opened = true;
                               openedInTick = inTick;
                               h.Click(d, ui::IDOK);
                           });
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_SETTINGS);
            // Both rows' ticks, as the list's timer delivers them, with the click waiting.
            ui::Event tick;
            tick.kind = ui::EventKind::Timer;
            tick.window = main.MonitorList().Id();
            tick.id = static_cast<int>(CMonitorListDlg::kRefreshTimer);
            inTick = true;
            for (int row = 0; row < 2; ++row)
                main.MonitorList().HandleEvent(tick);
            inTick = false;
            EXPECT_FALSE(opened) << "the chooser opened inside the list's tick";
            h.RunFor(ui::Millis(500));
            EXPECT_TRUE(opened);
            EXPECT_FALSE(openedInTick);
            EXPECT_TRUE(h.ScriptDone());
        });
}

// Device 1005 named itself and then fell silent; two rows of it, two property columns.
// Its first read times out: in that pass neither its other column nor its other row
// is asked, and the next row (another device's) is read before it is asked again.
TEST_F(MonitorRoadTest, ADeviceJustFoundSilentIsNotAskedForItsOtherCellsInThatPass)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    QuarrowTest::PeerProcess silent(BACNET_SIM_PATH,
                                    {"--address", "127.0.0.5", "--port", std::to_string(port), "--lifetime",
                                     "120", "--instance", "1005", "--ai", "2", "--silent-after", "1"});
    ASSERT_TRUE(silent.Started());
    ASSERT_EQ(silent.ReadLine(30000).rfind("bacnet-sim ready 127.0.0.5:", 0), 0u);
    WriteColumnFile("77,85,");
    Run(
        [&](CQuarrowDlg& main)
        {
            static const uint8_t kSilentIP[4] = {127, 0, 0, 5};
            // Its one answer: the I-Am the book vouches for it by.
            uint8_t buf[64];
            const uint16_t length = main.Api().WhoIs(buf, sizeof buf, 1005, 1005, 0);
            main.Drivers().Send(buf, length, nullptr, kSilentIP, NETWORK_BACNET_IP);
            ASSERT_TRUE(PollUntil(main,
                                  [&]
                                  {
                                      const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
                                      return bool(FindChildByNumber(
                                          main.Tree(), FindChildByNumber(main.Tree(), root, "Network", 0),
                                          "device", 1005));
                                  }));
            ASSERT_NE(silent.ReadLine(5000).find(" who-is "), std::string::npos);

            ShowFirstInput(main);
            theSettings.requestTimeout = 1;
            main.MonitorList().AddMonitorRow(0, 1005, 2, 0, nullptr, kSilentIP, NETWORK_BACNET_IP);
            main.MonitorList().AddMonitorRow(0, 1005, 1, 0, nullptr, kSilentIP, NETWORK_BACNET_IP);
            ui::ListControl& list = List(main);
            ASSERT_EQ(list.GetItemCount(), 3);
            const int live = 2;
            const auto runUntil = [&](const std::function<bool()>& done)
            {
                for (int step = 0; step < 20000 && !done(); ++step)
                {
                    main.Drivers().WaitForTraffic(1);
                    h.RunFor(ui::Millis(1));
                }
                return done();
            };
            // The rows are read from the top: the first row's read times out.
            ASSERT_TRUE(runUntil([&] { return list.GetItemText(0, 7) == "Timeout/Error"; }));
            // The other device's row, read whole after that, ends this pass.
            list.SetItemText(live, 7, "");
            list.SetItemText(live, 8, "");
            ASSERT_TRUE(runUntil([&] { return !list.GetItemText(live, 8).empty(); }));
            std::vector<std::string> asked;
            for (std::string line; !(line = silent.ReadLine(300)).empty();)
                asked.push_back(line);
            ASSERT_EQ(asked.size(), 1u) << testing::PrintToString(asked);
            EXPECT_NE(asked[0].find(" property=77"), std::string::npos) << asked[0];
            EXPECT_EQ(list.GetItemText(0, 8), "");
            EXPECT_EQ(list.GetItemText(1, 7), "");
            EXPECT_EQ(list.GetItemText(1, 8), "");
        });
}

} // namespace

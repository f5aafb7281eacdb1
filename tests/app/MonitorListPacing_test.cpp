// The monitor list's reads paced by their path: twelve devices behind a router whose
// trunk carries one request at a time, 300 ms each. The test clock follows real time,
// so the program's time-outs last as long as the router's queue really takes. And
// what the list's ticks may do: no box, an answer timer only while reads are out.
#include "tests/app/RoadTestSupport.h"
#include "tests/app/RouterTestSupport.h"

#include "app/monitor/MonitorListDlg.h"
#include "app/road/Destination.h"

#include <chrono>
#include <memory>

namespace
{

constexpr uint16_t kRemoteNetwork = 5;
constexpr int kDevices = 12;
constexpr uint32_t kFirstInstance = 2001;
const uint8_t kRouterIP[4] = {127, 0, 0, 3};

class MonitorPacingTest : public roadtest::RoadTest
{
  protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        router = std::make_unique<routertest::ScriptedRouter>("127.0.0.3", "127.0.0.1", port, kRemoteNetwork,
                                                              kDevices, kFirstInstance,
                                                              std::chrono::milliseconds(300));
        ASSERT_TRUE(router->Ready()) << "cannot bind the router's socket";
        // present_value and status_flags.
        std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,111,";
    }

    void TearDown() override
    {
        router.reset();
        RoadTest::TearDown();
    }

    static ui::ListControl& List(CQuarrowDlg& main) { return main.MonitorList().List(); }

    // The test clock moves as real time does, never ahead of it.
    void RealTime(CQuarrowDlg& main)
    {
        h.SetPace([this, &main](ui::Millis want)
                  { return testClock->Pace(want, [&main] { main.Drivers().WaitForTraffic(1); }); });
    }

    // The routed devices in the tree, one row each (analog input 1), the list shown.
    bool ShowRoutedRows(CQuarrowDlg& main)
    {
        router->Announce();
        const auto held = [&]
        {
            const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
            const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", kRemoteNetwork);
            for (uint32_t i = 0; i < kDevices; ++i)
                if (!FindChildByNumber(main.Tree(), network, "device", kFirstInstance + i))
                    return false;
            return true;
        };
        if (!PollUntil(main, held))
            return false;
        for (uint32_t i = kDevices; i-- > 0;)
            main.MonitorList().AddMonitorRow(kRemoteNetwork, kFirstInstance + i, 1, 0, nullptr, kRouterIP,
                                             NETWORK_BACNET_IP);
        main.OnBnClickedMonitorList();
        return List(main).GetItemCount() == kDevices && GetColumnCount(&List(main)) == 9;
    }

    // Clears every property cell, presses the list's Refresh and runs until every
    // cell shows something, but the device switched off (`off`, its instance), of which
    // one cell will do (at most a minute of the test clock).
    bool RefreshAll(CQuarrowDlg& main, const std::string& off = {})
    {
        ui::ListControl& list = List(main);
        for (int row = 0; row < list.GetItemCount(); ++row)
            for (int column = 7; column < 9; ++column)
                list.SetItemText(row, column, "");
        router->ResetMostQueued();
        h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
        const auto filled = [&]
        {
            for (int row = 0; row < list.GetItemCount(); ++row)
            {
                const bool any = list.GetItemText(row, 4) == off;
                int shown = 0;
                for (int column = 7; column < 9; ++column)
                    shown += list.GetItemText(row, column).empty() ? 0 : 1;
                if (shown < (any ? 1 : 2))
                    return false;
            }
            return true;
        };
        const ui::Millis end = h.GetClock().Now() + ui::Millis(60000);
        while (!filled() && h.GetClock().Now() < end)
            h.RunFor(ui::Millis(10));
        return filled();
    }

    // The error list's rows with this description.
    static int Errors(CQuarrowDlg& main, const std::string& description)
    {
        ui::ListControl& errors = main.ErrorList().List();
        int count = 0;
        for (int row = 0; row < errors.GetItemCount(); ++row)
            count += errors.GetItemText(row, 2) == description ? 1 : 0;
        return count;
    }

    std::unique_ptr<routertest::ScriptedRouter> router;
};

TEST_F(MonitorPacingTest, ARefreshBehindASlowTrunkTimesNoHealthyDeviceOut)
{
    Run(
        [&](CQuarrowDlg& main)
        {
            RealTime(main);
            ASSERT_TRUE(ShowRoutedRows(main));
            ASSERT_TRUE(RefreshAll(main));
            ui::ListControl& list = List(main);
            for (int row = 0; row < kDevices; ++row)
                for (int column = 7; column < 9; ++column)
                {
                    EXPECT_NE(list.GetItemText(row, column), "Timeout/Error") << row << "," << column;
                    EXPECT_NE(list.GetItemText(row, column), "Device not answering") << row << "," << column;
                }
            EXPECT_EQ(Errors(main, "Request timed out"), 0);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            // The router never held more than one of the list's requests at a time.
            EXPECT_LE(router->MostQueued(), 1u);
        });
}

TEST_F(MonitorPacingTest, ADeviceSwitchedOffBehindASlowTrunkIsTheOnlyOneThatFails)
{
    constexpr uint8_t kOff = 4;
    const std::string off = std::to_string(kFirstInstance + kOff - 1);
    Run(
        [&](CQuarrowDlg& main)
        {
            RealTime(main);
            ASSERT_TRUE(ShowRoutedRows(main));
            router->SwitchOff(kOff);
            ASSERT_TRUE(RefreshAll(main, off));
            ui::ListControl& list = List(main);
            bool offFailed = false;
            for (int row = 0; row < kDevices; ++row)
                for (int column = 7; column < 9; ++column)
                {
                    const std::string text = list.GetItemText(row, column);
                    const bool failed = text == "Timeout/Error" || text == "Device not answering" ||
                                        text.rfind("Device ", 0) == 0;
                    if (list.GetItemText(row, 4) == off)
                        offFailed = offFailed || failed;
                    else
                        EXPECT_FALSE(failed) << list.GetItemText(row, 4) << ": " << text;
                }
            EXPECT_TRUE(offFailed);
            ui::ListControl& errors = main.ErrorList().List();
            EXPECT_GT(errors.GetItemCount(), 0);
            for (int row = 0; row < errors.GetItemCount(); ++row)
            {
                const std::string text = errors.GetItemText(row, 3);
                EXPECT_NE(text.find(off), std::string::npos) << errors.GetItemText(row, 2) << ": " << text;
                // Its rows' own object and one of the properties the list reads.
                if (errors.GetItemText(row, 2) != "Device not answering")
                {
                    EXPECT_NE(text.find("Object:\t\tanalog_input:1\n"), std::string::npos) << text;
                    EXPECT_TRUE(text.find("present_value") != std::string::npos ||
                                text.find("status_flags") != std::string::npos)
                        << text;
                }
            }
            EXPECT_LE(Errors(main, kDeviceNotFoundText), 1);
        });
}

// The list takes its answers every 10 ms while it has reads out, and only then: an idle
// program, or a list between its reads, wakes for none of it.
TEST_F(MonitorPacingTest, TheAnswerTimerRunsOnlyWhileReadsAreOut)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0", "--delay", "200"});
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(Discover(main));
            main.MonitorList().AddMonitorRow(0, deviceInstance, 1, 0, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            const auto timer = [&]
            { return h.GetContext().HasTimer(main.MonitorList(), CMonitorListDlg::kAnswerTimer); };
            EXPECT_FALSE(timer());
            main.OnBnClickedMonitorList();
            h.RunPending();
            EXPECT_FALSE(timer());
            for (int round = 0; round < 2; ++round)
            {
                for (int step = 0; step < 5000 && main.MonitorList().ReadsOut() == 0; ++step)
                    h.RunFor(ui::Millis(1));
                ASSERT_GT(main.MonitorList().ReadsOut(), 0u);
                EXPECT_TRUE(timer());
                for (int step = 0; step < 5000 && main.MonitorList().ReadsOut() > 0; ++step)
                    h.RunFor(ui::Millis(1));
                ASSERT_EQ(main.MonitorList().ReadsOut(), 0u);
                EXPECT_FALSE(timer());
                EXPECT_NE(List(main).GetItemText(0, 7), "");
            }
        });
}

// A row that names no object (a cell left empty): one from a file is told once as the
// list is loaded, in the Load's own box; the list's ticks open no box, and a row that
// came otherwise is told once in the error list, which leaves the keyboard alone.
TEST_F(MonitorPacingTest, ARowWithoutAnObjectIsToldAtItsLoadAndNoTickOpensABox)
{
    StartSim({"--ai", "1", "--ao", "0", "--bi", "0", "--bv", "0"});
    const std::string file = productFolder + "list_with_a_gap.xml";
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(Discover(main));
            ui::ListControl& list = List(main);
            main.MonitorList().AddMonitorRow(0, deviceInstance, 1, 0, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            main.MonitorList().AddMonitorRow(0, deviceInstance, 2, 0, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            list.SetItemText(0, 5, "");
            ASSERT_TRUE(WriteMonitorListXml(file, &list));
            list.DeleteAllItems();
            main.OnBnClickedMonitorList();
            h.ExpectFileDialog(file);
            h.ExpectMessageBox("The file has been loaded.", ui::IDOK);
            h.ExpectMessageBox("Error could not get object from monitor table", ui::IDOK);
            h.Click(main.MonitorList(), CMonitorListDlg::IDC_LOAD);
            h.RunPending();
            EXPECT_TRUE(h.ScriptDone());
            ASSERT_EQ(list.GetItemCount(), 2);
            const auto boxes = [&](size_t from)
            {
                return std::count_if(h.Transcript().begin() + static_cast<long>(from), h.Transcript().end(),
                                     [](const std::string& line)
                                     { return line.rfind("message box", 0) == 0; });
            };
            size_t from = h.Transcript().size();
            h.RunFor(ui::Millis(4000));
            EXPECT_EQ(boxes(from), 0);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);

            // A row made empty in the list itself: the error list tells it, once.
            main.MonitorList().AddMonitorRow(0, deviceInstance, 3, 0, nullptr, roadtest::kDeviceIP,
                                             NETWORK_BACNET_IP);
            list.SetItemText(0, 5, "");
            from = h.Transcript().size();
            h.RunFor(ui::Millis(5000));
            EXPECT_EQ(boxes(from), 0);
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), "Error could not get object from monitor table");
            const std::vector<std::string> shown(h.Transcript().begin() + static_cast<long>(from),
                                                 h.Transcript().end());
            EXPECT_EQ(std::count(shown.begin(), shown.end(), "window \"Error\" shown without activating"), 1);
        });
}

} // namespace

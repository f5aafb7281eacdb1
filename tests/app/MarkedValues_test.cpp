// Values a minute's trust let through, end to end against bacnet-sim devices on
// loopback: a read goes unasked within a minute of the device being heard at its
// address, so a device put there silently meanwhile answers it; once a check finds
// that device there, what was placed from the address since is marked where it is
// shown, and the check's entry in the error list says how many and since when.
#include "tests/app/SimsTestSupport.h"

#include "app/Resource.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/road/Destination.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"
#include "platform/ui/ListControl.h"

#include <chrono>
#include <ctime>
#include <fstream>

namespace
{

constexpr size_t npos = std::string::npos;
const uint8_t kAt2[4] = {127, 0, 0, 2};

// The texts' clock follows the test clock, from the fixed time on.
ui::ManualClock* g_textClock = nullptr;
std::time_t TextClock()
{
    return apptest::FixedTime() +
           static_cast<std::time_t>(
               std::chrono::duration_cast<std::chrono::seconds>(g_textClock->Now()).count());
}

std::vector<std::string> WithOneAO(const std::string& instance)
{
    return {"--instance", instance, "--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"};
}

class MarkedValuesTest : public simstest::SimsTest
{
  protected:
    ui::TreeItem DeviceOf(CQuarrowDlg& main, uint32_t instance)
    {
        const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
        return FindChildByNumber(main.Tree(), FindChildByNumber(main.Tree(), root, "Network", 0), "device",
                                 instance);
    }

    // The tree's "Refresh property" on the item, as the operator gives it.
    void RefreshProperty(CQuarrowDlg& main, ui::TreeItem item)
    {
        h.ExpectMenu(ID_TREE_REFRESH_PROPERTY);
        h.ExpectDialog("Refresh", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
        h.Notify(main, IDC_TREE, ui::Notify::RightClick, item);
        h.RunPending();
        EXPECT_TRUE(h.ScriptDone());
    }

    // What a device printed so far, one request a line.
    static std::string Lines(QuarrowTest::PeerProcess& sim)
    {
        std::string all;
        for (std::string line; !(line = sim.ReadLine(200)).empty();)
            all += line + "\n";
        return all;
    }
};

// Device 2033 was heard at 127.0.0.2 and read; device 2034 took the address without a
// word. Within the minute a Refresh property and the monitor list's row go unasked and
// place device 2034's values under device 2033 (the minute stays). Two minutes on, the
// next Refresh property asks which device is there and finds device 2034: the value in
// the tree, its object's "Last updated" line and the monitor list's cell say they may be
// from device 2034, and the entry in the error list says how many and since when. The
// files keep the values as they came.
TEST_F(MarkedValuesTest, WhatTheMinuteLetThroughIsMarkedOnceACheckFindsAnotherDeviceThere)
{
    StartSim(WithOneAO("2033"));
    std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,";
    g_textClock = &h.GetClock();
    SetLastUpdatedClock(&TextClock);
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            uint8_t whoIs[64];
            const uint16_t length = main.Api().WhoIs(whoIs, sizeof whoIs, 0, 4194303, 0);
            main.Drivers().Send(whoIs, length, nullptr, kAt2, NETWORK_BACNET_IP);
            ASSERT_TRUE(PollUntil(main, [&] { return bool(DeviceOf(main, 2033)); }));
            // The clock stands while the I-Am is awaited: the device was heard now.
            const std::time_t heardAt = TextClock();
            ReadByDialog(main, DeviceOf(main, 2033), [](ui::Dialog&) {});
            const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), DeviceOf(main, 2033), "analog_output", 1);
            const ui::TreeItem presentValue = FindChildByName(main.Tree(), ao1, "present_value");
            const ui::TreeItem lastUpdated = FindChildByName(main.Tree(), ao1, "Last updated");
            ASSERT_TRUE(presentValue);
            ASSERT_TRUE(lastUpdated);
            main.Tree().SelectItem(presentValue);
            main.AddToMonitorList(false);
            ui::ListControl& cells = main.MonitorList().List();
            ASSERT_EQ(cells.GetItemCount(), 1);
            Lines(*device);

            device->Stop();
            StartMoreSim("127.0.0.2", WithOneAO("2034"));
            RefreshProperty(main, presentValue);
            main.OnBnClickedMonitorList();
            ASSERT_TRUE(PollUntil(main,
                                  [&]
                                  {
                                      h.RunFor(ui::Millis(100));
                                      return !cells.GetItemText(0, CMonitorListDlg::kFixedColumns).empty();
                                  }));
            main.MonitorList().ShowWindow(false);
            // Both went to device 2034 without asking which device is there.
            const std::string unasked = Lines(*sims[0]);
            EXPECT_EQ(unasked.find(" property=75"), npos) << unasked;
            EXPECT_NE(unasked.find(" property=85"), npos) << unasked;
            ui::ListControl& errors = main.ErrorList().List();
            const int rows = errors.GetItemCount();
            const std::string value = WholeItemText(main.Tree(), presentValue);
            const std::string updated = main.Tree().GetItemText(lastUpdated);
            const std::string cell = cells.GetItemText(0, CMonitorListDlg::kFixedColumns);

            h.GetClock().Advance(std::chrono::minutes(2));
            RefreshProperty(main, presentValue);
            EXPECT_NE(Lines(*sims[0]).find(" property=75"), npos);
            const std::string mark = " (may be from device 2034)";
            EXPECT_EQ(main.Tree().GetItemText(presentValue), value + mark);
            EXPECT_EQ(main.Tree().GetItemText(lastUpdated), updated + mark);
            EXPECT_EQ(cells.GetItemText(0, CMonitorListDlg::kFixedColumns), cell + mark);
            // What the files are written with stays the value as it came.
            EXPECT_EQ(WholeItemText(main.Tree(), presentValue), value);

            ASSERT_EQ(errors.GetItemCount(), rows + 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            const std::string told = errors.GetItemText(0, 3);
            EXPECT_NE(told.find("was answered by device 2034"), npos) << told;
            // The time of the I-Am, in whole seconds of a clock that moves in milliseconds.
            const std::string placed = "2 values placed from IP 127.0.0.2 as device 2033's since ";
            EXPECT_TRUE(told.find(placed + LastUpdatedText(heardAt)) != npos ||
                        told.find(placed + LastUpdatedText(heardAt + 1)) != npos)
                << told;
            EXPECT_NE(told.find("may be from device 2034"), npos) << told;
        });
}

} // namespace

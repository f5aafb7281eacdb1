// What the identity check remembers: a device that leaves both the wildcard read and
// the probe beside its own instance unanswered costs those time-outs once while the
// address book holds it, not at every Write; and another device found at an address
// within a command is found there once for the whole command.
#include "tests/app/SimsTestSupport.h"

#include "app/Resource.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/road/Destination.h"

#include <fstream>

namespace
{

constexpr std::array<uint8_t, 4> kAt2{127, 0, 0, 2};

class IdentityMemoryTest : public simstest::SimsTest
{
  protected:
    // The requests the device logged since the last call, one a line.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> lines;
        for (std::string line; !(line = device->ReadLine(200)).empty();)
            lines.push_back(line.substr(line.find(' ', line.find(" from ") + 6) + 1));
        return lines;
    }

    // The device heard at 127.0.0.2 and its analog output 1's present_value read into the tree.
    ui::TreeItem PresentValue(CQuarrowDlg& main)
    {
        uint8_t buf[64];
        const uint16_t length = main.Api().WhoIs(buf, sizeof buf, 0, 4194303, 0);
        main.Drivers().Send(buf, length, nullptr, kAt2.data(), NETWORK_BACNET_IP);
        if (!PollUntil(main, [&] { return bool(DeviceItem(main)); }))
            return {};
        ReadByDialog(main, DeviceItem(main), [](ui::Dialog&) {});
        return PresentValueOf(main, DeviceItem(main));
    }

    // What the device was asked before the write, and the write.
    static std::vector<std::string> UpToTheWrite(const std::vector<std::string>& requests)
    {
        std::vector<std::string> upTo;
        for (const std::string& request : requests)
        {
            upTo.push_back(request);
            if (request.rfind("write-property", 0) == 0)
                break;
        }
        return upTo;
    }
};

TEST_F(IdentityMemoryTest, ADeviceIgnoringTheWildcardAndTheProbeIsAskedOnlyItsOwnInstanceAtTheNextWrite)
{
    StartSim(
        {"--instance", "2021", "--ignore-other-devices", "--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    deviceInstance = 2021;
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = PresentValue(main);
            ASSERT_TRUE(presentValue);
            Requests();
            // The first Write asks all three reads, the last two of which go unanswered.
            WriteByDialog(main, presentValue, "55");
            const std::vector<std::string> first = UpToTheWrite(Requests());
            ASSERT_EQ(first.size(), 4u) << testing::PrintToString(first);
            EXPECT_NE(first[0].find("object=8,2021 property=75"), std::string::npos) << first[0];
            EXPECT_NE(first[1].find("object=8,4194303 property=75"), std::string::npos) << first[1];
            EXPECT_NE(first[2].find("object=8,2022 property=75"), std::string::npos) << first[2];
            EXPECT_EQ(first[3].rfind("write-property", 0), 0u) << first[3];

            // Within the book's hold, the next Write's own identity read is answered and
            // its WriteProperty follows at once.
            WriteByDialog(main, presentValue, "56");
            const std::vector<std::string> second = UpToTheWrite(Requests());
            ASSERT_EQ(second.size(), 2u) << testing::PrintToString(second);
            EXPECT_NE(second[0].find("object=8,2021 property=75"), std::string::npos) << second[0];
            EXPECT_EQ(second[1].rfind("write-property", 0), 0u) << second[1];
            EXPECT_NE(second[1].find("value=56"), std::string::npos) << second[1];
        });
}

// Device 2011's three objects are in the tree; device 2012 took its address without a
// word while the program was idle. The Refresh of device 2011 asks once which device is
// there, tells it once, and sends device 2012 nothing more.
TEST_F(IdentityMemoryTest, ARefreshOfADeviceFoundToBeAnotherAsksOnceNotForEachObject)
{
    StartSim({"--instance", "2011", "--ao", "3", "--ai", "0", "--bi", "0", "--bv", "0"});
    deviceInstance = 2011;
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            BACnetTreeObject record = Describe(main, device);
            record.property = 76;
            ASSERT_TRUE(main.ReadProperty(false, &record, true, false, 0));
            ASSERT_TRUE(FindChildByNumber(main.Tree(), device, "analog_output", 3));

            this->device->Stop();
            StartMoreSim("127.0.0.2",
                         {"--instance", "2012", "--ao", "3", "--ai", "0", "--bi", "0", "--bv", "0"});
            h.GetClock().Advance(std::chrono::minutes(2));
            main.Tree().SelectItem(device);
            h.ExpectDialog("Refresh", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            h.Click(main, IDC_BUTTON_REFRESH);
            h.RunPending();
            EXPECT_TRUE(h.ScriptDone());

            std::vector<std::string> asked;
            for (std::string line; !(line = sims[0]->ReadLine(200)).empty();)
                asked.push_back(line);
            // Its own instance and the wildcard, once.
            ASSERT_EQ(asked.size(), 2u) << testing::PrintToString(asked);
            EXPECT_NE(asked[0].find("object=8,2011 property=75"), std::string::npos) << asked[0];
            EXPECT_NE(asked[1].find("object=8,4194303 property=75"), std::string::npos) << asked[1];
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("was answered by device 2012"), std::string::npos)
                << errors.GetItemText(0, 3);
        });
}

// The monitor list's row of device 2011, whose address device 2012 took: its cell says
// which device answered there, one row of the error list says so, and none says the
// device is not answering.
TEST_F(IdentityMemoryTest, AListRowWhoseAddressAnotherDeviceTookSaysWhichDeviceAnswered)
{
    StartSim({"--instance", "2011", "--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
    deviceInstance = 2011;
    std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,";
    Run(
        [&](CQuarrowDlg& main)
        {
            ASSERT_TRUE(Discover(main));
            main.MonitorList().AddMonitorRow(0, 2011, 1, 1, nullptr, kAt2.data(), NETWORK_BACNET_IP);
            this->device->Stop();
            StartMoreSim("127.0.0.2",
                         {"--instance", "2012", "--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"});
            h.GetClock().Advance(std::chrono::minutes(2));
            theSettings.requestTimeout = 1;
            main.OnBnClickedMonitorList();
            h.RunFor(ui::Millis(10000));
            ui::ListControl& list = main.MonitorList().List();
            EXPECT_EQ(list.GetItemText(0, 7), "Device 2012 answered");
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("was answered by device 2012"), std::string::npos)
                << errors.GetItemText(0, 3);
        });
}

} // namespace

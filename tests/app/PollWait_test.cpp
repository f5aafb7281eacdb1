// A command that comes while the receive dispatch runs waits for the poll to end: run
// inside it, where nothing more can be received, its request would wait out its
// time-out with the answer already on the link.
#include "tests/app/RoadTestSupport.h"

#include "app/Resource.h"
#include "app/dialogs/ReadPropertyDlg.h"

using roadtest::RoadTest;

namespace
{

TEST_F(RoadTest, ACommandArrivingDuringTheReceiveDispatchRunsAfterItAndIsAnsweredAtOnce)
{
    StartSim({"--ai", "0", "--ao", "1", "--bi", "0", "--bv", "0"});
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem deviceItem = Discover(main);
            ASSERT_TRUE(deviceItem);
            main.Tree().SelectItem(deviceItem);
            ui::Millis askedAt{}, answeredAt{};
            h.ExpectDialog(CReadPropertyDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               auto* types = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_OBJECT_TYPE);
                               types->SetCurSel(types->FindStringExact(-1, "analog_output (1)"));
                               d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("1");
                               auto* properties = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_PROPERTY);
                               properties->SetCurSel(properties->FindStringExact(-1, "present_value (85)"));
                               h.Click(d, ui::IDOK);
                               askedAt = h.GetClock().Now();
                           });
            // The operator's command waits in the window's queue while the poll
            // dispatches the device's I-Am.
            h.Command(main, IDC_READ_PROPERTY_COMMAND);
            uint8_t whoIs[64];
            const uint16_t length = main.Api().WhoIs(whoIs, sizeof whoIs, 0, 4194303, 0);
            const uint64_t heard = main.AddressBook().HeardCount();
            main.Drivers().Send(whoIs, length, nullptr, roadtest::kDeviceIP, NETWORK_BACNET_IP);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (main.AddressBook().HeardCount() == heard && std::chrono::steady_clock::now() < end)
            {
                main.Drivers().WaitForTraffic(1);
                main.Poll();
            }
            ASSERT_GT(main.AddressBook().HeardCount(), heard);
            h.RunPending();
            answeredAt = h.GetClock().Now();
            EXPECT_TRUE(h.ScriptDone());
            const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), deviceItem, "analog_output", 1);
            EXPECT_TRUE(ao1 && FindChildByName(main.Tree(), ao1, "present_value"));
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0);
            // Answered within a second of the test clock (the time-out is 3 s).
            EXPECT_LT((answeredAt - askedAt).count(), 1000);
        });
}

} // namespace

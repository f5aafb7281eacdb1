// Several bacnet-sim devices on loopback beside the road test's own (127.0.0.2), each
// at an address of its own and the road test's port, with the relay that carries the
// program's broadcasts to them, and the steps the discovery and addressing tests share.
#pragma once

#include "DiscoveryTestSupport.h"
#include "tests/app/RoadTestSupport.h"

#include "app/Resource.h"
#include "app/commands/MainCommands.h"
#include "app/dialogs/AddObjectDlg.h"
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "platform/ui/Control.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simstest
{

class SimsTest : public roadtest::RoadTest
{
  protected:
    void TearDown() override
    {
        relay.reset();
        for (auto& sim : sims)
            sim->Stop();
        RoadTest::TearDown();
    }

    void StartMoreSim(const std::string& address, std::vector<std::string> options)
    {
        std::vector<std::string> args = {"--address",          address,      "--port",
                                         std::to_string(port), "--lifetime", "120"};
        args.insert(args.end(), options.begin(), options.end());
        sims.push_back(std::make_unique<QuarrowTest::PeerProcess>(BACNET_SIM_PATH, args));
        // As long as the road test's own simulator may take to start.
        const std::string ready = sims.back()->ReadLine(30000);
        ASSERT_EQ(ready.rfind("bacnet-sim ready " + address, 0), 0u) << ready;
    }

    void StartRelay(std::vector<std::string> targets)
    {
        relay = std::make_unique<discoverytest::BroadcastRelay>(port, std::move(targets));
        ASSERT_TRUE(relay->Ready()) << "cannot bind the relay's sockets";
    }

    // Waits on the test clock, each turn once the relay has carried every broadcast
    // to the devices: a relay thread that runs late on a loaded machine would
    // otherwise leave the program waiting out its time-out for answers that could
    // not come yet. The relay's catching up does not move the clock.
    void RelayedTurns(CQuarrowDlg& main)
    {
        main.SetTurnWaiter(
            roadtest::RealTimeTurns(main, testClock, {},
                                    [this]
                                    {
                                        if (relay)
                                        {
                                            EXPECT_TRUE(relay->WaitUntilCarried(std::chrono::seconds(10)))
                                                << "the relay carried no broadcast in 10 s";
                                        }
                                    }));
    }

    // Read Property on the selected item (none: nothing selected): the dialog as it
    // opens, with analog output 1 and present_value chosen and what `edit` changes.
    void ReadByDialog(CQuarrowDlg& main, ui::TreeItem selected, const std::function<void(ui::Dialog&)>& edit)
    {
        h.ExpectDialog(CReadPropertyDlg::kCaption,
                       [&](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           auto* types = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_OBJECT_TYPE);
                           types->SetCurSel(types->FindStringExact(-1, "analog_output (1)"));
                           d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("1");
                           auto* properties = d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_PROPERTY);
                           properties->SetCurSel(properties->FindStringExact(-1, "present_value (85)"));
                           edit(d);
                           h.Click(d, ui::IDOK);
                       });
        main.Tree().SelectItem(selected);
        h.Command(main, IDC_READ_PROPERTY_COMMAND);
        h.RunPending();
    }

    // The present_value item of analog output 1 under the device, none without one.
    static ui::TreeItem PresentValueOf(CQuarrowDlg& main, ui::TreeItem device)
    {
        const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), device, "analog_output", 1);
        return ao1 ? FindChildByName(main.Tree(), ao1, "present_value") : ui::TreeItem{};
    }

    // Write property on the selected item, with the value typed and Send.
    void WriteByDialog(CQuarrowDlg& main, ui::TreeItem selected, const std::string& value)
    {
        h.ExpectDialog(CWriteSimpleDlg::kCaption,
                       [&, value](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText(value);
                           h.Click(d, ui::IDOK);
                       });
        main.Tree().SelectItem(selected);
        h.Command(main, ID_ADVANCED_WRITE);
        h.RunPending();
    }

    // Discover > "Manually add Device/Object": the object type row and the instances
    // entered, and the address typed (none: left as the dialog proposes it,
    // 255.255.255.255).
    void AddByHand(CQuarrowDlg& main, const std::string& typeRow, uint32_t device, uint32_t object,
                   std::optional<std::array<uint8_t, 4>> ip = std::nullopt)
    {
        h.ExpectDialog(CComandDiscoveryDlg::kCaption,
                       [&](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           h.Click(d, CComandDiscoveryDlg::IDC_MANUAL_ADD);
                       });
        h.ExpectDialog(
            CAddObjectDlg::kCaption,
            [&, typeRow, device, object, ip](ui::Dialog& d)
            {
                h.RunFor(ui::Millis(1));
                auto* types = d.GetItem<ui::ComboBox>(CAddObjectDlg::IDC_OBJECT_TYPE);
                types->SetCurSel(types->FindStringExact(-1, typeRow));
                ASSERT_GE(types->GetCurSel(), 0);
                d.GetDlgItem(CAddObjectDlg::IDC_DEVICE_INSTANCE)->SetWindowText(std::to_string(device));
                d.GetDlgItem(CAddObjectDlg::IDC_OBJECT_INSTANCE)->SetWindowText(std::to_string(object));
                if (ip)
                    d.GetItem<ui::IpAddressField>(CAddObjectDlg::IDC_IP_ADDRESS)->SetAddress(*ip);
                h.Click(d, ui::IDOK);
            });
        main.Tree().SelectItem({});
        h.Command(main, IDC_BUTTON_DISCOVER);
        h.RunPending();
    }

    std::vector<std::unique_ptr<QuarrowTest::PeerProcess>> sims;
    std::unique_ptr<discoverytest::BroadcastRelay> relay;
};

} // namespace simstest

// The program run headless against a device on loopback: bacnet-sim or the npm peer
// device at 127.0.0.2, our BACnet/IP link on 127.0.0.1 with the same free port.
#pragma once

#include "tests/app/AppTestSupport.h"
#include "tests/app/RealTimeClock.h"

#include "app/QuarrowApp.h"
#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/tree/TreeText.h"
#include "datalink/NetworkTypes.h"
#include "platform/PacketCapture.h"
#include "tests/peers/PeerProcess.h"
#include "xmlprofile/WideText.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace roadtest
{

inline const uint8_t kDeviceIP[4] = {127, 0, 0, 2};

// A turn waiter on that clock: waits for traffic on the program's links, at most as
// long as the turn allows, and moves the clock by the real time the wait took.
// beforeTurn, where given, runs first, outside the time counted (it may wait for the
// test's own helpers); afterTurn, where given, runs at the end of every turn.
inline CQuarrowDlg::TurnWaiter RealTimeTurns(CQuarrowDlg& main, std::shared_ptr<RealTimeClock> clock,
                                             std::function<void()> afterTurn = {},
                                             std::function<void()> beforeTurn = {})
{
    return [&main, clock = std::move(clock), afterTurn = std::move(afterTurn),
            beforeTurn = std::move(beforeTurn)](std::chrono::milliseconds most)
    {
        if (beforeTurn)
            beforeTurn();
        clock->Turn(most, [&] { main.Drivers().WaitForTraffic(static_cast<int>(most.count())); });
        if (afterTurn)
            afterTurn();
    };
}

class RoadTest : public apptest::AppTest
{
  protected:
    void SetUp() override
    {
        apptest::AppTest::SetUp();
        PacketCapture probe;
        if (!probe.Open("lo"))
            GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW): " << probe.ErrorText();
        port = QuarrowTest::FreeUdpPort("127.0.0.2");
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        if (device)
            device->Stop();
        apptest::AppTest::TearDown();
    }

    // bacnet-sim at 127.0.0.2 with the options given; at simPort where that is set,
    // answering to the program's port.
    void StartSim(std::vector<std::string> options = {})
    {
        std::vector<std::string> args = {"--address",          "127.0.0.2",  "--port",
                                         std::to_string(port), "--lifetime", "120"};
        if (simPort != 0)
        {
            args[3] = std::to_string(simPort);
            args.insert(args.end(), {"--reply-port", std::to_string(port)});
        }
        args.insert(args.end(), options.begin(), options.end());
        device = std::make_unique<QuarrowTest::PeerProcess>(BACNET_SIM_PATH, args);
        ASSERT_TRUE(device->Started());
        // A sanitizer build of the simulator may take many seconds to start on a loaded machine.
        const std::string ready = device->ReadLine(30000);
        ASSERT_EQ(ready.rfind("bacnet-sim ready 127.0.0.2:", 0), 0u) << ready;
        deviceInstance = 1001;
    }

    // The npm peer device at 127.0.0.2; false (the test skips) where the peers cannot be had.
    bool StartNpmDevice(std::vector<std::string> options = {})
    {
        const int installed = QuarrowTest::PeersInstallStatus();
        if (installed == 77)
            return false;
        EXPECT_EQ(installed, 0) << "the npm test peers could not be installed";
        std::vector<std::string> args = {QuarrowTest::PeersDir() + "/device.js",
                                         "--bind",
                                         "127.0.0.2",
                                         "--port",
                                         std::to_string(port),
                                         "--lifetime",
                                         "120"};
        args.insert(args.end(), options.begin(), options.end());
        device = std::make_unique<QuarrowTest::PeerProcess>("node", args);
        EXPECT_EQ(device->ReadLine(20000).rfind("READY", 0), 0u);
        deviceInstance = 1234;
        return true;
    }

    // The links as the program will find them in its settings file.
    void SaveLinkSettings()
    {
        theSettings.bEnabledBACnetIP = 1;
        theSettings.bEnabledBACnetEth = 0;
        theSettings.bEnabledBACnetMSTP = withMSTP ? 1 : 0;
        theSettings.trafficLogging = 0;
        theSettings.bacnet_port = port;
        std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "lo");
        std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                      "127.0.0.1");
        theSettings.settingsFileName = CWTLString(wtl::FromUtf8(productFolder + "Settings.xml").c_str());
        ASSERT_TRUE(theSettings.SaveSettings());
    }

    // Runs the program; the scenario plays the operator once start-up is done,
    // then the program is quit. Waits poll the real links and move the test
    // clock by the real time each wait took.
    void Run(const std::function<void(CQuarrowDlg&)>& scenario)
    {
        SaveLinkSettings();
        h.ExpectDialog("Quarrow",
                       [&](ui::Dialog& d)
                       {
                           auto& main = static_cast<CQuarrowDlg&>(d);
                           h.RunFor(ui::Millis(1));
                           OnTurn(main, 0, {});
                           // While requests the program does not wait for are out (the
                           // monitor list's), the clock moves as their answers can come:
                           // by the real time that passed.
                           h.SetPace(
                               [this, &main](ui::Millis want)
                               {
                                   if (main.Road().Started() == 0 && main.MonitorList().ReadsOut() == 0)
                                       return want;
                                   return testClock->Pace(want,
                                                          [&main] { main.Drivers().WaitForTraffic(1); });
                               });
                           EXPECT_TRUE(main.Drivers().IsCaptureOpen()) << DebugLog();
                           scenario(main);
                           h.SetPace(nullptr);
                           if (!main.EndRequested())
                               h.Command(d, ID_MENU_EXIT);
                       });
        CQuarrowApp app(h.GetContext());
        app.InitInstance();
    }

    // Waits poll the real links and move the test clock by the real time each wait
    // took; at the n-th turn from now the action runs once (the operator acting meanwhile).
    void OnTurn(CQuarrowDlg& main, int n, std::function<void()> action)
    {
        auto turns = std::make_shared<int>(0);
        main.SetTurnWaiter(RealTimeTurns(main, testClock,
                                         [turns, n, action]
                                         {
                                             if (++*turns == n && action)
                                                 action();
                                         }));
    }

    // Polls the links until the test holds, or for half a minute: a wait that ends on
    // what it awaits costs no more when that comes at once, and a machine that holds the
    // devices' threads off for seconds does not fail it.
    static bool PollUntil(CQuarrowDlg& main, const std::function<bool()>& done, int maxMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            main.Drivers().WaitForTraffic(1);
            main.Poll();
        }
        return true;
    }

    // The device's item, after a Who-Is sent to it and its I-Am dispatched.
    ui::TreeItem Discover(CQuarrowDlg& main)
    {
        uint8_t buf[64];
        const uint16_t length = main.Api().WhoIs(buf, sizeof buf, 0, 4194303, 0);
        main.Drivers().Send(buf, length, nullptr, kDeviceIP, NETWORK_BACNET_IP);
        ui::TreeItem item;
        PollUntil(main, [&] { return bool(item = DeviceItem(main)); });
        return item;
    }

    ui::TreeItem DeviceItem(CQuarrowDlg& main)
    {
        const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
        const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", 0);
        return FindChildByNumber(main.Tree(), network, "device", deviceInstance);
    }

    // The record of a tree item, as the commands describe the selected item.
    static BACnetTreeObject Describe(CQuarrowDlg& main, ui::TreeItem item)
    {
        BACnetTreeObject o;
        EXPECT_TRUE(o.TreeItemToObject(&main.Tree(), item));
        return o;
    }

    // What the device printed so far, one line per request.
    std::vector<std::string> DeviceLines()
    {
        std::vector<std::string> lines;
        for (std::string line; !(line = device->ReadLine(200)).empty();)
            lines.push_back(line);
        return lines;
    }

    std::string ChildText(CQuarrowDlg& main, ui::TreeItem parent, const std::string& name)
    {
        return main.Tree().GetItemText(FindChildByName(main.Tree(), parent, name));
    }

    // The one clock rule of every wait of the program and of the test's own steps.
    std::shared_ptr<RealTimeClock> testClock = std::make_shared<RealTimeClock>(h.GetClock());
    uint16_t port = 0;
    uint16_t simPort = 0;  // bacnet-sim's own port when it is not the program's
    bool withMSTP = false; // MS/TP on beside BACnet/IP, with the MS/TP settings the test made
    uint32_t deviceInstance = 0;
    std::unique_ptr<QuarrowTest::PeerProcess> device;
};

} // namespace roadtest

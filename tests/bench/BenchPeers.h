// What the loopback benchmarks share: the program's folders in a folder of the
// benchmark's own, its settings for BACnet/IP on lo, bacnet-sim devices whose
// request lines are read away so that none of them ever blocks on a full pipe,
// and timed runs of the npm peer client.
#pragma once

#include <benchmark/benchmark.h>

#include "app/QuarrowDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "platform/PacketCapture.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"
#include "tests/app/RealTimeClock.h"
#include "tests/peers/PeerProcess.h"
#include "xmlprofile/WideText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace benchpeers
{

// HOME and the documents folder point into a fresh folder, removed at the end.
struct Folders
{
    testfolders::TempFolder folder{"quarrow-bench-"};
    std::string home = folder.Path();
    testfolders::HomeEnvironment environment;
    Folders() { environment.Enter(home, home + "/Documents"); }
    ~Folders() { environment.Leave(); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
};

// One bacnet-sim at an address and port, with its options (a lifetime of 600 s
// unless they name one); ready once constructed.
struct Simulator
{
    uint16_t port;
    std::unique_ptr<QuarrowTest::PeerProcess> process;
    std::thread reader;
    Simulator(const std::string& address, uint16_t port_, const std::vector<std::string>& options = {})
        : port(port_)
    {
        std::vector<std::string> args{"--address", address, "--port", std::to_string(port)};
        args.insert(args.end(), options.begin(), options.end());
        if (std::find(options.begin(), options.end(), "--lifetime") == options.end())
            args.insert(args.end(), {"--lifetime", "600"});
        process = std::make_unique<QuarrowTest::PeerProcess>(BACNET_SIM_PATH, args);
        process->ReadLine();
        reader = std::thread(
            [this]
            {
                while (!process->ReadLine(60000).empty())
                {
                }
            });
    }
    ~Simulator()
    {
        process->Stop();
        reader.join();
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
};

// False, with the benchmark skipped, where raw capture on lo is refused (the
// program's BACnet/IP road needs it).
inline bool CanCaptureOnLoopback(benchmark::State& state)
{
    PacketCapture probe;
    if (!probe.Open("lo"))
    {
        state.SkipWithError("cannot capture on lo (needs CAP_NET_RAW)");
        return false;
    }
    probe.Close();
    return true;
}

// False, with the benchmark skipped, where the npm test peers cannot be installed.
inline bool PeersReady(benchmark::State& state)
{
    if (QuarrowTest::PeersInstallStatus() != 0)
    {
        state.SkipWithError("the npm test peers are unavailable");
        return false;
    }
    return true;
}

// Makes the documents folder and saves settings there for BACnet/IP on lo from
// 127.0.0.1 with the devices' port; returns the documents folder.
inline std::string SaveLoopbackSettings(uint16_t port)
{
    std::string documents;
    GetDocumentsFolder(documents);
    std::filesystem::create_directories(documents);
    theSettings.bEnabledBACnetIP = 1;
    theSettings.bacnet_port = port;
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "lo");
    std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                  "127.0.0.1");
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(documents + "Settings.xml").c_str());
    theSettings.SaveSettings();
    return documents;
}

// The program's clock paced as the road tests pace it, by the real time that passed:
// between the window's turns it waits for traffic, at most the time the window asks
// for, and moves on by the time the wait took; while requests the program does not
// wait for are out (the monitor list's), the clock moves as their answers can come.
// So a device that answers in 20 ms is answered in time, as on a real clock.
inline void PaceByRealTime(CQuarrowDlg& main, ui::HeadlessBackend& h)
{
    auto clock = std::make_shared<roadtest::RealTimeClock>(h.GetClock());
    main.SetTurnWaiter(
        [&main, clock](std::chrono::milliseconds most)
        { clock->Turn(most, [&] { main.Drivers().WaitForTraffic(static_cast<int>(most.count())); }); });
    h.SetPace(
        [&main, clock](ui::Millis want)
        {
            if (main.Road().Started() == 0 && main.MonitorList().ReadsOut() == 0)
                return want;
            return clock->Pace(want, [&main] { main.Drivers().WaitForTraffic(1); });
        });
}

// Seconds one run of the peer client takes with these steps against a device
// at target:port, Node.js start included; -1 on failure. lineWaitMs bounds the
// wait for each line of its output.
inline double PeerClientSeconds(const std::string& target, uint16_t port, uint32_t device,
                                const std::vector<std::string>& steps, int lineWaitMs)
{
    std::vector<std::string> args = {QuarrowTest::PeersDir() + "/client.js",
                                     "--target",
                                     target + ":" + std::to_string(port),
                                     "--bind",
                                     "127.0.0.1",
                                     "--local-port",
                                     std::to_string(port),
                                     "--device",
                                     std::to_string(device)};
    args.insert(args.end(), steps.begin(), steps.end());
    const auto start = std::chrono::steady_clock::now();
    QuarrowTest::PeerProcess client("node", args);
    while (!client.ReadLine(lineWaitMs).empty())
    {
    }
    // A client that hung, silent, with its output open is killed and counts as failed.
    const int status = client.WaitFor(std::chrono::milliseconds(lineWaitMs));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

} // namespace benchpeers

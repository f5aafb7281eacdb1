// Benchmark of discovery: 20 bacnet-sim devices of 200 objects each on loopback, walked
// by the program (headless) and by the npm peer client (its "walk": the object list by
// index, then all properties of every object). Reports the time per object read. Run by
// hand (it needs raw capture on lo, and Node.js for the peer client).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "platform/PacketCapture.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "tests/app/DiscoveryTestSupport.h"
#include "tests/bench/BenchPeers.h"
#include "tests/peers/PeerProcess.h"
#include "xmlprofile/WideText.h"

namespace
{

constexpr int kDevices = 20;
// 50 each of analog inputs and outputs, binary inputs and values.
constexpr int kObjectsPerType = 50;
constexpr int kObjectsPerDevice = 4 * kObjectsPerType;
constexpr uint32_t kFirstInstance = 10001;

std::string DeviceAddress(int i)
{
    return "127.0.0." + std::to_string(2 + i);
}

// The devices, their request lines read away so that none ever blocks.
struct Devices
{
    uint16_t port = QuarrowTest::FreeUdpPort("127.0.0.2");
    std::vector<std::unique_ptr<benchpeers::Simulator>> sims;
    Devices()
    {
        const std::string each = std::to_string(kObjectsPerType);
        for (int i = 0; i < kDevices; ++i)
            sims.push_back(std::make_unique<benchpeers::Simulator>(
                DeviceAddress(i), port,
                std::vector<std::string>{"--instance", std::to_string(kFirstInstance + i), "--ai", each,
                                         "--ao", each, "--bi", each, "--bv", each, "--lifetime", "900"}));
    }
};

void BM_ProgramDiscovery(benchmark::State& state)
{
    PacketCapture probe;
    if (!probe.Open("lo"))
    {
        state.SkipWithError("cannot capture on lo (needs CAP_NET_RAW)");
        return;
    }
    probe.Close();
    benchpeers::Folders folders;
    Devices devices;
    std::vector<std::string> targets;
    for (int i = 0; i < kDevices; ++i)
        targets.push_back(DeviceAddress(i));
    discoverytest::BroadcastRelay relay(devices.port, targets);
    ui::HeadlessBackend h;
    std::string documents;
    GetDocumentsFolder(documents);
    std::filesystem::create_directories(documents);
    theSettings.bEnabledBACnetIP = 1;
    theSettings.bacnet_port = devices.port;
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "lo");
    std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                  "127.0.0.1");
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(documents + "Settings.xml").c_str());
    theSettings.SaveSettings();

    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            auto& main = static_cast<CQuarrowDlg&>(d);
            h.RunFor(ui::Millis(1));
            main.SetTurnWaiter(
                [&](std::chrono::milliseconds most)
                {
                    main.Drivers().WaitForTraffic(static_cast<int>(most.count()));
                    h.GetClock().Advance(most);
                });
            double walkSeconds = 0;
            for (auto _ : state)
            {
                state.PauseTiming();
                main.Tree().DeleteAllItems();
                // The Who-Is and its fixed wait for the answers are not timed: only the walk.
                main.WhoIs(0, 0, 4194303, true);
                main.WaitSeconds(3);
                theSettings.discoverDeviceProperties = theSettings.discoverObjects =
                    theSettings.discoverObjectProperties = 1;
                const ui::TreeItem root = main.Tree().GetRootItem();
                state.ResumeTiming();
                const auto start = std::chrono::steady_clock::now();
                main.OnDiscover(true, root, false);
                walkSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            unsigned objects = 0;
            for (ui::TreeItem net = main.Tree().GetChildItem(main.Tree().GetRootItem()); net;
                 net = main.Tree().GetNextSiblingItem(net))
                for (ui::TreeItem dev = main.Tree().GetChildItem(net); dev;
                     dev = main.Tree().GetNextSiblingItem(dev))
                    for (ui::TreeItem o = main.Tree().GetChildItem(dev); o;
                         o = main.Tree().GetNextSiblingItem(o))
                        objects += main.Tree().ItemHasChildren(o) ? 1 : 0;
            state.counters["objects"] = objects;
            state.counters["per_object_us"] =
                walkSeconds * 1e6 /
                (static_cast<double>(objects + kDevices) * static_cast<double>(state.iterations()));
            if (objects != kDevices * kObjectsPerDevice)
                state.SkipWithError("not every object reached the tree");
            h.Command(d, ID_MENU_EXIT);
        });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_ProgramDiscovery)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds one peer-client run takes with these steps, Node.js start included; -1 on failure.
double ClientSeconds(uint16_t port, int device, const std::string& step)
{
    const std::vector<std::string> args = {QuarrowTest::PeersDir() + "/client.js",
                                           "--target",
                                           DeviceAddress(device) + ":" + std::to_string(port),
                                           "--bind",
                                           "127.0.0.1",
                                           "--local-port",
                                           std::to_string(port),
                                           "--device",
                                           std::to_string(kFirstInstance + device),
                                           step};
    const auto start = std::chrono::steady_clock::now();
    QuarrowTest::PeerProcess client("node", args);
    while (!client.ReadLine(120000).empty())
    {
    }
    const int status = client.Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void BM_PeerClientWalk(benchmark::State& state)
{
    if (QuarrowTest::PeersInstallStatus() != 0)
    {
        state.SkipWithError("the npm test peers are unavailable");
        return;
    }
    Devices devices;
    for (auto _ : state)
    {
        double walking = 0;
        for (int i = 0; i < kDevices; ++i)
        {
            // A Who-Is alone gives the start of Node.js and the client's wait for I-Am
            // answers, which the walk also makes; the difference is the walk's reading.
            const double whoIs = ClientSeconds(devices.port, i, "whois");
            const double walk = ClientSeconds(devices.port, i, "walk");
            if (whoIs < 0 || walk < 0)
            {
                state.SkipWithError("the peer client failed");
                return;
            }
            walking += walk - whoIs;
        }
        state.SetIterationTime(walking);
        state.counters["per_object_us"] = walking * 1e6 / (kDevices * (kObjectsPerDevice + 1));
    }
}
BENCHMARK(BM_PeerClientWalk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

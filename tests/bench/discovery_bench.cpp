// Benchmark of discovery: 20 bacnet-sim devices of 200 objects each on loopback, walked
// by the program (headless) and by the npm peer client (its "walk": the object list by
// index, then all properties of every object). Reports the time per object read. Run by
// hand (it needs raw capture on lo, and Node.js for the peer client).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "tests/app/DiscoveryTestSupport.h"
#include "tests/bench/BenchPeers.h"
#include "tests/peers/PeerProcess.h"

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
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    benchpeers::Folders folders;
    Devices devices;
    std::vector<std::string> targets;
    for (int i = 0; i < kDevices; ++i)
        targets.push_back(DeviceAddress(i));
    discoverytest::BroadcastRelay relay(devices.port, targets);
    ui::HeadlessBackend h;
    benchpeers::SaveLoopbackSettings(devices.port);

    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            auto& main = static_cast<CQuarrowDlg&>(d);
            h.RunFor(ui::Millis(1));
            benchpeers::PaceByRealTime(main, h);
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
            state.counters["devices"] = kDevices;
            state.counters["per_object_us"] =
                walkSeconds * 1e6 /
                (static_cast<double>(objects + kDevices) * static_cast<double>(state.iterations()));
            if (objects != kDevices * kObjectsPerDevice)
                state.SkipWithError("not every object reached the tree");
            h.SetPace(nullptr);
            h.Command(d, ID_MENU_EXIT);
        });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_ProgramDiscovery)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds one peer-client run takes with this step, Node.js start included; -1 on failure.
double ClientSeconds(uint16_t port, int device, const std::string& step)
{
    return benchpeers::PeerClientSeconds(DeviceAddress(device), port, kFirstInstance + device, {step},
                                         120000);
}

void BM_PeerClientWalk(benchmark::State& state)
{
    if (!benchpeers::PeersReady(state))
        return;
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

// Benchmark of the request road: ReadProperty round trips made by the program,
// headless, against bacnet-sim on loopback, and the same count of requests made
// one at a time by the npm peer client against the same simulator. Run by hand
// (it needs raw capture on lo, and Node.js for the peer client).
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
#include "app/tree/TreeText.h"
#include "platform/PacketCapture.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/bench/BenchPeers.h"
#include "tests/peers/PeerProcess.h"
#include "xmlprofile/WideText.h"

namespace
{

constexpr int kRequests = 2000;
const uint8_t kDeviceIP[4] = {127, 0, 0, 2};

void BM_RoadReadPropertyRoundTrip(benchmark::State& state)
{
    PacketCapture probe;
    if (!probe.Open("lo"))
    {
        state.SkipWithError("cannot capture on lo (needs CAP_NET_RAW)");
        return;
    }
    probe.Close();
    benchpeers::Folders folders;
    benchpeers::Simulator sim("127.0.0.2", QuarrowTest::FreeUdpPort("127.0.0.2"));
    ui::HeadlessBackend h;
    std::string documents;
    GetDocumentsFolder(documents);
    std::filesystem::create_directories(documents);
    theSettings.bEnabledBACnetIP = 1;
    theSettings.bacnet_port = sim.port;
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "lo");
    std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                  "127.0.0.1");
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(documents + "Settings.xml").c_str());
    theSettings.SaveSettings();

    h.ExpectDialog("Quarrow",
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
                       const ui::TreeItem device =
                           main.AddObjectItem({}, 8, 1001, 0, 0, kDeviceIP, nullptr, nullptr);
                       BACnetTreeObject record;
                       record.TreeItemToObject(&main.Tree(), device);
                       record.property = 77;
                       int answered = 0;
                       for (auto _ : state)
                           answered += main.ReadProperty(false, &record, true, false, 0) ? 1 : 0;
                       if (answered != state.iterations())
                           state.SkipWithError("not every request was answered");
                       state.counters["per_second"] =
                           benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
                       h.Command(d, ID_MENU_EXIT);
                   });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_RoadReadPropertyRoundTrip)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Seconds the peer client takes for `count` object-name reads, Node.js start included.
double ClientSeconds(uint16_t port, int count)
{
    std::vector<std::string> args = {QuarrowTest::PeersDir() + "/client.js",
                                     "--target",
                                     "127.0.0.2:" + std::to_string(port),
                                     "--bind",
                                     "127.0.0.1",
                                     "--local-port",
                                     std::to_string(port),
                                     "--device",
                                     "1001"};
    for (int i = 0; i < count; ++i)
        args.push_back("rp:device:object-name");
    const auto start = std::chrono::steady_clock::now();
    QuarrowTest::PeerProcess client("node", args);
    while (!client.ReadLine(60000).empty())
    {
    }
    const int status = client.Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void BM_PeerClientReadPropertyRoundTrip(benchmark::State& state)
{
    if (QuarrowTest::PeersInstallStatus() != 0)
    {
        state.SkipWithError("the npm test peers are unavailable");
        return;
    }
    benchpeers::Simulator sim("127.0.0.2", QuarrowTest::FreeUdpPort("127.0.0.2"));
    for (auto _ : state)
    {
        // The difference of a long and a one-request run leaves the requests alone.
        const double one = ClientSeconds(sim.port, 1);
        const double many = ClientSeconds(sim.port, kRequests + 1);
        if (one < 0 || many < 0)
        {
            state.SkipWithError("the peer client failed");
            return;
        }
        state.SetIterationTime((many - one) / kRequests);
        state.counters["per_second"] = kRequests / (many - one);
    }
}
BENCHMARK(BM_PeerClientReadPropertyRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Benchmark of the request road: ReadProperty round trips made by the program,
// headless, against bacnet-sim on loopback, and the same count of requests made
// one at a time by the npm peer client against the same simulator. Run by hand
// (it needs raw capture on lo, and Node.js for the peer client).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/tree/TreeText.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/DebugLog.h"
#include "tests/bench/BenchPeers.h"
#include "tests/peers/PeerProcess.h"

namespace
{

constexpr int kRequests = 2000;
const uint8_t kDeviceIP[4] = {127, 0, 0, 2};

void BM_RoadReadPropertyRoundTrip(benchmark::State& state)
{
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    benchpeers::Folders folders;
    benchpeers::Simulator sim("127.0.0.2", QuarrowTest::FreeUdpPort("127.0.0.2"));
    ui::HeadlessBackend h;
    benchpeers::SaveLoopbackSettings(sim.port);

    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       auto& main = static_cast<CQuarrowDlg&>(d);
                       h.RunFor(ui::Millis(1));
                       benchpeers::WaitForTrafficBetweenTurns(main, h);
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
    return benchpeers::PeerClientSeconds("127.0.0.2", port, 1001,
                                         std::vector<std::string>(count, "rp:device:object-name"), 60000);
}

void BM_PeerClientReadPropertyRoundTrip(benchmark::State& state)
{
    if (!benchpeers::PeersReady(state))
        return;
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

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

// ReadProperty round trips to as many devices as the argument says (bacnet-sim
// devices 1001, 1002, ... at 127.0.0.2, 127.0.0.3, ...), each read to the device
// after the one read before.
void BM_RoadReadPropertyRoundTrip(benchmark::State& state)
{
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    benchpeers::Folders folders;
    const auto devices = static_cast<uint8_t>(state.range(0));
    const uint16_t port = QuarrowTest::FreeUdpPort("127.0.0.2");
    std::vector<std::unique_ptr<benchpeers::Simulator>> sims;
    for (uint8_t i = 0; i < devices; ++i)
        sims.push_back(std::make_unique<benchpeers::Simulator>(
            "127.0.0." + std::to_string(2 + i), port,
            std::vector<std::string>{"--instance", std::to_string(1001 + i)}));
    ui::HeadlessBackend h;
    benchpeers::SaveLoopbackSettings(port);

    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       auto& main = static_cast<CQuarrowDlg&>(d);
                       h.RunFor(ui::Millis(1));
                       benchpeers::WaitForTrafficBetweenTurns(main, h);
                       std::vector<BACnetTreeObject> records(devices);
                       for (uint8_t i = 0; i < devices; ++i)
                       {
                           const uint8_t ip[4] = {127, 0, 0, static_cast<uint8_t>(2 + i)};
                           const ui::TreeItem device =
                               main.AddObjectItem({}, 8, 1001u + i, 0, 0, ip, nullptr, nullptr);
                           records[i].TreeItemToObject(&main.Tree(), device);
                           records[i].property = 77;
                       }
                       int answered = 0;
                       size_t next = 0;
                       for (auto _ : state)
                       {
                           BACnetTreeObject& record = records[next++ % records.size()];
                           answered += main.ReadProperty(false, &record, true, false, 0) ? 1 : 0;
                       }
                       if (answered != state.iterations())
                           state.SkipWithError("not every request was answered");
                       state.counters["per_second"] =
                           benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
                       h.Command(d, ID_MENU_EXIT);
                   });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_RoadReadPropertyRoundTrip)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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

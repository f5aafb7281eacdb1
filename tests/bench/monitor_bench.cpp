// Benchmark of the monitor list's refresh with 200 rows: the program, headless,
// reads from bacnet-sim on loopback one row per second of its clock, paced by the real
// time its waits took, and every turn of its event handling is timed (the wait for the
// network left out). Run by hand
// (it needs raw capture on lo). Counters: the longest and the mean turn, and the
// most requests sent in one turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "tests/bench/BenchPeers.h"
#include "tests/peers/PeerProcess.h"

namespace
{

constexpr int kRows = 200;
const uint8_t kDeviceIP[4] = {127, 0, 0, 2};

void BM_MonitorListRefreshTurns(benchmark::State& state)
{
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    benchpeers::Folders folders;
    benchpeers::Simulator sim("127.0.0.2", QuarrowTest::FreeUdpPort("127.0.0.2"),
                              {"--ai", std::to_string(kRows)});
    ui::HeadlessBackend h;
    const std::string documents = benchpeers::SaveLoopbackSettings(sim.port);
    std::ofstream(documents + "monitorListSettings.txt") << "#\n77,85,";

    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            auto& main = static_cast<CQuarrowDlg&>(d);
            h.RunFor(ui::Millis(1));
            using Clock = std::chrono::steady_clock;
            Clock::time_point turnStarted = Clock::now();
            double longest = 0;
            double total = 0;
            long turns = 0;
            int mostRequests = 0;
            uint8_t lastInvoke = main.Pending().InvokeId();
            const auto endTurn = [&]
            {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - turnStarted).count();
                longest = std::max(longest, ms);
                total += ms;
                ++turns;
                const uint8_t invoke = main.Pending().InvokeId();
                mostRequests =
                    std::max(mostRequests, static_cast<int>(static_cast<uint8_t>(invoke - lastInvoke)));
                lastInvoke = invoke;
            };
            // The clock paced as the road tests pace it, by the real time that
            // passed, so that every row's answer comes in time; a turn's own
            // timing leaves those waits out.
            roadtest::RealTimeClock realTime(h.GetClock());
            main.SetTurnWaiter(
                [&](std::chrono::milliseconds most)
                {
                    endTurn();
                    realTime.Turn(most,
                                  [&] { main.Drivers().WaitForTraffic(static_cast<int>(most.count())); });
                    turnStarted = Clock::now();
                });
            h.SetPace(
                [&](ui::Millis want)
                {
                    if (main.Road().Started() == 0 && main.MonitorList().ReadsOut() == 0)
                        return want;
                    endTurn();
                    const ui::Millis step = realTime.Pace(want, [&] { main.Drivers().WaitForTraffic(1); });
                    turnStarted = Clock::now();
                    return step;
                });
            const ui::TreeItem device = main.AddObjectItem({}, 8, 1001, 0, 0, kDeviceIP, nullptr, nullptr);
            for (uint32_t i = 1; i <= kRows; ++i)
                main.AddObjectItem(device, 0, i, 0, 0, kDeviceIP, nullptr, nullptr);
            main.Tree().SelectItem(device);
            main.AddToMonitorList(true);
            main.OnBnClickedMonitorList();
            ui::ListControl& list = main.MonitorList().List();
            int filled = 0;
            turnStarted = Clock::now();
            for (auto _ : state)
            {
                // One second of the program's clock: one tick, one row.
                h.RunFor(ui::Millis(1000));
            }
            endTurn();
            for (int row = 0; row < list.GetItemCount(); ++row)
                filled += list.GetItemText(row, 7).rfind("AI-", 0) == 0 ? 1 : 0;
            state.counters["rows"] = list.GetItemCount();
            state.counters["rows_read"] = filled;
            state.counters["longest_turn_ms"] = longest;
            state.counters["mean_turn_ms"] = turns ? total / static_cast<double>(turns) : 0;
            state.counters["most_requests_per_turn"] = mostRequests;
            h.SetPace(nullptr);
            h.Command(d, ID_MENU_EXIT);
        });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_MonitorListRefreshTurns)->Iterations(kRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

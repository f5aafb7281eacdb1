// Benchmark of the monitor list's Refresh behind a slow router: 30 devices on one
// remote network whose trunk carries one request at a time, 300 ms each (a scripted
// router on loopback). The program runs headless on a clock that follows real time.
// Counters: the seconds from the Refresh to the last row's value, the cells that
// showed "Timeout/Error" and the "Request timed out" rows on the way (every device
// answers: each is a false time-out). Run by hand (it needs raw capture on lo).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/tree/TreeText.h"
#include "platform/ui/HeadlessBackend.h"
#include "tests/app/RealTimeClock.h"
#include "tests/app/RouterTestSupport.h"
#include "tests/bench/BenchPeers.h"

namespace
{

constexpr uint16_t kRemoteNetwork = 5;
constexpr int kDevices = 30;
constexpr uint32_t kFirstInstance = 3001;
const uint8_t kRouterIP[4] = {127, 0, 0, 3};

void BM_MonitorListRefreshBehindSlowTrunk(benchmark::State& state)
{
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    benchpeers::Folders folders;
    const uint16_t port = QuarrowTest::FreeUdpPort("127.0.0.3");
    routertest::ScriptedRouter router("127.0.0.3", "127.0.0.1", port, kRemoteNetwork, kDevices,
                                      kFirstInstance, std::chrono::milliseconds(300));
    if (!router.Ready())
    {
        state.SkipWithError("cannot bind the router's socket");
        return;
    }
    ui::HeadlessBackend h;
    const std::string documents = benchpeers::SaveLoopbackSettings(port);
    std::ofstream(documents + "monitorListSettings.txt") << "#\n85,";

    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            auto& main = static_cast<CQuarrowDlg&>(d);
            h.RunFor(ui::Millis(1));
            // The program's clock follows real time, never ahead of it.
            using Clock = std::chrono::steady_clock;
            roadtest::RealTimeClock realTime(h.GetClock());
            h.SetPace([&](ui::Millis want)
                      { return realTime.Pace(want, [&main] { main.Drivers().WaitForTraffic(1); }); });
            router.Announce();
            const auto held = [&]
            {
                const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
                const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", kRemoteNetwork);
                for (uint32_t i = 0; i < kDevices; ++i)
                    if (!FindChildByNumber(main.Tree(), network, "device", kFirstInstance + i))
                        return false;
                return true;
            };
            for (int step = 0; step < 30000 && !held(); ++step)
                h.RunFor(ui::Millis(1));
            if (!held())
            {
                state.SkipWithError("the routed devices were not heard");
                h.Command(d, ID_MENU_EXIT);
                return;
            }
            for (uint32_t i = kDevices; i-- > 0;)
                main.MonitorList().AddMonitorRow(kRemoteNetwork, kFirstInstance + i, 1, 0, nullptr, kRouterIP,
                                                 NETWORK_BACNET_IP);
            main.OnBnClickedMonitorList();
            ui::ListControl& list = main.MonitorList().List();
            ui::ListControl& errors = main.ErrorList().List();
            double lastValue = 0;
            int timedOutCells = 0;
            for (auto _ : state)
            {
                for (int row = 0; row < list.GetItemCount(); ++row)
                    list.SetItemText(row, 7, "");
                errors.DeleteAllItems();
                const auto start = Clock::now();
                h.Click(main.MonitorList(), CMonitorListDlg::IDC_REFRESH);
                // Until every row shows a value (at most two minutes); a cell's
                // "Timeout/Error" is counted as it is shown.
                std::vector<bool> timedOut(static_cast<size_t>(list.GetItemCount()), false);
                const auto values = [&]
                {
                    int shown = 0;
                    for (int row = 0; row < list.GetItemCount(); ++row)
                    {
                        const std::string text = list.GetItemText(row, 7);
                        if (text == "Timeout/Error" || text == "Device not answering")
                            timedOut[static_cast<size_t>(row)] = true;
                        else if (!text.empty() && text.rfind("Device ", 0) != 0)
                            ++shown;
                    }
                    return shown;
                };
                while (values() < list.GetItemCount() && Clock::now() - start < std::chrono::minutes(2))
                    h.RunFor(ui::Millis(10));
                lastValue = values() == list.GetItemCount()
                                ? std::chrono::duration<double>(Clock::now() - start).count()
                                : -1;
                timedOutCells = static_cast<int>(std::count(timedOut.begin(), timedOut.end(), true));
            }
            int timeOutRows = 0;
            for (int row = 0; row < errors.GetItemCount(); ++row)
                timeOutRows += errors.GetItemText(row, 2) == "Request timed out" ? 1 : 0;
            state.counters["devices"] = kDevices;
            state.counters["last_value_s"] = lastValue;
            state.counters["timeout_cells"] = timedOutCells;
            state.counters["timeout_rows"] = timeOutRows;
            state.counters["error_rows"] = errors.GetItemCount();
            h.SetPace(nullptr);
            h.Command(d, ID_MENU_EXIT);
        });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_MonitorListRefreshBehindSlowTrunk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

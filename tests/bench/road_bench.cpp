// Benchmark of the request road: ReadProperty round trips made by the program,
// headless, against bacnet-sim on loopback, and the same count of requests made
// one at a time by the npm peer client against the same simulator; and the cost of
// an operator's Refresh property, a Write, and a pass of the monitor list over three
// devices: the frames the devices received and the time, with devices answering at
// once and in 20 ms. Run by hand (it needs raw capture on lo, and Node.js for the
// peer client).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/notes/ERRMessageDlg.h"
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
                       benchpeers::PaceByRealTime(main, h);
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
                       h.SetPace(nullptr);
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

// A bacnet-sim that counts the requests it received (one line of its log each).
struct CountingSimulator
{
    uint16_t port;
    std::unique_ptr<QuarrowTest::PeerProcess> process;
    std::atomic<long> requests{0};
    std::thread reader;
    CountingSimulator(const std::string& address, uint16_t port_, uint32_t instance, long delayMs)
        : port(port_)
    {
        process = std::make_unique<QuarrowTest::PeerProcess>(
            BACNET_SIM_PATH,
            std::vector<std::string>{"--address", address, "--port", std::to_string(port), "--instance",
                                     std::to_string(instance), "--delay", std::to_string(delayMs), "--ao",
                                     "1", "--lifetime", "600"});
        process->ReadLine();
        reader = std::thread(
            [this]
            {
                while (!process->ReadLine(60000).empty())
                    ++requests;
            });
    }
    ~CountingSimulator()
    {
        process->Stop();
        reader.join();
    }
    CountingSimulator(const CountingSimulator&) = delete;
    CountingSimulator& operator=(const CountingSimulator&) = delete;
};

enum Command
{
    kRefreshProperty,
    kWrite,
    kMonitorPass,
};

// One command per iteration on device 1001 at 127.0.0.2 (the monitor list: one pass
// over analog output 1 of devices 1001-1003 at 127.0.0.2-4); state.range(0) the
// command, state.range(1) the devices' answer delay in ms. The devices were found
// by a Who-Is before the first iteration; the program's clock moves 10 s between
// commands, as an operator's would.
void BM_RoadCommandCosts(benchmark::State& state)
{
    if (!benchpeers::CanCaptureOnLoopback(state))
        return;
    const auto command = static_cast<Command>(state.range(0));
    const long delay = static_cast<long>(state.range(1));
    benchpeers::Folders folders;
    const uint16_t port = QuarrowTest::FreeUdpPort("127.0.0.2");
    std::vector<std::unique_ptr<CountingSimulator>> sims;
    const int devices = command == kMonitorPass ? 3 : 1;
    for (int i = 0; i < devices; ++i)
        sims.push_back(std::make_unique<CountingSimulator>("127.0.0." + std::to_string(2 + i), port,
                                                           static_cast<uint32_t>(1001 + i), delay));
    ui::HeadlessBackend h;
    const std::string documents = benchpeers::SaveLoopbackSettings(port);
    std::ofstream(documents + "monitorListSettings.txt") << "#\n85,";
    const auto received = [&]
    {
        long total = 0;
        for (const auto& sim : sims)
            total += sim->requests.load();
        return total;
    };

    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            auto& main = static_cast<CQuarrowDlg&>(d);
            h.RunFor(ui::Millis(1));
            benchpeers::PaceByRealTime(main, h);
            std::vector<ui::TreeItem> outputs;
            for (int i = 0; i < devices; ++i)
            {
                const uint8_t ip[4] = {127, 0, 0, static_cast<uint8_t>(2 + i)};
                const auto instance = static_cast<uint32_t>(1001 + i);
                main.WhoIs(0, instance, instance, true);
                h.RunFor(ui::Millis(300));
                const ui::TreeItem device = main.AddObjectItem({}, 8, instance, 0, 0, ip, nullptr, nullptr);
                outputs.push_back(main.AddObjectItem(device, 1, 1, 0, 0, ip, nullptr, nullptr));
            }
            BACnetTreeObject record;
            record.TreeItemToObject(&main.Tree(), outputs[0]);
            record.property = 85;
            const ui::TreeItem presentValue = main.SetPropertyItem(outputs[0], "present_value", "0");
            if (command == kMonitorPass)
            {
                for (const ui::TreeItem output : outputs)
                {
                    main.Tree().SelectItem(output);
                    main.AddToMonitorList(false);
                }
                main.OnBnClickedMonitorList();
            }
            const long before = received();
            int value = 0;
            for (auto _ : state)
            {
                switch (command)
                {
                case kRefreshProperty:
                    main.Tree().SelectItem(presentValue);
                    h.ExpectDialog("Refresh", [&](ui::Dialog& r) { h.Click(r, ui::IDOK); });
                    main.Refresh(false, {}, 85);
                    break;
                case kWrite:
                    h.ExpectDialog(CWriteSimpleDlg::kCaption,
                                   [&](ui::Dialog& w)
                                   {
                                       h.RunFor(ui::Millis(1));
                                       w.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)
                                           ->SetWindowText(std::to_string(++value % 50));
                                       h.Click(w, ui::IDOK);
                                   });
                    main.Tree().SelectItem(presentValue);
                    h.Command(main, ID_ADVANCED_WRITE);
                    h.RunPending();
                    break;
                case kMonitorPass:
                    // One row a second: a pass over the three rows.
                    h.RunFor(ui::Millis(3000));
                    break;
                }
                if (command != kMonitorPass)
                {
                    state.PauseTiming();
                    h.GetClock().Advance(ui::Millis(10000));
                    state.ResumeTiming();
                }
            }
            // Frames the devices received per command (the answers are as many).
            state.counters["frames_received"] = benchmark::Counter(static_cast<double>(received() - before) /
                                                                   static_cast<double>(state.iterations()));
            state.counters["errors_listed"] = main.ErrorList().List().GetItemCount();
            if (command == kMonitorPass)
                main.MonitorList().ShowWindow(false);
            h.SetPace(nullptr);
            h.Command(d, ID_MENU_EXIT);
        });
    CQuarrowApp app(h.GetContext());
    app.InitInstance();
}
BENCHMARK(BM_RoadCommandCosts)
    ->ArgNames({"command", "delay_ms"})
    ->ArgsProduct({{kRefreshProperty, kWrite, kMonitorPass}, {0, 20}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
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

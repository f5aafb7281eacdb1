// The MS/TP node's token windows while the window's thread is busy: the node
// on a pseudo-terminal pair, through the network driver, against a scripted
// master that sends it a frame with every token. The window's thread polls
// every 100 ms as the main window's timer does; with the busy window, one drain
// holds a dialog open for 1.2 s in its idle callback (a Save As from the
// repaint). Run by hand. Counters: the longest silence after a token passed to
// the node, the replies later than the usage time-out, the longest time between
// two tokens of the scripted master, and the tokens it got.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "datalink/MSTPReceiveQueue.h"
#include "datalink/NetworkDrivers.h"
#include "mstp/MSTPStack.h"
#include "platform/SerialDevice.h"
#include "settings/AppSettings.h"
#include "tests/TestFolders.h"
#include "tests/mstp/ScriptedMaster.h"

namespace
{

constexpr int kCom = 217;
constexpr uint8_t kOwnStation = 1;
constexpr uint8_t kPeerStation = 2;
constexpr auto kRun = std::chrono::seconds(4);
constexpr auto kBusySpell = std::chrono::milliseconds(1200);

bool g_busyPending = false;

int Idle()
{
    if (g_busyPending)
    {
        g_busyPending = false;
        std::this_thread::sleep_for(kBusySpell);
    }
    return 0;
}

void Discard(void*, int, const uint8_t*, uint16_t, const uint8_t*, const uint8_t*) {}

void BM_MSTPTokenWhileTheWindowIsBusy(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    testfolders::TempFolder folder("quarrow-bench-");
    testfolders::HomeEnvironment environment;
    environment.Enter(folder.Path(), folder.Path() + "/Documents");
    mstptest::PtyPair pty;
    if (!pty.Ok())
    {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SetSerialDeviceOverride(kCom, pty.slavePath);
    // The program's own timing block; two stations.
    theSettings.bEnabledBACnetIP = 0;
    theSettings.bEnabledBACnetEth = 0;
    theSettings.bEnabledBACnetMSTP = 1;
    theSettings.iMSTPCommPort = kCom;
    theSettings.iMSTPBaudRate = 38400;
    theSettings.iMSTPMacAddress = kOwnStation;
    theSettings.trafficLogging = 1;
    theSettings.mstpTiming[MSTP_NMAX_MASTER] = 2;
    mstptest::ScriptedMaster::TokenReplies replies;
    int tokens = 0;
    for (auto _ : state)
    {
        mstptest::ScriptedMaster peer(kPeerStation, kOwnStation);
        std::atomic<bool> stop{false};
        std::thread line([&] { mstptest::ServeOnPty(pty, peer, stop); });
        CNetworkDrivers driver;
        driver.SetIdleCallback(&Idle);
        if (!driver.Connect())
        {
            state.SkipWithError("the MS/TP node did not start");
            stop = true;
            line.join();
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        uint8_t counter = 0;
        while (std::chrono::steady_clock::now() - start < kRun)
        {
            if (peer.Pending() < 2)
                peer.Queue({mstptest::MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, kOwnStation,
                                                kPeerStation, {0x01, 0x00, counter++})});
            // The busy spell starts a second in, once the ring runs.
            if (busy && std::chrono::steady_clock::now() - start > std::chrono::seconds(1) && counter < 200)
            {
                g_busyPending = true;
                counter = 200;
            }
            driver.Poll(nullptr, &Discard);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        replies = peer.Replies(theSettings.mstpTiming[MSTP_TUSAGE_TIMEOUT]);
        tokens = peer.Tokens();
        theMSTPStack.Stop();
        stop = true;
        line.join();
        ClearMSTPReceiveQueue();
    }
    SetSerialDeviceOverride(kCom, "");
    environment.Leave();
    state.counters["longest_token_reply_ms"] = replies.longestMs;
    state.counters["late_token_replies"] = replies.late;
    state.counters["longest_token_round_ms"] = replies.longestRoundMs;
    state.counters["tokens"] = tokens;
}

BENCHMARK(BM_MSTPTokenWhileTheWindowIsBusy)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The capture's cost to the window's thread under a flood: the driver polled
// every 10 ms, as the window's turn waiter does, in a network namespace of its
// own while 40,000 unrelated datagrams a second and 1,000 BACnet/IP datagrams
// a second reach its adapter; with and without the kernel filter, and with it
// but no flood. Counters:
// the poll thread's CPU time per BACnet frame handed upwards and its share of
// one core (the kernel filter itself runs where the frames are received, not
// on that thread). Run as root (it makes the
// namespaces); outside the test suite.
#include "datalink/NetworkDrivers.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "tests/TestFolders.h"
#include "tests/datalink/TestNet.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{

constexpr uint16_t kPort = 47822;
constexpr uint16_t kSinkPort = 40000;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void CountNpdu(void* context, int, const uint8_t*, uint16_t, const uint8_t*, const uint8_t*)
{
    ++*static_cast<uint64_t*>(context);
}

void BM_CaptureUnderFlood(benchmark::State& state)
{
    const bool filtered = state.range(0) != 0;
    const int floodRate = static_cast<int>(state.range(1));
    // The debug log and the documents folder in a folder of the bench's own.
    testfolders::TempFolder folder("quarrow-bench-");
    testfolders::HomeEnvironment environment;
    environment.Enter(folder.Path(), folder.Path() + "/Documents");
    SetDebugLogFolder(folder.Path() + "/Documents/Quarrow/");
    VethNamespaces pair;
    const std::string whyNot = pair.Make("b");
    if (!whyNot.empty())
    {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "%s",
                  pair.vethA.c_str());
    std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                  "10.201.0.1");
    theSettings.bacnet_port = kPort;
    theSettings.bEnabledBACnetIP = 1;
    theSettings.bEnabledBACnetEth = 0;
    theSettings.bEnabledBACnetMSTP = 0;
    theSettings.trafficLogging = 0;
    CNetworkDrivers driver;
    driver.SetKernelFilter(filtered);
    int sink = -1;
    {
        NetnsScope inA(pair.nsA);
        if (!inA.Entered() || !driver.Connect())
        {
            state.SkipWithError("cannot connect the driver in the namespace");
            return;
        }
        sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(kSinkPort);
        inet_pton(AF_INET, "10.201.0.1", &at.sin_addr);
        bind(sink, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
    // An I-Am by unicast: handed upwards by the driver.
    const std::vector<uint8_t> iAm = {0x81, 0x0a, 0x00, 0x14, 0x01, 0x00, 0x10, 0x00, 0xc4, 0x02,
                                      0x00, 0x03, 0xe9, 0x22, 0x05, 0xc4, 0x91, 0x03, 0x21, 0x0f};
    UdpSender flood(pair.nsB, 50000, kSinkPort, floodRate);
    UdpSender bacnet(pair.nsB, kPort, kPort, 1000, iAm);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint64_t handed = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state)
    {
        handed = 0;
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end)
        {
            driver.WaitForTraffic(10);
            driver.Poll(&handed, &CountNpdu);
        }
        cpu = ThreadCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double floodSent = flood.Stop();
    bacnet.Stop();
    driver.Disconnect();
    if (sink >= 0)
        close(sink);
    state.counters["handed"] = static_cast<double>(handed);
    state.counters["cpu_us_per_handled"] = handed > 0 ? cpu * 1e6 / static_cast<double>(handed) : 0;
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
    state.counters["flood_per_s"] = floodSent;
}

// Without the filter and with it under the flood, and with it without a flood (the floor).
BENCHMARK(BM_CaptureUnderFlood)
    ->ArgNames({"filter", "flood"})
    ->Args({0, 40000})
    ->Args({1, 40000})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

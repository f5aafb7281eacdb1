// Report maker benchmarks: parsing the dump of a large tree, and writing all six reports from it
// (100 devices of 100 objects with 10 properties each). Run by hand, not part of the test suite.
#include "reportmaker/BACnetReport.h"
#include "reportmaker/ReportData.h"
#include "reportmaker/ReportRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// Builds the dump text in memory, with tabs giving the depth: network at one, device at two, a
// device's properties and objects at three, an object's properties at four. Each device adds 7
// lines of its own and 100 * (1 + 10) for its objects, so 100 devices come to 110,700 lines after
// the four at the top.
std::string LargeDump()
{
    std::string dump = "Generated with Quarrow\r\n\r\nBACnet IP\r\n\tNetwork: 0 - Local area network\r\n";
    for (int d = 0; d < 100; ++d)
    {
        const std::string id = std::to_string(1000 + d);
        dump += "\t\tdevice: " + id + "  (Device " + id +
                ")\r\n\t\t\tobject_type: device\r\n"
                "\t\t\tLast updated: Tue Dec 15 10:20:30 2026\r\n\t\t\tobject_identifier: device " +
                id + "\r\n\t\t\tIP Address: 10.0.0." + std::to_string(d) +
                "\r\n\t\t\tMAC (hex): 0A-00-00-00-00-01\r\n"
                "\t\t\tvendor_name: Sample & Co <x>\r\n";
        for (int o = 0; o < 100; ++o)
        {
            dump += "\t\t\tanalog_input: " + std::to_string(o) + "  (AI-" + std::to_string(o) + ")\r\n";
            for (int p = 0; p < 10; ++p)
                dump += "\t\t\t\tproperty_" + std::to_string(p) + ": value " + std::to_string(p) + "\r\n";
        }
    }
    return dump;
}

// Temporary folder holding the dump on disk, removed with all its contents when the object goes
// out of scope.
class Folder
{
  public:
    Folder()
    {
        // mkdtemp writes the unique name over the six X's in place, so the pattern must be a
        // writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        // Ends in a slash because file names are appended by plain concatenation.
        base = pattern + "/";
        std::filesystem::create_directory(base + "reports");
        std::ofstream(base + "dump.txt", std::ios::binary) << LargeDump();
    }
    ~Folder()
    {
        std::error_code ignored;
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
    std::string base;
};

void BM_ParseLargeDump(benchmark::State& state)
{
    const std::string dump = LargeDump();
    for (auto _ : state)
    {
        // A new object per iteration, so its construction and destruction are timed too.
        reportMaker::CDataFile data("");
        data.LoadText(dump);
        benchmark::DoNotOptimize(data.GetRoots());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dump.size()));
}
BENCHMARK(BM_ParseLargeDump)->Unit(benchmark::kMillisecond);

void BM_AllSixReports(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state)
    {
        // Each run reads the dump afresh, as after a new dump of a changed tree.
        reportMaker::theReportData.reset();
        // The error list is global and would otherwise carry over from one run to the next.
        reportMaker::theReportErrors.clear();
        const reportMaker::ReportRunResult result = reportMaker::WriteReports(folder.base);
        if (!result.Ok())
            state.SkipWithError("a report could not be written");
    }
    // Drops the last run's global data before the folder is deleted.
    reportMaker::theReportData.reset();
}
BENCHMARK(BM_AllSixReports)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

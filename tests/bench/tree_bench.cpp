// Benchmark of the device tree: 100,000 property items written under 500 objects
// of one device, then each found again by its keys, as the reply handlers and the
// commands find them. Both must grow linearly with the tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/QuarrowDlg.h"
#include "app/tree/TreeObject.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/DebugLog.h"
#include "tests/TestFolders.h"

namespace
{

constexpr int kObjects = 500;
constexpr int kPropertiesPerObject = 200;

// The first 200 property identifiers that have names.
std::vector<std::pair<uint16_t, std::string>> NamedProperties()
{
    std::vector<std::pair<uint16_t, std::string>> out;
    char name[100];
    // The count of names ends the loop, not the id. Ids without a name are skipped, so gaps in the
    // numbering push the last id past 199.
    for (uint16_t id = 0; out.size() < kPropertiesPerObject; ++id)
        if (HCWBACnetAPI::BACnetPropertyIdentifierToString(id, name, sizeof name) > 0)
            out.emplace_back(id, name);
    return out;
}

// The debug log (the notes the tree adds are logged) in a folder of the benchmark's own.
struct LogFolder
{
    testfolders::TempFolder folder{"quarrow-bench-"};
    LogFolder() { SetDebugLogFolder(folder.Path()); }
};

struct Fixture
{
    // Declared before main, so it is destroyed after the dialog built on its context.
    ui::HeadlessBackend backend;
    std::unique_ptr<CQuarrowDlg> main;
    std::vector<ui::TreeItem> objects;

    Fixture()
    {
        main = std::make_unique<CQuarrowDlg>(backend.GetContext());
        main->SetAllowInsert(true);
        const uint8_t ip[4] = {10, 0, 0, 5};
        // Type 8 is the BACnet device object. Its instance 1001, and the type 0 with instances 1
        // to 500 given to the objects below, are the keys BM_FindPropertyItems searches by, so
        // change them together.
        const ui::TreeItem device = main->AddObjectItem({}, 8, 1001, 0, 0, ip, nullptr, nullptr);
        for (int i = 1; i <= kObjects; ++i)
            objects.push_back(
                main->AddObjectItem(device, 0, static_cast<uint32_t>(i), 0, 0, ip, nullptr, nullptr));
    }

    void Fill(const std::vector<std::pair<uint16_t, std::string>>& properties)
    {
        // Items are written by name but searched for by id, so both benchmarks take their pairs
        // from NamedProperties().
        for (const ui::TreeItem object : objects)
            for (const auto& [id, name] : properties)
                main->SetPropertyItem(object, name, "42.5");
    }
};

void BM_InsertPropertyItems(benchmark::State& state)
{
    // Comes before the fixture so that the log has its folder before the tree adds anything, and
    // keeps it until the tree is gone.
    LogFolder log;
    const auto properties = NamedProperties();
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new tree for each iteration, so that Fill starts on objects without property items.
        auto fixture = std::make_unique<Fixture>();
        state.ResumeTiming();
        fixture->Fill(properties);
        state.PauseTiming();
        // Destroyed here while the clock is paused; left to the end of the scope, the teardown
        // would be timed.
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = kObjects * kPropertiesPerObject;
}
BENCHMARK(BM_InsertPropertyItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindPropertyItems(benchmark::State& state)
{
    LogFolder log;
    const auto properties = NamedProperties();
    Fixture fixture;
    fixture.Fill(properties);
    size_t found = 0;
    for (auto _ : state)
    {
        // Restarts with each pass: three passes added up would give 300,000 and fail the check
        // below, which expects 100,000.
        found = 0;
        for (int i = 1; i <= kObjects; ++i)
        {
            for (const auto& [id, name] : properties)
            {
                BACnetTreeObject record;
                record.type = ItemObjectProperty;
                record.networkType = 0;
                record.deviceInstance = 1001;
                record.objectType = 0;
                record.objectInstance = static_cast<uint32_t>(i);
                record.property = id;
                if (record.FindTreeItem(&fixture.main->Tree()))
                    ++found;
            }
        }
    }
    // A lookup that misses must fail the benchmark, not pass as a time.
    if (found != static_cast<size_t>(kObjects * kPropertiesPerObject))
        state.SkipWithError("not every property item was found");
    state.counters["finds"] = static_cast<double>(found);
}
BENCHMARK(BM_FindPropertyItems)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// Fuzz target: a new run's debug log over the logs a crashed or foreign run left
// behind. The log moves to its first kept file (its last line ended), the kept
// files move one number on, and the first line of each kept file that names the
// log kept before it names that log's new number (RenumberKeptNotes); nothing
// else in any file changes.
//
// Input: one octet of switches (bit g-1: the kept file g, 1 to 4, is there), then
// the log's octets and those of the kept files that are there, in that order,
// split at each 0x1E octet (a file with no part is empty); each 0x1D octet stands
// for the log's folder and a slash, so that a note can name a kept file.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

void WriteFile(const std::string& path, const std::string& octets)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr && std::fwrite(octets.data(), 1, octets.size(), file) == octets.size() &&
          std::fclose(file) == 0);
}

// The kept file at `generation` as it should read once it stands there: a first
// line "[<stamp>] <note>"<the kept file at generation>"" names the next number.
std::string Renumbered(std::string octets, const std::string& log, int generation)
{
    const std::string line = octets.substr(0, octets.find('\r'));
    const std::string named = "\"" + KeptFilePath(log, generation) + "\"";
    for (const std::string note :
         {"Debug log: the previous run's entries are in ", "Debug log: the earlier entries are in "})
    {
        const std::size_t stamp = 20; // "[" 17 characters "] "
        if (line.size() == stamp + note.size() + named.size() && line[0] == '[' &&
            line.compare(18, 2, "] ") == 0 && line.compare(stamp, note.size(), note) == 0 &&
            line.compare(stamp + note.size(), named.size(), named) == 0)
        {
            const std::string renamed = "\"" + KeptFilePath(log, generation + 1) + "\"";
            if (renamed.size() == named.size())
                octets.replace(stamp + note.size(), named.size(), renamed);
        }
    }
    return octets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testfolders::TempFolder folder("quarrow-fuzz-keptlogs-");
    static const bool placed = !folder.Path().empty() && SetDebugLogFolder(folder.Path());
    Check(placed);
    const std::string log = GetDebugLogPath();
    const FuzzInput input(data, size);

    // The files as the earlier run left them (index 0 the log, g the kept file g).
    std::vector<std::string> parts(1);
    for (uint16_t i = 0; i < input.len; ++i)
    {
        if (input.copy[i] == 0x1E)
            parts.emplace_back();
        else if (input.copy[i] == 0x1D)
            parts.back() += folder.Path() + "/";
        else
            parts.back() += static_cast<char>(input.copy[i]);
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    std::optional<std::string> before[kKeptFiles + 1];
    std::size_t next = 0;
    before[0] = next < parts.size() ? parts[next++] : std::string();
    for (int generation = 1; generation <= kKeptFiles; ++generation)
        if ((input.selector >> (generation - 1)) & 1)
            before[generation] = next < parts.size() ? parts[next++] : std::string();
    for (int generation = 0; generation <= kKeptFiles; ++generation)
        if (before[generation])
            WriteFile(generation == 0 ? log : KeptFilePath(log, generation), *before[generation]);

    StartNewDebugLog();

    std::optional<std::string> expected[kKeptFiles + 1];
    if (before[0]->empty())
    {
        // An empty log is started afresh; nothing moves.
        for (int generation = 0; generation <= kKeptFiles; ++generation)
            expected[generation] = before[generation];
    }
    else
    {
        // Oldest first: a kept file moves on where the one before it is there, which
        // leaves its own number free.
        for (int generation = 1; generation <= kKeptFiles; ++generation)
            expected[generation] = before[generation];
        for (int generation = kKeptFiles; generation > 1; --generation)
            if (expected[generation - 1])
                expected[generation] = std::exchange(expected[generation - 1], std::nullopt);
        expected[1] = *before[0] + (before[0]->back() == '\n' ? "" : "\r\n");
        for (int generation = 1; generation <= kKeptFiles; ++generation)
            if (expected[generation])
                expected[generation] = Renumbered(*expected[generation], log, generation);
    }
    for (int generation = 1; generation <= kKeptFiles; ++generation)
        Check(ReadWholeFile(KeptFilePath(log, generation)) == expected[generation]);
    const std::optional<std::string> started = ReadWholeFile(log);
    Check(started.has_value());
    if (before[0]->empty())
        Check(started->empty());
    else
        Check(started->ends_with("] Debug log: the previous run's entries are in \"" + KeptFilePath(log, 1) +
                                 "\""));
    return 0;
}

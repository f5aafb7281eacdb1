// One run of every report writer over the dump in the documents folder: the index with its six entries,
// the five other reports, and the one-rule style sheet.
#pragma once

#include <string>
#include <vector>

namespace reportMaker
{

// What a run wrote and what it could not.
struct ReportRunResult
{
    // Every report file that could not be written whole (a device page counts as its own file).
    std::vector<std::string> failedFiles;
    // The system's reason for each of them, in the same order.
    std::vector<std::string> failedReasons;
    bool Ok() const { return failedFiles.empty(); }
};

// One entry of the report index, in the order of the index.
struct ReportIndexEntry
{
    const char* name;
    const char* file;
    const char* description;
};
const std::vector<ReportIndexEntry>& ReportIndexEntries();

// Writes every report into the folder's "reports/" from the data source of
// `dataMode` (0: the folder's "dump.txt"; 2: the built-in sample), then the
// folder's own "style.css". The folder ends in "/".
ReportRunResult WriteReports(const std::string& documentsFolder, int dataMode = 0);

} // namespace reportMaker

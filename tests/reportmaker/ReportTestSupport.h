// Shared pieces of the report maker tests: a report folder of the test's own, the report state reset
// around each test, file reading, and the expected-file comparison.
#pragma once

#include "reportmaker/BACnetReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace reportTest
{

// 3 July 2024, 9:05 local time: the header's note reads "7/3/2024 9:5".
inline std::time_t FixedClock()
{
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 3;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Report texts are written with LF and stored with CR LF.
inline std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A documents folder of the test's own with its "reports/" folder; the report
// state starts as after start-up and is put back afterwards.
class ReportFolder
{
  public:
    ReportFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-report-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        m_root = pattern;
        base = pattern + "/";
        std::filesystem::create_directory(base + "reports");
        Reset();
        reportMaker::SetReportBaseFolder(base);
        reportMaker::SetReportClock(&FixedClock);
    }
    ~ReportFolder()
    {
        Reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    std::string Report(const std::string& name) const { return ReadFile(base + "reports/" + name); }
    void WriteDump(const std::string& text) const { WriteFile(base + "dump.txt", text); }

    std::string base;

  private:
    static void Reset()
    {
        reportMaker::theReportData.reset();
        reportMaker::theReportErrors.clear();
        reportMaker::SetReportVersion("2.00aB");
        reportMaker::SetReportDataMode(0);
        reportMaker::SetReportBaseFolder("");
        reportMaker::SetReportClock(nullptr);
    }
    std::string m_root;
};

} // namespace reportTest

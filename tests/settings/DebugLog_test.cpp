// Tests of the debug log: entry and dump formats, file copies, unopenable logs and concurrent writers.
#include "settings/DebugLog.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using testfiles::PrintTo;

using testfiles::ReadAll;

// 2026-03-04 05:06:07 UTC.
std::time_t FrozenClock()
{
    return 1772600767;
}

const std::string kStamp = "[03/04/26 05:06:07] ";

class DebugLog : public testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        SetDebugLogClock(FrozenClock);
        ASSERT_TRUE(SetDebugLogFolder(dir.File("logs") + "/"));
    }
    void TearDown() override { SetDebugLogClock(nullptr); }

    std::string Log() const { return ReadAll(GetDebugLogPath()); }

    testfiles::TempDir dir;
};

TEST_F(DebugLog, EntriesStartANewLineWithTheTimeStamp)
{
    EXPECT_EQ(GetDebugLogPath(), dir.File("logs") + "/Debuglog.txt");
    WriteDebugLog("Starting up...");
    WriteDebugLog("100% of %d %s done"); // no arguments: written as it is
    WriteDebugLog("Err #%03d. %s", 1, "Message can not be decoded.");
    WriteDebugLog("two\nlines\n");
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Starting up..." + "\r\n" + kStamp + "100% of %d %s done" + "\r\n" +
                         kStamp + "Err #001. Message can not be decoded." + "\r\n" + kStamp +
                         "two\r\nlines\r\n");
}

TEST_F(DebugLog, TimeStampUsesTheLocalClock)
{
    SetDebugLogClock(nullptr);
    WriteDebugLog("now");
    EXPECT_TRUE(
        std::regex_match(Log(), std::regex("\r\n\\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] now")));
}

struct DumpCase
{
    const char* name;
    int count;
    std::string rows;
};

class DebugLogDump : public DebugLog, public testing::WithParamInterface<DumpCase>
{
};

TEST_P(DebugLogDump, WritesRowsOfEightWithOffsets)
{
    std::vector<uint8_t> octets;
    for (int i = 1; i <= GetParam().count; ++i)
        octets.push_back(static_cast<uint8_t>(i));
    DumpMemoryToDebugLog(octets.data(), GetParam().count);
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Dumping memory, Size=[" + std::to_string(GetParam().count) +
                         "]\r\nHEX:\r\n" + std::string(40, '-') + "\r\n" + GetParam().rows + "\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugLogDump,
                         testing::Values(DumpCase{"empty", 0, "000 | "}, DumpCase{"one", 1, "000 | 01 "},
                                         DumpCase{"eight", 8, "000 | 01 02 03 04 05 06 07 08 \r\n008 | "},
                                         DumpCase{"ten", 10,
                                                  "000 | 01 02 03 04 05 06 07 08 \r\n008 | 09 0A "},
                                         DumpCase{"seventeen", 17,
                                                  "000 | 01 02 03 04 05 06 07 08 \r\n"
                                                  "008 | 09 0A 0B 0C 0D 0E 0F 10 \r\n"
                                                  "016 | 11 "}),
                         testfiles::CaseName());

TEST_F(DebugLog, FileCopyWritesTheTextOfAUtf16File)
{
    const std::string settings = dir.File("Settings.xml");
    testfiles::WriteAll(settings, testfiles::Utf16le(u"<profile>\r\n\t<key/>\r\n</profile>\r\n"));
    DumpFileToLog(settings);
    DumpFileToLog(dir.File("none.xml")); // skipped without an entry
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Dumpping file \"" + settings + "\" \r\n" +
                         "\xFF<profile>\r\n\t<key/>\r\n</profile>\r\n");
}

TEST_F(DebugLog, NothingIsWrittenWhenTheLogCannotBeOpened)
{
    ASSERT_TRUE(SetDebugLogFolder(dir.File("missing/deeper") + "/"));
    WriteDebugLog("lost");
    WriteDebugLog("lost %d", 1);
    const uint8_t octet = 1;
    DumpMemoryToDebugLog(&octet, 1);
    DumpMemoryToDebugLog(nullptr, 5);
    EXPECT_FALSE(std::filesystem::exists(GetDebugLogPath()));
}

TEST_F(DebugLog, EntriesOfManyThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 100;
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &payload]
            {
                const uint8_t octets[12] = {0xDE, 0xAD, 0xBE, 0xEF};
                for (int i = 0; i < kEntries; ++i)
                {
                    WriteDebugLog("thread %d entry %d %s", t, i, payload.c_str());
                    if (i % 10 == 0)
                        DumpMemoryToDebugLog(octets, 12);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::string log = Log();
    const std::string entry = "\r\n" + kStamp + "thread ";
    const std::string dump = "\r\n" + kStamp + "Dumping memory, Size=[12]\r\nHEX:\r\n" +
                             std::string(40, '-') +
                             "\r\n000 | DE AD BE EF 00 00 00 00 \r\n008 | 00 00 00 00 \r\n\r\n";
    int entries = 0;
    int dumps = 0;
    for (std::size_t pos = 0; pos < log.size();)
    {
        if (log.compare(pos, dump.size(), dump) == 0)
        {
            ++dumps;
            pos += dump.size();
            continue;
        }
        ASSERT_EQ(log.compare(pos, entry.size(), entry), 0) << "torn entry at " << pos;
        const std::size_t end = log.find(payload, pos);
        ASSERT_NE(end, std::string::npos);
        pos = end + payload.size();
        ++entries;
    }
    EXPECT_EQ(entries, kThreads * kEntries);
    EXPECT_EQ(dumps, kThreads * kEntries / 10);
}

} // namespace

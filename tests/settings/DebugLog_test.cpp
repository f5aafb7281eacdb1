// Tests of the debug log: entry and dump formats, file copies, unopenable logs and concurrent writers.
#include "settings/DebugLog.h"
#include "settings/Folders.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
    // With the clock standing still, all entries carry the same stamp, and the tests can compare a
    // whole log as one string.
    return 1772600767;
}

// The stamp is month/day/year and ends in a blank, 20 characters in all. It has to agree with
// FrozenClock, so the two are changed together.
const std::string kStamp = "[03/04/26 05:06:07] ";

// The log's folder, clock and size limit belong to the process and not to an object. The fixture
// sets them before each test and puts back the clock and the limit afterwards, so tests do not
// affect one another.
class DebugLog : public testing::Test
{
  protected:
    // Stamps are in local time, so the time zone is set to UTC first; otherwise kStamp would match
    // only on machines that run in UTC. The call to tzset makes the C library take up the new
    // zone.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        SetDebugLogClock(FrozenClock);
        ASSERT_TRUE(SetDebugLogFolder(dir.File("logs") + "/"));
    }
    void TearDown() override
    {
        // Null brings back the system clock. The folder is not reset here, because the next SetUp
        // sets its own.
        SetDebugLogClock(nullptr);
        SetGrowingFileLimit(kGrowingFileLimit);
    }

    // The path is asked for on each call, since some tests change the folder on the way.
    std::string Log() const { return ReadAll(GetDebugLogPath()); }

    // As a member of the fixture, the temporary folder is there before SetUp runs and is removed
    // only after TearDown.
    testfiles::TempDir dir;
};

// An entry begins with a line break and does not end with one, so the last entry of a log stays
// open. The tests of moved logs below depend on this.
TEST_F(DebugLog, EntriesStartANewLineWithTheTimeStamp)
{
    EXPECT_EQ(GetDebugLogPath(), dir.File("logs") + "/Debuglog.txt");
    WriteDebugLog("Starting up...");
    WriteDebugLog("100% of %d %s done"); // no arguments: written as it is
    WriteDebugLog("Err #%03d. %s", 1, "Message can not be decoded.");
    // Each "\n" in the text comes out as "\r\n", and the one at the end is kept, so the next entry
    // would follow after an empty line.
    WriteDebugLog("two\nlines\n");
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Starting up..." + "\r\n" + kStamp + "100% of %d %s done" + "\r\n" +
                         kStamp + "Err #001. Message can not be decoded." + "\r\n" + kStamp +
                         "two\r\nlines\r\n");
}

TEST_F(DebugLog, TimeStampUsesTheLocalClock)
{
    // Without the frozen clock the time is unknown, so only the shape of the stamp is checked. The
    // match covers the whole log, which must hold this one entry and nothing else.
    SetDebugLogClock(nullptr);
    WriteDebugLog("now");
    EXPECT_TRUE(
        std::regex_match(Log(), std::regex("\r\n\\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] now")));
}

// One dump size with the rows expected between the line of dashes and the two closing line breaks.
struct DumpCase
{
    const char* name;
    int count;
    std::string rows;
};

// The parameter comes from WithParamInterface because DebugLog is a testing::Test already.
// TestWithParam would bring in that base a second time.
class DebugLogDump : public DebugLog, public testing::WithParamInterface<DumpCase>
{
};

TEST_P(DebugLogDump, WritesRowsOfEightWithOffsets)
{
    // The octets count up from 1, so each is one more than its offset and a misplaced octet shows:
    // the row at 008 starts with 09.
    std::vector<uint8_t> octets;
    for (int i = 1; i <= GetParam().count; ++i)
        octets.push_back(static_cast<uint8_t>(i));
    // For a count of 0 the vector is empty and its pointer may be null. The dump still writes its
    // header and a first offset.
    DumpMemoryToDebugLog(octets.data(), GetParam().count);
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Dumping memory, Size=[" + std::to_string(GetParam().count) +
                         "]\r\nHEX:\r\n" + std::string(40, '-') + "\r\n" + GetParam().rows + "\r\n\r\n");
}

// A full row is closed and the next offset written at once, so 8 octets leave an empty row "008 |
// " behind. Offsets are decimal and octets hexadecimal: with 17 octets the third row is 016, and
// the octet before it, number 16, is shown as 10.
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
    // The copy takes the octets at even positions. From the UTF-16 file this gives FF, the first
    // half of the byte order mark, and then the low octet of each character, which is the plain
    // text. The spelling "Dumpping" and the blank after the quote are part of the compared format.
    EXPECT_EQ(Log(), "\r\n" + kStamp + "Dumpping file \"" + settings + "\" \r\n" +
                         "\xFF<profile>\r\n\t<key/>\r\n</profile>\r\n");
}

TEST_F(DebugLog, FileCopyStopsAfterOneMebibyte)
{
    const std::string big = dir.File("big.txt");
    // The file is longer than the limit by 4096 octets, so a copy that ran on would show. The two
    // marked positions pin the edge: 1048574 is the last one copied and 1048576 the first one left
    // out.
    std::string octets(kDumpFileLimit + 4096, 'a');
    octets[kDumpFileLimit - 2] = 'y'; // the last even position copied
    octets[kDumpFileLimit] = 'z';     // the first one left out
    testfiles::WriteAll(big, octets);
    DumpFileToLog(big);
    const std::string log = Log();
    const std::string head = "\r\n" + kStamp + "Dumpping file \"" + big + "\" \r\n";
    ASSERT_EQ(log.compare(0, head.size(), head), 0);
    // Only every second octet is written, so 1048576 octets read give 524288 characters in the
    // log.
    const std::string copied = log.substr(head.size(), kDumpFileLimit / 2);
    EXPECT_EQ(copied, std::string(kDumpFileLimit / 2 - 1, 'a') + "y");
    // The rest of the log is exactly this note, which proves that the 'z' was not copied. Its
    // number counts the octets read, not the characters written.
    EXPECT_EQ(log.substr(head.size() + kDumpFileLimit / 2),
              "\r\n(only the first 1048576 octets are copied)\r\n");

    // A file of exactly the limit is copied whole, without the note.
    octets.resize(kDumpFileLimit);
    testfiles::WriteAll(big, octets);
    // Another folder starts an empty log, so the size below counts this copy alone.
    SetDebugLogFolder(dir.File("second"));
    DumpFileToLog(big);
    EXPECT_EQ(Log().size(), head.size() + kDumpFileLimit / 2);
}

TEST_F(DebugLog, ALogPastTheLimitIsKeptAsThePreviousFileAndStartsAnew)
{
    constexpr std::uintmax_t kLimit = 200;
    // An entry here takes 30 octets: 2 for the line break, 20 for the stamp and 8 for the text. 40
    // entries make 1200, so a limit of 200 moves the log several times.
    SetGrowingFileLimit(kLimit);
    constexpr int kEntries = 40;
    for (int i = 0; i < kEntries; ++i)
        WriteDebugLog("entry %02d", i);
    const std::string previousPath = dir.File("logs") + "/Debuglog.1.txt";
    ASSERT_TRUE(std::filesystem::exists(previousPath));
    // The note is the new log's first line; the previous file's last entry is
    // ended whole, and its own note names the file kept before it.
    const std::string note = kStamp + "Debug log: the earlier entries are in \"" + previousPath + "\"";
    const std::string previous = ReadAll(previousPath);
    const std::string current = Log();
    ASSERT_EQ(current.compare(0, note.size(), note), 0) << current;
    // This note is as long as the one above, as the paths differ in one digit only. That is why
    // note.size() can cut the first line off both files below.
    const std::string olderNote =
        kStamp + "Debug log: the earlier entries are in \"" + dir.File("logs") + "/Debuglog.2.txt\"";
    ASSERT_EQ(previous.compare(0, olderNote.size(), olderNote), 0) << previous;
    // This line break was added when the log was moved, to end its last entry. It is not part of
    // an entry, so the join below leaves out the last two octets.
    ASSERT_TRUE(previous.ends_with("\r\n")) << previous;
    // The two files hold the latest entries in order, each entry once, and
    // neither is much past the limit.
    const std::string entries =
        previous.substr(note.size(), previous.size() - note.size() - 2) + current.substr(note.size());
    const size_t first = entries.find("entry ");
    ASSERT_NE(first, std::string::npos);
    // The number starts 6 characters after the "e" of "entry " and is two digits wide because of
    // %02d.
    const int from = std::stoi(entries.substr(first + 6, 2));
    std::string expected;
    for (int i = from; i < kEntries; ++i)
        expected += "\r\n" + kStamp + "entry " + (i < 10 ? "0" : "") + std::to_string(i);
    EXPECT_EQ(entries, expected);
    EXPECT_GT(from, 0); // the oldest entries are gone
    // A log moves once an entry has taken it past the limit, so it can exceed the limit by one
    // entry at most, plus the line break that ends it: 200 + 30 + 2 = 232. The division gives the
    // length of one entry.
    for (const std::string* file : {&previous, &current})
        EXPECT_LE(file->size(), kLimit + 2 + expected.size() / static_cast<size_t>(kEntries - from));
    EXPECT_GT(previous.size(), kLimit);
}

TEST_F(DebugLog, ALogThatCannotBeMovedIsToldOnceAndMovedOneLimitLater)
{
    constexpr std::uintmax_t kLimit = 2000;
    SetGrowingFileLimit(kLimit);
    const std::string previousPath = dir.File("logs") + "/Debuglog.1.txt";
    // A folder in the oldest kept file's place, and a kept file to move there.
    const std::string oldest = dir.File("logs") + "/Debuglog.4.txt";
    const std::string third = dir.File("logs") + "/Debuglog.3.txt";
    // A file cannot be renamed onto a folder, so the move from 3 to 4 fails and with it the whole
    // chain down to the current log. Without the third file nothing would have to move to 4, and
    // the folder would not be in the way.
    std::filesystem::create_directory(oldest);
    testfiles::WriteAll(third, "third");
    const std::string told = "] Debug log: \"" + GetDebugLogPath() + "\" cannot be kept as \"" +
                             previousPath + "\": \"" + third + "\" cannot be moved to \"" + oldest +
                             "\": Is a directory; its entries go on here";
    testing::internal::CaptureStderr();
    int written = 0;
    // The count of 1000 only keeps the test from running forever if the message does not come.
    while (Log().find(told) == std::string::npos && written < 1000)
        WriteDebugLog("entry %03d", written++);
    // The next entry finds the way clear but does not try again: that waits one limit.
    std::filesystem::remove(oldest);
    WriteDebugLog("entry %03d", written++);
    EXPECT_FALSE(std::filesystem::exists(previousPath));
    // The second attempt comes after another 2000 octets or so, and this time it succeeds because
    // the folder is gone.
    while (!std::filesystem::exists(previousPath) && written < 1000)
        WriteDebugLog("entry %03d", written++);
    const std::string reported = testing::internal::GetCapturedStderr();
    // Many entries were written between the failed move and the one that worked, but standard
    // error got a single line.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find("Is a directory"), std::string::npos) << reported;

    // Told once, and nothing lost: the kept file holds every entry, the failure among them.
    const std::string previous = ReadAll(previousPath);
    size_t at = 0;
    // Each search starts where the last entry was found, so the entries must be in order as well
    // as present. The last one written is among them: the entry that makes the log move goes into
    // the moved file.
    for (int i = 0; i < written; ++i)
    {
        char entry[32];
        std::snprintf(entry, sizeof entry, "] entry %03d", i);
        at = previous.find(entry, at);
        ASSERT_NE(at, std::string::npos) << entry << " lost:\n" << previous;
    }
    const size_t once = previous.find(told);
    ASSERT_NE(once, std::string::npos);
    EXPECT_EQ(previous.find(told, once + 1), std::string::npos) << previous;
    // The first attempt came just past 2000 octets and the next one limit later, so the moved log
    // is a little over 4000. The upper bound allows for the message and some entries.
    EXPECT_GT(previous.size(), 2 * kLimit);
    EXPECT_LT(previous.size(), 2 * kLimit + told.size() + 100);
}

TEST_F(DebugLog, AStartKeepsThePreviousRunsLogAndNamesItOnTheFirstLine)
{
    const std::string previousPath = dir.File("logs") + "/Debuglog.1.txt";
    const std::string crashed = "\r\n[03/03/26 01:02:03] the last entry of a run that ended";
    struct Case
    {
        const char* name;
        std::string log;           // what the earlier run left
        std::string previousAfter; // "Debuglog.1.txt" after the start
        bool noteFirst;            // the new log names the previous file on its first line
    };
    // A line break is added only to a log that does not end in one, so the second log is moved
    // unchanged. An empty log is not moved at all, or it would push the older file out of its
    // place, and so there is no note about it either.
    const Case cases[] = {
        {"kept, its last entry ended", crashed, crashed + "\r\n", true},
        {"ended already", crashed + "\r\n\r\n", crashed + "\r\n\r\n", true},
        {"empty: the older one stays", "", "older", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both files are written anew in each round, so a case does not depend on what the one
        // before left there.
        testfiles::WriteAll(previousPath, "older");
        testfiles::WriteAll(GetDebugLogPath(), c.log);
        StartNewDebugLog();
        WriteDebugLog("Starting up...");
        EXPECT_EQ(ReadAll(previousPath), c.previousAfter);
        const std::string note =
            kStamp + "Debug log: the previous run's entries are in \"" + previousPath + "\"";
        // The note stands at the very start of the log, without the line break that opens other
        // entries. When nothing was moved, the log starts with that line break as usual.
        EXPECT_EQ(Log(), (c.noteFirst ? note : "") + "\r\n" + kStamp + "Starting up...");
    }
}

// A run that crashed, then later starts and a roll-over, four moves in all:
// its log is still kept, in the oldest kept file; each log's first line names
// the file that holds the log before it, once, and a fifth move drops it.
TEST_F(DebugLog, ACrashedRunsLogSurvivesFourLaterStartsOrRollOvers)
{
    const std::string folder = dir.File("logs") + "/";
    const auto kept = [&](int generation)
    { return folder + "Debuglog." + std::to_string(generation) + ".txt"; };
    // This works because a note opens its file directly. A log without a note begins with a line
    // break, so its first line would be empty.
    const auto firstLine = [](const std::string& log) { return log.substr(0, log.find("\r\n")); };
    const auto count = [](const std::string& log, const std::string& text)
    {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    const std::string marker = "the crashed run's last entry";
    // The crashed log has no note on its first line, so once it is in the fourth file only its
    // marker is checked.
    testfiles::WriteAll(GetDebugLogPath(), "\r\n[03/03/26 01:02:03] " + marker);

    StartNewDebugLog(); // the start after the crash
    WriteDebugLog("Starting up...");
    const std::string previousRun = kStamp + "Debug log: the previous run's entries are in \"";
    EXPECT_EQ(firstLine(Log()), previousRun + kept(1) + "\"");
    EXPECT_NE(ReadAll(kept(1)).find(marker), std::string::npos);
    // Two more starts move the crashed log from file 1 to file 3. Each new log must hold one note,
    // with none taken over from the log before it.
    for (int start = 2; start <= 3; ++start)
    {
        StartNewDebugLog();
        WriteDebugLog("Starting up...");
        EXPECT_EQ(count(Log(), "the previous run's entries are in"), 1u) << Log();
    }
    // The room left is 10 octets and an entry takes 29, so the first entry goes past the limit and
    // causes the fourth move. The loop is bounded in case it does not.
    SetGrowingFileLimit(Log().size() + 10);
    for (int i = 0; !std::filesystem::exists(kept(4)) && i < 10; ++i)
        WriteDebugLog("entry %d", i); // the roll-over
    // A log begun by a roll-over speaks of "earlier entries" and one begun by a start of "the
    // previous run's entries", so a reader can tell the two apart.
    EXPECT_EQ(firstLine(Log()), kStamp + "Debug log: the earlier entries are in \"" + kept(1) + "\"");
    EXPECT_NE(ReadAll(kept(4)).find(marker), std::string::npos) << ReadAll(kept(4));
    // Every kept log names the one kept before it, never itself.
    EXPECT_EQ(firstLine(ReadAll(kept(1))), previousRun + kept(2) + "\"");
    EXPECT_EQ(firstLine(ReadAll(kept(2))), previousRun + kept(3) + "\"");
    EXPECT_EQ(firstLine(ReadAll(kept(3))), previousRun + kept(4) + "\"");

    // The fifth move. The log in file 4 is replaced by the one from file 3, so the marker is gone
    // from all four, and no fifth file appears.
    StartNewDebugLog();
    for (int generation = 1; generation <= 4; ++generation)
        EXPECT_EQ(ReadAll(kept(generation)).find(marker), std::string::npos) << generation;
    EXPECT_FALSE(std::filesystem::exists(kept(5)));
}

TEST_F(DebugLog, AStartThatCannotKeepThePreviousLogAddsToIt)
{
    const std::string previousPath = dir.File("logs") + "/Debuglog.1.txt";
    // A folder in the oldest kept file's place, and a kept file to move there.
    const std::string oldest = dir.File("logs") + "/Debuglog.4.txt";
    const std::string third = dir.File("logs") + "/Debuglog.3.txt";
    // The folder blocks the move from 3 to 4, so the current log cannot become file 1 and has to
    // stay where it is.
    std::filesystem::create_directory(oldest);
    testfiles::WriteAll(third, "third");
    const std::string crashed = "\r\n[03/03/26 01:02:03] the last entry of a run that ended";
    testfiles::WriteAll(GetDebugLogPath(), crashed);
    testing::internal::CaptureStderr();
    StartNewDebugLog();
    WriteDebugLog("Starting up...");
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    // The crashed run's text is kept and the new run goes on below it. The message names both the
    // move that was wanted, to file 1, and the step that failed, from 3 to 4. It is an entry like
    // any other, with a stamp and a line break before it.
    EXPECT_EQ(Log(), crashed + "\r\n" + kStamp + "Debug log: \"" + GetDebugLogPath() +
                         "\" cannot be kept as \"" + previousPath + "\": \"" + third +
                         "\" cannot be moved to \"" + oldest +
                         "\": Is a directory; its entries go on here\r\n" + kStamp + "Starting up...");
}

TEST_F(DebugLog, AWriteThatFailsIsReportedOnceUntilAWriteWorksAgain)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    // The device can be opened, but each write to it fails for lack of space. This tests a failed
    // write, apart from a failed open as in a later test.
    std::filesystem::create_symlink("/dev/full", GetDebugLogPath());
    testing::internal::CaptureStderr();
    WriteDebugLog("lost 1");
    WriteDebugLog("lost 2");
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find("Debug log: cannot write \"" + GetDebugLogPath() + "\": No space left on device"),
              std::string::npos)
        << reported;

    // This removes the link and not the device it points to. The next entry then creates an
    // ordinary file.
    std::filesystem::remove(GetDebugLogPath());
    // The write that works ends the first failure, so the next one is reported again. Without it
    // "lost 3" would be dropped in silence and the last check would fail.
    WriteDebugLog("kept");
    std::filesystem::remove(GetDebugLogPath());
    std::filesystem::create_symlink("/dev/full", GetDebugLogPath());
    testing::internal::CaptureStderr();
    WriteDebugLog("lost 3");
    reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

TEST_F(DebugLog, FolderIsCreatedWithEveryMissingParent)
{
    const std::string folder = dir.File("Documents/Quarrow/");
    // Both "Documents" and "Quarrow" are missing, so one call has to create two levels.
    ASSERT_FALSE(std::filesystem::exists(dir.File("Documents")));
    EXPECT_TRUE(SetDebugLogFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(GetDebugLogPath(), folder + "Debuglog.txt");
    WriteDebugLog("here");
    EXPECT_EQ(Log(), "\r\n" + kStamp + "here");
    EXPECT_TRUE(SetDebugLogFolder(folder)); // a folder that exists already is no failure
}

TEST_F(DebugLog, AFolderThatCannotBeMadeIsReportedOnceAndEntriesAreDropped)
{
    // An ordinary file stands where a parent folder is needed, so the system refuses with "Not a
    // directory".
    testfiles::WriteAll(dir.File("file"), "in the way");
    const std::string folder = dir.File("file/logs/");
    // The capture starts before the folder is set, so the single line expected below covers that
    // failure and all the entries dropped after it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetDebugLogFolder(folder));
    WriteDebugLog("lost");
    WriteDebugLog("lost %d", 1);
    const uint8_t octet = 1;
    DumpMemoryToDebugLog(&octet, 1);
    // A null pointer with a size of 5 must not be read. Like the calls before it, this one adds no
    // further line to the report.
    DumpMemoryToDebugLog(nullptr, 5);
    const std::string reported = testing::internal::GetCapturedStderr();
    // The path changes even though the folder could not be made, so later entries are not sent to
    // the former log.
    EXPECT_EQ(GetDebugLogPath(), folder + "Debuglog.txt");
    EXPECT_FALSE(std::filesystem::exists(GetDebugLogPath()));
    // One line, with the folder and the system's reason.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find("\"" + folder + "\""), std::string::npos) << reported;
    EXPECT_NE(reported.find("Not a directory"), std::string::npos) << reported;
}

TEST_F(DebugLog, ALogThatCannotBeOpenedIsReportedOnceUntilItOpensAgain)
{
    ASSERT_TRUE(SetDebugLogFolder(dir.File("logs")));
    // A folder in the log's place: the folder exists, the file cannot be opened.
    std::filesystem::create_directory(GetDebugLogPath());
    testing::internal::CaptureStderr();
    WriteDebugLog("lost 1");
    WriteDebugLog("lost 2");
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    EXPECT_NE(reported.find("\"" + GetDebugLogPath() + "\": Is a directory"), std::string::npos) << reported;

    std::filesystem::remove(GetDebugLogPath());
    // The first entry that can be written again brings the lost ones to light: "lost 1" and "lost
    // 2" make the count of 2. The first and last times are the same because the clock is frozen.
    WriteDebugLog("kept");
    // The gap is marked ahead of the first entry the log takes again.
    EXPECT_EQ(Log(), "\r\n" + kStamp +
                         "Debug log: 2 entries lost from 03/04/26 05:06:07 to 03/04/26 05:06:07, \"" +
                         GetDebugLogPath() + "\" could not be written: Is a directory\r\n" + kStamp + "kept");
    std::filesystem::remove(GetDebugLogPath());
    // The second failure starts after a write that worked, so it must be reported once more.
    std::filesystem::create_directory(GetDebugLogPath());
    testing::internal::CaptureStderr();
    WriteDebugLog("lost 3");
    reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

TEST_F(DebugLog, EntriesOfManyThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 100;
    // The payload serves as the end mark of an entry when the log is read back, and its length
    // makes entries that run into each other easier to catch.
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &payload]
            {
                // Only four of the twelve octets are given and the language sets the others to
                // zero, which is why the expected dump ends in eight times 00.
                const uint8_t octets[12] = {0xDE, 0xAD, 0xBE, 0xEF};
                for (int i = 0; i < kEntries; ++i)
                {
                    WriteDebugLog("thread %d entry %d %s", t, i, payload.c_str());
                    // This holds for entries 0, 10 and so on up to 90, so each thread writes 10
                    // dumps, 80 in all.
                    if (i % 10 == 0)
                        DumpMemoryToDebugLog(octets, 12);
                }
            });
    }
    // All threads must have ended before the log is read. They also hold a reference to the
    // payload, which has to outlive them.
    for (std::thread& thread : threads)
        thread.join();

    const std::string log = Log();
    const std::string entry = "\r\n" + kStamp + "thread ";
    const std::string dump = "\r\n" + kStamp + "Dumping memory, Size=[12]\r\nHEX:\r\n" +
                             std::string(40, '-') +
                             "\r\n000 | DE AD BE EF 00 00 00 00 \r\n008 | 00 00 00 00 \r\n\r\n";
    int entries = 0;
    int dumps = 0;
    // The log is walked from start to end, and at each position a whole dump or the head of an
    // entry must begin. Any text pushed in between by another thread breaks this and is reported
    // as a torn entry.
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
        // The next position is right behind the payload, where the following entry's line break
        // has to stand. The thread and entry numbers in between are not compared.
        pos = end + payload.size();
        ++entries;
    }
    // 8 threads with 100 entries each make 800, so besides staying whole, no entry may be lost.
    EXPECT_EQ(entries, kThreads * kEntries);
    EXPECT_EQ(dumps, kThreads * kEntries / 10);
}

} // namespace

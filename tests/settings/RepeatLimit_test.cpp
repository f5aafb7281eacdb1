// Tests of the bound on a flood of like debug-log entries: whole entries, counts and their texts.
#include "settings/RepeatLimit.h"

#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace
{

using Lines = std::vector<std::string>;

TEST(RepeatLimit, CountsAreWrittenWithTheirGroupsAndSenders)
{
    const struct
    {
        std::uintmax_t count;
        const char* text;
    } groups[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1240, "1,240"}, {1234567, "1,234,567"}};
    for (const auto& group : groups)
        EXPECT_EQ(GroupedCount(group.count), group.text);

    const uint8_t ip[4] = {127, 0, 73, 9};
    const uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    const uint8_t station[7] = {0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const struct
    {
        const uint8_t* ip;
        uint16_t port;
        const uint8_t* mac;
        int macLength;
        const char* text;
    } senders[] = {
        // The port is named where it is not the one the settings use.
        {ip, theSettings.bacnet_port, mac, 6, "127.0.73.9"},
        {ip, 0, mac, 6, "127.0.73.9"},
        {ip, 47809, mac, 6, "127.0.73.9:47809"},
        {nullptr, 47809, mac, 6, "MAC 00:1B:2C:3D:4E:5F"},
        {nullptr, 0, mac + 5, 1, "MAC 5F"},
        {nullptr, 0, nullptr, 6, "unknown"},
    };
    for (const auto& sender : senders)
        EXPECT_EQ(FrameSenderText(sender.ip, sender.port, sender.mac, sender.macLength), sender.text);
    // A device behind a router: the source network and station of the NPDU's header.
    EXPECT_EQ(RoutedSenderText(7, station, 1), ", network 7, station 0A");
    EXPECT_EQ(RoutedSenderText(300, station, 2), ", network 300, station 0A-01");
    EXPECT_EQ(RoutedSenderText(65534, station, 7), ", network 65534, station 0A-01-02-03-04-05");
    EXPECT_EQ(RoutedSenderText(7, nullptr, 0), ", network 7");

    // A frame written whole names its sender after the entry's own text.
    EXPECT_EQ(FromSenderText("Err #001. Message can not be decoded. NPDU cut short", "127.0.73.9:47809"),
              "Err #001. Message can not be decoded. NPDU cut short. From 127.0.73.9:47809");
    EXPECT_EQ(FromSenderText("Err #002. Message NPDU can not be decoded.", "MAC 5F"),
              "Err #002. Message NPDU can not be decoded. From MAC 5F");
    EXPECT_EQ(FromSenderText("Err #008. Can not decode ComplexACK.service_ACK ", "127.0.0.2"),
              "Err #008. Can not decode ComplexACK.service_ACK. From 127.0.0.2");
}

// A kind and a sender's entries at their seconds, fed as the debug log feeds
// them (the counts due go first), with a tick each second; the log that
// results: "whole <sender>" for an entry written whole, the count lines as
// they are. The end of the run writes the counts left, a crash does not.
struct Entry
{
    std::time_t at;
    const char* kind;
    const char* sender;
};

Lines Logged(const std::vector<Entry>& entries, std::time_t end, bool crash)
{
    RepeatLimit limit;
    Lines log;
    auto due = [&](std::time_t now, bool all = false)
    {
        for (const std::string& line : limit.Due(now, all))
            log.push_back(line);
    };
    std::time_t tick = entries.empty() ? 0 : entries.front().at;
    for (const Entry& entry : entries)
    {
        for (; tick < entry.at; ++tick)
            due(tick);
        due(entry.at);
        if (limit.Take(entry.kind, entry.sender, entry.at))
            log.push_back(std::string("whole ") + entry.kind + " " + entry.sender);
    }
    for (; tick < end; ++tick)
        due(tick);
    if (!crash)
        due(end, true);
    return log;
}

// `perSecond` entries each second from `from` to before `to`.
std::vector<Entry> Flood(std::time_t from, std::time_t to, int perSecond, const char* kind,
                         const char* sender)
{
    std::vector<Entry> entries;
    for (std::time_t at = from; at < to; ++at)
        for (int i = 0; i < perSecond; ++i)
            entries.push_back({at, kind, sender});
    return entries;
}

std::vector<Entry> Joined(std::vector<std::vector<Entry>> parts)
{
    std::vector<Entry> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    return all;
}

Lines Times(int n, const std::string& line)
{
    return Lines(static_cast<size_t>(n), line);
}

Lines Cat(std::vector<Lines> parts)
{
    Lines all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RepeatLimit, AFewWholeEachMinuteTheRestCountedEveryTenSeconds)
{
    const char* cut = "Err #001. Message can not be decoded. ComplexACK cut short or malformed";
    const char* version = "Err #001. Message can not be decoded. NPDU version 2";
    const std::string from = " of this kind from 10.0.0.5";
    const std::string cutCount = std::string(cut) + ". ";
    const std::string whole = std::string("whole ") + cut + " 10.0.0.5";
    std::vector<Entry> trickle;
    for (std::time_t at = 0; at <= 600; at += 20)
        trickle.push_back({at, cut, "10.0.0.5"});
    // A kind of its own each second from 10.0.0.9, as garbage read as versions would make.
    std::vector<std::string> kinds;
    std::vector<Entry> noise;
    for (std::time_t at = 0; at <= 60; ++at)
        kinds.push_back(std::string(version) + " " + std::to_string(at));
    for (std::time_t at = 0; at <= 60; ++at)
        noise.push_back({at, kinds[static_cast<size_t>(at)].c_str(), "10.0.0.9"});
    const std::string other = std::string("whole ") + cut + " 10.0.0.6";
    // Each second the count of the kind counted ten seconds before is written first, the
    // counts left at the end of the run.
    auto noiseCount = [&](std::time_t at)
    { return kinds[static_cast<size_t>(at)] + ". 1 more frame of this kind from 10.0.0.9"; };
    Lines noiseLog;
    for (std::time_t at = 0; at <= 60; ++at)
    {
        if (at >= 13)
            noiseLog.push_back(noiseCount(at - 10));
        if (at < 3 || at == 60)
            noiseLog.push_back("whole " + kinds[static_cast<size_t>(at)] + " 10.0.0.9");
        if (at % 20 == 0)
            noiseLog.push_back(other);
    }
    for (std::time_t at = 51; at < 60; ++at)
        noiseLog.push_back(noiseCount(at));
    const struct
    {
        const char* name;
        std::vector<Entry> entries;
        std::time_t end;
        bool crash;
        Lines log;
    } rows[] = {
        {"a flood of a minute and more: three whole at its start and at the next minute, counted every ten "
         "seconds meanwhile",
         Flood(0, 65, 100, cut, "10.0.0.5"), 70, false,
         Cat({Times(3, whole),
              {cutCount + "997 more frames" + from},
              Times(5, cutCount + "1,000 more frames" + from),
              Times(3, whole),
              {cutCount + "497 more frames" + from}})},
        {"a steady trickle, one every 20 seconds for ten minutes: every one whole", trickle, 660, false,
         Times(31, whole)},
        {"two devices behind one router, one of them with two kinds: three whole of each device, the rest "
         "counted by kind",
         Joined({Flood(0, 1, 5, cut, "10.0.0.5, network 7, station 0A"),
                 Flood(0, 1, 4, cut, "10.0.0.5, network 7, station 0B"),
                 Flood(0, 1, 4, version, "10.0.0.5, network 7, station 0B")}),
         5, false,
         Cat({Times(3, whole + ", network 7, station 0A"),
              Times(3, whole + ", network 7, station 0B"),
              {cutCount + "2 more frames" + from + ", network 7, station 0A",
               cutCount + "1 more frame" + from + ", network 7, station 0B",
               std::string(version) + ". 4 more frames" + from + ", network 7, station 0B"}})},
        {"one sender's frames of a new kind each second beside another's every 20 seconds: three whole of "
         "the "
         "first a minute, each of the other's whole",
         Joined({noise, Flood(0, 1, 1, cut, "10.0.0.6"), Flood(20, 21, 1, cut, "10.0.0.6"),
                 Flood(40, 41, 1, cut, "10.0.0.6"), Flood(60, 61, 1, cut, "10.0.0.6")}),
         61, false, noiseLog},
        {"a crash 35 seconds into a flood: the counts up to 30 seconds are written",
         Flood(0, 35, 100, cut, "10.0.0.5"), 35, true,
         Cat({Times(3, whole),
              {cutCount + "997 more frames" + from},
              Times(2, cutCount + "1,000 more frames" + from)})},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Logged(row.entries, row.end, row.crash), row.log) << row.name;
}

TEST(RepeatLimit, AClockSetBackDoesNotHoldACountAndTheFewAreCountedWithinTheirMinute)
{
    const std::string kind = "Err #008. Can not decode ComplexACK.service_ACK ";
    RepeatLimit back;
    for (int i = 0; i <= RepeatLimit::kWhole; ++i)
        back.Take(kind, "10.0.0.5", 1000);
    EXPECT_EQ(
        back.Due(900),
        Lines{"Err #008. Can not decode ComplexACK.service_ACK. 1 more frame of this kind from 10.0.0.5"});
    EXPECT_EQ(back.Due(900), Lines{});

    // Within its minute a sender is counted past the few; a minute on, it is written whole again.
    RepeatLimit quiet;
    for (int i = 0; i < RepeatLimit::kWhole; ++i)
        EXPECT_TRUE(quiet.Take(kind, "10.0.0.5", 100));
    EXPECT_FALSE(quiet.Take(kind, "10.0.0.5", 159));
    EXPECT_EQ(quiet.Due(169).size(), 1u);
    EXPECT_EQ(quiet.Due(219), Lines{});
    EXPECT_TRUE(quiet.Take(kind, "10.0.0.5", 219));
}

TEST(RepeatLimit, ANewSenderPastTheBoundTakesThePlaceOfTheSenderQuietTheLongest)
{
    RepeatLimit limit;
    std::uintmax_t frames = 0;
    std::uintmax_t whole = 0;
    auto take = [&](const std::string& sender, std::time_t at)
    {
        ++frames;
        const bool written = limit.Take("Err #001.", sender, at);
        whole += written ? 1 : 0;
        return written;
    };
    // Every place taken, each sender past its few; all but 10.0.1.7 heard again a second on.
    for (std::size_t i = 0; i < RepeatLimit::kSenders; ++i)
        for (int n = 0; n <= RepeatLimit::kWhole; ++n)
            EXPECT_EQ(take("10.0.1." + std::to_string(i), 0), n < RepeatLimit::kWhole);
    for (std::size_t i = 0; i < RepeatLimit::kSenders; ++i)
        if (i != 7)
        {
            EXPECT_FALSE(take("10.0.1." + std::to_string(i), 1));
        }
    // A new sender is written whole in the place of 10.0.1.7, whose count is written first.
    EXPECT_TRUE(take("10.0.2.1", 2));
    EXPECT_EQ(limit.Due(2), Lines{"Err #001. 1 more frame of this kind from 10.0.1.7"});
    // 10.0.1.7 again, now the newest: written whole in the place of the first quiet one.
    EXPECT_TRUE(take("10.0.1.7", 3));
    EXPECT_EQ(limit.Due(3), Lines{"Err #001. 2 more frames of this kind from 10.0.1.0"});

    // Every frame is written whole or counted once.
    std::uintmax_t counted = 2 + 1;
    for (const std::string& line : limit.Due(3, true))
    {
        const std::size_t end = line.find(" more frame");
        ASSERT_NE(end, std::string::npos) << line;
        std::uintmax_t count = 0;
        EXPECT_EQ(std::from_chars(line.data() + 10, line.data() + end, count).ptr, line.data() + end) << line;
        counted += count;
    }
    EXPECT_EQ(whole + counted, frames);
}

} // namespace

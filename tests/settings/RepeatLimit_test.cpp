// Tests of the bound on a flood of like debug-log entries: whole entries, counts and their texts.
#include "settings/RepeatLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    using Npdu = std::vector<uint8_t>;
    const struct
    {
        const uint8_t* ip;
        const uint8_t* mac;
        int macLength;
        Npdu npdu;
        const char* text;
    } senders[] = {
        {ip, mac, 6, {}, "127.0.73.9"},
        {nullptr, mac, 6, {}, "MAC 00:1B:2C:3D:4E:5F"},
        {nullptr, mac + 5, 1, {}, "MAC 5F"},
        {nullptr, nullptr, 6, {}, "unknown"},
        // A device behind a router: the source network and station of the NPDU's header.
        {ip, mac, 6, {0x01, 0x08, 0x00, 0x07, 0x01, 0x0A, 0x10, 0x08}, "127.0.73.9, network 7, station 0A"},
        {ip, mac, 6, {0x01, 0x08, 0x01, 0x2C, 0x02, 0x0A, 0x01}, "127.0.73.9, network 300, station 0A-01"},
        // A destination before the source.
        {nullptr,
         mac + 5,
         1,
         {0x01, 0x28, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x01, 0x0B, 0xFF},
         "MAC 5F, network 7, station 0B"},
        // No source named, another version, a header cut inside the source or the station.
        {ip, mac, 6, {0x01, 0x00, 0x10, 0x08}, "127.0.73.9"},
        {ip, mac, 6, {0x02, 0x08, 0x00, 0x07, 0x01, 0x0A}, "127.0.73.9"},
        {ip, mac, 6, {0x01, 0x08, 0x00, 0x07}, "127.0.73.9"},
        {ip, mac, 6, {0x01, 0x08, 0x00, 0x07, 0x02, 0x0A}, "127.0.73.9, network 7"},
        {ip, mac, 6, {0x01, 0x28, 0x00, 0x07, 0x06, 0x0A}, "127.0.73.9"},
    };
    for (const auto& sender : senders)
        EXPECT_EQ(FrameSenderText(sender.ip, sender.mac, sender.macLength,
                                  sender.npdu.empty() ? nullptr : sender.npdu.data(), sender.npdu.size()),
                  sender.text);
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
        {"two devices behind one router and another kind from one of them: each counted apart",
         Joined({Flood(0, 1, 5, cut, "10.0.0.5, network 7, station 0A"),
                 Flood(0, 1, 4, cut, "10.0.0.5, network 7, station 0B"),
                 Flood(0, 1, 4, version, "10.0.0.5, network 7, station 0B")}),
         5, false,
         Cat({Times(3, whole + ", network 7, station 0A"),
              Times(3, whole + ", network 7, station 0B"),
              Times(3, std::string("whole ") + version + " 10.0.0.5, network 7, station 0B"),
              {cutCount + "2 more frames" + from + ", network 7, station 0A",
               cutCount + "1 more frame" + from + ", network 7, station 0B",
               std::string(version) + ". 1 more frame" + from + ", network 7, station 0B"}})},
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

TEST(RepeatLimit, SendersPastTheBoundAreCountedTogether)
{
    RepeatLimit limit;
    for (std::size_t i = 0; i < RepeatLimit::kSenders; ++i)
        EXPECT_TRUE(limit.Take("Err #001.", "10.0.1." + std::to_string(i), 0));
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(limit.Take("Err #001.", "10.0.2." + std::to_string(i), 0));
    EXPECT_EQ(limit.Due(10), Lines{"Err #001. 1,000 more frames of this kind from other senders"});
}

} // namespace

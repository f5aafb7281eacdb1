// The bound on a flood of like entries in the debug log.
#include "settings/RepeatLimit.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char kOtherSenders[] = "other senders";

// Whether `seconds` have passed from `from` to `now`; a clock set back counts as passed.
bool Passed(std::time_t from, std::time_t now, std::time_t seconds)
{
    return now < from || now - from >= seconds;
}

// The source network and station an NPDU's header names (version 1, the
// source specifier set), read within its length: ", network 7, station 0A-01",
// or empty.
std::string RoutedSource(const uint8_t* npdu, std::size_t length)
{
    constexpr uint8_t kDestinationSpecifier = 0x20;
    constexpr uint8_t kSourceSpecifier = 0x08;
    if (npdu == nullptr || length < 2 || npdu[0] != 1 || (npdu[1] & kSourceSpecifier) == 0)
        return {};
    std::size_t at = 2;
    if ((npdu[1] & kDestinationSpecifier) != 0)
    {
        if (length < at + 3)
            return {};
        at += 3 + npdu[at + 2]; // DNET, DLEN and DADR
    }
    if (length < at + 3)
        return {};
    const unsigned network = static_cast<unsigned>(npdu[at] << 8 | npdu[at + 1]);
    const std::size_t stationLength = npdu[at + 2];
    at += 3;
    std::string text = ", network " + std::to_string(network);
    if (stationLength == 0 || length < at + stationLength)
        return text;
    text += ", station ";
    char octet[4];
    for (std::size_t i = 0; i < stationLength; ++i)
    {
        std::snprintf(octet, sizeof octet, i > 0 ? "-%02X" : "%02X", npdu[at + i]);
        text += octet;
    }
    return text;
}

} // namespace

std::string GroupedCount(std::uintmax_t count)
{
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string FrameSenderText(const uint8_t* ip, const uint8_t* mac, int macLength, const uint8_t* npdu,
                            std::size_t npduLength)
{
    char text[32] = "unknown";
    std::string named;
    if (ip != nullptr)
    {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        named = text;
    }
    else if (mac != nullptr && macLength > 0)
    {
        named = "MAC ";
        for (int i = 0; i < std::min(macLength, 6); ++i)
        {
            std::snprintf(text, sizeof text, i > 0 ? ":%02X" : "%02X", mac[i]);
            named += text;
        }
    }
    else
        named = text;
    return named + RoutedSource(npdu, npduLength);
}

bool RepeatLimit::Take(const std::string& kind, const std::string& sender, std::time_t now)
{
    auto run = m_runs.find({kind, sender});
    if (run == m_runs.end())
    {
        const bool room = m_runs.size() < kSenders;
        run = m_runs.try_emplace({kind, room ? sender : std::string(kOtherSenders)}).first;
    }
    Run& entries = run->second;
    entries.last = now;
    // Each minute of a kind and sender starts with its first few entries whole.
    if (entries.whole == 0 || Passed(entries.wholeFrom, now, kPeriod))
    {
        entries.whole = 0;
        entries.wholeFrom = now;
    }
    if (entries.whole < kWhole && run->first.second != kOtherSenders)
    {
        ++entries.whole;
        return true;
    }
    if (entries.counted++ == 0)
        entries.countFrom = now;
    return false;
}

std::vector<std::string> RepeatLimit::Due(std::time_t now, bool all)
{
    std::vector<std::string> lines;
    for (auto run = m_runs.begin(); run != m_runs.end();)
    {
        Run& entries = run->second;
        if (entries.counted > 0 && (all || Passed(entries.countFrom, now, kCountEvery)))
        {
            std::string kind = run->first.first;
            while (!kind.empty() && kind.back() == ' ')
                kind.pop_back();
            if (!kind.empty())
                kind += kind.back() == '.' ? " " : ". ";
            lines.push_back(kind + GroupedCount(entries.counted) +
                            (entries.counted == 1 ? " more frame" : " more frames") + " of this kind from " +
                            run->first.second);
            entries.counted = 0;
        }
        // A quiet kind and sender is forgotten: its next entries are written whole again.
        if (entries.counted == 0 && (all || Passed(entries.last, now, kPeriod)))
            run = m_runs.erase(run);
        else
            ++run;
    }
    return lines;
}

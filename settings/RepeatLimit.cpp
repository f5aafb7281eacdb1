// The bound on a flood of like entries in the debug log.
#include "settings/RepeatLimit.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char kOtherSenders[] = "other senders";

// Whether `period` seconds have passed from `from` to `now`; a clock set back counts as passed.
bool Passed(std::time_t from, std::time_t now)
{
    return now < from || now - from >= RepeatLimit::kPeriod;
}

} // namespace

std::string GroupedCount(std::uintmax_t count)
{
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string FrameSenderText(const uint8_t* ip, const uint8_t* mac, int macLength)
{
    char text[32] = "unknown";
    if (ip != nullptr)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    else if (mac != nullptr && macLength > 0)
    {
        std::string named = "MAC ";
        for (int i = 0; i < std::min(macLength, 6); ++i)
        {
            std::snprintf(text, sizeof text, i > 0 ? ":%02X" : "%02X", mac[i]);
            named += text;
        }
        return named;
    }
    return text;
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
        if (entries.counted > 0 && (all || Passed(entries.countFrom, now)))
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
        if (entries.counted == 0 && (all || Passed(entries.last, now)))
            run = m_runs.erase(run);
        else
            ++run;
    }
    return lines;
}

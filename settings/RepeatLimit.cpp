// The bound on a flood of like entries in the debug log.
#include "settings/RepeatLimit.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Whether `seconds` have passed from `from` to `now`; a clock set back counts as passed.
bool Passed(std::time_t from, std::time_t now, std::time_t seconds)
{
    // The bound is inclusive: with 60 seconds from 1000, 1059 has not passed and 1060 has. Without
    // the first test, a clock set back an hour would hold a minute or a count open until it caught
    // up.
    return now < from || now - from >= seconds;
}

// A text ended as a sentence another follows: trailing blanks off, then ". "
// (or " " after a full stop of its own).
std::string Sentence(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // An empty text stays empty, so a count line without a kind starts directly with its number.
    if (!text.empty())
        text += text.back() == '.' ? " " : ". ";
    return text;
}

std::string CountLine(const std::string& kind, const std::string& sender, std::uintmax_t counted)
{
    return Sentence(kind) + GroupedCount(counted) + (counted == 1 ? " more frame" : " more frames") +
           " of this kind from " + sender;
}

} // namespace

std::string GroupedCount(std::uintmax_t count)
{
    std::string digits = std::to_string(count);
    // Working from the right keeps the positions still to come valid: 1240000 becomes 1240,000 and
    // then 1,240,000. The test for more than 3 keeps a comma from leading, so 124 stays as it is.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string FromSenderText(const std::string& text, const std::string& sender)
{
    return Sentence(text) + "From " + sender;
}

std::string FrameSenderText(const uint8_t* ip, uint16_t port, const uint8_t* mac, int macLength)
{
    char octet[8];
    if (ip != nullptr)
    {
        std::string text = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) +
                           "." + std::to_string(ip[3]);
        if (port != 0 && port != theSettings.bacnet_port)
            text += ":" + std::to_string(port);
        return text;
    }
    if (mac == nullptr || macLength <= 0)
        return "unknown";
    std::string text = "MAC ";
    // Longer addresses are cut to six octets; the first octet takes no separator.
    for (int i = 0; i < std::min(macLength, 6); ++i)
    {
        std::snprintf(octet, sizeof octet, i > 0 ? ":%02X" : "%02X", mac[i]);
        text += octet;
    }
    return text;
}

std::string RoutedSenderText(uint16_t network, const uint8_t* station, std::size_t stationLength)
{
    std::string text = ", network " + std::to_string(network);
    if (station == nullptr || stationLength == 0)
        return text;
    text += ", station ";
    char octet[8];
    for (std::size_t i = 0; i < std::min<std::size_t>(stationLength, 6); ++i)
    {
        std::snprintf(octet, sizeof octet, i > 0 ? "-%02X" : "%02X", station[i]);
        text += octet;
    }
    return text;
}

bool RepeatLimit::Take(const std::string& kind, const std::string& sender, std::time_t now)
{
    auto place = m_places.find(sender);
    if (place == m_places.end())
    {
        // Room is made before the new place goes in, so the map never grows past kSenders and the
        // newcomer, whose last is still 0, cannot be picked as the quietest.
        if (m_places.size() >= kSenders)
            DropQuietest();
        place = m_places.try_emplace(sender).first;
    }
    Place& entries = place->second;
    // Counted entries refresh this too, so a sender in full flood is neither forgotten by Due nor
    // taken for a quiet one.
    entries.last = now;
    // Each minute of a sender starts with its first few entries whole, whatever their kinds.
    if (entries.whole == 0 || Passed(entries.wholeFrom, now, kPeriod))
    {
        // Only the whole entries start over here; the counts stay until Due writes them. With
        // entries every second from 100, those at 100 to 102 are whole, those at 103 to 159 are
        // counted, and 160 opens the next minute.
        entries.whole = 0;
        entries.wholeFrom = now;
    }
    if (entries.whole < kWhole)
    {
        ++entries.whole;
        return true;
    }
    Count& count = entries.counts[kind];
    // The time runs from the first counted frame of this kind, not from the sender's minute, so
    // each kind falls due on its own.
    if (count.counted++ == 0)
        count.from = now;
    return false;
}

void RepeatLimit::DropQuietest()
{
    const auto quietest =
        std::min_element(m_places.begin(), m_places.end(),
                         [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    if (quietest == m_places.end())
        return;
    // The lines must be built before the erase below, which destroys the sender's name and counts.
    for (const auto& [kind, count] : quietest->second.counts)
        if (count.counted > 0)
            m_ready.push_back(CountLine(kind, quietest->first, count.counted));
    m_places.erase(quietest);
}

// With all set, every place is erased along with its counts, so the next entry of any sender is
// written whole again.
std::vector<std::string> RepeatLimit::Due(std::time_t now, bool all)
{
    std::vector<std::string> lines;
    // The swap empties m_ready, so a dropped sender's lines are handed out once.
    lines.swap(m_ready);
    for (auto place = m_places.begin(); place != m_places.end();)
    {
        Place& entries = place->second;
        for (auto count = entries.counts.begin(); count != entries.counts.end();)
        {
            if (all || Passed(count->second.from, now, kCountEvery))
            {
                lines.push_back(CountLine(count->first, place->first, count->second.counted));
                // Erasing the written count makes the next counted frame of this kind start a new
                // one from zero, so no frame is reported twice.
                count = entries.counts.erase(count);
            }
            else
                ++count;
        }
        // A quiet sender is forgotten: its next entries are written whole again.
        if (entries.counts.empty() && (all || Passed(entries.last, now, kPeriod)))
            place = m_places.erase(place);
        else
            ++place;
    }
    return lines;
}

// Pending counts are discarded here, not written; a caller that wants them calls Due with all set
// first.
void RepeatLimit::Clear()
{
    m_places.clear();
    m_ready.clear();
}

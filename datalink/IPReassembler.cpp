// Puts IPv4 datagrams that arrive in fragments back together on the capture
// path, within fixed bounds.
#include "datalink/IPReassembler.h"

#include <algorithm>
#include <cstring>

namespace
{

// Add files each readable fragment under an entry keyed by its datagram, copies the data to its
// offset and records the range covered. When the first and last fragments are in and the octet
// count matches the end, the datagram is built in m_complete and its entry erased. TakeDatagram
// must be called before the next completion, which overwrites m_complete. No timer runs here:
// time-outs take effect only when Add is called.
constexpr uint32_t kEthernetHeader = 14;
constexpr uint32_t kMinIPHeader = 20;

uint16_t Word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

} // namespace

// Takes the outcome Add has filled so far, so that expired, evicted and bacnet survive into the
// verdict.
IPv4Reassembler::Outcome IPv4Reassembler::Drop(Entry& entry, Outcome outcome, const char* reason)
{
    // The entry stays until its time-out, so that the rest of its fragments
    // are passed over and do not start it again.
    entry.dropped = true;
    entry.data = {};
    entry.ranges = {};
    entry.head = {};
    outcome.result = Result::Dropped;
    outcome.reason = reason;
    return outcome;
}

int IPv4Reassembler::Expire(Clock::time_point now)
{
    int expired = 0;
    std::erase_if(m_entries,
                  [&](const Entry& entry)
                  {
                      if (now - entry.started < kTimeout)
                          return false;
                      // A dropped entry was already reported when it was dropped, so it is not
                      // counted again.
                      expired += entry.dropped ? 0 : 1;
                      return true;
                  });
    return expired;
}

IPv4Reassembler::Outcome IPv4Reassembler::Add(const uint8_t* ethernetHeader, const uint8_t* ip,
                                              uint32_t ipLength, uint16_t bacnetPort, Clock::time_point now)
{
    Outcome outcome;
    outcome.expired = Expire(now);
    const bool readable = ethernetHeader != nullptr && ip != nullptr && ipLength >= kMinIPHeader;
    const uint32_t headerLength = readable ? (ip[0] & 0x0Fu) * 4u : 0;
    // A header as long as the whole packet is refused too, so length below is at least 1.
    if (!readable || (ip[0] >> 4) != 4 || headerLength < kMinIPHeader || headerLength >= ipLength ||
        Word(ip + 2) != ipLength)
    {
        outcome.result = Result::Dropped;
        outcome.reason = "not an IPv4 fragment";
        return outcome;
    }
    const uint16_t fragment = Word(ip + 6);
    const bool more = (fragment & 0x2000) != 0;
    // The offset field counts units of 8 octets: a field of 0x20B9 means more fragments follow and
    // this one starts at 185 * 8 = 1480.
    const uint32_t offset = (fragment & 0x1FFFu) * 8u;
    const uint32_t length = ipLength - headerLength;
    const uint8_t* data = ip + headerLength;

    uint8_t key[11];
    std::memcpy(key, ip + 12, 8);
    std::memcpy(key + 8, ip + 4, 2);
    key[10] = ip[9];
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const Entry& e) { return std::memcmp(e.key, key, sizeof key) == 0; });
    if (found == m_entries.end())
    {
        if (m_entries.size() >= kMaxInProgress)
        {
            // The oldest datagram gives way; the vector is in order of arrival.
            outcome.evicted = !m_entries.front().dropped;
            m_entries.erase(m_entries.begin());
        }
        Entry entry;
        std::memcpy(entry.key, key, sizeof key);
        entry.started = now;
        m_entries.push_back(std::move(entry));
        found = m_entries.end() - 1;
    }
    Entry& entry = *found;
    // Done before the dropped test, so that later fragments of a dropped datagram are still judged
    // by its port.
    if (offset == 0 && length >= 4)
        entry.port = Word(data + 2);
    // While the port is unknown (-1) the fragment counts as BACnet, since fragments may arrive
    // before the first one.
    outcome.bacnet = entry.port < 0 || entry.port == bacnetPort;
    if (entry.dropped)
        return outcome;

    const uint32_t end = offset + length;
    if (headerLength + end > kMaxDatagram)
        return Drop(entry, outcome, "datagram larger than 64 KiB");
    // The next fragment can only start at a multiple of 8.
    if (more && length % 8 != 0)
        return Drop(entry, outcome, "inconsistent fragment: its length is not a multiple of 8");
    if (entry.haveLast && (end > entry.end || !more))
        return Drop(entry, outcome, "inconsistent fragment: past the end of the last fragment");
    // data.size() is the highest end seen so far.
    if (!more && end < entry.data.size())
        return Drop(entry, outcome, "inconsistent fragment: last fragment short of data already received");
    for (const Range& range : entry.ranges)
    {
        // Ranges are half-open, so 0-1480 and 1480-2960 are neighbours, while an exact repeat
        // counts as an overlap.
        if (offset < range.end && range.begin < end)
            return Drop(entry, outcome, "overlapping fragment");
    }

    if (entry.data.size() < end)
        entry.data.resize(end);
    std::memcpy(entry.data.data() + offset, data, length);
    entry.ranges.push_back({offset, end});
    entry.received += length;
    if (!more)
    {
        entry.haveLast = true;
        entry.end = end;
    }
    if (offset == 0)
    {
        entry.head.assign(ethernetHeader, ethernetHeader + kEthernetHeader);
        entry.head.insert(entry.head.end(), ip, ip + headerLength);
    }
    if (!entry.haveLast || entry.received != entry.end || entry.head.empty())
        return outcome;

    // Whole: no overlaps, so the ranges cover every octet up to the end.
    const uint32_t firstHeader = static_cast<uint32_t>(entry.head.size()) - kEthernetHeader;
    // Checked again because the first fragment's header may be longer than the others': data of
    // 65515 octets passes with a header of 20 but not with one of 24.
    if (firstHeader + entry.end > kMaxDatagram)
        return Drop(entry, outcome, "datagram larger than 64 KiB");
    m_complete = std::move(entry.head);
    uint8_t* header = m_complete.data() + kEthernetHeader;
    const uint32_t total = firstHeader + entry.end;
    header[2] = static_cast<uint8_t>(total >> 8);
    header[3] = static_cast<uint8_t>(total);
    // With the fragment fields zero, ParseIPv4 reads this as a whole datagram and goes on to the
    // UDP header.
    header[6] = 0;
    header[7] = 0;
    m_complete.insert(m_complete.end(), entry.data.begin(), entry.data.begin() + entry.end);
    // Erased last, because entry refers to this element.
    m_entries.erase(found);
    outcome.result = Result::Complete;
    return outcome;
}

std::vector<uint8_t> IPv4Reassembler::TakeDatagram()
{
    // The swap leaves m_complete empty, so a second call returns an empty vector.
    std::vector<uint8_t> datagram;
    datagram.swap(m_complete);
    return datagram;
}

void IPv4Reassembler::Clear()
{
    // A completed datagram not yet taken is discarded as well.
    m_entries.clear();
    m_complete.clear();
}

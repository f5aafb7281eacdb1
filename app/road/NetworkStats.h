// CNetworkStats: the counters of received messages by APDU type, shown in the
// network statistics window and sent with the usage statistics.
#pragma once

#include <cstdint>
#include <map>

class CNetworkStats
{
  public:
    enum MessageTypeEnum
    {
        ConfirmedRequestPDU = 0,
        UnconfirmedRequestPDU = 1,
        SimpleAckPDU = 2,
        ComplexAckPDU = 3,
        SegmentAckPDU = 4,
        ErrorPDU = 5,
        RejectPDU = 6,
        AbortPDU = 7,
        UnknownPDU = 8,
    };

    void Increment(MessageTypeEnum type) { ++m_counts[type]; }
    // Starts one counter from a known count (tests of what the counters show).
    void SetCount(MessageTypeEnum type, uint32_t count) { m_counts[type] = count; }
    // 0 for a type never counted.
    uint32_t GetCount(MessageTypeEnum type) const
    {
        const auto it = m_counts.find(type);
        return it == m_counts.end() ? 0 : it->second;
    }

  private:
    std::map<MessageTypeEnum, uint32_t> m_counts;
};

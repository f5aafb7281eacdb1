// Puts IPv4 datagrams that arrive in fragments back together on the capture
// path, within fixed bounds, so that a BACnet/IP answer larger than the
// link's MTU reaches the receive filters whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class IPv4Reassembler
{
  public:
    using Clock = std::chrono::steady_clock;

    // The largest datagram put back together: the IPv4 total length, header included.
    static constexpr uint32_t kMaxDatagram = 65535;
    // Datagrams in progress at once; a new one beyond this pushes out the oldest.
    static constexpr size_t kMaxInProgress = 64;
    // A datagram not complete this long after its first fragment arrived is dropped.
    static constexpr Clock::duration kTimeout = std::chrono::seconds(30);

    enum class Result : uint8_t
    {
        Pending,  // kept: the datagram is not complete yet (or was dropped before)
        Complete, // the datagram is whole: TakeDatagram gives it
        Dropped,  // this fragment ended its datagram: reason tells why
    };

    struct Outcome
    {
        Result result = Result::Pending;
        const char* reason = nullptr; // when Dropped
        // False only when the datagram's first fragment showed a UDP port
        // other than the BACnet/IP port: then the fragment is no BACnet frame.
        bool bacnet = true;
        // Datagrams dropped by their time-out while this fragment was added.
        int expired = 0;
        // True when this fragment's new datagram pushed out the oldest one in progress.
        bool evicted = false;
    };

    // Adds one fragment: the 14 octets of its Ethernet header and its IPv4
    // header and data (ipLength octets, as the IPv4 total length says).
    // Reads nothing outside them. A datagram with an overlapping or
    // inconsistent fragment, or larger than kMaxDatagram, is dropped, and
    // its later fragments are passed over until its time-out.
    Outcome Add(const uint8_t* ethernetHeader, const uint8_t* ip, uint32_t ipLength, uint16_t bacnetPort,
                Clock::time_point now);

    // The datagram the last Complete gave, as one Ethernet II frame: the
    // first fragment's Ethernet and IPv4 headers (total length set, fragment
    // fields cleared), then the whole data. Leaves nothing behind.
    std::vector<uint8_t> TakeDatagram();

    // Datagrams in progress, dropped ones waiting for their time-out included.
    size_t InProgress() const { return m_entries.size(); }
    void Clear();

  private:
    struct Range
    {
        uint32_t begin;
        uint32_t end;
    };
    struct Entry
    {
        uint8_t key[11] = {}; // source and destination address, identifier, protocol
        Clock::time_point started;
        std::vector<uint8_t> head; // Ethernet and IPv4 header of the first fragment
        std::vector<uint8_t> data;
        std::vector<Range> ranges;
        uint32_t received = 0;
        uint32_t end = 0; // known once the last fragment arrived
        bool haveLast = false;
        bool dropped = false;
        int port = -1; // the UDP destination port, once the first fragment arrived
    };

    Outcome Drop(Entry& entry, Outcome outcome, const char* reason);
    // Removes the timed-out datagrams; the number that were still in progress.
    int Expire(Clock::time_point now);

    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_complete;
};

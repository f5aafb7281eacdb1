// The bound on a flood of like entries in the debug log (frames that cannot be read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// Each sender of unreadable frames holds one place, whatever kinds of fault its
// frames show: the first kWhole of its entries in each of its minutes are
// written whole (a minute starts at its first entry after the last one ended),
// so that a sender's first entry of each minute is always written whole and a
// steady trickle is written whole every time; the rest are only counted, by
// kind, so that a flood of unreadable frames cannot push the kept logs out.
// While a flood goes on each kind's count is written every kCountEvery
// seconds, so that a crash loses the count of a few seconds at most; a count
// left when the frames stop is written once those seconds have passed, at the
// next entry or at a tick. A sender quiet for a minute with nothing left to
// count is forgotten. The places are bounded: a new sender past kSenders takes
// the place of the sender quiet the longest, whose counts are written first,
// so every frame is either written whole or in exactly one count.
// Not thread-safe: its owner (the debug log) holds it under its lock.
class RepeatLimit
{
  public:
    static constexpr int kWhole = 3;               // whole entries of a sender in a minute
    static constexpr std::time_t kPeriod = 60;     // that minute, and the quiet that forgets a sender
    static constexpr std::time_t kCountEvery = 10; // seconds between two counts of a kind and sender
    static constexpr std::size_t kSenders = 64;

    // True when this entry is to be written whole, false when it is counted.
    bool Take(const std::string& kind, const std::string& sender, std::time_t now);
    // The count lines due at `now`: each kind's text and "1,240 more frames of
    // this kind from 127.0.73.9"; the counts of a sender that gave up its place
    // first. All of them when `all` is set.
    std::vector<std::string> Due(std::time_t now, bool all = false);
    void Clear();

  private:
    struct Count
    {
        std::uintmax_t counted = 0;
        std::time_t from = 0; // when the count began
    };
    struct Place
    {
        int whole = 0;
        std::time_t wholeFrom = 0;           // the start of the minute the whole entries count in
        std::time_t last = 0;                // the latest entry
        std::map<std::string, Count> counts; // by kind
    };
    // Gives up the place of the sender quiet the longest; its counts wait in m_ready.
    void DropQuietest();
    std::map<std::string, Place> m_places; // by sender
    std::vector<std::string> m_ready;
};

// The count with a comma between each three digits: "1,240".
std::string GroupedCount(std::uintmax_t count);

// An entry's text with the sender of its frame: "Err #002. Message NPDU can not
// be decoded. From 127.0.73.9:47809", so that a frame written whole names it.
std::string FromSenderText(const std::string& text, const std::string& sender);

// The link sender of a frame as the debug log names it: its IPv4 address (four
// octets) and ":port" where the port is not the settings' BACnet port, else
// "MAC " and its MAC of macLength octets, else "unknown".
std::string FrameSenderText(const uint8_t* ip, uint16_t port, const uint8_t* mac, int macLength);

// The device behind a router that sent a frame, appended to its link sender:
// ", network 7, station 0A-01" (at most six octets of the station).
std::string RoutedSenderText(uint16_t network, const uint8_t* station, std::size_t stationLength);

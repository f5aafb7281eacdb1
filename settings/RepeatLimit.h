// The bound on a flood of like entries in the debug log (frames that cannot be read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Of each kind (an entry's text) and sender, the first kWhole entries of each
// minute are written whole, so that a steady trickle is written whole every
// time; the rest are only counted, so that a flood of unreadable frames cannot
// push the kept logs out. While a flood goes on its count is written every
// kCountEvery seconds, so that a crash loses the count of a few seconds at
// most; a count left when the frames stop is written once those seconds have
// passed, at the next entry or at a tick. A kind and sender quiet for a minute
// are forgotten. The senders held are bounded: past kSenders, a new sender's
// entries are counted under "other senders" of their kind.
// Not thread-safe: its owner (the debug log) holds it under its lock.
class RepeatLimit
{
  public:
    static constexpr int kWhole = 3;               // whole entries of a kind and sender in a minute
    static constexpr std::time_t kPeriod = 60;     // that minute, and the quiet that forgets a sender
    static constexpr std::time_t kCountEvery = 10; // seconds between two counts of a kind and sender
    static constexpr std::size_t kSenders = 64;

    // True when this entry is to be written whole, false when it is counted.
    bool Take(const std::string& kind, const std::string& sender, std::time_t now);
    // The count lines due at `now`: each kind's text and "1,240 more frames of
    // this kind from 127.0.73.9". All of them when `all` is set.
    std::vector<std::string> Due(std::time_t now, bool all = false);
    void Clear() { m_runs.clear(); }

  private:
    struct Run
    {
        int whole = 0;
        std::time_t wholeFrom = 0; // the start of the minute the whole entries count in
        std::uintmax_t counted = 0;
        std::time_t countFrom = 0; // when the count began
        std::time_t last = 0;      // the latest entry
    };
    std::map<std::pair<std::string, std::string>, Run> m_runs; // by kind and sender
};

// The count with a comma between each three digits: "1,240".
std::string GroupedCount(std::uintmax_t count);

// The sender of a frame as the debug log names it: its IPv4 address (four
// octets), else "MAC " and its MAC of macLength octets, else "unknown"; then,
// where the NPDU's header names the device behind a router that sent it, its
// network and station (", network 7, station 0A-01"), so that the devices
// behind one router are told apart.
std::string FrameSenderText(const uint8_t* ip, const uint8_t* mac, int macLength,
                            const uint8_t* npdu = nullptr, std::size_t npduLength = 0);

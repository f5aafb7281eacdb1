// The IPv4 reassembler of the capture path: whole datagrams from fragments in
// any order, and its bounds (overlap, inconsistency, size, time-out, cap).
#include "TestFrames.h"
#include "datalink/IPReassembler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using R = IPv4Reassembler::Result;
using namespace std::chrono_literals;

const Octets kEthernet = Hex("ff ff ff ff ff ff 02 00 00 00 00 01 08 00");

// One fragment: its offset in units of eight octets, its data length, the
// more-fragments flag, the seconds since the first one, and its identifier.
struct Chunk
{
    uint16_t offset8;
    uint32_t length;
    bool more;
    int second = 0;
    uint16_t id = 1;
};

// The IPv4 header and data of a fragment; data octet n of the datagram is n & 0xFF.
Octets Fragment(const Chunk& chunk)
{
    Octets ip(20 + chunk.length);
    ip[0] = 0x45;
    PutWord(ip, 2, static_cast<uint32_t>(ip.size()));
    PutWord(ip, 4, chunk.id);
    PutWord(ip, 6, (chunk.more ? 0x2000u : 0u) | chunk.offset8);
    ip[8] = 64;
    ip[9] = 17;
    const Octets addresses = Hex("0a c9 00 01 0a c9 00 02");
    std::copy(addresses.begin(), addresses.end(), ip.begin() + 12);
    for (uint32_t i = 0; i < chunk.length; ++i)
        ip[20 + i] = static_cast<uint8_t>(chunk.offset8 * 8u + i);
    return ip;
}

struct Fed
{
    IPv4Reassembler::Outcome last;
    Octets datagram;
};

Fed Feed(IPv4Reassembler& reassembler, const std::vector<Chunk>& chunks, uint16_t bacnetPort = 0xBAC0)
{
    const auto start = IPv4Reassembler::Clock::time_point{} + 1h;
    Fed fed;
    for (const Chunk& chunk : chunks)
    {
        // An exactly sized copy, so that a read past the fragment is caught.
        const Octets ip = Fragment(chunk);
        std::vector<uint8_t> copy(ip);
        fed.last = reassembler.Add(kEthernet.data(), copy.data(), static_cast<uint32_t>(copy.size()),
                                   bacnetPort, start + std::chrono::seconds(chunk.second));
        if (fed.last.result == R::Complete)
            fed.datagram = reassembler.TakeDatagram();
    }
    return fed;
}

struct Row
{
    const char* name;
    std::vector<Chunk> chunks;
    R result;            // of the last fragment
    uint32_t dataLength; // of the completed datagram
    const char* reason;  // a part of the reason, when dropped
    int expired = 0;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"in_order", {{0, 16, true}, {2, 16, true}, {4, 5, false}}, R::Complete, 37, ""},
    {"reversed", {{4, 5, false}, {2, 16, true}, {0, 16, true}}, R::Complete, 37, ""},
    {"first_missing", {{2, 16, true}, {4, 5, false}}, R::Pending, 0, ""},
    {"last_missing", {{0, 16, true}, {2, 16, true}}, R::Pending, 0, ""},
    {"overlap", {{0, 16, true}, {1, 16, true}}, R::Dropped, 0, "overlapping"},
    {"duplicate", {{0, 16, true}, {0, 16, true}}, R::Dropped, 0, "overlapping"},
    {"overlap_then_rest_passed_over", {{0, 16, true}, {1, 16, true}, {3, 5, false}}, R::Pending, 0, ""},
    {"length_not_multiple_of_8", {{0, 12, true}}, R::Dropped, 0, "inconsistent"},
    {"past_the_last", {{2, 8, false}, {3, 8, true}}, R::Dropped, 0, "inconsistent"},
    {"second_last", {{2, 8, false}, {4, 8, false}}, R::Dropped, 0, "inconsistent"},
    {"last_short_of_data", {{4, 8, true}, {1, 8, false}}, R::Dropped, 0, "inconsistent"},
    {"largest", {{0, 65512, true}, {8189, 3, false}}, R::Complete, 65515, ""},
    {"one_past_64_KiB", {{0, 65512, true}, {8189, 4, false}}, R::Dropped, 0, "64 KiB"},
    {"offset_past_64_KiB", {{8191, 8, false}}, R::Dropped, 0, "64 KiB"},
    {"within_time", {{0, 16, true}, {2, 8, false, 29}}, R::Complete, 24, ""},
    {"timed_out", {{0, 16, true}, {2, 8, false, 30}}, R::Pending, 0, "", 1},
    {"other_datagram_kept_apart", {{0, 16, true}, {2, 8, false, 0, 2}}, R::Pending, 0, ""},
};

class ReassemblerTable : public ::testing::TestWithParam<Row>
{
};

TEST_P(ReassemblerTable, GivesTheDatagramOrDropsIt)
{
    const Row& row = GetParam();
    IPv4Reassembler reassembler;
    const Fed fed = Feed(reassembler, row.chunks);
    EXPECT_EQ(fed.last.result, row.result);
    EXPECT_EQ(fed.last.expired, row.expired);
    if (row.result == R::Dropped)
    {
        ASSERT_NE(fed.last.reason, nullptr);
        EXPECT_NE(std::string(fed.last.reason).find(row.reason), std::string::npos) << fed.last.reason;
    }
    if (row.result != R::Complete)
    {
        EXPECT_TRUE(fed.datagram.empty());
        return;
    }
    // The first fragment's headers, the total length set and the fragment fields cleared.
    ASSERT_EQ(fed.datagram.size(), 14 + 20 + row.dataLength);
    EXPECT_EQ(Octets(fed.datagram.begin(), fed.datagram.begin() + 14), kEthernet);
    const uint8_t* ip = fed.datagram.data() + 14;
    EXPECT_EQ(ip[2] << 8 | ip[3], static_cast<int>(20 + row.dataLength));
    EXPECT_EQ(ip[6] << 8 | ip[7], 0);
    for (uint32_t i = 0; i < row.dataLength; ++i)
        ASSERT_EQ(ip[20 + i], static_cast<uint8_t>(i)) << "octet " << i;
    EXPECT_EQ(reassembler.InProgress(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fragments, ReassemblerTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.name); });

TEST(IPv4Reassembler, AtTheCapANewDatagramPushesOutTheOldest)
{
    IPv4Reassembler reassembler;
    for (uint16_t id = 1; id <= IPv4Reassembler::kMaxInProgress; ++id)
        EXPECT_FALSE(Feed(reassembler, {{0, 16, true, 0, id}}).last.evicted) << id;
    EXPECT_EQ(reassembler.InProgress(), IPv4Reassembler::kMaxInProgress);
    const uint16_t beyond = IPv4Reassembler::kMaxInProgress + 1;
    EXPECT_TRUE(Feed(reassembler, {{0, 16, true, 0, beyond}}).last.evicted);
    EXPECT_EQ(reassembler.InProgress(), IPv4Reassembler::kMaxInProgress);
    // The oldest lost its first fragment; the second oldest is still whole.
    EXPECT_EQ(Feed(reassembler, {{2, 8, false, 0, 2}}).last.result, R::Complete);
    EXPECT_EQ(Feed(reassembler, {{2, 8, false, 0, 1}}).last.result, R::Pending);
}

// A fragment is a BACnet frame unless its datagram's first fragment showed another UDP port.
TEST(IPv4Reassembler, TellsWhetherAFragmentBelongsToTheBACnetPort)
{
    const uint16_t bacnetPort = 0x0203; // data octets 2 and 3 of every first fragment here
    IPv4Reassembler reassembler;
    EXPECT_TRUE(Feed(reassembler, {{2, 8, true}}, bacnetPort).last.bacnet); // port not known yet
    EXPECT_TRUE(Feed(reassembler, {{0, 16, true}}, bacnetPort).last.bacnet);
    EXPECT_FALSE(Feed(reassembler, {{0, 16, true, 0, 2}}, 0xBAC0).last.bacnet);
    EXPECT_FALSE(Feed(reassembler, {{2, 8, true, 0, 2}}, 0xBAC0).last.bacnet);
}

TEST(IPv4Reassembler, RefusesWhatIsNoFragment)
{
    IPv4Reassembler reassembler;
    Octets ip = Fragment({0, 16, true});
    const auto now = IPv4Reassembler::Clock::now();
    EXPECT_EQ(reassembler.Add(kEthernet.data(), ip.data(), 19, 0xBAC0, now).result, R::Dropped);
    EXPECT_EQ(reassembler.Add(kEthernet.data(), ip.data(), 20, 0xBAC0, now).result, R::Dropped); // no data
    EXPECT_EQ(reassembler.Add(kEthernet.data(), ip.data(), 35, 0xBAC0, now).result,
              R::Dropped); // length lies
    EXPECT_EQ(reassembler.Add(nullptr, ip.data(), 36, 0xBAC0, now).result, R::Dropped);
    ip[0] = 0x44; // header below 20 octets
    EXPECT_EQ(reassembler.Add(kEthernet.data(), ip.data(), 36, 0xBAC0, now).result, R::Dropped);
    EXPECT_EQ(reassembler.InProgress(), 0u);
}

} // namespace

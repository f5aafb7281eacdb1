// Tests of the bound on a flood of like debug-log entries: whole entries, counts and their texts.
#include "settings/RepeatLimit.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(FrameSenderText(ip, mac, 6), "127.0.73.9");
    EXPECT_EQ(FrameSenderText(nullptr, mac, 6), "MAC 00:1B:2C:3D:4E:5F");
    EXPECT_EQ(FrameSenderText(nullptr, mac + 5, 1), "MAC 5F");
    EXPECT_EQ(FrameSenderText(nullptr, nullptr, 6), "unknown");
}

TEST(RepeatLimit, AFewAreWholeThenACountAMinuteWhileTheyComeAndAQuietSenderStartsAfresh)
{
    RepeatLimit limit;
    const std::string kind = "Err #008. Can not decode ComplexACK.service_ACK ";
    for (int i = 0; i < RepeatLimit::kWhole; ++i)
        EXPECT_TRUE(limit.Take(kind, "10.0.0.5", 100)) << i;
    EXPECT_TRUE(limit.Take(kind, "10.0.0.6", 100));                                    // another sender
    EXPECT_TRUE(limit.Take("Err #001. Message can not be decoded.", "10.0.0.5", 100)); // another kind
    for (int i = 0; i < 1500; ++i)
        EXPECT_FALSE(limit.Take(kind, "10.0.0.5", 110));
    EXPECT_EQ(limit.Due(169), Lines{});
    EXPECT_FALSE(limit.Take(kind, "10.0.0.5", 165));
    const std::string from = " of this kind from 10.0.0.5";
    EXPECT_EQ(limit.Due(170),
              Lines{"Err #008. Can not decode ComplexACK.service_ACK. 1,501 more frames" + from});
    EXPECT_EQ(limit.Due(171), Lines{});
    EXPECT_FALSE(limit.Take(kind, "10.0.0.5", 200)); // still coming: counted
    EXPECT_EQ(limit.Due(259), Lines{});
    // They stopped: the count left is written a minute after it began, and a
    // sender quiet for a minute is forgotten, its next entries whole again.
    EXPECT_EQ(limit.Due(260), Lines{"Err #008. Can not decode ComplexACK.service_ACK. 1 more frame" + from});
    for (int i = 0; i < RepeatLimit::kWhole; ++i)
        EXPECT_TRUE(limit.Take(kind, "10.0.0.5", 300)) << i;
    EXPECT_FALSE(limit.Take(kind, "10.0.0.5", 300));
    // The last count goes at the end of the run, whatever its minute.
    EXPECT_EQ(limit.Due(301, true),
              Lines{"Err #008. Can not decode ComplexACK.service_ACK. 1 more frame" + from});
    EXPECT_TRUE(limit.Take(kind, "10.0.0.5", 302));

    // A clock set back does not hold a count for ever.
    RepeatLimit back;
    for (int i = 0; i <= RepeatLimit::kWhole; ++i)
        back.Take(kind, "10.0.0.5", 1000);
    EXPECT_EQ(back.Due(900).size(), 1u);
}

TEST(RepeatLimit, SendersPastTheBoundAreCountedTogether)
{
    RepeatLimit limit;
    for (std::size_t i = 0; i < RepeatLimit::kSenders; ++i)
        EXPECT_TRUE(limit.Take("Err #001.", "10.0.1." + std::to_string(i), 0));
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(limit.Take("Err #001.", "10.0.2." + std::to_string(i), 0));
    EXPECT_EQ(limit.Due(60), Lines{"Err #001. 1,000 more frames of this kind from other senders"});
}

} // namespace

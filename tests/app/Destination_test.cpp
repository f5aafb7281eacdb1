// The one broadcast rule: which records a confirmed request would send to every
// device of a link or network rather than to one device.
#include "app/road/Destination.h"
#include "app/tree/TreeObject.h"
#include "datalink/NetworkTypes.h"
#include "platform/NetInterfaces.h"
#include "settings/AppSettings.h"
#include "tests/app/RoadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

struct DestinationCase
{
    const char* name;
    int networkType;
    std::vector<uint8_t> ip;  // none: no IP address
    std::vector<uint8_t> mac; // none: no MAC address
    uint16_t network;
    std::vector<uint8_t> sadr;
    bool broadcast;
};

TEST(DestinationTest, OneRuleForEveryLinkAndNetwork)
{
    const DestinationCase cases[] = {
        {"IpDevice", NETWORK_BACNET_IP, {127, 0, 0, 2}, {}, 0, {}, false},
        {"IpNoAddress", NETWORK_BACNET_IP, {}, {}, 0, {}, true},
        {"IpAllOnes", NETWORK_BACNET_IP, {255, 255, 255, 255}, {}, 0, {}, true},
        {"IpAllOnesWithAMac", NETWORK_BACNET_IP, {255, 255, 255, 255}, {1, 2, 3, 4, 5, 6}, 0, {}, true},
        {"IpZeroIsNoAddress", NETWORK_BACNET_IP, {0, 0, 0, 0}, {}, 0, {}, true},
        {"EthernetDevice", NETWORK_BACNET_ETHERNET, {}, {0, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, 0, {}, false},
        {"EthernetNoAddress", NETWORK_BACNET_ETHERNET, {}, {}, 0, {}, true},
        {"EthernetAllOnes", NETWORK_BACNET_ETHERNET, {}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, {}, true},
        {"MstpStation", NETWORK_BACNET_MSTP, {}, {0x1A, 0, 0, 0, 0, 0}, 0, {}, false},
        {"MstpNoAddress", NETWORK_BACNET_MSTP, {}, {}, 0, {}, true},
        {"MstpAllOnes", NETWORK_BACNET_MSTP, {}, {0xFF, 0, 0, 0, 0, 0}, 0, {}, true},
        {"RemoteStation", NETWORK_BACNET_IP, {127, 0, 0, 9}, {}, 7, {0x05}, false},
        {"RemoteNetworkWithoutStation", NETWORK_BACNET_IP, {127, 0, 0, 9}, {}, 7, {}, true},
        {"GlobalNetwork", NETWORK_BACNET_IP, {127, 0, 0, 9}, {}, 65535, {0x05}, true},
        {"EveryLink", NETWORK_ALL, {127, 0, 0, 2}, {1, 2, 3, 4, 5, 6}, 0, {}, true},
    };
    for (const DestinationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BACnetTreeObject o;
        o.networkType = static_cast<uint8_t>(c.networkType);
        if (!c.ip.empty())
        {
            std::memcpy(o.ipAddress, c.ip.data(), c.ip.size());
            o.ip = o.ipAddress;
        }
        if (!c.mac.empty())
        {
            std::memcpy(o.macAddress, c.mac.data(), c.mac.size());
            o.mac = o.macAddress;
        }
        o.network = c.network;
        std::copy(c.sadr.begin(), c.sadr.end(), o.sadr);
        o.sadrLength = static_cast<uint16_t>(c.sadr.size());
        EXPECT_EQ(IsBroadcastDestination(o), c.broadcast);
    }
}

// The adapter's directed broadcast (its address with every host bit set) reaches
// every device of its subnet: 127.255.255.255 for 127.0.0.1/8 on loopback.
TEST(DestinationTest, TheAdaptersDirectedBroadcastIsABroadcast)
{
    uint8_t loopback[4];
    if (!GetAdapterIPv4Address("lo", loopback))
        GTEST_SKIP() << "the loopback adapter has no IPv4 address here";
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "lo");
    std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                  "127.0.0.1");
    struct Case
    {
        std::array<uint8_t, 4> ip;
        bool broadcast;
    };
    const Case cases[] = {
        {{127, 255, 255, 255}, true},
        {{127, 0, 0, 255}, false}, // one host of 127.0.0.0/8
        {{127, 0, 0, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ip[3]));
        BACnetTreeObject o;
        o.networkType = NETWORK_BACNET_IP;
        std::memcpy(o.ipAddress, c.ip.data(), 4);
        o.ip = o.ipAddress;
        EXPECT_EQ(IsBroadcastDestination(o), c.broadcast);
        EXPECT_EQ(IsNotOneIPDevice(c.ip.data()), c.broadcast);
    }
    std::memset(theSettings.csSelectedDeviceName, 0, sizeof theSettings.csSelectedDeviceName);
    std::memset(theSettings.csSelectedDeviceAddress, 0, sizeof theSettings.csSelectedDeviceAddress);
}

using DestinationRoadTest = roadtest::RoadTest;

// The adapter as the test makes it look: its directed broadcast.
std::array<uint8_t, 4> g_adapterBroadcast{};

bool ReadTestBroadcast(const char*, const uint8_t*, uint8_t broadcast[4])
{
    std::memcpy(broadcast, g_adapterBroadcast.data(), 4);
    return true;
}

// The adapter's directed broadcast is read again whenever the links connect: an
// address or netmask that changed meanwhile (a new lease, a link that came up
// later) does not keep its old broadcast from being told apart from a device.
TEST_F(DestinationRoadTest, TheAdaptersDirectedBroadcastIsReadAgainWhenTheLinksConnect)
{
    struct Reader
    {
        Reader() { SetAdapterBroadcastReader(&ReadTestBroadcast); }
        ~Reader() { SetAdapterBroadcastReader(nullptr); }
    } reader;
    const std::array<uint8_t, 4> before{10, 0, 0, 255};
    const std::array<uint8_t, 4> after{10, 0, 1, 255};
    g_adapterBroadcast = before;
    Run(
        [&](CQuarrowDlg& main)
        {
            EXPECT_TRUE(IsNotOneIPDevice(before.data()));
            EXPECT_FALSE(IsNotOneIPDevice(after.data()));
            // The adapter's netmask changes, and the links connect again.
            g_adapterBroadcast = after;
            main.Drivers().Disconnect();
            ASSERT_TRUE(main.Drivers().Connect()) << DebugLog();
            EXPECT_FALSE(IsNotOneIPDevice(before.data()));
            EXPECT_TRUE(IsNotOneIPDevice(after.data()));
        });
}

} // namespace

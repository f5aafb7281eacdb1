// The network driver on loopback against a BACnet/IP device peer (the npm
// scripted device, and bacnet-sim on our own stack where it is built):
// Who-Is out and I-Am in through the capture, a ReadProperty round trip,
// unicast and broadcast, and "packets.pkt" read back by tshark.
#include "DriverTestSupport.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "tests/TestTools.h"

namespace
{

const Octets kDeviceIP = Hex("7f 00 00 02");
const Octets kOwnIP = Hex("7f 00 00 01");

class DriverOnLoopback : public DriverTest, public ::testing::WithParamInterface<DevicePeer>
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0);
        SetAdapter("lo", "127.0.0.1");
        theSettings.bacnet_port = port;
        theSettings.bEnabledBACnetIP = 1;
        theSettings.trafficLogging = 1;
        if (!driver.Connect())
        {
            if (!driver.IsCaptureOpen())
                GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
            FAIL() << DebugLog();
        }
        ASSERT_TRUE(driver.IsSocketOpen());
        const std::string why = GetParam().start(device, "127.0.0.2", port, "");
        if (why.rfind("skip:", 0) == 0)
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
    }

    // Sends and marks where the answers to look at begin.
    bool SendIP(const Octets& npdu, const Octets* destination, NetworkType type = NETWORK_BACNET_IP)
    {
        mark = received.size();
        return driver.Send(npdu.data(), static_cast<uint16_t>(npdu.size()), nullptr,
                           destination ? destination->data() : nullptr, type);
    }

    // The first NPDU since the mark from the address whose APDU starts with
    // the octets, as soon as it came. The capture on loopback takes every frame
    // that passes there, the traffic of other tests included: on a loaded machine
    // that traffic may hold up the one awaited for seconds, hence the long limit.
    std::optional<ReceivedNpdu> Await(const Octets& from, const Octets& apduStart)
    {
        return PollUntil(
            driver, received, mark,
            [&](const ReceivedNpdu& r) { return r.sourceIP == from && StartsWith(ApduOf(r), apduStart); },
            30000);
    }

    // Who-Is to the device and its I-Am back. Our own broadcast is taken as every
    // broadcast is; our own Who-Is to the device was sent to another address.
    void WhoIsAndIAm(const Octets* destination)
    {
        ASSERT_TRUE(SendIP(WhoIsNpdu(), destination));
        if (destination == nullptr)
        {
            const std::optional<ReceivedNpdu> ourWhoIs = Await(kOwnIP, Hex("10 08"));
            ASSERT_TRUE(ourWhoIs) << "our own Who-Is was not captured";
            EXPECT_EQ(ourWhoIs->npdu, WhoIsNpdu());
            return;
        }
        const std::optional<ReceivedNpdu> iAm = Await(kDeviceIP, Hex("10 00"));
        ASSERT_TRUE(iAm) << "no I-Am";
        EXPECT_EQ(iAm->type, NETWORK_BACNET_IP);
        EXPECT_EQ(ToHex(iAm->sourceMAC), "00 00 00 00 00 00"); // loopback's own
        // I-Am with the device's identifier, then the maximum APDU as unsigned.
        Octets start = Hex("10 00");
        for (uint8_t o : IdentifierTag())
            start.push_back(o);
        start.push_back(0x22);
        EXPECT_TRUE(StartsWith(ApduOf(*iAm), start)) << ToHex(iAm->npdu);
    }

    uint16_t port = 0;
    size_t mark = 0;
    CNetworkDrivers driver;
    uint32_t Instance() const { return GetParam().instance; }
    Octets IdentifierTag() const
    {
        Octets tag = {0xc4};
        for (uint8_t o : DeviceIdentifier(Instance()))
            tag.push_back(o);
        return tag;
    }

    PeerProcess device;
};

TEST_P(DriverOnLoopback, UnicastWhoIsIAmAndReadPropertyRoundTrip)
{
    WhoIsAndIAm(&kDeviceIP);
    // Object name of the device; the acknowledgement carries the same
    // invoke id, object and property, then the value.
    ASSERT_TRUE(SendIP(ReadPropertyNpdu(Instance(), 77, 9), &kDeviceIP));
    const std::optional<ReceivedNpdu> ack = Await(kDeviceIP, Hex("30 09 0c"));
    ASSERT_TRUE(ack) << "no ReadProperty acknowledgement";
    const std::string name = GetParam().objectName;
    Octets expected = Hex("30 09 0c 0c");
    for (uint8_t o : DeviceIdentifier(Instance()))
        expected.push_back(o);
    for (uint8_t o : Hex("19 4d 3e 75"))
        expected.push_back(o);
    expected.push_back(static_cast<uint8_t>(name.size() + 1)); // short names only
    expected.push_back(0x00);                                  // UTF-8
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(0x3f);
    EXPECT_EQ(ToHex(ApduOf(*ack)), ToHex(expected));

    // An unknown object gives the error PDU with the same invoke id.
    ASSERT_TRUE(SendIP(ReadPropertyNpdu(Instance() + 1, 77, 10), &kDeviceIP));
    const std::optional<ReceivedNpdu> error = Await(kDeviceIP, Hex("50 0a 0c"));
    ASSERT_TRUE(error) << "no error answer";

    // Every NPDU handed upwards is whole: the stack's message decoder takes
    // exactly its octets.
    for (const ReceivedNpdu& r : received)
    {
        HCWBACnetAPI::CBACnetAPIResponce message;
        EXPECT_EQ(message.Decode(r.npdu.data(), static_cast<uint16_t>(r.npdu.size())), r.npdu.size())
            << ToHex(r.npdu);
        EXPECT_TRUE(message.IsValid()) << ToHex(r.npdu);
    }
}

TEST_P(DriverOnLoopback, BroadcastAndUnicastFramesAreDumpedForTshark)
{
    QUARROW_REQUIRE_PROGRAM("tshark", "\"packets.pkt\" is not read back");
    // A broadcast from loopback's address stays on loopback; the device,
    // bound to its own address, does not take it, but the capture does.
    WhoIsAndIAm(nullptr);
    ASSERT_TRUE(SendIP(WhoIsNpdu(), nullptr, NETWORK_ALL));
    WhoIsAndIAm(&kDeviceIP);
    ASSERT_TRUE(SendIP(ReadPropertyNpdu(Instance(), 75, 3), &kDeviceIP));
    ASSERT_TRUE(Await(kDeviceIP, Hex("30 03 0c")));
    EXPECT_TRUE(driver.Disconnect());

    std::string out;
    ASSERT_EQ(RunProgram({"tshark", "-n",
                          "-r",     productFolder + "packets.pkt",
                          "-d",     "udp.port==" + std::to_string(port) + ",bvlc",
                          "-T",     "fields",
                          "-E",     "separator=,",
                          "-e",     "ip.src",
                          "-e",     "ip.dst",
                          "-e",     "bvlc.function",
                          "-e",     "bacapp.type",
                          "-e",     "bacapp.unconfirmed_service",
                          "-e",     "bacapp.confirmed_service"},
                         &out),
              0);
    // Our own requests to the device went to another address: they pass no
    // receive filter, so they are not dumped.
    EXPECT_EQ(out, "127.0.0.1,255.255.255.255,0x0b,1,8,\n"
                   "127.0.0.1,255.255.255.255,0x0b,1,8,\n"
                   "127.0.0.2,127.0.0.1,0x0a,1,0,\n"
                   "127.0.0.2,127.0.0.1,0x0a,3,,12\n");
}

INSTANTIATE_TEST_SUITE_P(Peers, DriverOnLoopback, ::testing::Values(kNpmDevice, kBacnetSim),
                         [](const ::testing::TestParamInfo<DevicePeer>& info)
                         { return std::string(info.param.name); });

// A datagram is taken only when it was sent to the program: to its own address or
// to a broadcast it listens on. Another program on this computer (another address
// of loopback), and a relay that sends on from the program's own address and port,
// reach the adapter too; what they send to another address is no answer and no
// I-Am for the program.
TEST_F(DriverTest, OnlyDatagramsSentToTheProgramsAddressOrABroadcastAreTaken)
{
    CNetworkDrivers driver;
    const uint16_t port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    SetAdapter("lo", "127.0.0.1");
    theSettings.bacnet_port = port;
    theSettings.bEnabledBACnetIP = 1;
    if (!driver.Connect())
    {
        if (!driver.IsCaptureOpen())
            GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
        FAIL() << DebugLog();
    }
    UdpSocket otherProgram;
    ASSERT_TRUE(otherProgram.Open("255.255.255.255", port, "127.0.0.3"));
    UdpSocket relay; // shares the program's address and port, as a forwarding helper does
    ASSERT_TRUE(relay.Open("255.255.255.255", port, "127.0.0.1"));

    struct Row
    {
        UdpSocket* from;
        const char* to;
        uint32_t instance; // of the I-Am sent
        bool taken;
    };
    const Row rows[] = {
        {&otherProgram, "127.0.0.2", 901, false},      // to another program's address
        {&relay, "127.0.0.2", 902, false},             // relayed on from our own address
        {&otherProgram, "127.255.255.255", 903, true}, // loopback's directed broadcast
        {&otherProgram, "255.255.255.255", 904, true}, // the all-ones broadcast
        {&otherProgram, "127.0.0.1", 905, true},       // our own address, sent last
    };
    std::vector<uint32_t> expected;
    for (const Row& row : rows)
    {
        Octets datagram = Hex("81 0a 00 00 01 00 10 00 c4");
        for (uint8_t o : DeviceIdentifier(row.instance))
            datagram.push_back(o);
        for (uint8_t o : Hex("22 05 c4 91 00 21 0f"))
            datagram.push_back(o);
        datagram[3] = static_cast<uint8_t>(datagram.size());
        ASSERT_GT(row.from->SendTo(row.to, port, datagram.data(), static_cast<int>(datagram.size())), 0)
            << row.to;
        if (row.taken)
            expected.push_back(row.instance);
    }
    ReceivedList received;
    ASSERT_TRUE(PollUntil(driver, received, 0,
                          [](const ReceivedNpdu& r)
                          { return StartsWith(ApduOf(r), Hex("10 00 c4 02 00 03 89")); }))
        << "the I-Am to our own address did not arrive";
    std::vector<uint32_t> taken;
    for (const ReceivedNpdu& r : received)
    {
        const Octets apdu = ApduOf(r);
        if (apdu.size() >= 7 && StartsWith(apdu, Hex("10 00 c4")))
            taken.push_back(static_cast<uint32_t>(apdu[4] & 0x3F) << 16 | apdu[5] << 8 | apdu[6]);
    }
    EXPECT_EQ(taken, expected);
}

// BACnet Ethernet alone on an adapter without an IPv4 address (its address
// text is empty): no UDP socket and no socket error; the socket opens with
// BACnet/IP and closes when BACnet/IP is switched off again.
TEST_F(DriverTest, TheUdpSocketIsOpenOnlyWhileBACnetIPIsEnabled)
{
    CNetworkDrivers driver;
    SetAdapter("lo", "");
    theSettings.bacnet_port = FreeLoopbackPort();
    theSettings.bEnabledBACnetIP = 0;
    theSettings.bEnabledBACnetEth = 1;
    if (!driver.Connect() && !driver.IsCaptureOpen())
        GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
    EXPECT_TRUE(driver.IsCaptureOpen());
    EXPECT_FALSE(driver.IsSocketOpen());
    EXPECT_EQ(DebugLog().find("ERR. #046"), std::string::npos) << DebugLog();

    // Without an address BACnet/IP cannot bind its socket: that is reported.
    theSettings.bEnabledBACnetIP = 1;
    EXPECT_FALSE(driver.Connect());
    EXPECT_NE(DebugLog().find("ERR. #046"), std::string::npos) << DebugLog();

    SetAdapter("lo", "127.0.0.1");
    driver.Disconnect();
    ASSERT_TRUE(driver.Connect()) << DebugLog();
    EXPECT_TRUE(driver.IsSocketOpen());
    theSettings.bEnabledBACnetIP = 0;
    EXPECT_TRUE(driver.Connect());
    EXPECT_FALSE(driver.IsSocketOpen());
    EXPECT_TRUE(driver.IsCaptureOpen()) << "Ethernet keeps its capture";
}

} // namespace

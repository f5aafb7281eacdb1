// The network driver without a peer: the send rules, connect failures and
// their log lines, the destination filter and the MS/TP receive queue.
#include "DriverTestSupport.h"
#include "datalink/FrameBuilder.h"
#include "platform/SerialDevice.h"
#include "settings/GrowingFile.h"
#include "tests/SmallDisk.h"
#include "tests/TestTools.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <regex>
#include <thread>

namespace
{

const Octets kNpdu = WhoIsNpdu();

using NetworkDriver = DriverTest;

struct SendCase
{
    const char* name;
    bool ip, ethernet, mstp;
    int type;
};

TEST_F(NetworkDriver, SendOnADisabledOrUnknownLinkFailsWithoutSending)
{
    const SendCase cases[] = {
        {"ip_disabled", false, false, false, NETWORK_BACNET_IP},
        {"ethernet_disabled", false, false, false, NETWORK_BACNET_ETHERNET},
        {"mstp_disabled", false, false, false, NETWORK_BACNET_MSTP},
        {"all_disabled", false, false, false, NETWORK_ALL},
        {"unknown_type", true, true, true, 4},
        {"unknown_type_255", true, true, true, 255},
    };
    CNetworkDrivers driver;
    for (const SendCase& c : cases)
    {
        theSettings.bEnabledBACnetIP = c.ip;
        theSettings.bEnabledBACnetEth = c.ethernet;
        theSettings.bEnabledBACnetMSTP = c.mstp;
        EXPECT_FALSE(driver.Send(kNpdu.data(), static_cast<uint16_t>(kNpdu.size()), nullptr, nullptr,
                                 static_cast<NetworkType>(c.type)))
            << c.name;
    }
    theSettings.bEnabledBACnetIP = 1;
    EXPECT_FALSE(driver.Send(nullptr, 4, nullptr, nullptr, NETWORK_BACNET_IP));
    EXPECT_FALSE(driver.Send(kNpdu.data(), 0, nullptr, nullptr, NETWORK_BACNET_IP));
    // Enabled but never connected: the socket is closed, so the send fails.
    EXPECT_FALSE(
        driver.Send(kNpdu.data(), static_cast<uint16_t>(kNpdu.size()), nullptr, nullptr, NETWORK_ALL));
    EXPECT_FALSE(driver.IsSocketOpen());
}

TEST_F(NetworkDriver, OverlongNpdusAreRefusedByTheCaptureLinks)
{
    CNetworkDrivers driver;
    const Octets longest(kMaxLinkNpdu + 1, 0x01);
    EXPECT_FALSE(driver.SendIP(nullptr, longest.data(), static_cast<uint16_t>(longest.size())));
    EXPECT_FALSE(driver.SendEthernet(nullptr, longest.data(), static_cast<uint16_t>(longest.size())));
    EXPECT_FALSE(driver.SendIP(nullptr, nullptr, 4));
    EXPECT_FALSE(driver.SendMSTP(nullptr, kNpdu.data(), 4)); // MS/TP off
    EXPECT_FALSE(driver.Disconnect());                       // nothing was open
}

TEST_F(NetworkDriver, CaptureThatCannotOpenSwitchesBothCaptureLinksOffAndLogsTheLibrarysError)
{
    struct Case
    {
        bool ip, ethernet;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SetAdapter("qw-no-such-adapter", "127.0.0.1");
        theSettings.bEnabledBACnetIP = c.ip;
        theSettings.bEnabledBACnetEth = c.ethernet;
        CNetworkDrivers driver;
        EXPECT_FALSE(driver.Connect());
        EXPECT_EQ(theSettings.bEnabledBACnetIP, 0);
        EXPECT_EQ(theSettings.bEnabledBACnetEth, 0);
        EXPECT_FALSE(driver.IsCaptureOpen());
        // Nothing is retried: the links stay off until the operator enables them.
        EXPECT_TRUE(driver.Connect());
    }
    const std::string log = DebugLog();
    EXPECT_NE(
        log.find("Networking: Error. Could not connect to Ethernet/IP network, Device=[qw-no-such-adapter]"),
        std::string::npos)
        << log;
    PacketCapture probe;
    ASSERT_FALSE(probe.Open("qw-no-such-adapter"));
    EXPECT_NE(log.find("Networking: Capture error=[" + probe.ErrorText() + "]"), std::string::npos) << log;
}

TEST_F(NetworkDriver, AdapterWithoutAMacKeepsTheCaptureAndIsNotRetried)
{
    // "any" captures every adapter but has no hardware address of its own.
    SetAdapter("any", "127.0.0.1");
    theSettings.bEnabledBACnetIP = 1;
    CNetworkDrivers driver;
    if (!driver.Connect() && !driver.IsCaptureOpen())
        GTEST_SKIP() << "cannot capture (needs CAP_NET_RAW)";
    EXPECT_TRUE(driver.IsCaptureOpen());
    EXPECT_FALSE(driver.IsSocketOpen());
    EXPECT_NE(DebugLog().find("ERR. #011 - Can not open network device, Device=[any]"), std::string::npos);
    EXPECT_EQ(ToHex(driver.OwnMAC(), 6), "00 00 00 00 00 00");
    EXPECT_TRUE(driver.Connect());
    EXPECT_FALSE(driver.SendIP(nullptr, kNpdu.data(), static_cast<uint16_t>(kNpdu.size())));
    EXPECT_FALSE(driver.Disconnect()); // the socket never opened
    EXPECT_FALSE(driver.IsCaptureOpen());
}

TEST_F(NetworkDriver, SocketThatCannotBindIsLoggedAndLeavesTheCaptureOpen)
{
    SetAdapter("lo", "192.0.2.254"); // not an address of this machine
    theSettings.bEnabledBACnetIP = 1;
    theSettings.bacnet_port = FreeLoopbackPort();
    CNetworkDrivers driver;
    if (!driver.Connect() && !driver.IsCaptureOpen())
        GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
    EXPECT_FALSE(driver.IsSocketOpen());
    const std::string expected =
        "ERR. #046 - Can not open socket for UDP connection, IP Address=[192.0.2.254] port " +
        std::to_string(theSettings.bacnet_port);
    EXPECT_NE(DebugLog().find(expected), std::string::npos) << DebugLog();
    EXPECT_EQ(theSettings.bEnabledBACnetIP, 1);
    EXPECT_TRUE(driver.Connect());
    EXPECT_FALSE(
        driver.Send(kNpdu.data(), static_cast<uint16_t>(kNpdu.size()), nullptr, nullptr, NETWORK_BACNET_IP));
}

TEST_F(NetworkDriver, SerialPortThatCannotOpenSwitchesMSTPOff)
{
    constexpr int kCom = 211;
    SetSerialDeviceOverride(kCom, home.Path() + "/no-such-tty");
    theSettings.bEnabledBACnetMSTP = 1;
    theSettings.iMSTPCommPort = kCom;
    theSettings.iMSTPBaudRate = 38400;
    theSettings.iMSTPMacAddress = 5;
    CNetworkDrivers driver;
    EXPECT_FALSE(driver.Connect());
    SetSerialDeviceOverride(kCom, "");
    EXPECT_EQ(theSettings.bEnabledBACnetMSTP, 0);
    EXPECT_FALSE(theMSTPStack.IsRunning());
    EXPECT_NE(DebugLog().find("ERR. #006 - Can not open serial port, port=[211] baud=[38400] mac=[0x05]"),
              std::string::npos);
    EXPECT_TRUE(driver.Connect());
}

TEST_F(NetworkDriver, DestinationFilterTakesBroadcastAndItsOwnAddressOnly)
{
    CNetworkDrivers driver; // own MAC all zeros until connected
    const Octets ones = Hex("ff ff ff ff ff ff ff");
    EXPECT_FALSE(driver.IsForThisStation(nullptr, 6));
    EXPECT_FALSE(driver.IsForThisStation(ones.data(), 0));
    EXPECT_TRUE(driver.IsForThisStation(ones.data(), 1));
    EXPECT_TRUE(driver.IsForThisStation(ones.data(), 6));
    EXPECT_TRUE(driver.IsForThisStation(Hex("00 00 00 00 00 00").data(), 6));
    EXPECT_FALSE(driver.IsForThisStation(Hex("01 00 5e 00 00 01").data(), 6)); // multicast
    EXPECT_FALSE(driver.IsForThisStation(Hex("ff ff ff ff ff fe").data(), 6));
}

// A recorded capture in place of the adapter: the capture path of Poll for any user.
class RecordedCapture : public DriverTest
{
  protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        theSettings.bEnabledBACnetIP = 1;
        theSettings.bEnabledBACnetEth = 1;
        theSettings.bacnet_port = kPort;
    }

    void TearDown() override
    {
        SetGrowingFileLimit(kGrowingFileLimit);
        DriverTest::TearDown();
    }

    // The frames of a packet dump as they were captured.
    static std::vector<Octets> DumpedFrames(const std::string& path)
    {
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_t* dump = pcap_open_offline(path.c_str(), error);
        EXPECT_NE(dump, nullptr) << error;
        std::vector<Octets> frames;
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        while (dump != nullptr && pcap_next_ex(dump, &header, &data) == 1)
            frames.emplace_back(data, data + header->caplen);
        if (dump != nullptr)
            pcap_close(dump);
        return frames;
    }

    // Replays the frames through the driver (the recording lives as long as the test).
    bool Replay(const std::vector<RecordedFrame>& frames)
    {
        recording = Recording(frames);
        std::FILE* file = fmemopen(recording.data(), recording.size(), "rb");
        return file != nullptr && driver.ReplayCapture(file, kOwnMAC);
    }

    static Octets BVLC(const Octets& npdu, uint8_t function = 0x0B)
    {
        Octets datagram = {0x81, function, 0, static_cast<uint8_t>(4 + npdu.size())};
        datagram.insert(datagram.end(), npdu.begin(), npdu.end());
        return datagram;
    }

    static RecordedFrame Udp(const Octets& payload, uint16_t port = kPort)
    {
        UdpFrameSpec spec;
        spec.payload = payload;
        spec.destinationPort = port;
        return {MakeUdpFrame(spec)};
    }

    static RecordedFrame Ethernet(const uint8_t* destination, const Octets& npdu)
    {
        uint8_t frame[kMaxBuiltFrame];
        const uint8_t source[6] = {0x02, 0, 0, 0, 0, 0x09};
        const size_t n = BuildEthernetFrame(destination, source, npdu.data(),
                                            static_cast<uint16_t>(npdu.size()), frame, sizeof frame);
        return {Octets(frame, frame + n)};
    }

    static constexpr uint16_t kPort = 47809;
    static constexpr uint8_t kOwnMAC[6] = {0x02, 0, 0, 0, 0, 0x02};
    static constexpr uint8_t kOtherMAC[6] = {0x02, 0, 0, 0, 0, 0x07};
    std::string recording;
    CNetworkDrivers driver;
};

// The sender's B/IP address goes up with its port: a datagram's source port, or
// the originating device's address and port that a Forwarded-NPDU names, so that
// the device is answered where it is and not at the forwarder or at our own port.
TEST_F(RecordedCapture, TheSendersPortGoesUpWithItsAddress)
{
    UdpFrameSpec direct;
    direct.payload = BVLC(kNpdu, 0x0A);
    direct.destinationPort = kPort;
    direct.sourcePort = 47815;
    UdpFrameSpec forwarded = direct;
    forwarded.payload = Hex("81 04 00 0e 0a c9 00 63 ba c7");
    forwarded.payload.insert(forwarded.payload.end(), kNpdu.begin(), kNpdu.end());
    ASSERT_TRUE(Replay({{MakeUdpFrame(direct)}, {MakeUdpFrame(forwarded)}}));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(ToHex(received[0].sourceIP), "0a c9 00 01");
    EXPECT_EQ(received[0].sourcePort, 47815);
    EXPECT_EQ(ToHex(received[1].sourceIP), "0a c9 00 63");
    EXPECT_EQ(received[1].sourcePort, 0xBAC7);
    EXPECT_EQ(received[1].npdu, kNpdu);
}

TEST_F(RecordedCapture, PollHandsTheBACnetFramesUpwardsAndDumpsThem)
{
    theSettings.trafficLogging = 1;
    const Octets iAm = Hex("01 00 10 00 c4 02 00 00 05 22 05 c4 91 03 21 63");
    // An I-Am in four IPv4 fragments, the last one first.
    std::vector<Octets> fragments = Fragments(Udp(BVLC(iAm)).octets, 8);
    ASSERT_EQ(fragments.size(), 4u);
    std::rotate(fragments.begin(), fragments.end() - 1, fragments.end());
    UdpFrameSpec lying;
    lying.payload = BVLC(kNpdu);
    lying.udpLength = 9;
    lying.destinationPort = kPort;
    ASSERT_TRUE(Replay({
        Udp(BVLC(kNpdu)),                      // a broadcast Who-Is: handed upwards
        Udp(BVLC(kNpdu), kPort + 1),           // another port: not ours
        Ethernet(kOwnMAC, iAm),                // BACnet Ethernet to us: handed upwards
        Ethernet(kOtherMAC, iAm),              // to another station: not ours
        Udp(Hex("81 0b 00 40 01 00 10 08")),   // a BVLC length beyond the datagram: dropped
        {Hex("ff ff ff ff ff ff 02 00"), 200}, // cut short on capture: not BACnet to us
        {MakeUdpFrame(lying)},                 // a UDP length that lies: dropped
        {fragments[0]},                        // the fragments: handed upwards once whole
        {fragments[1]},
        {fragments[2]},
        {fragments[3]},
    }));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].type, NETWORK_BACNET_IP);
    EXPECT_EQ(received[0].npdu, kNpdu);
    EXPECT_EQ(ToHex(received[0].sourceIP), "0a c9 00 01");
    EXPECT_EQ(received[1].type, NETWORK_BACNET_ETHERNET);
    EXPECT_EQ(received[1].npdu, iAm);
    EXPECT_EQ(ToHex(received[1].sourceMAC), "02 00 00 00 00 09");
    EXPECT_EQ(received[2].type, NETWORK_BACNET_IP);
    EXPECT_EQ(received[2].npdu, iAm);
    EXPECT_EQ(ToHex(received[2].sourceIP), "0a c9 00 01");
    // The end of the recording is "nothing waiting", not a failed read.
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 0);
    EXPECT_TRUE(driver.IsCaptureOpen());
    EXPECT_NE(DebugLog().find("Networking: Frame of "), std::string::npos) << DebugLog();

    // The dump holds the BACnet frames as they were captured: the dropped ones and
    // every fragment included.
    driver.Disconnect();
    std::vector<size_t> lengths;
    for (const Octets& frame : DumpedFrames(productFolder + "packets.pkt"))
        lengths.push_back(frame.size());
    EXPECT_EQ(lengths,
              (std::vector<size_t>{14 + 28 + 4 + kNpdu.size(), 60, 14 + 28 + 8, 14 + 28 + 4 + kNpdu.size(),
                                   14 + 20 + 4, 14 + 20 + 8, 14 + 20 + 8, 14 + 20 + 8}));
}

TEST_F(RecordedCapture, AFloodOfFramesTheDriverCannotReadIsLoggedAFewTimesThenCounted)
{
    // Datagrams whose BVLC length runs past their end, all from one sender.
    const std::vector<RecordedFrame> flood(40, Udp(Hex("81 0b 00 40 01 00 10 08")));
    ASSERT_TRUE(Replay(flood));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 0);
    FlushDebugLogRepeats(true); // the end of the run: the count left is written
    const std::string log = DebugLog();
    size_t whole = 0;
    for (size_t at = log.find("] Networking: Frame of "); at != std::string::npos;
         at = log.find("] Networking: Frame of ", at + 1))
        ++whole;
    EXPECT_EQ(whole, 3u) << log;
    const std::regex counted("\\] Networking: Frame dropped, [^\r]*\\. 37 more frames of this kind from "
                             "10\\.201\\.0\\.1:47808\r\n");
    EXPECT_TRUE(std::regex_search(log + "\r\n", counted)) << log;
}

TEST_F(RecordedCapture, ADumpPastTheLimitIsKeptAsThePreviousFileAndANewOneStarts)
{
    theSettings.trafficLogging = 1;
    // 24 octets of file header and 16 + 51 of each frame: every third frame passes the limit.
    SetGrowingFileLimit(200);
    std::vector<RecordedFrame> frames;
    for (uint8_t i = 0; i < 10; ++i)
    {
        Octets npdu = kNpdu;
        npdu.push_back(i);
        frames.push_back(Udp(BVLC(npdu)));
    }
    ASSERT_EQ(frames[0].octets.size(), 51u);
    ASSERT_TRUE(Replay(frames));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 10);
    driver.Disconnect();
    auto lastOctets = [](const std::vector<Octets>& dumped)
    {
        std::vector<int> last;
        for (const Octets& frame : dumped)
            last.push_back(frame.back());
        return last;
    };
    const std::string previous = productFolder + "packets.1.pkt";
    EXPECT_EQ(lastOctets(DumpedFrames(previous)), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(lastOctets(DumpedFrames(productFolder + "packets.pkt")), (std::vector<int>{9}));
    // The limit bounds the debug log too: the line may be in its previous file.
    const std::string log = ReadFile(PreviousFilePath(GetDebugLogPath())) + DebugLog();
    EXPECT_NE(log.find("Networking: Packet dump \"" + productFolder +
                       "packets.pkt\" passed 200 octets, kept as \"" + previous + "\""),
              std::string::npos)
        << log;
}

TEST_F(RecordedCapture, EachConnectKeepsThePreviousCaptureAsThePreviousFile)
{
    theSettings.trafficLogging = 1;
    const std::string path = productFolder + "packets.pkt";
    const std::string previous = productFolder + "packets.1.pkt";
    for (const size_t frames : {2u, 3u})
    {
        ASSERT_TRUE(Replay(std::vector<RecordedFrame>(frames, Udp(BVLC(kNpdu)))));
        ReceivedList received;
        EXPECT_EQ(driver.Poll(&received, &CollectNpdu), static_cast<int>(frames));
        driver.Disconnect();
    }
    EXPECT_EQ(DumpedFrames(previous).size(), 2u);
    EXPECT_EQ(DumpedFrames(path).size(), 3u);
}

TEST_F(RecordedCapture, ADumpThatCannotBeMovedKeepsEveryFrameAndSaysSoOnce)
{
    theSettings.trafficLogging = 1;
    // Passed at the fifteenth frame and again at the thirtieth (24 octets of
    // file header and 16 + 51 of each frame), where the move is tried again;
    // the debug log stays below it.
    SetGrowingFileLimit(1000);
    const std::string path = productFolder + "packets.pkt";
    const std::string previous = productFolder + "packets.1.pkt";
    // A folder in the oldest kept file's place, and a kept file to move there.
    const std::string oldest = productFolder + "packets.4.pkt";
    const std::string third = productFolder + "packets.3.pkt";
    ASSERT_TRUE(std::filesystem::create_directories(oldest));
    std::ofstream(third) << "third";
    const std::string line = "Networking: Packet dump \"" + path + "\" cannot be kept as \"" + previous +
                             "\": \"" + third + "\" cannot be moved to \"" + oldest + "\": Is a directory";
    auto told = [&]
    {
        const std::string log = DebugLog();
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    auto replay = [&](uint8_t from, uint8_t count)
    {
        std::vector<RecordedFrame> frames;
        for (uint8_t i = from; i < from + count; ++i)
        {
            Octets npdu = kNpdu;
            npdu.push_back(i);
            frames.push_back(Udp(BVLC(npdu)));
        }
        ASSERT_TRUE(Replay(frames));
        ReceivedList received;
        EXPECT_EQ(driver.Poll(&received, &CollectNpdu), count);
        driver.Disconnect();
    };
    auto lastOctets = [&]
    {
        std::vector<int> last;
        for (const Octets& frame : DumpedFrames(path))
            last.push_back(frame.back());
        return last;
    };
    auto upTo = [](int count)
    {
        std::vector<int> numbers(static_cast<size_t>(count));
        std::iota(numbers.begin(), numbers.end(), 0);
        return numbers;
    };
    // Past the limit: the frames go on into the open file; told once.
    replay(0, 40);
    EXPECT_EQ(lastOctets(), upTo(40));
    EXPECT_EQ(told(), 1u) << DebugLog();
    // The next connect cannot keep it either: the frames are added to it.
    replay(40, 2);
    EXPECT_EQ(lastOctets(), upTo(42));
    EXPECT_EQ(told(), 2u) << DebugLog();
    EXPECT_FALSE(std::filesystem::exists(PreviousFilePath(GetDebugLogPath())));
}

TEST_F(RecordedCapture, ADumpWriteThatFailsIsLoggedOnceWithItsReason)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    theSettings.trafficLogging = 1;
    const std::string path = productFolder + "packets.pkt";
    std::filesystem::create_symlink("/dev/full", path);
    ASSERT_TRUE(Replay(std::vector<RecordedFrame>(3, Udp(BVLC(kNpdu)))));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 3);
    const std::string log = DebugLog();
    const std::string line = "Networking: Packet dump \"" + path + "\" cannot be written: ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("No space left on device", at), std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged more than once:\n" << log;
}

// A dump that a crashed run left cut in the middle of a frame and that cannot
// be moved: the frames of this run go on after the last whole frame.
TEST_F(RecordedCapture, FramesAddedToACutDumpFollowItsLastWholeFrame)
{
    theSettings.trafficLogging = 1;
    const std::string path = productFolder + "packets.pkt";
    ASSERT_TRUE(std::filesystem::create_directories(productFolder + "packets.4.pkt"));
    std::ofstream(productFolder + "packets.3.pkt") << "third";
    Octets first = kNpdu;
    first.push_back(1);
    ASSERT_TRUE(Replay({Udp(BVLC(first)), Udp(BVLC(first))}));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 2);
    driver.Disconnect();
    const std::uintmax_t whole = std::filesystem::file_size(path);
    std::ofstream(path, std::ios::app | std::ios::binary) << std::string(30, '\x01'); // half a record
    Octets second = kNpdu;
    second.push_back(2);
    ASSERT_TRUE(Replay({Udp(BVLC(second))}));
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 1);
    driver.Disconnect();
    std::vector<int> last;
    for (const Octets& frame : DumpedFrames(path))
        last.push_back(frame.back());
    EXPECT_EQ(last, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(std::filesystem::file_size(path), whole + (whole - 24) / 2);
}

// The documents folder on a small disk that runs full after the third frame
// and has room again from the eighth: the idle callback between two frames
// fills and frees it, and writes entries enough to fill the log's last page.
namespace fulldisk
{
std::string g_filler;
int g_idleCalls = 0;
int FillAndFree()
{
    ++g_idleCalls; // the call after the capture read frame g_idleCalls - 1
    if (g_idleCalls == 4 && !smalldisk::Fill(g_filler))
        _exit(3);
    if (g_idleCalls >= 4 && g_idleCalls < 8)
        for (int i = 0; i < 40; ++i)
            WriteDebugLog("lost entry %d %s", i, std::string(200, 'l').c_str());
    if (g_idleCalls == 8)
        std::filesystem::remove(g_filler);
    return 0;
}
} // namespace fulldisk

TEST_F(RecordedCapture, AFullDiskIsToldOnceTheDumpEndsOnWholeFramesAndBothGoOnWithTheGapMarked)
{
    theSettings.trafficLogging = 1;
    const std::string out = home.Path() + "/out/"; // beside the small disk
    std::filesystem::create_directories(out);
    // Frames of about a kilobyte, told apart by their last octet: a frame does
    // not fit into the slack of the dump's last page.
    std::vector<RecordedFrame> frames;
    for (uint8_t i = 0; i < 12; ++i)
    {
        Octets npdu = kNpdu;
        npdu.resize(1000, 0x55);
        npdu.push_back(i);
        Octets datagram = {0x81, 0x0B, static_cast<uint8_t>((4 + npdu.size()) >> 8),
                           static_cast<uint8_t>(4 + npdu.size())};
        datagram.insert(datagram.end(), npdu.begin(), npdu.end());
        frames.push_back(Udp(datagram));
    }
    ASSERT_TRUE(Replay(frames));
    driver.SetIdleCallback(&fulldisk::FillAndFree);
    TakeFileFailures(); // those of earlier tests
    const std::string dump = productFolder + "packets.pkt";
    const std::string log = GetDebugLogPath();
    const smalldisk::Outcome outcome =
        smalldisk::RunOnSmallDisk(productFolder, 64 * 1024,
                                  [&]
                                  {
                                      fulldisk::g_filler = productFolder + "filler";
                                      ReceivedList received;
                                      if (driver.Poll(&received, &CollectNpdu) != 12)
                                          return 4;
                                      WriteDebugLog("after the gap");
                                      std::ofstream told(out + "told.txt");
                                      for (const FileFailure& failure : TakeFileFailures())
                                          told << failure.path << ": " << failure.reason << "\n";
                                      std::filesystem::copy_file(dump, out + "packets.pkt");
                                      std::filesystem::copy_file(log, out + "Debuglog.txt");
                                      return 0;
                                  });
    // The child tells why it could not make the disk before it ends with kCannotMount.
    if (outcome.status == smalldisk::kCannotMount && !outcome.skipped.empty())
        QUARROW_SKIP_OUTSIDE_CI("no small disk of the test's own: " << outcome.skipped);
    ASSERT_EQ(outcome.status, 0) << outcome.skipped;

    // Told once each, with the file and the reason.
    EXPECT_EQ(ReadFile(out + "told.txt"),
              log + ": No space left on device\n" + dump + ": No space left on device\n");
    // The dump ends on a whole frame: the frames that found no room are
    // missing whole, and the dump went on once there was room.
    std::vector<int> last;
    std::uintmax_t size = 24;
    for (const Octets& frame : DumpedFrames(out + "packets.pkt"))
    {
        last.push_back(frame.back());
        size += 16 + frame.size();
    }
    EXPECT_EQ(last, (std::vector<int>{0, 1, 2, 7, 8, 9, 10, 11}));
    EXPECT_EQ(std::filesystem::file_size(out + "packets.pkt"), size);
    // The log holds whole entries only, and marks the gap before it goes on.
    const std::string text = ReadFile(out + "Debuglog.txt");
    const std::regex lostEntry("lost entry \\d+ (l*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), lostEntry); it != std::sregex_iterator();
         ++it)
        EXPECT_EQ((*it)[1].length(), 200) << "a cut entry: " << it->str();
    const std::regex gap("\\] Debug log: \\d+ entries lost from \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d to "
                         "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d, \"" +
                         log + "\" could not be written: No space left on device\r\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, gap))
        << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    const std::string after = text.substr(static_cast<size_t>(found.position(0)));
    EXPECT_NE(after.find("Networking: Packet dump \"" + dump + "\" written again, 4 frame(s) lost"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("] after the gap"), std::string::npos);
}

TEST_F(RecordedCapture, APacketDumpThatCannotBeOpenedIsLoggedOnceWithItsReason)
{
    theSettings.trafficLogging = 1;
    const std::string path = productFolder + "packets.pkt";
    ASSERT_TRUE(std::filesystem::create_directories(path)); // a folder in the dump's place
    ASSERT_TRUE(Replay({Udp(BVLC(kNpdu)), Udp(BVLC(kNpdu))}));
    ReceivedList received;
    EXPECT_EQ(driver.Poll(&received, &CollectNpdu), 2);
    const std::string log = DebugLog();
    const std::string line = "Networking: Packet dump \"" + path + "\" cannot be opened: ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("Is a directory", at), std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged more than once:\n" << log;
}

TEST_F(RecordedCapture, ARecordingThatCannotBeReadIsRefused)
{
    std::string junk = "not a capture file at all";
    EXPECT_FALSE(driver.ReplayCapture(fmemopen(junk.data(), junk.size(), "rb"), kOwnMAC));
    EXPECT_FALSE(driver.IsCaptureOpen());
    EXPECT_FALSE(driver.ReplayCapture(nullptr, kOwnMAC));
}

// The MS/TP receive queue and the node thread's side of it.
class MSTPReceiveQueueTest : public DriverTest
{
  protected:
    static size_t QueuedFrames()
    {
        std::lock_guard<std::mutex> lock(g_hMSTPReceiveMutex);
        return g_MSTPReceiveQueue.Size();
    }
};

TEST_F(MSTPReceiveQueueTest, EmptyAndOverlongFramesAreRefusedAndTheQueueIsBounded)
{
    const Octets longest(kMSTPFrameDataSize + 1, 0x55);
    EXPECT_FALSE(QueueReceivedMSTPFrame(nullptr, 4, 2));
    EXPECT_FALSE(QueueReceivedMSTPFrame(longest.data(), 0, 2));
    EXPECT_FALSE(QueueReceivedMSTPFrame(longest.data(), -1, 2));
    EXPECT_FALSE(QueueReceivedMSTPFrame(longest.data(), 511, 2));
    EXPECT_EQ(QueuedFrames(), 0u);
    ASSERT_TRUE(QueueReceivedMSTPFrame(longest.data(), 510, 0x1FE));
    {
        CMSTP_Send_Frame frame;
        ASSERT_TRUE(TakeReceivedMSTPFrame(frame));
        EXPECT_EQ(frame.length, 510);
        EXPECT_EQ(frame.address, 0xFEu); // the station octet only
        EXPECT_EQ(frame.data[509], 0x55);
        EXPECT_FALSE(TakeReceivedMSTPFrame(frame));
    }
    for (size_t i = 0; i < MSTPReceiveQueue::kMaxFrames; ++i)
        ASSERT_TRUE(QueueReceivedMSTPFrame(longest.data(), 8, 3)) << i;
    EXPECT_FALSE(QueueReceivedMSTPFrame(longest.data(), 8, 3));
    EXPECT_EQ(QueuedFrames(), MSTPReceiveQueue::kMaxFrames);
    ClearMSTPReceiveQueue();
    EXPECT_EQ(QueuedFrames(), 0u);
    EXPECT_TRUE(QueueReceivedMSTPFrame(longest.data(), 8, 3));

    const std::string log = DebugLog();
    EXPECT_NE(log.find("ERR. #037 - Process APDU with no data"), std::string::npos);
    EXPECT_NE(log.find("MSTP: Frame of 511 octets from station 2 refused, longer than 510"),
              std::string::npos);
    EXPECT_NE(log.find("MSTP: Receive queue full (1000 frames), frames dropped"), std::string::npos);
}

} // namespace

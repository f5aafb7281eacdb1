// The capture layer on loopback: adapters, BACnet/IP-style UDP sent through the
// UDP socket and captured, filtered, parsed and dumped for tshark to read.
#include <filesystem>
#include <string>

#include "TestNet.h"
#include "datalink/FrameBuilder.h"
#include "datalink/FrameParser.h"
#include "datalink/UdpSocket.h"
#include "platform/NetInterfaces.h"
#include "platform/PacketCapture.h"
#include "tests/TestTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{

// Exercises the capture layer against the real loopback interface: adapter lookup, the capture's
// refusals when closed, and the whole path of a BACnet/IP datagram. On that path UdpSocket sends
// to a free port, PacketCapture picks the frame up through a kernel filter on that port, and the
// result goes either to ParseReceivedFrame or into a PacketDump that tshark reads back. The
// fixture opens the capture before anything is sent, so no datagram can be missed. Its tests are
// skipped where capturing on lo is not permitted.
const Octets kWhoIs = Hex("01 20 ff ff 00 ff 10 08");

TEST(CaptureAdapters, ListsLoopbackWithItsAddress)
{
    std::vector<CaptureAdapter> adapters;
    std::string error;
    ASSERT_TRUE(ListCaptureAdapters(adapters, error)) << error;
    // Points into the vector, so it holds only as long as adapters is left unchanged.
    const CaptureAdapter* lo = nullptr;
    for (const CaptureAdapter& a : adapters)
        if (a.name == "lo")
            lo = &a;
    ASSERT_NE(lo, nullptr);
    EXPECT_TRUE(lo->loopback);
    ASSERT_FALSE(lo->ipv4.empty());
    // The address is kept in network byte order, hence htonl on the expected side.
    EXPECT_EQ(lo->ipv4.front(), htonl(INADDR_LOOPBACK));

    // The starting value differs from the loopback address, which shows that the first call writes
    // it. The failing call further down must leave that result alone.
    uint8_t address[4] = {9, 9, 9, 9};
    EXPECT_TRUE(GetAdapterIPAddress("lo", address));
    EXPECT_EQ(ToHex(address, 4), "7f 00 00 01");
    EXPECT_FALSE(GetAdapterIPAddress("no-such-adapter-here", address));
    EXPECT_EQ(ToHex(address, 4), "7f 00 00 01");
}

TEST(CaptureAdapters, LibraryVersionNamesLibpcap)
{
    EXPECT_NE(CaptureLibraryVersion().find("libpcap"), std::string::npos) << CaptureLibraryVersion();
}

TEST(NetInterfaces, ReadsLoopbackAddressesAndFailsForUnknownAdapters)
{
    // Loopback has an all-zero MAC, so the array starts with other values; zeros afterwards prove
    // that the call wrote them.
    uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(GetAdapterMACAddress("lo", mac));
    EXPECT_EQ(ToHex(mac, 6), "00 00 00 00 00 00");
    uint8_t ip[4] = {};
    EXPECT_TRUE(GetAdapterIPv4Address("lo", ip));
    EXPECT_EQ(ToHex(ip, 4), "7f 00 00 01");

    // One array serves all three failing calls, a null name among them, and is compared once at
    // the end: a failure must not write to the caller's buffer.
    uint8_t untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(GetAdapterMACAddress("no-such-adapter-here", untouched));
    EXPECT_FALSE(GetAdapterMACAddress(nullptr, untouched));
    EXPECT_FALSE(GetAdapterIPv4Address("no-such-adapter-here", untouched));
    EXPECT_EQ(ToHex(untouched, 6), "01 02 03 04 05 06");
}

TEST(PacketCapture, ReportsTheLibrarysErrorsAndRefusesWorkWhenClosed)
{
    PacketCapture capture;
    EXPECT_FALSE(capture.Open("no-such-adapter-here"));
    EXPECT_FALSE(capture.ErrorText().empty());
    EXPECT_FALSE(capture.IsOpen());
    CapturedFrame frame;
    // A closed capture answers -1, which a caller can tell from the 0 of an open one with nothing
    // waiting.
    EXPECT_EQ(capture.Next(frame), -1);
    const uint8_t octet = 0;
    EXPECT_FALSE(capture.Send(&octet, 1));
    EXPECT_FALSE(capture.SetFilter("udp"));
    EXPECT_EQ(capture.LinkType(), -1);
    PacketDump dump;
    // The process id keeps parallel runs apart. Opening a dump on a closed capture has to fail
    // before it creates the file.
    std::string never = QUARROW_BINARY_DIR;
    never += "/never-written-" + std::to_string(getpid()) + ".pkt";
    EXPECT_FALSE(dump.Open(capture, never));
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_FALSE(dump.Write(frame));
}

class LoopbackCapture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The port comes first because the kernel filter names it. Failing to open lo skips the
        // test, whereas a filter that does not compile fails it.
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0);
        if (!capture.Open("lo"))
            GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW): " << capture.ErrorText();
        ASSERT_TRUE(capture.SetFilter("udp port " + std::to_string(port))) << capture.ErrorText();
        // The bad expression is tried after the good one on purpose: the earlier filter must stay
        // in force, since SendAndCapture accepts the first frame that arrives and relies on it to
        // keep other loopback traffic out.
        EXPECT_FALSE(capture.SetFilter("udp port of nothing"));
        EXPECT_FALSE(capture.ErrorText().empty());
        ASSERT_TRUE(GetAdapterMACAddress("lo", filter.ownMAC));
        filter.bacnetPort = port;
        filter.ipEnabled = true;
        filter.ethernetEnabled = true;
    }

    // Sends one BVLC datagram through the socket and captures it.
    Octets SendAndCapture(UdpSocket& socket, const Octets& datagram, CapturedFrame* header = nullptr)
    {
        // These checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value; callers assert that the frame is not empty before they use it.
        EXPECT_EQ(socket.SendTo("127.0.0.1", port, datagram.data(), static_cast<int>(datagram.size())),
                  static_cast<int>(datagram.size()));
        Octets frame;
        EXPECT_TRUE(WaitForFrame(
            capture, [](const Octets&) { return true; }, frame, header));
        return frame;
    }

    uint16_t port = 0;
    PacketCapture capture;
    // What the parser judges by in user space, apart from the kernel filter set on the capture.
    ReceiveFilter filter;
};

TEST_F(LoopbackCapture, UdpDatagramIsCapturedAndParsedToItsNpdu)
{
    CapturedFrame idle;
    EXPECT_EQ(capture.Next(idle), 0); // nothing waiting: no block
    UdpSocket socket;
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    uint8_t datagram[kMaxBuiltFrame];
    // The 4-octet BVLC header and the 8 octets of NPDU give n = 12, the two numbers NpduAfterBVLC
    // is given below.
    const size_t n = BuildBVLCDatagram(false, kWhoIs.data(), 8, datagram, sizeof datagram);
    const Octets frame = SendAndCapture(socket, Octets(datagram, datagram + n));
    ASSERT_FALSE(frame.empty());

    const ReceivedFrame r = ParseReceivedFrame(frame.data(), static_cast<uint32_t>(frame.size()),
                                               static_cast<uint32_t>(frame.size()), filter);
    ASSERT_EQ(r.kind, FrameKind::BACnetIP) << FrameFaultText(r.fault);
    EXPECT_EQ(ToHex(r.payload, r.payloadLength), ToHex(datagram, n));
    EXPECT_EQ(ToHex(r.sourceIP, 4), "7f 00 00 01");
    // The header octets and BVLC length are what the stack's decoder gives
    // for an Original-Unicast-NPDU.
    const BVLCNpdu npdu = NpduAfterBVLC(r.payload, r.payloadLength, 4, 12);
    ASSERT_EQ(npdu.fault, FrameFault::None);
    EXPECT_EQ(ToHex(npdu.npdu, npdu.length), ToHex(kWhoIs));

    // The same frame is parsed again for the neighbouring port. Should port be 65535 the sum wraps
    // to 0, which still differs.
    ReceiveFilter otherPort = filter;
    otherPort.bacnetPort = static_cast<uint16_t>(port + 1);
    EXPECT_EQ(ParseReceivedFrame(frame.data(), static_cast<uint32_t>(frame.size()),
                                 static_cast<uint32_t>(frame.size()), otherPort)
                  .kind,
              FrameKind::Ignored);
}

TEST_F(LoopbackCapture, DumpFileIsReadableByTshark)
{
    QUARROW_REQUIRE_PROGRAM("tshark", "the dump file is not read back");
    UdpSocket socket;
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    uint8_t datagram[kMaxBuiltFrame];
    // Broadcast this time, which is the function 0x0b expected from tshark.
    size_t n = BuildBVLCDatagram(true, kWhoIs.data(), 8, datagram, sizeof datagram);
    CapturedFrame header;
    const Octets frame = SendAndCapture(socket, Octets(datagram, datagram + n), &header);
    ASSERT_FALSE(frame.empty());

    const std::string path =
        std::string(QUARROW_BINARY_DIR) + "/loopback-" + std::to_string(getpid()) + ".pkt";
    PacketDump dump;
    ASSERT_TRUE(dump.Open(capture, path)) << dump.ErrorText();
    // The copy keeps the captured time stamp and lengths, while its data points to the test's own
    // frame, which outlives both writes.
    CapturedFrame record = header;
    record.data = frame.data();
    ASSERT_TRUE(dump.Write(record));
    // An 802.3 frame of the BACnet LLC, made by our framing, in the same file.
    const uint8_t source[6] = {0x02, 0, 0, 0, 0, 0x01};
    uint8_t ethernet[kMaxBuiltFrame];
    n = BuildEthernetFrame(nullptr, source, kWhoIs.data(), 8, ethernet, sizeof ethernet);
    record.data = ethernet;
    // Both lengths must follow the new data; left as they were, they would describe the captured
    // UDP frame.
    record.capturedLength = record.wireLength = static_cast<uint32_t>(n);
    ASSERT_TRUE(dump.Write(record));
    // Impossible records are refused rather than spoiling the file.
    record.capturedLength = record.wireLength + 1;
    // The expected output has two rows, so a refused record that still reached the file would show
    // up there as well.
    EXPECT_FALSE(dump.Write(record));

    // Flushed after each frame: readable while the dump is still open.
    std::string out;
    // The -d option names the protocol, as tshark would not take an arbitrary free port for
    // BACnet/IP.
    ASSERT_EQ(RunProgram({"tshark",
                          "-r",
                          path,
                          "-d",
                          "udp.port==" + std::to_string(port) + ",bvlc",
                          "-T",
                          "fields",
                          "-E",
                          "separator=,",
                          "-e",
                          "frame.len",
                          "-e",
                          "bvlc.function",
                          "-e",
                          "bvlc.length",
                          "-e",
                          "eth.len",
                          "-e",
                          "llc.dsap",
                          "-e",
                          "bacnet.control",
                          "-e",
                          "bacapp.unconfirmed_service"},
                         &out),
              0);
    // The file is removed before the comparison, so a mismatch leaves nothing behind.
    dump.Close();
    std::remove(path.c_str());
    // The first row has no 802.3 length or LLC, the second no BVLC, so those fields are empty. The
    // 4 is the size of the BVLC header, not the datagram's 12 octets. In the second row 3 LLC
    // octets and 8 of NPDU give 11, and padding brings the frame to 60.
    const std::string expected =
        std::to_string(frame.size()) + ",0x0b,4,,,0x20,8\n" + "60,,,11,0x82,0x20,8\n";
    EXPECT_EQ(out, expected);
}

} // namespace

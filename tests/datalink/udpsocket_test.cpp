// The UDP socket on loopback: open, bind failures, send and receive, errors.
#include "TestNet.h"
#include "datalink/UdpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// Receives with the socket's short wait until a datagram comes or 2 s pass.
int ReceiveWithin2s(UdpSocket& socket, uint8_t* buffer, int size, char* source)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = -1;
    while (n < 0 && std::chrono::steady_clock::now() < deadline)
        n = socket.Receive(buffer, size, source);
    return n;
}

class UdpSocketTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0);
    }
    uint16_t port = 0;
};

TEST_F(UdpSocketTest, SendsADatagramAndReceivesItBack)
{
    UdpSocket socket;
    EXPECT_FALSE(socket.IsOpen());
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    EXPECT_TRUE(socket.IsOpen());
    const Octets datagram = Hex("81 0a 00 0c 01 20 ff ff 00 ff 10 08");
    EXPECT_EQ(socket.SendTo("127.0.0.1", port, datagram.data(), 12), 12);
    uint8_t buffer[64] = {};
    char source[20];
    std::memset(source, 'x', sizeof source);
    ASSERT_EQ(ReceiveWithin2s(socket, buffer, sizeof buffer, source), 12);
    EXPECT_EQ(ToHex(buffer, 12), ToHex(datagram));
    EXPECT_STREQ(source, "127.0.0.1");
    // Send goes to the stored destination; the source text is optional.
    EXPECT_EQ(socket.Send(datagram.data(), 4), 4);
    EXPECT_EQ(ReceiveWithin2s(socket, buffer, sizeof buffer, nullptr), 4);
}

TEST_F(UdpSocketTest, ReceiveRefusesBadArgumentsAndReturnsMinusOneWhenIdle)
{
    UdpSocket socket;
    uint8_t buffer[8];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, nullptr), -1); // not open
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    EXPECT_EQ(socket.Receive(nullptr, 8, nullptr), -1);
    EXPECT_EQ(socket.Receive(buffer, 0, nullptr), -1);
    EXPECT_EQ(socket.Receive(buffer, -1, nullptr), -1);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, nullptr), -1); // nothing arrived
}

TEST_F(UdpSocketTest, OpeningAgainReplacesTheFirstSocket)
{
    UdpSocket socket;
    const int before = OpenDescriptors();
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(socket.IsOpen());
}

TEST_F(UdpSocketTest, FailsOnAddressesThatCannotBeUsed)
{
    UdpSocket socket;
    const int before = OpenDescriptors();
    // An address of no interface here fails at the bind (nothing is sent).
    EXPECT_FALSE(socket.Open("127.0.0.1", port, "192.0.2.1"));
    EXPECT_FALSE(socket.IsOpen());
    // Text that is not dotted IPv4 is refused, never taken for a broadcast.
    for (const char* bad : {"", "localhost", "300.1.1.1", "1.2.3", "255.255.255.255 "})
    {
        EXPECT_FALSE(socket.Open(bad, port, "127.0.0.1")) << bad;
        EXPECT_FALSE(socket.Open("127.0.0.1", port, bad)) << bad;
    }
    EXPECT_FALSE(socket.Open(nullptr, port, "127.0.0.1"));
    EXPECT_EQ(OpenDescriptors(), before);

    ASSERT_TRUE(socket.Open("127.0.0.1", port, nullptr)); // any address
    const uint8_t octet = 1;
    EXPECT_EQ(socket.SendTo("not an address", port, &octet, 1), 0);
    EXPECT_TRUE(socket.IsOpen());
}

// A datagram the system refuses fails that send alone, with the system's reason:
// the socket stays open, and the next datagram goes out and arrives.
TEST_F(UdpSocketTest, ASendErrorFailsThatSendAloneAndTheSocketStaysOpen)
{
    struct Refused
    {
        const char* destination;
        bool toPortZero; // else to the test's port
    };
    // Port 0 is no destination; 255.0.73.2 cannot be reached from a loopback-bound socket.
    const Refused refused[] = {{"127.0.0.1", true}, {"255.0.73.2", false}};
    UdpSocket socket;
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    const Octets datagram = Hex("81 0a 00 05 01");
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.destination);
        EXPECT_EQ(socket.SendTo(r.destination, r.toPortZero ? 0 : port, datagram.data(), 5), 0);
        EXPECT_EQ(socket.LastSendError(), EINVAL) << std::strerror(socket.LastSendError());
        EXPECT_TRUE(socket.IsOpen());
        EXPECT_EQ(socket.SendTo("127.0.0.1", port, datagram.data(), 5), 5);
        EXPECT_EQ(socket.LastSendError(), 0);
        uint8_t buffer[16];
        EXPECT_EQ(ReceiveWithin2s(socket, buffer, sizeof buffer, nullptr), 5);
    }
    socket.Close();
    EXPECT_EQ(socket.Send(datagram.data(), 5), 0);
    EXPECT_EQ(socket.LastSendError(), EBADF);
}

// A socket whose descriptor no longer is a socket is found failed by the
// discard of its received datagrams, and opened afresh it works again.
TEST_F(UdpSocketTest, AFailedSocketIsFoundByTheDiscard)
{
    UdpSocket socket;
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    EXPECT_TRUE(socket.DiscardPending());
    EXPECT_EQ(socket.Failure(), 0);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    ASSERT_EQ(dup2(null, socket.Descriptor()), socket.Descriptor());
    close(null);
    EXPECT_FALSE(socket.DiscardPending());
    EXPECT_EQ(socket.Failure(), ENOTSOCK);
    ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
    EXPECT_TRUE(socket.DiscardPending());
    EXPECT_EQ(socket.Failure(), 0);
}

// The closed descriptor is forgotten: a number the process reuses for
// something else is not closed a second time.
TEST_F(UdpSocketTest, CloseForgetsTheDescriptor)
{
    int other = -1;
    {
        UdpSocket socket;
        ASSERT_TRUE(socket.Open("127.0.0.1", port, "127.0.0.1"));
        socket.Close();
        other = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        socket.Close();
    } // and the destructor closes again
    EXPECT_NE(fcntl(other, F_GETFD), -1);
    close(other);
}

} // namespace

// Captures the datagrams of a loopback exchange with the program's own capture layer into a pcap
// file, then has tests/peers/tshark_check.sh dissect it. A test that captures starts with
// QUARROW_REQUIRE_CAPTURE, so that it skips by name where capturing is not possible.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/PacketCapture.h"
#include "tests/TestTools.h"
#include "tests/peers/PeerProcess.h"

namespace QuarrowTest
{

class LoopbackCapture
{
  public:
    // Captures UDP datagrams to or from any of the ports on "lo"; Active() is false (with the
    // reason in Why()) when capturing is not possible here, e.g. without the capture privilege.
    explicit LoopbackCapture(const std::vector<uint16_t>& ports)
        : ports(ports), path(QUARROW_BINARY_DIR + ("/peers-" + std::to_string(getpid()) + "-" +
                                                   std::to_string(++serial) + ".pcap"))
    {
        std::string filter;
        for (uint16_t port : ports)
            filter += (filter.empty() ? "udp port " : " or udp port ") + std::to_string(port);
        if (!capture.Open("lo") || !capture.SetFilter(filter) || !dump.Open(capture, path))
            why = capture.ErrorText().empty() ? dump.ErrorText() : capture.ErrorText();
    }

    // The file stays for a look when the test failed.
    ~LoopbackCapture()
    {
        if (!::testing::Test::HasFailure())
            std::remove(path.c_str());
    }

    bool Active() const { return why.empty(); }
    const std::string& Why() const { return why; }
    int Frames() const { return frames; }

    // Moves every frame captured so far into the file.
    void Drain()
    {
        if (!Active())
            return;
        CapturedFrame frame;
        while (capture.Next(frame) == 1)
            if (dump.Write(frame))
                ++frames;
    }

    // Collects the last frames, closes the file and checks it with tshark: every datagram
    // exchanged (expected) was captured and none is malformed. The test that calls it has made
    // sure that the capture is active and tshark is installed.
    void Check(int expected)
    {
        ASSERT_TRUE(Active()) << why;
        // The last datagrams may still be on their way into the capture: wait for them, briefly.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (frames < expected && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Drain();
        }
        dump.Close();
        capture.Close();
        EXPECT_EQ(frames, expected) << "datagrams captured against datagrams exchanged";
        std::string command = PeersDir();
        command += "/tshark_check.sh " + path;
        for (uint16_t port : ports)
            command += " " + std::to_string(port);
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        EXPECT_EQ(status, 0) << "tshark_check.sh found malformed frames in " << path
                             << " or could not read it";
    }

  private:
    static inline int serial = 0;
    std::vector<uint16_t> ports;
    std::string path;
    PacketCapture capture;
    PacketDump dump;
    std::string why;
    int frames = 0;
};

} // namespace QuarrowTest

// In a test body: skips the test when nothing can be captured on loopback here (e.g. without
// the capture privilege), and requires tshark (a failure under CI when it is missing).
#define QUARROW_REQUIRE_CAPTURE(capture)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        QUARROW_REQUIRE_PROGRAM("tshark", "the captured datagrams cannot be dissected");                     \
        if (!(capture).Active())                                                                             \
            GTEST_SKIP() << "cannot capture on loopback (needs root or CAP_NET_RAW): " << (capture).Why();   \
    } while (0)

// Captures the datagrams of a loopback exchange with the program's own capture layer into a pcap
// file, then has tests/peers/tshark_check.sh dissect it.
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
#include "tests/peers/PeerProcess.h"

namespace QuarrowTest
{

class LoopbackCapture
{
  public:
    // Captures UDP datagrams to or from any of the ports on "lo"; Active() is false (with the
    // reason in Why()) when capturing is not possible here, e.g. without the capture privilege.
    explicit LoopbackCapture(const std::vector<uint16_t>& ports)
        : ports(ports), path(std::string(QUARROW_BINARY_DIR) + "/peers-" + std::to_string(getpid()) + "-" +
                             std::to_string(++serial) + ".pcap")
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
    // exchanged (expected) was captured and none is malformed. Reports and returns nothing
    // when the capture or tshark is unavailable.
    void Check(int expected)
    {
        if (!Active())
        {
            std::printf("capture not checked: %s\n", why.c_str());
            return;
        }
        for (int i = 0; i < 20 && frames < expected; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Drain();
        }
        dump.Close();
        capture.Close();
        EXPECT_EQ(frames, expected) << "datagrams captured against datagrams exchanged";
        std::string command = PeersDir() + "/tshark_check.sh " + path;
        for (uint16_t port : ports)
            command += " " + std::to_string(port);
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status == 77)
            std::printf("capture not dissected: tshark is not installed\n");
        else
            EXPECT_EQ(status, 0) << "tshark_check.sh found malformed frames in " << path;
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

// The npm peer client (an implementation written outside this project) against bacnet-sim, our own
// stack's simulated device: every answer must decode on the client's side, every datagram dissect.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/peers/LoopbackCapture.h"
#include "tests/peers/PeerProcess.h"

using namespace QuarrowTest;

namespace
{

constexpr const char* kClientAddress = "127.0.0.1";
constexpr const char* kSimAddress = "127.0.0.2"; // the peer ignores unconfirmed services from 127.0.0.1

// The number of strings in the JSON array field of one client line ("tx" or "rx": hex datagrams).
int ArrayLength(const std::string& line, const std::string& field)
{
    const size_t open = line.find("\"" + field + "\":[");
    if (open == std::string::npos)
        return 0;
    const size_t close = line.find(']', open);
    int quotes = 0;
    for (size_t i = open + field.size() + 3; i < close; ++i)
        quotes += line[i] == '"';
    return quotes / 2;
}

std::string StatusOf(const std::string& line)
{
    const std::string key = "\"status\":\"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    return line.substr(start, line.find('"', start) - start);
}

// One client step and the answer it must get; null where only a decodable answer is asked
// (bacnet-sim does not serve an index into the priority array nor a NULL relinquish yet).
struct Step
{
    const char* text;
    const char* status;
};

const Step kSteps[] = {
    {"whois", "ack"},
    {"whois:1001-1001", "ack"},
    {"rp:device:object-list:0", "ack"},
    {"rp:device:object-list:1", "ack"},
    {"rp:device:object-name", "ack"},
    {"rp:device:object-list", "ack"},
    {"rpm:device:all", "ack"},
    {"rpm:analog-input,1:all/binary-value,1:present-value,object-name", "ack"},
    {"wp:analog-output,1:present-value:real:42.5:8", "ack"},
    {"rp:analog-output,1:present-value", "ack"},
    {"rp:analog-output,1:priority-array", "ack"},
    {"rp:analog-output,1:priority-array:8", nullptr},
    {"wp:analog-output,1:present-value:null:null:8", nullptr},
    {"rp:analog-value,99:present-value", "error"},
    {"rp:analog-input,1:5000", "error"},
    {"rp:device:object-list:100", "error"},
    {"wp:analog-input,1:object-name:real:1", "error"},
};

// The steps and the walk of the client against bacnet-sim; with a capture, every datagram is
// captured and dissected as well.
void RunClientAgainstSim(LoopbackCapture* capture, uint16_t simPort, uint16_t clientPort)
{
    PeerProcess sim(BACNET_SIM_PATH, {"--address", kSimAddress, "--port", std::to_string(simPort), "--reply-port",
                                      std::to_string(clientPort), "--instance", "1001", "--lifetime", "120"});
    ASSERT_TRUE(sim.Started());
    const std::string ready = sim.ReadLine(10000);
    ASSERT_EQ(ready.rfind("bacnet-sim ready", 0), 0u) << "bacnet-sim did not start: '" << ready << "'";

    std::vector<std::string> arguments = {PeersDir() + "/client.js", "--target",
                                          std::string(kSimAddress) + ":" + std::to_string(simPort),
                                          "--bind", kClientAddress, "--local-port", std::to_string(clientPort),
                                          "--device", "1001"};
    for (const Step& step : kSteps)
        arguments.push_back(step.text);
    arguments.push_back("walk");
    PeerProcess client("node", arguments);
    ASSERT_TRUE(client.Started());
    std::vector<std::string> lines;
    for (std::string line = client.ReadLine(30000); !line.empty(); line = client.ReadLine(30000))
    {
        if (capture != nullptr)
            capture->Drain();
        lines.push_back(line);
    }
    const int exit = client.Wait();
    EXPECT_EQ(exit, 0) << "client.js: 1 an answer did not decode, 2 a request got no answer";

    int datagrams = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        datagrams += ArrayLength(line, "tx") + ArrayLength(line, "rx");
        const std::string status = StatusOf(line);
        if (i < std::size(kSteps) && kSteps[i].status != nullptr)
        {
            EXPECT_EQ(status, kSteps[i].status) << kSteps[i].text << ": " << line;
        }
        EXPECT_TRUE(status == "ack" || status == "error") << line;
    }
    // The steps, then the walk: Who-Is, the list's size, one read per object, "all" of each object.
    ASSERT_GT(lines.size(), std::size(kSteps) + 2) << "the walk did not run";
    if (capture != nullptr)
        capture->Check(datagrams);
    EXPECT_EQ(sim.Stop(), 0);
}

class PeerClient : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const int install = PeersInstallStatus();
        if (install == 77)
            GTEST_SKIP() << "the npm peers are unavailable (no Node.js 20, npm or registry): see install.sh";
        ASSERT_EQ(install, 0) << "tests/peers/install.sh failed";
        simPort = FreeUdpPort(kSimAddress);
        clientPort = FreeUdpPort(kClientAddress);
        ASSERT_TRUE(simPort != 0 && clientPort != 0);
    }

    uint16_t simPort = 0;
    uint16_t clientPort = 0;
};

TEST_F(PeerClient, EveryAnswerOfBacnetSimDecodes)
{
    RunClientAgainstSim(nullptr, simPort, clientPort);
}

TEST_F(PeerClient, EveryDatagramOfTheExchangeIsCapturedAndDissected)
{
    LoopbackCapture capture({simPort, clientPort});
    QUARROW_REQUIRE_CAPTURE(capture);
    RunClientAgainstSim(&capture, simPort, clientPort);
}

} // namespace

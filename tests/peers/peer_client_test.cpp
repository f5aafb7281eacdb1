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

// One client step, the answer it must get and texts its line must hold (null status: only a decodable
// answer is asked).
struct Step
{
    const char* text;
    const char* status;
    std::vector<std::string> contains = {};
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
    // The priority array: write 8, write without priority (slot 16), relinquish 8, relinquish 16.
    {"wp:analog-output,1:present-value:real:42.5:8", "ack"},
    {"rp:analog-output,1:present-value", "ack", {"{\"type\":4,\"value\":42.5}"}},
    {"rp:analog-output,1:priority-array", "ack", {"{\"type\":0,\"value\":null},{\"type\":4,\"value\":42.5}"}},
    {"rp:analog-output,1:priority-array:8", "ack", {"\"index\":8,\"values\":[{\"type\":4,\"value\":42.5}]"}},
    {"wp:analog-output,1:present-value:real:10", "ack"},
    {"rp:analog-output,1:priority-array:16", "ack", {"\"values\":[{\"type\":4,\"value\":10}]"}},
    {"rp:analog-output,1:present-value", "ack", {"{\"type\":4,\"value\":42.5}"}},
    {"wp:analog-output,1:present-value:null:null:8", "ack"},
    {"rp:analog-output,1:present-value", "ack", {"{\"type\":4,\"value\":10}"}},
    {"wp:analog-output,1:present-value:null:null:16", "ack"},
    {"rp:analog-output,1:present-value", "ack", {"{\"type\":4,\"value\":0}"}},
    {"rp:analog-output,1:priority-array:0", "ack", {"\"values\":[{\"type\":2,\"value\":16}]"}},
    // ReadPropertyMultiple: an index per reference, each error inside the acknowledgement, an unknown object
    // among known ones, five objects in one request.
    {"rpm:analog-output,1:priority-array[8],present-value[1]/device:object-list[2],object-list[99]/"
     "analog-value,99:present-value",
     "ack",
     {"\"index\":8,\"values\":[{\"type\":0,\"value\":null}]",
      "\"index\":1,\"error\":{\"class\":2,\"code\":50}",
      "\"index\":2,\"values\":[{\"type\":12,\"value\":{\"type\":0,\"instance\":1}}]",
      "\"index\":99,\"error\":{\"class\":2,\"code\":42}",
      "\"object\":\"analog-value,99\",\"results\":[{\"property\":85,\"name\":\"present-value\","
      "\"index\":null,\"error\":{\"class\":1,\"code\":31}"}},
    {"rpm:analog-value,99:present-value/analog-value,98:object-name",
     "error",
     {"\"error\":{\"class\":1,\"code\":31}"}},
    {"rpm:analog-input,1:present-value/analog-input,2:present-value/analog-output,1:present-value/"
     "binary-value,1:present-value/multi-state-value,1:present-value",
     "ack",
     {"\"object\":\"analog-input,1\"", "\"object\":\"multi-state-value,1\""}},
    // Write rules of a real controller.
    {"wp:analog-input,1:present-value:real:1", "error", {"\"error\":{\"class\":2,\"code\":40}"}},
    {"wp:analog-input,1:out-of-service:bool:true", "ack"},
    {"wp:analog-input,1:present-value:real:1", "ack"},
    {"wp:binary-value,1:present-value:enum:2", "error", {"\"error\":{\"class\":2,\"code\":37}"}},
    {"wp:analog-output,1:present-value:string:x", "error", {"\"error\":{\"class\":2,\"code\":9}"}},
    // The further object types and their data types.
    {"rp:multi-state-value,1:state-text:2", "ack", {"\"value\":\"Low\""}},
    {"rp:trend-log,1:start-time", "ack", {"{\"type\":10,", "{\"type\":11,"}},
    {"rp:schedule,1:weekly-schedule", "ack"},
    {"rp:schedule,1:effective-period", "ack"},
    {"rp:analog-value,99:present-value", "error"},
    {"rp:analog-input,1:5000", "error"},
    {"rp:device:object-list:100", "error"},
    {"wp:analog-input,1:object-name:real:1", "error"},
};

// The steps and the walk of the client against bacnet-sim; with a capture, every datagram is
// captured and dissected as well.
void RunClientAgainstSim(LoopbackCapture* capture, uint16_t simPort, uint16_t clientPort)
{
    PeerProcess sim(BACNET_SIM_PATH, {"--address", kSimAddress, "--port", std::to_string(simPort),
                                      "--reply-port", std::to_string(clientPort), "--instance", "1001",
                                      "--av", "1", "--bo", "1", "--more-types", "1", "--lifetime", "120"});
    ASSERT_TRUE(sim.Started());
    const std::string ready = sim.ReadLine(10000);
    ASSERT_EQ(ready.rfind("bacnet-sim ready", 0), 0u) << "bacnet-sim did not start: '" << ready << "'";

    std::vector<std::string> arguments = {PeersDir() + "/client.js",
                                          "--target",
                                          std::string(kSimAddress) + ":" + std::to_string(simPort),
                                          "--bind",
                                          kClientAddress,
                                          "--local-port",
                                          std::to_string(clientPort),
                                          "--device",
                                          "1001"};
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
            for (const std::string& text : kSteps[i].contains)
                EXPECT_NE(line.find(text), std::string::npos)
                    << kSteps[i].text << " lacks " << text << ": " << line;
        }
        EXPECT_TRUE(status == "ack" || status == "error") << line;
    }
    // The steps, then the walk: Who-Is, the list's size, one read per object, "all" of each object.
    ASSERT_GT(lines.size(), std::size(kSteps) + 2) << "the walk did not run";

    // A requester that takes 128 octets: the answer that does not fit is aborted (segmentation not
    // supported, from the server), a smaller one is answered.
    PeerProcess small("node", {PeersDir() + "/client.js", "--target",
                               std::string(kSimAddress) + ":" + std::to_string(simPort), "--bind",
                               kClientAddress, "--local-port", std::to_string(clientPort), "--device", "1001",
                               "--max-apdu", "1", "rpm:device:all", "rpm:device:object-name"});
    ASSERT_TRUE(small.Started());
    const std::string tooLarge = small.ReadLine(30000);
    if (capture != nullptr)
        capture->Drain();
    const std::string fits = small.ReadLine(30000);
    if (capture != nullptr)
        capture->Drain();
    EXPECT_EQ(small.Wait(), 0);
    EXPECT_EQ(StatusOf(tooLarge), "abort") << tooLarge;
    EXPECT_NE(tooLarge.find("\"reason\":4"), std::string::npos) << tooLarge;
    EXPECT_NE(tooLarge.find("\"rx\":[\"810a0009010071"), std::string::npos) << "server abort: " << tooLarge;
    EXPECT_EQ(StatusOf(fits), "ack") << fits;
    datagrams += ArrayLength(tooLarge, "tx") + ArrayLength(tooLarge, "rx") + ArrayLength(fits, "tx") +
                 ArrayLength(fits, "rx");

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

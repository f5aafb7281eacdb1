// The simulated device's handling of datagrams and its misbehaviour switches, without sockets.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bacnetapi/CBACnetAPI.h"
#include "tests/bacnetapi/CodecTestSupport.h"
#include "tools/DeviceSimulator.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::ToHex;

namespace
{

Octets Datagram(const std::string& npduHex)
{
    Octets npdu = Hex(npduHex);
    Octets datagram = {0x81, 0x0A, 0, static_cast<uint8_t>(npdu.size() + 4)};
    datagram.insert(datagram.end(), npdu.begin(), npdu.end());
    return datagram;
}

std::string Answer(DeviceSimulator& sim, const std::string& npduHex, std::string* log = nullptr)
{
    const Octets datagram = Datagram(npduHex);
    std::string line;
    const std::vector<uint8_t> answer = sim.Handle(datagram.data(), datagram.size(), line);
    if (log != nullptr)
        *log = line;
    return ToHex(answer);
}

// ReadProperty of object_list of device 1001 with invoke id 1; ReadPropertyMultiple of all of it.
const char* kReadObjectList = "01 04 00 05 01 0C 0C 02 00 03 E9 19 4C";
const char* kReadAllOfDevice = "01 04 00 05 02 0E 0C 02 00 03 E9 1E 09 08 1F";

} // namespace

TEST(DeviceSimulator, AnswersInAnOriginalUnicastAndDescribesTheRequest)
{
    DeviceSimulator::Options options;
    options.vendor = 999;
    DeviceSimulator sim(options);
    std::string log;
    EXPECT_EQ(Answer(sim, "01 00 10 08", &log), "81 0A 00 15 01 00 10 00 C4 02 00 03 E9 22 05 C4 91 03 22 03 E7");
    EXPECT_EQ(log, "who-is service=8");
    Answer(sim, kReadObjectList, &log);
    EXPECT_EQ(log, "read-property service=12 invoke=1 object=8,1001 property=76");
}

TEST(DeviceSimulator, IgnoresWhatIsNotARequestItCanRead)
{
    DeviceSimulator sim(DeviceSimulator::Options{});
    std::string log;
    const uint8_t shortOne[] = {0x81, 0x0A};
    EXPECT_TRUE(sim.Handle(shortOne, sizeof shortOne, log).empty());
    EXPECT_EQ(log, "ignored not-bvlc");
    const uint8_t result[] = {0x81, 0x00, 0x00, 0x06, 0x00, 0x00};
    EXPECT_TRUE(sim.Handle(result, sizeof result, log).empty());
    EXPECT_EQ(log, "ignored bvlc");
    EXPECT_EQ(Answer(sim, "01 04 00 05 01", &log), "");
    EXPECT_EQ(log, "undecodable");
}

TEST(DeviceSimulator, MisbehaviourSwitches)
{
    DeviceSimulator::Options options;
    options.noReadPropertyMultiple = true;
    DeviceSimulator noRpm(options);
    EXPECT_EQ(Answer(noRpm, kReadAllOfDevice), "81 0A 00 09 01 00 60 02 09");
    EXPECT_NE(Answer(noRpm, kReadObjectList).substr(0, 23), "81 0A 00 09 01 00 60 01");

    options = {};
    options.abortAbove = 20;
    DeviceSimulator small(options);
    EXPECT_EQ(Answer(small, kReadAllOfDevice), "81 0A 00 09 01 00 71 02 04");
    EXPECT_EQ(Answer(small, kReadObjectList), "81 0A 00 09 01 00 71 01 04");
    EXPECT_NE(Answer(small, "01 00 10 08"), ""); // unconfirmed answers are never aborted

    options = {};
    options.silent = true;
    DeviceSimulator silent(options);
    std::string log;
    EXPECT_EQ(Answer(silent, kReadObjectList, &log), "");
    EXPECT_EQ(log, "read-property service=12 invoke=1 object=8,1001 property=76");
}

TEST(DeviceSimulator, HoldsTheConfiguredObjects)
{
    DeviceSimulator::Options options;
    options.analogInputs = 3;
    options.analogOutputs = 0;
    options.binaryInputs = 1;
    options.binaryValues = 2;
    DeviceSimulator sim(options);
    BACnetObjectDevice* device = sim.Api().GetLocalDevice();
    EXPECT_EQ(device->GetObjectCount(), 6);
    const BACnetPrimitiveObjectIdentifier ai3(0, 3), bv2(5, 2), ao1(1, 1);
    ASSERT_NE(device->FindObject(&ai3), nullptr);
    EXPECT_NE(device->FindObject(&ai3)->GetPrimitiveREAL(85), nullptr);
    EXPECT_NE(device->FindObject(&bv2)->GetPrimitiveENUM(85), nullptr);
    EXPECT_EQ(device->FindObject(&ao1), nullptr);
    EXPECT_TRUE(device->HasRequiredProperties());
}

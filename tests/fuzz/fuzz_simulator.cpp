// Fuzz target: the simulated device's datagram handler, as bacnet-sim runs it for every
// datagram it receives; its switches come from the first input octet. An answer is a whole
// BVLC datagram whose NPDU decodes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "tools/DeviceSimulator.h"

using namespace HCWBACnetAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input(data, size);
    DeviceSimulator::Options options;
    options.noReadPropertyMultiple = (input.selector & 1) != 0;
    options.abortAbove = (input.selector & 2) != 0 ? 50 + (input.selector >> 2) * 8 : 0;
    options.silent = (input.selector & 0xF0) == 0xF0;
    options.analogInputs = input.selector & 3;
    DeviceSimulator simulator(options);

    std::string logLine;
    const std::vector<uint8_t> answer = simulator.Handle(input.Octets(), input.len, logLine);
    if (answer.empty())
        return 0;
    if (options.silent || answer.size() > 1500)
        std::abort();
    BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(answer.data(), static_cast<uint16_t>(answer.size()));
    if (header == 0 || header > answer.size() || bvlc.bvlcLength != answer.size())
        std::abort();
    CBACnetAPIResponce message;
    const auto npduLength = static_cast<uint16_t>(answer.size() - header);
    if (message.Decode(answer.data() + header, npduLength) != npduLength || !message.IsValid())
        std::abort();
    return 0;
}

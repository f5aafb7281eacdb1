// Benchmark of received-message decoding and request encoding: messages per second, and the heap
// allocations (count and octets) one decode or encode of each message makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPINPDU.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "bacnetapi/CBACnetRequestPDUs.h"
#include "tests/bench/CodecMessages.h"
#include "tests/bench/CountingNew.h"

using namespace HCWBACnetAPI;
namespace msg = codec_messages;

namespace
{

using Octets = msg::Octets;

constexpr int kRPMProperties = 40;

// A ReadPropertyMultiple acknowledgement for analog input 1 with properties 1..40, each a Real.
Octets ReadPropertyMultipleAckOfReals()
{
    Octets out = msg::Hex("01 00 30 07 0E 0C 00 00 00 01 1E");
    for (int property = 1; property <= kRPMProperties; ++property)
    {
        const Octets result = msg::Hex("29 00 4E 44 41 AC 00 00 4F");
        out.insert(out.end(), result.begin(), result.end());
        out[out.size() - result.size() + 1] = static_cast<uint8_t>(property);
    }
    out.push_back(0x1F);
    return out;
}

// The allocations (and their octets) of one call, counted around it.
struct AllocationCount
{
    size_t count = 0;
    size_t octets = 0;
};

template <class Work> AllocationCount CountAllocations(Work&& work)
{
    const size_t count = counting_new::Allocations();
    const size_t octets = counting_new::AllocatedOctets();
    work();
    return {counting_new::Allocations() - count, counting_new::AllocatedOctets() - octets};
}

// One message of the benchmark: what it does once and how much it may allocate. run returns true when
// the message decoded (or encoded) as expected.
struct Message
{
    const char* name;
    bool (*run)(const Octets& octets);
    Octets octets;
    size_t budget; // 0: no budget set
};

// The received-message entry point: the octets from the NPDU on.
bool DecodeReceived(const Octets& octets)
{
    const uint16_t len = static_cast<uint16_t>(octets.size());
    CBACnetAPIResponce received;
    const uint16_t used = received.Decode(octets.data(), len);
    benchmark::DoNotOptimize(used);
    return used == len && received.IsValid();
}

// The received-frame path of BACnet/IP: the virtual-link header, then the message behind it.
bool DecodeFrame(const Octets& octets)
{
    const uint16_t len = static_cast<uint16_t>(octets.size());
    BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(octets.data(), len);
    if (header == 0 || bvlc.bvlcLength > len)
        return false;
    CBACnetAPIResponce received;
    const uint16_t npduLength = static_cast<uint16_t>(bvlc.bvlcLength - header);
    const uint16_t used = received.Decode(octets.data() + header, npduLength);
    benchmark::DoNotOptimize(used);
    return used == npduLength && received.IsValid();
}

// The APDU of a ReadProperty request built as the request builder does: the request object handed to
// the PDU, which encodes it.
bool EncodeReadPropertyAPDU(const Octets& expected)
{
    uint8_t buf[64];
    auto* request = new BACnetReadPropertyRequest();
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    request->Set(&object, 85);
    CBACnetConfirmedRequestPDU pdu;
    pdu.Set(1, 12, request);
    const uint16_t written = pdu.Encode(buf, sizeof buf);
    benchmark::DoNotOptimize(written);
    return written == expected.size() && std::equal(expected.begin(), expected.end(), buf);
}

std::vector<Message> Messages()
{
    return {
        {"Encode/ReadProperty-APDU", EncodeReadPropertyAPDU, msg::ReadPropertyRequestAPDU(),
         msg::kReadPropertyRequestBudget},
        {"Decode/ReadProperty-ACK", DecodeReceived, msg::ReadPropertyAck(), msg::kReadPropertyAckBudget},
        {"Decode/I-Am", DecodeReceived, msg::IAm(), msg::kIAmBudget},
        {"Decode/ReadPropertyMultiple-ACK-40", DecodeReceived, msg::ReadPropertyMultipleAck(),
         msg::kReadPropertyMultipleAckBudget},
        {"Decode/BVLC-NPDU-ReadProperty-ACK", DecodeFrame, msg::ReadPropertyAckFrame(),
         msg::kReadPropertyAckFrameBudget},
        {"Decode/ReadPropertyMultiple-ACK-40-reals", DecodeReceived, ReadPropertyMultipleAckOfReals(), 0},
        {"Decode/Error", DecodeReceived, msg::Hex("01 00 50 07 0C 91 02 91 20"), 0},
        {"Decode/Abort", DecodeReceived, msg::Hex("01 00 71 07 04"), 0},
    };
}

void RunMessage(benchmark::State& state, const Message& message)
{
    size_t accepted = 0;
    const size_t before = counting_new::Allocations();
    for (auto _ : state)
        accepted += message.run(message.octets) ? 1 : 0;
    const double runs = static_cast<double>(state.iterations());
    state.counters["messages/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
    state.counters["allocs/msg"] = static_cast<double>(counting_new::Allocations() - before) / runs;
    state.counters["ok"] = static_cast<double>(accepted) / runs;
}

// The requests the program sends, built as the request builder does: header, then the PDU with its
// service object.
uint16_t EncodeMessage(uint8_t* buf, uint16_t len, CBACnetPDUBase& pdu, bool expectingReply)
{
    CBACnetAPINPDU header;
    header.version = 1;
    if (expectingReply)
        header.SetControlBits(0x04);
    const uint16_t head = header.Encode(buf, len);
    const uint16_t body = head == 0 ? 0 : pdu.Encode(buf + head, static_cast<uint16_t>(len - head));
    return body == 0 ? 0 : static_cast<uint16_t>(head + body);
}

uint16_t EncodeReadProperty(uint8_t* buf, uint16_t len)
{
    auto* request = new BACnetReadPropertyRequest();
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    request->Set(&object, 85);
    CBACnetConfirmedRequestPDU pdu;
    pdu.Set(7, 12, request);
    return EncodeMessage(buf, len, pdu, true);
}

uint16_t EncodeReadPropertyMultiple(uint8_t* buf, uint16_t len)
{
    auto* request = new BACnetReadPropertyMultipleRequest();
    const BACnetPrimitiveObjectIdentifier object(8, 1234);
    for (uint32_t property : {75u, 77u, 79u, 28u, 112u})
        request->Add(&object, property);
    CBACnetConfirmedRequestPDU pdu;
    pdu.Set(7, 14, request);
    return EncodeMessage(buf, len, pdu, true);
}

uint16_t EncodeWhoIs(uint8_t* buf, uint16_t len)
{
    auto* request = new BACnetWhoIsRequest();
    request->Set(100, 200);
    CBACnetUnconfirmedRequestPDU pdu;
    pdu.service_choice = 8;
    pdu.service_request = request;
    return EncodeMessage(buf, len, pdu, false);
}

// A WriteProperty request PDU that already holds its service object, decoded once from known octets.
uint16_t EncodeHeldWriteProperty(uint8_t* buf, uint16_t len)
{
    static CBACnetConfirmedRequestPDU pdu;
    if (!pdu.IsValid())
    {
        const Octets apdu = msg::Hex("00 05 07 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 08");
        pdu.Decode(apdu.data(), static_cast<uint16_t>(apdu.size()));
    }
    return EncodeMessage(buf, len, pdu, true);
}

void EncodeRequest(benchmark::State& state, uint16_t (*encode)(uint8_t*, uint16_t))
{
    uint8_t buf[1497];
    for (auto _ : state)
    {
        const uint16_t written = encode(buf, sizeof buf);
        if (written == 0)
        {
            state.SkipWithError("request does not encode");
            break;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The allocations of one run of each message, printed after the timed runs, with its budget.
int ReportAllocations(const std::vector<Message>& messages)
{
    int over = 0;
    std::printf("\n%-42s %6s %8s %11s %7s %s\n", "message", "octets", "allocs", "alloc-bytes", "budget",
                "ok");
    for (const Message& message : messages)
    {
        bool ok = false;
        const AllocationCount counted = CountAllocations([&] { ok = message.run(message.octets); });
        const bool withinBudget = message.budget == 0 || counted.count <= message.budget;
        over += withinBudget ? 0 : 1;
        char budget[24] = "-";
        if (message.budget != 0)
            std::snprintf(budget, sizeof budget, "%zu", message.budget);
        std::printf("%-42s %6zu %8zu %11zu %7s %s%s\n", message.name, message.octets.size(), counted.count,
                    counted.octets, budget, ok ? "yes" : "NO", withinBudget ? "" : "  over budget");
    }
    return over;
}

// Runs one message times times, for instruction counts under callgrind
// (--collect-atstart=no --toggle-collect=*RunRepeatedly*): the count divided by times is one run.
__attribute__((noinline)) size_t RunRepeatedly(const Message& message, int times)
{
    size_t accepted = 0;
    for (int i = 0; i < times; ++i)
        accepted += message.run(message.octets) ? 1 : 0;
    return accepted;
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<Message> messages = Messages();
    // --repeat=NAME:TIMES runs one message without the benchmark library.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--repeat=", 0) != 0 || arg.find(':') == std::string::npos)
            continue;
        const std::string name = arg.substr(9, arg.find(':') - 9);
        const int times = std::stoi(arg.substr(arg.find(':') + 1));
        for (const Message& message : messages)
            if (name == message.name)
            {
                const size_t accepted = RunRepeatedly(message, times);
                std::printf("%s: %zu of %d runs ok\n", message.name, accepted, times);
                return accepted == static_cast<size_t>(times) ? 0 : 1;
            }
        std::fprintf(stderr, "no message %s\n", name.c_str());
        return 1;
    }
    for (const Message& message : messages)
        benchmark::RegisterBenchmark(message.name, RunMessage, message);
    benchmark::RegisterBenchmark("Encode/ReadProperty", EncodeRequest, EncodeReadProperty);
    benchmark::RegisterBenchmark("Encode/ReadPropertyMultiple-5", EncodeRequest, EncodeReadPropertyMultiple);
    benchmark::RegisterBenchmark("Encode/WriteProperty-held", EncodeRequest, EncodeHeldWriteProperty);
    benchmark::RegisterBenchmark("Encode/Who-Is", EncodeRequest, EncodeWhoIs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportAllocations(messages);
    return 0;
}

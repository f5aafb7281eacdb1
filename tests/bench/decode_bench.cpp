// Benchmark of received-message decoding and request encoding: messages per second, and the heap
// allocations one decode of a 40-property ReadPropertyMultiple acknowledgement makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/CBACnetAPINPDU.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

// Every heap allocation of the program passes through here and is counted.
namespace
{
std::atomic<size_t> allocations{0};

void* CountedAlloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(size_t size)
{
    return CountedAlloc(size);
}
void* operator new[](size_t size)
{
    return CountedAlloc(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

using namespace HCWBACnetAPI;

namespace
{

using Octets = std::vector<uint8_t>;

Octets Hex(const std::string& text)
{
    Octets out;
    for (size_t i = 0; i + 1 < text.size();)
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

constexpr int kRPMProperties = 40;

// A ReadPropertyMultiple acknowledgement for analog input 1 with properties 1..40, each a Real.
Octets ReadPropertyMultipleAck()
{
    Octets out = Hex("01 00 30 07 0E 0C 00 00 00 01 1E");
    for (int property = 1; property <= kRPMProperties; ++property)
    {
        const Octets result = Hex("29 00 4E 44 41 AC 00 00 4F");
        out.insert(out.end(), result.begin(), result.end());
        out[out.size() - result.size() + 1] = static_cast<uint8_t>(property);
    }
    out.push_back(0x1F);
    return out;
}

struct Message
{
    const char* name;
    Octets octets;
};

std::vector<Message> Messages()
{
    return {
        {"I-Am", Hex("01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7")},
        {"ReadProperty-ACK", Hex("01 00 30 07 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F")},
        {"ReadPropertyMultiple-ACK-40", ReadPropertyMultipleAck()},
        {"Error", Hex("01 00 50 07 0C 91 02 91 20")},
        {"Abort", Hex("01 00 71 07 04")},
    };
}

void DecodeMessage(benchmark::State& state, const Message& message)
{
    const uint16_t len = static_cast<uint16_t>(message.octets.size());
    size_t accepted = 0;
    const size_t before = allocations.load();
    for (auto _ : state)
    {
        CBACnetAPIResponce received;
        const uint16_t used = received.Decode(message.octets.data(), len);
        accepted += used == len && received.IsValid();
        benchmark::DoNotOptimize(used);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["messages/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
    state.counters["allocs/msg"] = static_cast<double>(allocations.load() - before) / runs;
    state.counters["decoded"] = static_cast<double>(accepted) / runs;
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
        const Octets apdu = Hex("00 05 07 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 08");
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

// The allocation figure of one decode of the 40-property acknowledgement, printed after the runs.
void ReportRPMAllocations()
{
    const Octets octets = ReadPropertyMultipleAck();
    const uint16_t len = static_cast<uint16_t>(octets.size());
    CBACnetAPIResponce received;
    const size_t before = allocations.load();
    const uint16_t used = received.Decode(octets.data(), len);
    const size_t count = allocations.load() - before;
    std::printf("ReadPropertyMultiple-ACK with %d properties: %zu of %u octets decoded, %zu heap allocations "
                "(%.2f per property)\n",
                kRPMProperties, static_cast<size_t>(used), len, count,
                static_cast<double>(count) / kRPMProperties);
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<Message> messages = Messages();
    for (const Message& message : messages)
        benchmark::RegisterBenchmark((std::string("Decode/") + message.name).c_str(), DecodeMessage, message);
    benchmark::RegisterBenchmark("Encode/ReadProperty", EncodeRequest, EncodeReadProperty);
    benchmark::RegisterBenchmark("Encode/ReadPropertyMultiple-5", EncodeRequest, EncodeReadPropertyMultiple);
    benchmark::RegisterBenchmark("Encode/WriteProperty-held", EncodeRequest, EncodeHeldWriteProperty);
    benchmark::RegisterBenchmark("Encode/Who-Is", EncodeRequest, EncodeWhoIs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportRPMAllocations();
    return 0;
}

// Fuzz target: arbitrary octets on the MS/TP line, fed to the receive machine
// octet by octet and to a master node on a scripted line under a settable clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../mstp/MSTPTestSupport.h"
#include "mstp/MSTPStack.h"

namespace
{

void Ignore(const uint8_t* data, int length, int)
{
    if (length < 0 || length > kMSTPFrameDataSize || (length > 0 && data == nullptr))
        std::abort();
}

void FeedReceiveMachine(const uint8_t* data, size_t size)
{
    CMSTPReceiveFSM rx;
    MSTPCounters counters;
    const uint8_t station = data[0];
    for (size_t i = 1; i < size; ++i)
    {
        rx.Step(data[i], station, counters);
        if (rx.ReceivedValidFrame)
        {
            if (rx.DataLength > rx.InputBufferSize)
                std::abort();
            rx.ReceivedValidFrame = 0;
        }
        if (rx.ReceivedInvalidFrame)
        {
            rx.ReceivedInvalidFrame = 0;
            rx.ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        }
        if (i % 61 == 0)
            rx.CheckFrameAbort(CMSTPReceiveFSM::kFrameAbortMs + 1);
    }
}

// The octets go to the node in chunks; the octet before each chunk says how
// many milliseconds pass first.
void FeedMasterNode(const uint8_t* data, size_t size)
{
    mstptest::FakeClock clock;
    mstptest::ScriptedLine line;
    CMSTPStack node(&line, clock.Fn());
    const int32_t timing[kMSTPTimingWords] = {100, 500, 300, 1, 50, 7, 1, 1, 10, 20, 100, 1000};
    std::copy(timing, timing + kMSTPTimingWords, node.Timing);
    if (!node.StartNode(&Ignore, 1, 38400, static_cast<uint8_t>(data[0] & 7), 0, 0, nullptr))
        return;
    const uint8_t npdu[] = {0x01, 0x04, 0x00, 0x05, 0x01, 0x0C};
    node.Send(static_cast<uint8_t>(data[0] >> 4), npdu, sizeof(npdu));
    size_t i = 1;
    while (i < size)
    {
        clock.Advance(data[i] * 4);
        size_t chunk = std::min<size_t>(size - i - 1, 1 + (data[i] & 31));
        line.input.insert(line.input.end(), data + i + 1, data + i + 1 + chunk);
        i += chunk + 1;
        // Steps with the clock moving, as the node's thread sees it.
        for (int step = 0; step < 8 && !line.input.empty(); ++step)
        {
            node.PollStep();
            clock.Advance(1);
        }
        line.output.clear();
    }
    for (int step = 0; step < 50; ++step)
    {
        clock.Advance(20);
        node.PollStep();
    }
    node.Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FeedReceiveMachine(data, size);
    FeedMasterNode(data, size);
    return 0;
}

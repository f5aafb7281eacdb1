// A master node on a scripted line under a settable clock, driven step by
// step by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "MSTPTestSupport.h"
#include "mstp/MSTPStack.h"

namespace mstptest
{

struct DeliveredFrame
{
    int source;
    Bytes data;
};

// Frames handed to a node's callback (a plain function, so kept here); one
// store per N.
template <int N> class DeliveredTo
{
  public:
    static void Callback(const uint8_t* data, int length, int source)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Frames().push_back({source, Bytes(data, data + length)});
    }
    static size_t Count()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Frames().size();
    }
    static std::vector<DeliveredFrame> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<DeliveredFrame> out;
        out.swap(Frames());
        return out;
    }

  private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<DeliveredFrame>& Frames()
    {
        static std::vector<DeliveredFrame> frames;
        return frames;
    }
};

using Delivered = DeliveredTo<0>;

// A timing block for nodes on their own threads on a machine that may be
// busy: silences long enough that a late thread is not taken for a lost
// token, and address slots wide enough that a late thread does not miss the
// window in which it generates the token.
inline void SetGenerousTiming(CMSTPStack& node, int nmaxMaster)
{
    const int32_t words[kMSTPTimingWords] = {100, 1500, 1000, 1, 50, nmaxMaster, 1, 1, 50, 20, 400, 1000};
    std::copy(words, words + kMSTPTimingWords, node.Timing);
}

// The timing block as the settings give it, with a small address range.
inline void SetTestTiming(CMSTPStack& node, int nmaxMaster)
{
    const int32_t words[kMSTPTimingWords] = {100, 500, 300, 1, 50, nmaxMaster, 1, 1, 10, 20, 100, 1000};
    std::copy(words, words + kMSTPTimingWords, node.Timing);
}

class MSTPNodeTest : public testing::Test
{
  protected:
    void SetUp() override { Delivered::Take(); }

    void StartAt(uint8_t station, int nmaxMaster = 127, int logFlag = 0, const char* logName = nullptr)
    {
        SetTestTiming(node, nmaxMaster);
        ASSERT_TRUE(node.StartNode(&Delivered::Callback, 1, 38400, station, logFlag, 0, logName));
    }

    // Poll steps, one per millisecond of the clock, until a frame that
    // matches has been written or maxMs have passed.
    std::optional<LineFrame> RunUntil(const std::function<bool(const LineFrame&)>& match, int maxMs)
    {
        for (int ms = 0; ms <= maxMs; ++ms)
        {
            node.PollStep();
            Bytes out = line.TakeOutput();
            reader.Add(out.data(), out.size());
            while (auto frame = reader.Next())
            {
                sent.push_back(*frame);
                if (match(*frame))
                    return frame;
            }
            clock.Advance(1);
        }
        return std::nullopt;
    }

    // Lets the node find the station as its next station after the line was
    // silent, so that tokens then go straight between the two.
    void JoinRingWith(uint8_t station)
    {
        ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, station), 1000).has_value());
        line.Feed(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, node.TS, station));
        ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, station), 5).has_value());
        line.Feed(MakeFrame(FRAME_TYPE_TOKEN, node.TS, station));
        ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, station), 5).has_value());
    }

    // Runs for ms milliseconds and returns what was written meanwhile.
    std::vector<LineFrame> RunFor(int ms)
    {
        size_t first = sent.size();
        RunUntil([](const LineFrame&) { return false; }, ms);
        return std::vector<LineFrame>(sent.begin() + static_cast<long>(first), sent.end());
    }

    static std::function<bool(const LineFrame&)> Is(uint8_t type, uint8_t destination)
    {
        return [=](const LineFrame& f) { return f.type == type && f.destination == destination; };
    }

    FakeClock clock;
    ScriptedLine line;
    CMSTPStack node{&line, clock.Fn()};
    FrameReader reader;
    std::vector<LineFrame> sent;
};

} // namespace mstptest

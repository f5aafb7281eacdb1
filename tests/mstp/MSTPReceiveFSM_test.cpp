// The receive state machine fed octet by octet: frames, bad CRCs, lengths,
// frames for other stations and cut-off frames.
#include <gtest/gtest.h>

#include <string>

#include "MSTPTestSupport.h"
#include "mstp/MSTPFrame.h"
#include "mstp/MSTPReceiveFSM.h"

using namespace mstptest;

namespace
{

// Feeds octet sequences to the receive state machine and compares the frames, counters and final
// state it leaves. Each row of Cases goes through FeedAll, which plays the node's part: after
// every octet it notes a raised frame flag, clears it, and sets the machine back to idle after an
// invalid frame. The later tests look at what that summary hides, namely the data buffer, the
// abort after silence and the event count. Every run starts with a machine and counters of its
// own, so no row depends on another.
struct ReceiveCase
{
    std::string name;
    // The station the machine listens as; it decides which frames are reported and which are
    // dropped.
    uint8_t ts;
    Bytes input;
    std::string frames; // "V type/dst/src/len" per valid frame, "I" per invalid one
    // recvFrame also counts frames that are dropped or have a bad header CRC, while withData
    // leaves out data meant for other stations and data too long for the buffer.
    uint32_t recvFrame, withData, headerErrors, dataErrors, eaten;
};

// Feeds the octets as the node's receive step does and lists the outcomes.
std::string FeedAll(CMSTPReceiveFSM& rx, uint8_t ts, const Bytes& input, MSTPCounters& counters)
{
    std::string out;
    for (uint8_t octet : input)
    {
        rx.Step(octet, ts, counters);
        if (rx.ReceivedValidFrame)
        {
            out += "V" + std::to_string(rx.FrameType) + "/" + std::to_string(rx.DestinationAddress) + "/" +
                   std::to_string(rx.SourceAddress) + "/" + std::to_string(rx.DataLength) + " ";
            // Cleared once listed, so that one frame gives one entry.
            rx.ReceivedValidFrame = 0;
        }
        if (rx.ReceivedInvalidFrame)
        {
            out += "I ";
            rx.ReceivedInvalidFrame = 0;
            rx.ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        }
    }
    // Each entry ends in a space, and the last one is taken off. Without an entry there is nothing
    // to remove, and pop_back on an empty string is undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

// Works on a copy and flips one bit in the last octet, the high half of the data CRC. The header
// stays good, so the error shows only once all data is in.
Bytes WithBadDataCRC(Bytes frame)
{
    frame.back() ^= 0x01;
    return frame;
}

// Gives the eight header octets and no data. The header CRC is right for any length, so a refusal
// can come only from the length itself: 511 is written as 01 FF.
Bytes HeaderWithLength(uint8_t dst, uint8_t src, uint16_t length)
{
    Bytes f = {0x55, 0xFF, 6, dst, src, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    f.push_back(BitwiseHeaderCRC(f.data() + 2, 5));
    return f;
}

const Bytes kToken5To16 = FromHex("55 FF 00 10 05 00 00 8C");
const Bytes kNpdu = FromHex("01 04 02 75 01 0C");

std::vector<ReceiveCase> Cases()
{
    // Put together by hand, because the frame builder refuses more than 501 octets while the
    // receiver takes 510.
    Bytes full(510, 0x5A);
    Bytes fullFrame = HeaderWithLength(2, 1, 510);
    fullFrame.insert(fullFrame.end(), full.begin(), full.end());
    uint16_t crc = BitwiseDataCRC(full.data(), full.size());
    fullFrame.push_back(static_cast<uint8_t>(crc & 0xFF));
    fullFrame.push_back(static_cast<uint8_t>(crc >> 8));
    // In the last row the data for station 9 is itself a token for station 16. Were it scanned for
    // a preamble, V0/16/5/0 would be listed first; both outer frames are counted, but only the
    // second as received with data. In the broken preamble row the 00 after 55 does not count as
    // eaten, unlike the three octets of leading garbage.
    return {
        {"TokenForThisStation", 16, kToken5To16, "V0/16/5/0", 1, 0, 0, 0, 0},
        {"OwnTokenDropped", 5, kToken5To16, "", 1, 0, 0, 0, 0},
        {"TokenForOtherStationDropped", 7, kToken5To16, "", 1, 0, 0, 0, 0},
        {"RepeatedPreambleStaysInPreamble", 16,
         Cat({FromHex("55 55"), Bytes(kToken5To16.begin() + 1, kToken5To16.end())}), "V0/16/5/0", 1, 0, 0, 0,
         0},
        {"BrokenPreambleReturnsToIdle", 16, Cat({FromHex("55 00"), kToken5To16}), "V0/16/5/0", 1, 0, 0, 0, 0},
        {"LeadingGarbageIsEaten", 16, Cat({FromHex("00 11 FF"), kToken5To16}), "V0/16/5/0", 1, 0, 0, 0, 3},
        {"BadHeaderCRC", 16, FromHex("55 FF 00 10 05 00 00 8D"), "I", 1, 0, 1, 0, 0},
        {"DataFrame", 2, MakeFrame(6, 2, 1, kNpdu), "V6/2/1/6", 1, 1, 0, 0, 0},
        {"BroadcastDataFrame", 2, MakeFrame(6, 255, 1, kNpdu), "V6/255/1/6", 1, 1, 0, 0, 0},
        {"BadDataCRC", 2, WithBadDataCRC(MakeFrame(5, 2, 1, kNpdu)), "I", 1, 1, 0, 1, 0},
        {"LengthAboveBufferIsInvalid", 2, HeaderWithLength(2, 1, 511), "I", 1, 0, 0, 0, 0},
        {"LengthOfWholeBufferIsReceived", 2, fullFrame, "V6/2/1/510", 1, 1, 0, 0, 0},
        {"TwoFramesBackToBack", 16, Cat({kToken5To16, MakeFrame(6, 16, 3, kNpdu)}), "V0/16/5/0 V6/16/3/6", 2,
         1, 0, 0, 0},
        // A frame inside another station's data is not taken for a frame.
        {"DataOfOtherStationsFrameIsPassedOver", 16,
         Cat({MakeFrame(6, 9, 3, kToken5To16), MakeFrame(6, 16, 3, kNpdu)}), "V6/16/3/6", 2, 1, 0, 0, 0},
    };
}

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const ReceiveCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class MSTPReceive : public testing::TestWithParam<ReceiveCase>
{
};

TEST_P(MSTPReceive, GivesTheExpectedFramesAndCounts)
{
    const ReceiveCase& c = GetParam();
    CMSTPReceiveFSM rx;
    MSTPCounters counters;
    EXPECT_EQ(FeedAll(rx, c.ts, c.input, counters), c.frames);
    EXPECT_EQ(counters.Recv_frame.load(), c.recvFrame);
    EXPECT_EQ(counters.Recv_frame_with_data.load(), c.withData);
    EXPECT_EQ(counters.Header_crc_error.load(), c.headerErrors);
    EXPECT_EQ(counters.Data_crc_error.load(), c.dataErrors);
    EXPECT_EQ(counters.Eat_an_octel.load(), c.eaten);
    // After a valid or dropped frame the machine has gone back to idle by itself; after an invalid
    // one FeedAll has put it there.
    EXPECT_EQ(rx.ReceiveState, MSTP_RECEIVE_STATE_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Frames, MSTPReceive, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReceiveCase>& info) { return info.param.name; });

TEST(MSTPReceiveData, DataOfAValidFrameIsInTheInputBuffer)
{
    CMSTPReceiveFSM rx;
    MSTPCounters counters;
    // Steps the machine directly, since FeedAll would clear the flag checked below.
    for (uint8_t octet : MakeFrame(6, 2, 1, kNpdu))
        rx.Step(octet, 2, counters);
    ASSERT_TRUE(rx.ReceivedValidFrame);
    EXPECT_EQ(Bytes(rx.InputBuffer, rx.InputBuffer + rx.DataLength), kNpdu);
}

TEST(MSTPReceiveData, EveryTruncationOfAFrameLeavesNoFrameAndAbortsAfterSilence)
{
    const Bytes frame = MakeFrame(5, 2, 1, kNpdu);
    // Cuts the 16 octets after 1 to 15 of them, so the breaks fall in the preamble, the header,
    // the data and the data CRC.
    for (size_t cut = 1; cut < frame.size(); ++cut)
    {
        CMSTPReceiveFSM rx;
        MSTPCounters counters;
        EXPECT_EQ(FeedAll(rx, 2, Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)), counters), "")
            << "cut at " << cut;
        EXPECT_TRUE(rx.InFrame());
        // A silence of exactly the limit keeps the frame; one millisecond more drops it. The order
        // matters, as the second call ends the frame.
        EXPECT_FALSE(rx.CheckFrameAbort(CMSTPReceiveFSM::kFrameAbortMs));
        EXPECT_TRUE(rx.CheckFrameAbort(CMSTPReceiveFSM::kFrameAbortMs + 1));
        // After the abort the next frame is received whole.
        EXPECT_EQ(FeedAll(rx, 2, frame, counters), "V5/2/1/6") << "cut at " << cut;
    }
}

// Of the 17 octets fed, 2 of preamble and 6 of header are counted.
TEST(MSTPReceiveData, AcceptedOctetsCountEventsOutsideTheData)
{
    CMSTPReceiveFSM rx;
    MSTPCounters counters;
    FeedAll(rx, 2, Cat({FromHex("00"), MakeFrame(6, 2, 1, kNpdu)}), counters);
    EXPECT_EQ(rx.EventCount, 8); // preamble and header; the eaten octet and the data do not count
}

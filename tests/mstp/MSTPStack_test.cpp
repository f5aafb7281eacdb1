// The master node on a scripted line: token generation and passing, polling,
// data frames both ways, bad frames, the send queue and the frame log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "MSTPNodeFixture.h"
#include "ScriptedMaster.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "settings/GrowingFile.h"
#include "tests/SmallDisk.h"
#include "tests/xmlprofile/TestFiles.h"

using namespace mstptest;

namespace
{

const Bytes kNpdu = FromHex("01 00 10 08");                // no reply expected
const Bytes kConfirmedNpdu = FromHex("01 04 02 75 01 0C"); // control octet 0x04: reply expected

} // namespace

TEST_F(MSTPNodeTest, AloneAtZeroGeneratesTokenPollsEveryAddressThenSendsAsSoleMaster)
{
    StartAt(0);
    ASSERT_TRUE(node.Send(9, kNpdu.data(), static_cast<uint16_t>(kNpdu.size())));
    EXPECT_TRUE(RunFor(490).empty()); // nothing before the token is taken as lost
    auto data = RunUntil(Is(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 9), 20000);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->data, kNpdu);
    std::vector<int> polled;
    for (const LineFrame& f : sent)
        if (f.type == FRAME_TYPE_POLL_FOR_MASTER)
            polled.push_back(f.destination);
    ASSERT_EQ(polled.size(), 127u);
    for (int i = 0; i < 127; ++i)
        EXPECT_EQ(polled[static_cast<size_t>(i)], i + 1);
    EXPECT_TRUE(node.SoleMaster);
    EXPECT_EQ(node.Lost_token.load(), 1u);
    EXPECT_EQ(node.Generate_token.load(), 1u);
    EXPECT_EQ(node.NS.load(), 0);
}

TEST_F(MSTPNodeTest, AnswersPollForMasterAndPassesTheTokenToWhoAnswersItsPoll)
{
    StartAt(1, 3);
    line.Feed(MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 1, 0));
    auto reply = RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 0), 5);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->source, 1);

    // The line falls silent: the node generates the token and polls 2.
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, 2), 600).has_value());
    line.Feed(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 2));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, 2), 5).has_value());
    EXPECT_EQ(node.NS.load(), 2);
    EXPECT_EQ(node.Sent_token.load(), 1u);

    // Station 2 uses the token and hands it back; the node passes it on at once.
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, 2), 5).has_value());
    EXPECT_EQ(node.Recv_token.load(), 1u);
    EXPECT_EQ(node.AS.load(), 2);
}

TEST_F(MSTPNodeTest, SilentSuccessorGetsOneRetryThenANewSuccessorIsSought)
{
    StartAt(1, 3);
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, 2), 600).has_value());
    line.Feed(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 2));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, 2), 5).has_value());
    auto retry = RunUntil(Is(FRAME_TYPE_TOKEN, 2), 150);
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(node.Resend_token.load(), 1u);
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, 3), 150).has_value());
    EXPECT_EQ(node.Find_new_successor.load(), 1u);
    EXPECT_EQ(node.NS.load(), 1);
}

TEST_F(MSTPNodeTest, AFrameReadWhileTheNodeHeldTheTokenIsHandedUpAndAnUnusedPassIsResentOnce)
{
    StartAt(1, 3);
    JoinRingWith(2);
    Delivered::Take();
    // Station 2 got the token twice: behind the token it passes, it sends on,
    // and its frame completes while the node uses the token.
    const Bytes first = FromHex("01 00 0A"), second = FromHex("01 00 0B");
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, first));
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, second));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, 2), 10).has_value());
    // Both handed up, in order, before the token was passed.
    const std::vector<DeliveredFrame> delivered = Delivered::Take();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].data, first);
    EXPECT_EQ(delivered[1].data, second);

    // Nothing follows the pass: it is resent once after Tusage_timeout (100 ms),
    // and after as long again a new successor is sought.
    const uint32_t resentBefore = node.Resend_token;
    EXPECT_TRUE(RunFor(98).empty());
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_TOKEN, 2), 2).has_value());
    EXPECT_EQ(node.Resend_token - resentBefore, 1u);
    EXPECT_TRUE(RunFor(98).empty());
    const std::optional<LineFrame> next = RunUntil([](const LineFrame&) { return true; }, 2);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->type, FRAME_TYPE_POLL_FOR_MASTER);
    EXPECT_EQ(next->destination, 3);
}

TEST_F(MSTPNodeTest, QueuedRequestWaitsForTheReplyAndHandsItUp)
{
    StartAt(1, 3);
    ASSERT_TRUE(node.Send(2, kConfirmedNpdu.data(), static_cast<uint16_t>(kConfirmedNpdu.size())));
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    auto request = RunUntil(Is(FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, 2), 5);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->data, kConfirmedNpdu);
    EXPECT_EQ(node.MasterState, MSTP_MASTER_STATE_WAIT_FOR_REPLY);
    EXPECT_TRUE(RunFor(100).empty()); // waits, sends nothing

    const Bytes reply = FromHex("01 00 30 01 0C 0C 02 00 00 01");
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, reply));
    // Done with the token: no next station is known yet, so the node polls.
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, 2), 5).has_value());
    auto delivered = Delivered::Take();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].source, 2);
    EXPECT_EQ(delivered[0].data, reply);
}

TEST_F(MSTPNodeTest, ReplyTimeoutEndsTheWait)
{
    StartAt(1, 3);
    ASSERT_TRUE(node.Send(2, kConfirmedNpdu.data(), static_cast<uint16_t>(kConfirmedNpdu.size())));
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, 2), 5).has_value());
    EXPECT_TRUE(RunFor(290).empty());
    EXPECT_FALSE(RunFor(30).empty()); // after 300 ms the node goes on
    EXPECT_NE(node.MasterState, MSTP_MASTER_STATE_WAIT_FOR_REPLY);
}

TEST_F(MSTPNodeTest, DataRequestIsHandedUpAndAnsweredWithReplyPostponed)
{
    StartAt(1, 3);
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, 1, 2, kConfirmedNpdu));
    auto postponed = RunUntil(Is(FRAME_TYPE_REPLY_POSTPONED, 2), 3);
    ASSERT_TRUE(postponed.has_value());
    auto delivered = Delivered::Take();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].data, kConfirmedNpdu);
    EXPECT_EQ(node.MasterState, MSTP_MASTER_STATE_IDLE);
}

TEST_F(MSTPNodeTest, BadFramesAreCountedAndDroppedAndTheNextFrameArrives)
{
    StartAt(1, 3);
    Bytes badHeader = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, kNpdu);
    badHeader[7] ^= 0xFF;
    Bytes badData = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, kNpdu);
    badData.back() ^= 0x01;
    line.Feed(badHeader);
    line.Feed(badData);
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 255, 2, kNpdu));
    RunFor(3);
    EXPECT_EQ(node.Header_crc_error.load(), 1u);
    EXPECT_EQ(node.Data_crc_error.load(), 1u);
    auto delivered = Delivered::Take();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].data, kNpdu);
}

TEST_F(MSTPNodeTest, CutOffFrameIsAbandonedAndCannotSwallowTheNextFrame)
{
    StartAt(1, 3);
    Bytes frame = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, kNpdu);
    line.Feed(Bytes(frame.begin(), frame.begin() + 10));
    RunFor(static_cast<int>(CMSTPReceiveFSM::kFrameAbortMs) + 2);
    line.Feed(frame);
    RunFor(2);
    auto delivered = Delivered::Take();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].data, kNpdu);
}

TEST_F(MSTPNodeTest, OneQueuedFramePerTokenInSlotOrderWrapping)
{
    StartAt(1, 3);
    JoinRingWith(2);
    const Bytes a = FromHex("01 00 0A"), b = FromHex("01 00 0B"), c = FromHex("01 00 0C"),
                d = FromHex("01 00 0D");
    ASSERT_TRUE(node.Send(2, a.data(), 3));
    ASSERT_TRUE(node.Send(2, b.data(), 3));
    ASSERT_TRUE(node.Send(2, c.data(), 3));
    std::vector<Bytes> order;
    auto takeToken = [&]
    {
        line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
        auto frame = RunUntil(Is(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 2), 5);
        ASSERT_TRUE(frame.has_value());
        order.push_back(frame->data);
        RunUntil(Is(FRAME_TYPE_TOKEN, 2), 5);
    };
    takeToken();
    takeToken();
    ASSERT_TRUE(node.Send(2, d.data(), 3)); // fills slot 0, behind slot 2
    takeToken();
    takeToken();
    EXPECT_EQ(order, (std::vector<Bytes>{a, b, c, d}));
}

TEST_F(MSTPNodeTest, AFrameWithdrawnBeforeTheTokenNeverGoesOutAndTheOthersDo)
{
    StartAt(1, 3);
    JoinRingWith(2);
    const Bytes given = FromHex("01 00 0A"), kept = FromHex("01 00 0B");
    ASSERT_TRUE(node.Send(2, given.data(), 3));
    ASSERT_TRUE(node.Send(3, given.data(), 3)); // the same NPDU to another station
    ASSERT_TRUE(node.Send(2, kept.data(), 3));
    EXPECT_TRUE(node.Withdraw(2, given.data(), 3));
    EXPECT_FALSE(node.Withdraw(2, given.data(), 3)); // taken off already
    std::vector<LineFrame> data;
    for (int token = 0; token < 3; ++token)
    {
        line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
        for (const LineFrame& f : RunFor(5))
            if (f.type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY)
                data.push_back(f);
    }
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].destination, 3);
    EXPECT_EQ(data[0].data, given);
    EXPECT_EQ(data[1].destination, 2);
    EXPECT_EQ(data[1].data, kept);
    EXPECT_FALSE(node.Withdraw(2, kept.data(), 3)); // sent: nothing to take off
    EXPECT_EQ(node.QueuedFrames(), 0);
}

// A request given up while the node is writing its frame: the withdrawal returns
// only once the frame is on the line, so the caller (who tells the operator the
// request failed next) never sees the frame leave afterwards.
TEST_F(MSTPNodeTest, AFrameWithdrawnWhileTheNodeWritesItIsOnTheLineBeforeTheWithdrawalReturns)
{
    StartAt(1, 3);
    JoinRingWith(2);
    const Bytes request = FromHex("01 00 0C");
    ASSERT_TRUE(node.Send(2, request.data(), 3));

    std::mutex mutex;
    std::condition_variable changed;
    bool withdrawalReturned = false;
    bool returnedDuringTheWrite = false;
    std::thread withdrawal;
    bool armed = true;
    // The node's write of the data frame (its slot claimed): the withdrawal runs
    // meanwhile, and the write waits for it a while; a withdrawal that returns
    // before the write has ended returned before the frame was on the line.
    line.onWrite = [&]
    {
        if (!std::exchange(armed, false))
            return;
        withdrawal = std::thread(
            [&]
            {
                node.Withdraw(2, request.data(), 3);
                std::lock_guard<std::mutex> lock(mutex);
                withdrawalReturned = true;
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        returnedDuringTheWrite =
            changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return withdrawalReturned; });
    };
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    const std::optional<LineFrame> data = RunUntil(Is(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 2), 5);
    ASSERT_TRUE(withdrawal.joinable()) << "the node wrote nothing";
    withdrawal.join();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->data, request);
    EXPECT_FALSE(returnedDuringTheWrite) << "the withdrawal returned while the frame was still being written";
    EXPECT_EQ(node.QueuedFrames(), 0);
}

TEST_F(MSTPNodeTest, HighestStationPassesTheTokenToZeroWithoutPollingBetween)
{
    StartAt(3, 3);
    JoinRingWith(0);
    // More tokens than Npoll: no address lies between 3 and 0, so none is polled.
    for (int round = 0; round < 60; ++round)
    {
        line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 3, 0));
        auto next = RunUntil([](const LineFrame&) { return true; }, 5);
        ASSERT_TRUE(next.has_value()) << round;
        ASSERT_EQ(next->type, FRAME_TYPE_TOKEN) << round;
        ASSERT_EQ(next->destination, 0) << round;
    }
}

// Station 2 after a silence: its window to generate the token begins at
// Tno_token + 2 Tslot (520 ms) and is two slots wide, so that a node whose
// step comes late still takes it.
TEST_F(MSTPNodeTest, LostTokenIsGeneratedInTheTwoSlotsOfTheOwnAddress)
{
    const struct
    {
        int silenceMs;
        bool generates;
    } rows[] = {{515, false}, {525, true}, {535, true}, {545, false}};
    for (const auto& row : rows)
    {
        StartAt(2, 3); // a fresh start each time
        clock.Advance(row.silenceMs);
        node.PollStep(); // the silence tells the token is lost
        EXPECT_EQ(RunUntil(Is(FRAME_TYPE_POLL_FOR_MASTER, 3), 0).has_value(), row.generates)
            << row.silenceMs << " ms";
    }
}

TEST_F(MSTPNodeTest, SendQueueRefusalsAndDuplicates)
{
    EXPECT_FALSE(node.Send(2, kNpdu.data(), 4)); // not running
    StartAt(1);
    EXPECT_FALSE(node.Send(2, nullptr, 4));
    EXPECT_FALSE(node.Send(2, kNpdu.data(), 0));
    Bytes big(502, 0x11);
    EXPECT_FALSE(node.Send(2, big.data(), 502)); // more than a frame carries
    EXPECT_EQ(node.QueuedFrames(), 0);
    EXPECT_TRUE(node.Send(2, big.data(), 501));
    EXPECT_TRUE(node.Send(2, big.data(), 501)); // same NPDU, same station: once
    EXPECT_EQ(node.QueuedFrames(), 1);
    EXPECT_TRUE(node.Send(3, big.data(), 501)); // same NPDU, other station: queued too
    EXPECT_EQ(node.QueuedFrames(), 2);
    for (int i = 2; i < kMSTPSendQueueSize; ++i)
    {
        uint8_t npdu[2] = {0x01, static_cast<uint8_t>(i)};
        ASSERT_TRUE(node.Send(4, npdu, 2)) << i;
    }
    uint8_t extra[2] = {0x01, 0xFF};
    EXPECT_FALSE(node.Send(4, extra, 2)); // the 101st
}

TEST_F(MSTPNodeTest, LargestNPDULeavesWholeAndOwnAddressGetsNothing)
{
    StartAt(1, 3);
    Bytes big(501, 0x22);
    ASSERT_TRUE(node.Send(2, big.data(), 501));
    line.Feed(MakeFrame(FRAME_TYPE_TOKEN, 1, 2));
    auto frame = RunUntil(Is(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 2), 5);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->raw.size(), 511u);
    EXPECT_TRUE(frame->headerOk && frame->dataOk);
    EXPECT_EQ(frame->data, big);

    uint32_t sentBefore = node.Sent_frame.load();
    node.SendFrame(FRAME_TYPE_TOKEN, 1, nullptr, 0);
    EXPECT_TRUE(line.TakeOutput().empty());
    EXPECT_EQ(node.Sent_frame.load(), sentBefore);
}

TEST_F(MSTPNodeTest, DataFrameToStationBelowNextStationMovesPollStation)
{
    StartAt(1, 10);
    node.NS = 5;
    node.SendFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 3, kNpdu.data(), 4);
    EXPECT_EQ(node.PS.load(), 3);
    node.SendFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 7, kNpdu.data(), 4);
    EXPECT_EQ(node.PS.load(), 3);
}

TEST_F(MSTPNodeTest, ReceiveBacklogRestartsTheNodeAndEmptiesTheQueue)
{
    StartAt(1, 3);
    ASSERT_TRUE(node.Send(2, kNpdu.data(), 4));
    line.Feed(MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, kNpdu));
    line.Feed(Bytes(150, 0x00));
    testing::internal::CaptureStdout();
    node.Poll();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("MSTP.FYI #035 - Not enough resources available"), std::string::npos);
    EXPECT_EQ(node.Resource_problems.load(), 1u);
    EXPECT_EQ(node.QueuedFrames(), 0);
    EXPECT_TRUE(line.input.empty());
    EXPECT_TRUE(node.IsRunning());
}

TEST_F(MSTPNodeTest, LineFailureStopsTheLoop)
{
    StartAt(1, 3);
    line.failed = true;
    node.Poll();
    EXPECT_FALSE(node.IsRunning());
    node.Stop();
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(MSTPNodeTest, StartFailsWithoutCallbackOrPort)
{
    SetTestTiming(node, 3);
    EXPECT_FALSE(node.StartNode(nullptr, 1, 38400, 1, 0, 0, nullptr));
    line.openResult = false;
    EXPECT_FALSE(node.StartNode(&Delivered::Callback, 1, 38400, 1, 0, 0, nullptr));
    EXPECT_FALSE(node.IsRunning());
}

TEST_F(MSTPNodeTest, SilenceTimerCountsFromTheLastReset)
{
    StartAt(1);
    node.ResetSilenceTimer();
    for (int i = 0; i < 1000; ++i)
        clock.now += std::chrono::microseconds(999);
    EXPECT_EQ(node.GetSilenceTimer(), 999u);
    EXPECT_EQ(node.GetSilenceTimer(), 999u); // reading does not add up
    node.ResetSilenceTimer();
    EXPECT_EQ(node.GetSilenceTimer(), 0u);
}

TEST_F(MSTPNodeTest, FrameLogHoldsReceivedOctetsAndTransmittedFrames)
{
    testfiles::TempDir dir;
    std::string path = dir.File("mstp_log.txt");
    StartAt(3, 3, 1, path.c_str());
    line.Feed(FromHex("00"));
    line.Feed(MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1));
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
    node.Stop();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "00 " + ToHex(MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1)) + " \nTX: " +
                              ToHex(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 3)) + " \nRX: ");
}

TEST_F(MSTPNodeTest, AFrameLogThatCannotBeOpenedIsLoggedWithItsReasonAndTheNodeRuns)
{
    testfiles::TempDir dir;
    const std::string saved = GetDebugLogPath();
    ASSERT_TRUE(SetDebugLogFolder(dir.File("log")));
    testfiles::WriteAll(dir.File("file"), "in the way");
    const std::string path = dir.File("file/mstp_log.txt");
    StartAt(3, 3, 1, path.c_str());
    EXPECT_TRUE(node.IsRunning());
    line.Feed(MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1));
    EXPECT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
    node.Stop();
    const std::string log = testfiles::ReadAll(GetDebugLogPath());
    if (const auto folder = std::filesystem::path(saved).parent_path(); !folder.empty())
        SetDebugLogFolder(folder.string());
    EXPECT_NE(log.find("MSTP: Frame log \"" + path + "\" cannot be opened: Not a directory"),
              std::string::npos)
        << log;
}

namespace
{

// The frame log in a folder of its own, its debug-log lines in another; the
// debug log and the limit are put back afterwards.
class MSTPFrameLogTest : public MSTPNodeTest
{
  protected:
    void SetUp() override
    {
        MSTPNodeTest::SetUp();
        saved = std::filesystem::path(GetDebugLogPath()).parent_path().string();
        ASSERT_TRUE(SetDebugLogFolder(dir.File("log")));
    }
    void TearDown() override
    {
        node.Stop();
        SetGrowingFileLimit(kGrowingFileLimit);
        SetDebugLogFolder(saved.empty() ? "." : saved);
    }

    // How often the debug log holds the text (its previous file too: the
    // limit bounds it as well).
    static size_t Logged(const std::string& text)
    {
        const std::string log =
            testfiles::ReadAll(PreviousFilePath(GetDebugLogPath())) + testfiles::ReadAll(GetDebugLogPath());
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    testfiles::TempDir dir;
    const std::string path = dir.File("mstp_log.txt");
    const std::string previous = dir.File("mstp_log.1.txt");
    // A token between two other stations: eight octets, 24 characters in the log.
    const Bytes token = MakeFrame(FRAME_TYPE_TOKEN, 6, 5);

  private:
    std::string saved;
};

} // namespace

TEST_F(MSTPFrameLogTest, AStartKeepsThePreviousRunsLogAndPastTheLimitItMovesBetweenFrames)
{
    testfiles::WriteAll(path, "the previous run");
    SetGrowingFileLimit(100); // passed by the fifth frame
    StartAt(3, 3, 1, path.c_str());
    EXPECT_EQ(testfiles::ReadAll(previous), "the previous run");
    for (int i = 0; i < 12; ++i)
        line.Feed(token);
    RunFor(20);
    node.Stop();
    // The log's own thread moves the file, and the node takes the new one over
    // at the first boundary after: where the files part depends on when that
    // thread is done. Whatever it is, the previous run's log is kept further
    // back, each file starts and ends between two frames, the first move came
    // after the fifth frame, and the files hold every frame once, in order.
    const std::string frame = ToHex(token) + " ";
    std::vector<std::string> files; // the oldest first, the current one last
    for (int generation = kKeptFiles; generation >= 1; --generation)
        if (std::filesystem::exists(KeptFilePath(path, generation)))
            files.push_back(testfiles::ReadAll(KeptFilePath(path, generation)));
    files.push_back(testfiles::ReadAll(path));
    ASSERT_GE(files.size(), 3u);
    EXPECT_EQ(files[0], "the previous run");
    std::string all;
    for (size_t i = 1; i < files.size(); ++i)
    {
        EXPECT_EQ(files[i].size() % frame.size(), 0u) << "file " + std::to_string(i) + ": " + files[i];
        all += files[i];
    }
    EXPECT_GE(files[1].size(), 5 * frame.size()) << files[1];
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += frame;
    EXPECT_EQ(all, twelve);
    // The debug log is bounded by the same small limit: the latest of the two lines is there.
    EXPECT_GE(Logged("MSTP: Frame log \"" + path + "\" passed 100 octets, kept as \"" + previous + "\""), 1u)
        << testfiles::ReadAll(GetDebugLogPath());
}

TEST_F(MSTPFrameLogTest, AnAnswerGoesToTheLineBeforeTheLogIsWrittenOrRolledOver)
{
    const Bytes poll = MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1);
    const Bytes answer = MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 3);
    // The limit passed by the poll read (24 characters), and by the answer's
    // TX line (34 more).
    for (const std::uintmax_t limit : {20u, 40u})
    {
        SCOPED_TRACE(limit);
        // A folder per row: each row's first open starts a run of its own.
        const std::string folder = dir.File(std::to_string(limit));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/mstp_log.txt";
        const std::string previous = folder + "/mstp_log.1.txt";
        SetGrowingFileLimit(limit);
        StartAt(3, 3, 1, path.c_str());
        bool rolledBeforeTheAnswer = false;
        line.onWrite = [&] { rolledBeforeTheAnswer = std::filesystem::exists(previous); };
        line.Feed(poll);
        ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
        line.onWrite = nullptr;
        EXPECT_FALSE(rolledBeforeTheAnswer);
        node.Stop();
        // Rolled over in the same step, once the answer was out: the kept file
        // holds the poll and the answer.
        EXPECT_EQ(testfiles::ReadAll(previous), ToHex(poll) + " \nTX: " + ToHex(answer) + " \nRX: ");
        EXPECT_EQ(testfiles::ReadAll(path), "");
    }
}

TEST_F(MSTPFrameLogTest, AFrameLogThatCannotBeWrittenIsToldOnce)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    std::filesystem::create_symlink("/dev/full", path);
    StartAt(3, 3, 1, path.c_str());
    // More than the stream's buffer holds, so that writes reach the full disk.
    for (int i = 0; i < 400; ++i)
        line.Feed(token);
    RunFor(410);
    node.Stop();
    EXPECT_EQ(Logged("MSTP: Frame log \"" + path + "\" cannot be written: No space left on device"), 1u)
        << testfiles::ReadAll(GetDebugLogPath());
}

TEST_F(MSTPFrameLogTest, AFullFolderIsToldOncePerSpellTheLogKeepsWholeFramesAndTheGapIsCounted)
{
    // Frames of about 1.5 kilobytes of text: none fits into the slack the log's
    // last page has when the folder runs full, while a token does, so that the
    // log could write it between two lost frames though the folder stays full.
    const Bytes big = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 6, 5, Bytes(501, 0xA5));
    const std::string frame = ToHex(big) + " ";
    const std::string disk = dir.File("disk");
    const std::string out = dir.File("out") + "/";
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(out);
    const std::string log = disk + "/mstp_log.txt";
    const std::string filler = disk + "/filler";
    // The frames lost in each spell: a big one, tokens that would fit, a big one.
    const std::vector<Bytes> lost = {big, token, token, token, big};
    TakeFileFailures(); // those of earlier tests
    const smalldisk::Outcome outcome =
        smalldisk::RunOnSmallDisk(disk, 64 * 1024,
                                  [&]
                                  {
                                      StartAt(3, 3, 1, log.c_str());
                                      // Frames written, then a spell of a full folder.
                                      for (const int written : {2, 3})
                                      {
                                          for (int i = 0; i < written; ++i)
                                              line.Feed(big);
                                          RunFor(written + 2);
                                          if (!smalldisk::Fill(filler))
                                              return 3;
                                          for (const Bytes& each : lost)
                                          {
                                              line.Feed(each);
                                              RunFor(2);
                                          }
                                          // The node's notes of the spell stand before what
                                          // is logged after it.
                                          node.ReportFrameLog();
                                          WriteDebugLog("the test frees the folder");
                                          std::filesystem::remove(filler);
                                      }
                                      line.Feed(big);
                                      RunFor(3);
                                      node.Stop();
                                      std::ofstream told(out + "told.txt");
                                      for (const FileFailure& failure : TakeFileFailures())
                                          told << failure.path << ": " << failure.reason << "\n";
                                      std::filesystem::copy_file(log, out + "mstp_log.txt");
                                      return 0;
                                  });
    if (outcome.status == smalldisk::kCannotMount)
        GTEST_SKIP() << "no small disk of the test's own: " << outcome.skipped;
    ASSERT_EQ(outcome.status, 0) << outcome.skipped;

    // Told on screen once per spell, with the file and the reason.
    EXPECT_EQ(testfiles::ReadAll(out + "told.txt"),
              log + ": No space left on device\n" + log + ": No space left on device\n");
    // The log holds the frames written, whole, one after the other.
    std::string written;
    for (int i = 0; i < 2 + 3 + 1; ++i)
        written += frame;
    const std::string kept = testfiles::ReadAll(out + "mstp_log.txt");
    EXPECT_EQ(kept.size(), written.size());
    EXPECT_TRUE(kept == written) << "the frames are not whole";
    // Each spell is noted once when it begins and the count of its lost frames
    // once when the folder has room again, in the order they happened.
    const std::string cannot = "MSTP: Frame log \"" + log + "\" cannot be written: No space left on device";
    const std::string again =
        "MSTP: Frame log \"" + log + "\" written again, 5 frame(s) lost since it could not be";
    const std::string freed = "the test frees the folder";
    EXPECT_EQ(Logged(cannot), 2u);
    EXPECT_EQ(Logged(again), 2u);
    EXPECT_EQ(Logged("written again"), 2u);
    const std::string debugLog = testfiles::ReadAll(GetDebugLogPath());
    std::vector<size_t> order;
    for (const std::string& line : {cannot, freed, again, cannot, freed, again})
        order.push_back(debugLog.find(line, order.empty() ? 0 : order.back() + 1));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.back() != std::string::npos) << debugLog;
}

TEST_F(MSTPFrameLogTest, TheLogRollsOverOnItsOwnThreadWhileTheNodeAnswersAPoll)
{
    const Bytes poll = MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1);
    const Bytes answer = MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 3);
    SetGrowingFileLimit(20); // passed by the first poll and its answer
    // The test's thread drives the node's steps: it is the node's thread.
    const std::thread::id nodeThread = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable wake;
    bool reached = false;
    bool onTheNodesThread = false;
    bool release = false;
    CMSTPFrameLog::SetRollHook(
        [&]
        {
            std::unique_lock<std::mutex> held(lock);
            reached = true;
            onTheNodesThread = std::this_thread::get_id() == nodeThread;
            wake.notify_all();
            // The roll is held until the node has answered the next poll (a
            // roll on the node's own thread cannot wait for that).
            if (!onTheNodesThread)
                wake.wait(held, [&] { return release; });
        });
    // Whatever fails, the roll is let go and the node stopped before the test's state goes.
    struct Release
    {
        std::function<void()> done;
        ~Release() { done(); }
    } letGo{[&]
            {
                {
                    const std::lock_guard<std::mutex> held(lock);
                    release = true;
                }
                wake.notify_all();
                node.Stop();
                CMSTPFrameLog::SetRollHook(nullptr);
            }};

    StartAt(3, 3, 1, path.c_str());
    line.Feed(poll);
    ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
    {
        std::unique_lock<std::mutex> held(lock);
        // A guard against a hang, not a measure of speed.
        ASSERT_TRUE(wake.wait_for(held, std::chrono::minutes(1), [&] { return reached; })) << "no roll";
    }
    EXPECT_FALSE(onTheNodesThread) << "the node's thread moved the file";
    // Mid-roll, the next poll is answered; it goes into the file being moved.
    line.Feed(poll);
    EXPECT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
    letGo.done();
    const std::string exchange = ToHex(poll) + " \nTX: " + ToHex(answer) + " \nRX: ";
    EXPECT_EQ(testfiles::ReadAll(previous), exchange + exchange);
    EXPECT_EQ(testfiles::ReadAll(path), "");
}

TEST_F(MSTPFrameLogTest, OneLogPerRunALineOpenedAgainOrANodeStartedAgainAddsToItWithALineAtEach)
{
    testfiles::WriteAll(path, "a crashed run");
    const Bytes poll = MakeFrame(FRAME_TYPE_POLL_FOR_MASTER, 3, 1);
    const std::string exchange =
        ToHex(poll) + " \nTX: " + ToHex(MakeFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1, 3)) + " \nRX: ";
    const std::string reopened = "\n-- Opened again: COM1, 38400 baud, station 3\n";
    // The ways the node is started again within a run, as the driver does it.
    const struct
    {
        const char* name;
        std::function<void()> stop;
        std::string logged; // what the log holds at the stop
    } ways[] = {
        {"the line hung up",
         [&]
         {
             line.failed = true;
             node.Poll();
             EXPECT_TRUE(node.LineFailed());
             node.Stop();
             line.failed = false;
         },
         "\n-- Line lost: hung up\n"},
        {"the settings started it again", [&] { node.Stop(); }, ""},
    };
    StartAt(3, 3, 1, path.c_str());
    std::string expected;
    for (int reopen = 0; reopen < 6; ++reopen)
    {
        const auto& way = ways[reopen % 2];
        SCOPED_TRACE(way.name);
        line.Feed(poll);
        ASSERT_TRUE(RunUntil(Is(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, 1), 3).has_value());
        way.stop();
        StartAt(3, 3, 1, path.c_str());
        expected += exchange + way.logged + reopened;
        EXPECT_EQ(testfiles::ReadAll(previous), "a crashed run");
    }
    node.Stop();
    EXPECT_EQ(testfiles::ReadAll(path), expected);
    EXPECT_FALSE(std::filesystem::exists(KeptFilePath(path, 2)));
}

TEST_F(MSTPFrameLogTest, WithAMasterThatSendsOnlyTokensTheLogGrowsByWholeFramesAndRollsAtItsLimit)
{
    // The scripted master at 2 passes the token straight back to the node at 1:
    // the node is never idle between two frames.
    constexpr std::uintmax_t kLimit = 1000;
    SetGrowingFileLimit(kLimit);
    ScriptedMaster master(2, 1);
    StartAt(1, 2, 1, path.c_str());
    std::string expected; // what the node read and wrote, as the log holds it
    auto write = [&](const Bytes& frame)
    {
        line.Feed(frame);
        expected += ToHex(frame) + " ";
    };
    int checked = 0;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The file at the path is a new one, or not yet past the limit (between the
    // move and the new file there is no file at the path).
    auto started = [&]
    {
        std::error_code noFile;
        const auto size = std::filesystem::file_size(path, noFile);
        return !noFile && size <= kLimit;
    };
    for (int ms = 0; ms < 5000 && master.Tokens() < 60; ++ms)
    {
        const int tokens = master.Tokens();
        node.PollStep();
        const Bytes out = line.TakeOutput();
        reader.Add(out.data(), out.size());
        while (const auto frame = reader.Next())
            expected += "\nTX: " + ToHex(frame->raw) + " \nRX: ";
        master.OnOctets(out.data(), out.size(), write);
        clock.Advance(1);
        // A file past the limit has been handed to the log's thread: the node
        // goes on (its clock stands still meanwhile) once that thread has
        // started the new file, so that the files roll over near the limit
        // however busy the machine. The guard is against a hang, not a measure.
        while (std::chrono::steady_clock::now() < guard && !started())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (master.Tokens() == tokens)
            continue;
        // The node's token is out: the frames up to it are on the disk. The
        // file is empty only where the log's thread has just started a new one.
        ++checked;
        const std::string now = testfiles::ReadAll(path);
        if (now.empty())
            EXPECT_TRUE(std::filesystem::exists(previous)) << "token " << tokens << ": nothing on the disk";
        else
            EXPECT_TRUE(now.ends_with(" \nRX: "))
                << "token " << tokens << ": " << now.substr(now.size() > 30 ? now.size() - 30 : 0);
        if (testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(checked, 60);
    node.Stop();
    // The master's last token was not read.
    const std::string unread = ToHex(Bytes(line.input.begin(), line.input.end())) + " ";
    ASSERT_TRUE(expected.ends_with(unread));
    expected.resize(expected.size() - unread.size());
    // Rolled over past the limit each time, never before; every file ends
    // between two frames, and together they hold every frame once, in order.
    std::string all;
    int kept = 0;
    for (int generation = kKeptFiles; generation >= 1; --generation)
        if (const std::string file = KeptFilePath(path, generation); std::filesystem::exists(file))
        {
            ++kept;
            const std::string text = testfiles::ReadAll(file);
            // Moved once it passed the limit (the node takes the new file over
            // at a boundary after the log's thread is done, a few frames later).
            EXPECT_GT(text.size(), kLimit) << file;
            EXPECT_TRUE(text.ends_with(" \nRX: ")) << file;
            all += text;
        }
    EXPECT_GE(kept, 2);
    EXPECT_LT(kept, kKeptFiles) << "the run's first file is no longer kept";
    all += testfiles::ReadAll(path);
    EXPECT_TRUE(all == expected) << all.size() << " octets logged, " << expected.size()
                                 << " read and written";
}

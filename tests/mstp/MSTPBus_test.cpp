// Our master node on pseudo-terminals with its own thread: against a
// scripted peer, and on a small bus of three masters joined by a hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <poll.h>
#include <thread>
#include <tuple>

#include "MSTPNodeFixture.h"
#include "ScriptedMaster.h"
#include "platform/SerialDevice.h"
#include "tests/TestTools.h"
#include "tests/xmlprofile/TestFiles.h"

using namespace mstptest;

namespace
{

// An NPDU that names its sender, receiver and number.
Bytes Payload(uint8_t from, uint8_t to, int n, bool expectsReply = false)
{
    return {0x01,
            static_cast<uint8_t>(expectsReply ? 0x04 : 0x00),
            from,
            to,
            static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n & 0xFF)};
}

std::vector<Bytes> DataOf(const std::vector<DeliveredFrame>& frames)
{
    std::vector<Bytes> out;
    for (const auto& f : frames)
        out.push_back(f.data);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Bytes> Sorted(std::vector<Bytes> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Feeds whatever the node wrote to the scripted peer, until done() or the
// time is up.
void RunPeer(PtyPair& pty, ScriptedMaster& peer, const std::function<bool()>& done, int maxMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    auto write = [&](const Bytes& out) { pty.Write(out); };
    while (std::chrono::steady_clock::now() < deadline && !done())
    {
        pollfd pfd{pty.master, POLLIN, 0};
        if (::poll(&pfd, 1, 5) > 0 && (pfd.revents & POLLIN))
        {
            Bytes in = pty.ReadAvailable();
            peer.OnOctets(in.data(), in.size(), write);
        }
    }
}

constexpr int kPeerTestCom = 201;
constexpr int kBusComA = 202;
constexpr int kBusComB = 203;

} // namespace

TEST(MSTPNodeOnPty, TokenDataRepliesAndBadFramesWithAScriptedPeer)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SetSerialDeviceOverride(kPeerTestCom, pty.slavePath);
    DeliveredTo<1>::Take();

    ScriptedMaster peer(2, 1);
    const Bytes p1 = Payload(2, 1, 1, true), p2 = Payload(2, 1, 2), p3 = Payload(2, 1, 3);
    Bytes badHeader = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, FromHex("01 00 AA"));
    badHeader[7] ^= 0xFF;
    Bytes badData = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, FromHex("01 00 BB"));
    badData.back() ^= 0x01;
    Bytes cutOff = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, FromHex("01 00 CC CC CC"));
    cutOff.resize(10);
    peer.Queue({MakeFrame(FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, 1, 2, p1), 0, true});
    peer.Queue({Cat({badHeader, MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, p2)})});
    peer.Queue({badData});
    peer.Queue({cutOff, 80});
    peer.Queue({MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 1, 2, p3)});

    CMSTPStack node;
    SetGenerousTiming(node, 2);
    ASSERT_TRUE(node.Start(&DeliveredTo<1>::Callback, kPeerTestCom, 38400, 1, 0, 0, nullptr));
    const Bytes n1 = Payload(1, 2, 1, true), n2 = Payload(1, 2, 2);
    ASSERT_TRUE(node.Send(2, n1.data(), static_cast<uint16_t>(n1.size())));
    ASSERT_TRUE(node.Send(2, n2.data(), static_cast<uint16_t>(n2.size())));

    RunPeer(
        pty, peer, [&] { return peer.Pending() == 0 && node.QueuedFrames() == 0 && peer.Tokens() > 20; },
        30000);
    // The last deliveries both ways, awaited rather than slept for.
    RunPeer(
        pty, peer, [&peer] { return DeliveredTo<1>::Count() >= 4 && peer.Received().size() >= 3; }, 5000);
    node.Stop();
    SetSerialDeviceOverride(kPeerTestCom, "");
    EXPECT_FALSE(node.IsRunning());
    EXPECT_FALSE(node.IsPortOpen());

    Bytes reply = Cat({n1, {0xEE}});
    EXPECT_EQ(DataOf(DeliveredTo<1>::Take()), Sorted({p1, p2, p3, reply}));
    EXPECT_EQ(node.Header_crc_error.load(), 1u);
    EXPECT_EQ(node.Data_crc_error.load(), 1u);
    std::vector<std::pair<int, Bytes>> atPeer;
    for (const LineFrame& f : peer.Received())
    {
        EXPECT_TRUE(f.headerOk && f.dataOk);
        atPeer.emplace_back(f.type, f.data);
    }
    std::vector<std::pair<int, Bytes>> expected = {{FRAME_TYPE_REPLY_POSTPONED, {}},
                                                   {FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY, n1},
                                                   {FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, n2}};
    std::sort(atPeer.begin(), atPeer.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(atPeer, expected);
}

TEST(MSTPNodeOnPty, HangUpStopsTheNodeCleanly)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SetSerialDeviceOverride(kPeerTestCom, pty.slavePath);
    CMSTPStack node;
    SetTestTiming(node, 2);
    ASSERT_TRUE(node.Start(&DeliveredTo<1>::Callback, kPeerTestCom, 38400, 1, 0, 0, nullptr));
    pty.CloseMaster();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (node.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(node.IsRunning());
    node.Stop();
    EXPECT_FALSE(node.IsPortOpen());
    SetSerialDeviceOverride(kPeerTestCom, "");
}

namespace
{

// One direction of the line into a node. A real line delivers octets at its
// baud rate, so a node never finds more waiting than arrived since it last
// looked; a hub thread that the machine held off the processor would otherwise
// hand a node everything it owes at once, a burst no RS-485 line can deliver
// (and one the node answers as a resource problem). What waits goes out at the
// line's rate, a few octets at once. Nor does a line pause inside a frame: a
// frame goes out whole, so that a hub held off between two parts of it cannot
// leave a gap the node takes for a frame given up.
class PacedLine
{
  public:
    PacedLine(PtyPair& to, int baud) : m_to(to), m_octetsPerSecond(baud / 10.0) {}

    void Add(const Bytes& octets) { m_waiting.insert(m_waiting.end(), octets.begin(), octets.end()); }

    void Pump()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        m_credit = std::min(kBurst, m_credit + seconds * m_octetsPerSecond);
        size_t count = 0;
        while (count < m_waiting.size())
        {
            const size_t next = WholeFrameFrom(count);
            if (next == 0)
                break; // the rest of a frame has not come yet
            // A frame longer than the burst goes once the burst is full.
            if (static_cast<double>(count + next) > m_credit && (count > 0 || m_credit < kBurst))
                break;
            count += next;
        }
        if (count == 0)
            return;
        m_to.Write(Bytes(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(count)));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(count));
        m_credit -= static_cast<double>(count);
    }

    bool Idle() const { return m_waiting.empty(); }

  private:
    static constexpr double kBurst = 16; // two tokens

    // The octets from `at` to the end of the frame that starts there (an octet
    // outside a frame on its own); 0 while the frame is not whole yet.
    size_t WholeFrameFrom(size_t at) const
    {
        const size_t left = m_waiting.size() - at;
        if (m_waiting[at] != 0x55 || (left >= 2 && m_waiting[at + 1] != 0xFF))
            return 1;
        if (left < 8)
            return 0;
        const size_t length = static_cast<size_t>(m_waiting[at + 5] << 8 | m_waiting[at + 6]);
        if (length > kMSTPMaxSendData)
            return 1; // no frame: the octets go on their own
        const size_t total = 8 + (length > 0 ? length + 2 : 0);
        return left >= total ? total : 0;
    }

    PtyPair& m_to;
    double m_octetsPerSecond;
    double m_credit = 0;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    Bytes m_waiting;
};

// Joins two nodes' pseudo-terminals and a scripted master into one line:
// what one station writes, the others receive. Records every frame.
class BusHub
{
  public:
    BusHub(PtyPair& a, PtyPair& b, ScriptedMaster& peer, int baud)
        : m_a(a), m_b(b), m_peer(peer), m_toA(a, baud), m_toB(b, baud)
    {
    }
    ~BusHub() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<LineFrame> Frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

  private:
    void Record(FrameReader& reader, const Bytes& octets)
    {
        reader.Add(octets.data(), octets.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        while (auto frame = reader.Next())
            m_frames.push_back(*frame);
    }

    void Run()
    {
        auto peerWrite = [this](const Bytes& out)
        {
            m_toA.Add(out);
            m_toB.Add(out);
            Record(m_fromPeer, out);
        };
        while (!m_stop)
        {
            pollfd fds[2] = {{m_a.master, POLLIN, 0}, {m_b.master, POLLIN, 0}};
            const bool ready = ::poll(fds, 2, 1) > 0;
            for (int i = 0; ready && i < 2; ++i)
            {
                if ((fds[i].revents & POLLIN) == 0)
                    continue;
                PtyPair& from = i == 0 ? m_a : m_b;
                Bytes octets = from.ReadAvailable();
                (i == 0 ? m_toB : m_toA).Add(octets);
                Record(i == 0 ? m_fromA : m_fromB, octets);
                m_peer.OnOctets(octets.data(), octets.size(), peerWrite);
            }
            m_toA.Pump();
            m_toB.Pump();
        }
    }

    PtyPair& m_a;
    PtyPair& m_b;
    ScriptedMaster& m_peer;
    PacedLine m_toA, m_toB;
    FrameReader m_fromA, m_fromB, m_fromPeer;
    std::mutex m_mutex;
    std::vector<LineFrame> m_frames;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void CheckWithTshark(const std::vector<LineFrame>& frames)
{
    testfiles::TempDir dir;
    std::string path = dir.File("mstp_bus.pcap");
    {
        PcapWriter pcap(path);
        ASSERT_TRUE(pcap.Ok());
        for (const LineFrame& f : frames)
            pcap.Add(f.raw);
    }
    auto lines = TsharkFields(path, kDissectedFields);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const LineFrame& f = frames[i];
        EXPECT_EQ(DissectionMismatch((*lines)[i], f.type, f.destination, f.source, f.data.size()), "")
            << "frame " << i << ": " << ToHex(f.raw);
    }
}

constexpr int kBusBaud = 76800;
// The usage time-out of the bus's timing (SetGenerousTiming), in milliseconds.
constexpr double kUsageTimeoutMs = 400;
// At the bus's baud rate, the time in which a node's input backlog limit fills.
constexpr double kBacklogFillsMs = 1000.0 * kMSTPReceiveBacklogLimit * 10 / kBusBaud;
// The time a token takes on the line: 8 octets of ten bits each.
constexpr double kTokenMs = 1000.0 * 8 * 10 / kBusBaud;
// The most rounds of the token the line allows in a second: the line into a node carries
// the two tokens of a round it did not pass itself.
constexpr double kRoundsPerSecondAtMost = 1000 / (2 * kTokenMs);
// The share of the rounds the line and the machine allow (see BusRun::RoundsAllowed)
// that a working ring reaches while every station sends: a station that drops passes
// costs the ring a usage time-out each time, and falls far below it.
constexpr double kWorkingRingShare = 0.25;

// What a run of the bus left behind: what each station was sent and got, the
// frames on the line and the nodes' counters.
struct BusRun
{
    std::vector<Bytes> toA, toB, toPeer;
    std::vector<Bytes> atA, atB, atPeer;
    std::vector<LineFrame> line;
    // The tokens the scripted master got while the stations sent, and for how long they sent.
    int ringTokens = 0;
    double ringSeconds = 0;
    // Each node's counters, its successor searches since the ring formed.
    struct Node
    {
        unsigned headerCrcErrors, dataCrcErrors, resourceProblems, successorsSought;
        int next;
    } a{}, b{};
    // The longest time the probe thread was held off the processor over the whole run,
    // and while the stations sent (the span whose rounds are judged).
    double holdOffMs = 0;
    double ringHoldOffMs = 0;

    double RoundsPerSecond() const { return ringSeconds > 0 ? ringTokens / ringSeconds : 0; }
    // The rounds a second the line and the machine allow: each of the round's three passes
    // takes a token's time on the line, the millisecond the hub waits between looks at it,
    // and as long as the machine held a waiting thread off while the stations sent, at
    // worst (one long hold costs the ring as much as many short ones).
    double RoundsAllowed() const
    {
        return std::min(kRoundsPerSecondAtMost, 1000 / (3 * (kTokenMs + 1 + ringHoldOffMs)));
    }
    bool Whole() const
    {
        return atA == Sorted(toA) && atB == Sorted(toB) && atPeer == Sorted(toPeer) && a.next == 2 &&
               b.next == 3 && a.resourceProblems == 0 && b.resourceProblems == 0 && a.successorsSought == 0 &&
               b.successorsSought == 0 && RoundsPerSecond() >= kWorkingRingShare * RoundsAllowed();
    }
    // The node restarts for an input backlog (each empties the node's queue and drops its
    // input) and the spells a node spent out of the ring, or "".
    std::string Events() const
    {
        std::string told;
        for (const auto& [name, node] : {std::pair{"station 1", a}, std::pair{"station 2", b}})
        {
            if (node.resourceProblems > 0)
                told += std::string(told.empty() ? "" : "; ") + name + " restarted " +
                        std::to_string(node.resourceProblems) +
                        " time(s) for an input backlog, dropping its queue and input";
            if (node.successorsSought > 0)
                told += std::string(told.empty() ? "" : "; ") + name + " sought a new successor " +
                        std::to_string(node.successorsSought) +
                        " time(s): the next station fell out of the ring";
        }
        return told;
    }
    // Whether the machine explains every event counted: a thread held off as long as the
    // line takes to fill a node's backlog (a node's thread may have been held off as
    // long), and for a successor search two usage time-outs (the token passed and passed
    // again without an answer).
    bool MachineExplainsEvents() const
    {
        const unsigned restarts = a.resourceProblems + b.resourceProblems;
        const unsigned searches = a.successorsSought + b.successorsSought;
        return restarts + searches > 0 && (restarts == 0 || holdOffMs >= kBacklogFillsMs) &&
               (searches == 0 || holdOffMs >= 2 * kUsageTimeoutMs);
    }
};

// Two of our nodes (stations 1 and 2) and a scripted master (station 3) on one line, each
// sending to the others for the given time; then every frame is awaited before the line stops.
void RunBus(int seconds, BusRun& run)
{
    PtyPair ptyA, ptyB;
    ASSERT_TRUE(ptyA.Ok() && ptyB.Ok());
    SetSerialDeviceOverride(kBusComA, ptyA.slavePath);
    SetSerialDeviceOverride(kBusComB, ptyB.slavePath);
    DeliveredTo<2>::Take();
    DeliveredTo<3>::Take();

    const HoldOffProbe probe;
    ScriptedMaster peer(3, 1);
    BusHub hub(ptyA, ptyB, peer, kBusBaud);
    hub.Start();
    CMSTPStack a, b;
    SetGenerousTiming(a, 3);
    SetGenerousTiming(b, 3);
    ASSERT_TRUE(a.Start(&DeliveredTo<2>::Callback, kBusComA, kBusBaud, 1, 0, 0, nullptr));
    ASSERT_TRUE(b.Start(&DeliveredTo<3>::Callback, kBusComB, kBusBaud, 2, 0, 0, nullptr));

    std::vector<Bytes>& toA = run.toA;
    std::vector<Bytes>& toB = run.toB;
    std::vector<Bytes>& toPeer = run.toPeer;
    // A producer that waits for room in the node's queue: a node whose thread the
    // machine held off empties it later.
    auto queue = [](CMSTPStack& node, uint8_t station, const Bytes& npdu, std::vector<Bytes>& expect)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!node.Send(station, npdu.data(), static_cast<uint16_t>(npdu.size())))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "station " << int(node.TS) << "'s queue had no room for 30 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        expect.push_back(npdu);
    };
    // The ring forms once the line has been silent for Tno_token.
    for (int i = 0; i < 6000 && peer.Tokens() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(peer.Tokens(), 0);
    const int tokensAtStart = peer.Tokens();
    // The ring is judged from here: what happened while it formed is not its working.
    const unsigned soughtAtStart[] = {a.Find_new_successor.load(), b.Find_new_successor.load()};
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n)
    {
        queue(a, 2, Payload(1, 2, n), toB);
        queue(b, 1, Payload(2, 1, n), toA);
        queue(b, 3, Payload(2, 3, n), toPeer);
        if (n % 3 == 0)
        {
            Bytes request = Payload(1, 3, n, true);
            queue(a, 3, request, toPeer);
            toA.push_back(Cat({request, {0xEE}}));
        }
        Bytes fromPeer = Payload(3, n % 2 ? 1 : 2, n, n % 2 == 0);
        peer.Queue({MakeFrame(n % 2 ? FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY
                                    : FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY,
                              n % 2 ? 1 : 2, 3, fromPeer),
                    0, n % 2 == 0});
        (n % 2 ? toA : toB).push_back(fromPeer);
        if (::testing::Test::HasFatalFailure())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    run.ringTokens = peer.Tokens() - tokensAtStart;
    const auto ringEnd = std::chrono::steady_clock::now();
    run.ringSeconds = std::chrono::duration<double>(ringEnd - start).count();
    run.ringHoldOffMs = probe.LongestMsBetween(start, ringEnd);
    // Every frame sent must arrive: wait for the last deliveries (or the deadline), not for a fixed time.
    auto dataAtPeer = [&peer]
    {
        std::vector<Bytes> data;
        for (const LineFrame& f : peer.Received())
            if (f.type == FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY ||
                f.type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY)
                data.push_back(f.data);
        return data;
    };
    auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < drainEnd &&
           (a.QueuedFrames() > 0 || b.QueuedFrames() > 0 || peer.Pending() > 0 ||
            DeliveredTo<2>::Count() < toA.size() || DeliveredTo<3>::Count() < toB.size() ||
            dataAtPeer().size() < toPeer.size()))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    hub.Stop();
    a.Stop();
    b.Stop();
    SetSerialDeviceOverride(kBusComA, "");
    SetSerialDeviceOverride(kBusComB, "");

    run.atA = DataOf(DeliveredTo<2>::Take());
    run.atB = DataOf(DeliveredTo<3>::Take());
    run.atPeer = Sorted(dataAtPeer());
    run.line = hub.Frames();
    run.holdOffMs = probe.LongestMs();
    for (auto [node, out, sought] :
         {std::tuple{&a, &run.a, soughtAtStart[0]}, std::tuple{&b, &run.b, soughtAtStart[1]}})
        *out = {node->Header_crc_error.load(), node->Data_crc_error.load(), node->Resource_problems.load(),
                node->Find_new_successor.load() - sought, node->NS.load()};
    for (CMSTPStack* node : {&a, &b})
        std::cout << "node " << int(node->TS) << ": lost " << node->Lost_token << " generate "
                  << node->Generate_token << " resend " << node->Resend_token << " successor "
                  << node->Find_new_successor << " sent token " << node->Sent_token << " recv token "
                  << node->Recv_token << " not for us " << node->Recv_frame_not_for_us << " eaten "
                  << node->Eat_an_octel << " resource " << node->Resource_problems << " recv bytes "
                  << node->Recv_bytes << "\n";
    std::cout << "tokens at the scripted master while the stations sent: " << run.ringTokens << " in "
              << run.ringSeconds << " s (the line and the machine allow "
              << run.RoundsAllowed() * run.ringSeconds << "), frames on the line: " << run.line.size()
              << ", the probe thread held off up to " << run.ringHoldOffMs << " ms while the stations sent, "
              << run.holdOffMs << " ms in the whole run\n";
}

} // namespace

TEST(MSTPBus, TokenCirculatesAmongThreeMastersWithDataBothWaysAndNoLostFrame)
{
    BusRun run;
    RunBus(3, run);
    if (HasFatalFailure())
        return;
    // A node restarted for a backlog, or one that left the ring for a spell, loses or
    // delays frames: the machine's doing only where it held a thread of the test's own
    // off as long as the event takes.
    const std::string events = run.Events();
    if (!run.Whole() && run.MachineExplainsEvents())
        QUARROW_SKIP_OUTSIDE_CI("machine too loaded: " << events << " (a thread of the test was held off "
                                                       << run.holdOffMs << " ms)");
    const std::string told =
        events + " (a thread of the test held off up to " + std::to_string(run.holdOffMs) + " ms)";
    EXPECT_EQ(run.atA, Sorted(run.toA)) << told;
    EXPECT_EQ(run.atB, Sorted(run.toB)) << told;
    EXPECT_EQ(run.atPeer, Sorted(run.toPeer)) << told;
    for (const BusRun::Node& node : {run.a, run.b})
    {
        EXPECT_EQ(node.headerCrcErrors, 0u);
        EXPECT_EQ(node.dataCrcErrors, 0u);
        EXPECT_EQ(node.resourceProblems, 0u) << told;
        EXPECT_EQ(node.successorsSought, 0u) << told;
    }
    EXPECT_GE(run.RoundsPerSecond(), kWorkingRingShare * run.RoundsAllowed())
        << "the token went round " << run.ringTokens << " times in " << run.ringSeconds
        << " s, a thread of the test held off up to " << run.ringHoldOffMs << " ms meanwhile; " << told;
    EXPECT_EQ(run.a.next, 2) << told;
    EXPECT_EQ(run.b.next, 3) << told;
}

// The frames our nodes put on a shared line, read by an independent dissector.
TEST(MSTPBus, FramesOnTheLineDissectAsTheyWereWritten)
{
    QUARROW_REQUIRE_PROGRAM("tshark", "the frames on the line are not dissected");
    BusRun run;
    RunBus(1, run);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(run.line.empty());
    CheckWithTshark(run.line);
}

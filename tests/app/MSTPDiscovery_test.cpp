// Discovery over MS/TP, end to end: the program, headless, as master station 1 on a
// pseudo-terminal pair whose far end is station 2, the simulated device answering through
// our own responder. That device honours each request's maximum APDU as a device
// without segmentation does, and carries no frame longer than an MS/TP frame holds.
#include "tests/TestTools.h"
#include "tests/app/DiscoveryTestSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/mstp/ScriptedMaster.h"

#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/Destination.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "mstp/MSTPStack.h"
#include "platform/SerialDevice.h"
#include "tools/DeviceSimulator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using roadtest::RoadTest;

namespace
{

constexpr int kCom = 214;
constexpr uint8_t kOwnStation = 1;
constexpr uint8_t kDeviceStation = 2;
constexpr int kAnalogInputs = 100;      // an object list too long for one 480-octet answer
constexpr double kUsageTimeoutMs = 400; // the fixture's timing

// Where the APDU starts in an NPDU; 0 for a network message or a header cut short.
size_t ApduOffset(const mstptest::Bytes& npdu)
{
    if (npdu.size() < 2 || npdu[0] != 0x01 || (npdu[1] & 0x80) != 0)
        return 0;
    size_t at = 2;
    for (const uint8_t present : {0x20, 0x08}) // destination, then source network and address
        if ((npdu[1] & present) != 0)
            at = at + 3 > npdu.size() ? npdu.size() : at + 3 + npdu[at + 2];
    if ((npdu[1] & 0x20) != 0)
        ++at; // hop count
    return at < npdu.size() ? at : 0;
}

// The device on station 2: each request goes to the simulator as the BACnet/IP
// datagram it would be, and its answer comes back as the reply frame.
class RingDevice
{
  public:
    // Requests arrive as BACnet/IP datagrams would; an answer longer than the request
    // accepts is refused with Abort segmentation-not-supported (by the responder, or
    // here for the simulator's own answers), and one longer than a frame is dropped.
    explicit RingDevice(const DeviceSimulator::Options& options) : m_sim(options) {}

    mstptest::Bytes Answer(const mstptest::LineFrame& frame)
    {
        const size_t total = frame.data.size() + 4;
        mstptest::Bytes datagram = {0x81, 0x0A, static_cast<uint8_t>(total >> 8),
                                    static_cast<uint8_t>(total)};
        datagram.insert(datagram.end(), frame.data.begin(), frame.data.end());
        std::string line;
        const mstptest::Bytes answer = m_sim.Handle(datagram.data(), datagram.size(), line);
        if (answer.size() <= 4)
            return {};
        const mstptest::Bytes npdu(answer.begin() + 4, answer.end());

        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t at = ApduOffset(frame.data);
        if (at != 0 && (frame.data[at] >> 4) == 0 && frame.data.size() > at + 2) // a confirmed request
        {
            const uint8_t code = frame.data[at + 1] & 0x0F;
            m_codes.push_back(code);
            static constexpr size_t kAccepted[] = {50, 128, 206, 480, 1024, 1476};
            const size_t accepted = code < std::size(kAccepted) ? kAccepted[code] : 0;
            if (npdu.size() - ApduOffset(npdu) > accepted)
            {
                ++m_aborts; // abort, server, segmentation not supported
                return {0x01, 0x00, 0x71, frame.data[at + 2], 0x04};
            }
        }
        const size_t answerAt = ApduOffset(npdu);
        if (answerAt != 0 && npdu.size() == answerAt + 3 && npdu[answerAt] == 0x71 &&
            npdu[answerAt + 2] == 0x04)
            ++m_aborts; // the responder itself refused an answer too long for the claim
        if (npdu.size() > kMSTPMaxSendData)
        {
            ++m_dropped;
            return {};
        }
        return npdu;
    }

    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    int Aborts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_aborts;
    }
    int Dropped()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dropped;
    }

  private:
    DeviceSimulator m_sim;
    std::mutex m_mutex;
    std::vector<int> m_codes; // the maximum-APDU code of each confirmed request
    int m_aborts = 0;         // answers refused as too long for the request's claim
    int m_dropped = 0;
};

class MSTPDiscoveryTest : public RoadTest
{
  protected:
    void SetUp() override
    {
        std::memcpy(savedTiming, theSettings.mstpTiming, sizeof savedTiming);
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(pty.Ok());
        SetSerialDeviceOverride(kCom, pty.slavePath);
        withMSTP = true;
        theSettings.iMSTPCommPort = kCom;
        theSettings.iMSTPBaudRate = 38400;
        theSettings.iMSTPMacAddress = kOwnStation;
        // Silences long enough for threads on a busy machine, two stations. The
        // window in which the node generates the lost token is two address slots
        // wide: a second, so that a node whose thread comes late still takes it
        // (one that missed it would wait Tno_token + 254 slots).
        const int32_t timing[AppSettings::kMSTPTimingWords] = {
            100, 1500, 1000, 1, 50, 2, 1, 1, 500, 20, static_cast<int32_t>(kUsageTimeoutMs), 1000};
        std::memcpy(theSettings.mstpTiming, timing, sizeof timing);
        peer.SetAnswerer([this](const mstptest::LineFrame& f) { return device.Answer(f); });
        peerThread = std::thread([this] { mstptest::ServeOnPty(pty, peer, stopPeer); });
    }

    void TearDown() override
    {
        stopPeer = true;
        if (peerThread.joinable())
            peerThread.join();
        std::memcpy(theSettings.mstpTiming, savedTiming, sizeof savedTiming);
        SetSerialDeviceOverride(kCom, "");
        RoadTest::TearDown();
    }

    // Our node's successor searches since `before`. A search follows a token passed
    // twice to the scripted master with no answer for a usage time-out each time: a
    // search the scripted master's own lateness does not explain (see
    // ScriptedMasterExplains) is our node's doing, and fails the test.
    uint32_t SoughtSince(uint32_t before)
    {
        const uint32_t sought = theMSTPStack.Find_new_successor - before;
        EXPECT_TRUE(ScriptedMasterExplains(sought))
            << "the node sought a new successor " << sought
            << " time(s), though the scripted master answered " << LateTokenAnswers()
            << " token(s) only after two usage time-outs (at worst in " << peer.LongestTokenAnswerMs()
            << " ms)";
        return sought;
    }
    // The tokens the scripted master's thread answered only after two usage time-outs:
    // each may have cost one search, no more (the master answers the search's poll and
    // takes the token again).
    int LateTokenAnswers() { return peer.TokenAnswersAtLeast(2 * kUsageTimeoutMs); }
    // Whether the scripted master's lateness accounts for that many searches.
    bool ScriptedMasterExplains(uint32_t searches)
    {
        return searches <= static_cast<uint32_t>(LateTokenAnswers());
    }

    static DeviceSimulator::Options DeviceOptions()
    {
        DeviceSimulator::Options o;
        o.instance = 2002;
        o.analogInputs = kAnalogInputs;
        return o;
    }

    mstptest::PtyPair pty;
    RingDevice device{DeviceOptions()};
    mstptest::ScriptedMaster peer{kDeviceStation, kOwnStation};
    std::atomic<bool> stopPeer{false};
    std::thread peerThread;
    int32_t savedTiming[AppSettings::kMSTPTimingWords] = {};
};

TEST_F(MSTPDiscoveryTest, RequestsClaimWhatAFrameCarriesAndTheFallBacksReadTheDeviceWhole)
{
    theSettings.bEnableReadObjectIndex = 1;
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    const uint32_t soughtBefore = theMSTPStack.Find_new_successor;
    Run(
        [&](CQuarrowDlg& main)
        {
            EXPECT_TRUE(main.OnDiscover(true, {}, true));
            EXPECT_FALSE(main.IsBusy());

            const std::vector<int> codes = device.Codes();
            ASSERT_FALSE(codes.empty()) << DebugLog();
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), std::ssize(codes))
                << "a confirmed request claimed more than 480 octets";
            EXPECT_GT(device.Aborts(), 0) << "no answer was too long: the fall-backs went untried";
            EXPECT_EQ(device.Dropped(), 0);

            const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet MSTP");
            const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", 0);
            const ui::TreeItem dev = FindChildByNumber(main.Tree(), network, "device", 2002);
            ASSERT_TRUE(dev) << DebugLog();
            // A node that passed the token and heard nothing for two usage time-outs
            // (the scripted master's thread held off the processor that long) polls for
            // a successor, and drops a frame that comes meanwhile: an answer lost so
            // leaves its object out of the tree.
            std::vector<int> missing;
            for (int i = 1; i <= kAnalogInputs; ++i)
                if (!FindChildByText(main.Tree(), dev,
                                     "analog_input: " + std::to_string(i) + "  (AI-" + std::to_string(i) +
                                         ")"))
                    missing.push_back(i);
            const uint32_t sought = SoughtSince(soughtBefore);
            // The device's "all" answer was too long: beyond its required properties
            // the optional ones reach the tree too.
            const std::string description = ChildText(main, dev, "description");
            const std::string location = ChildText(main, dev, "location");
            const bool incomplete = !missing.empty() ||
                                    description != "description: Simulated BACnet/IP device" ||
                                    location != "location: Test bench";
            if (incomplete && sought > 0 && ScriptedMasterExplains(sought))
                QUARROW_SKIP_OUTSIDE_CI(
                    "machine too loaded: the node sought a new successor "
                    << sought << " time(s), the scripted master answered " << LateTokenAnswers()
                    << " token(s) only after two usage time-outs, and analog input(s) "
                    << ::testing::PrintToString(missing) << " or the device's description or location ("
                    << description << ", " << location << ") went unanswered");
            EXPECT_EQ(description, "description: Simulated BACnet/IP device")
                << "successors sought " << sought;
            EXPECT_EQ(location, "location: Test bench") << "successors sought " << sought;
            for (int i = 1; i <= kAnalogInputs; ++i)
            {
                const std::string name = "AI-" + std::to_string(i);
                const ui::TreeItem object = FindChildByText(
                    main.Tree(), dev, "analog_input: " + std::to_string(i) + "  (" + name + ")");
                ASSERT_TRUE(object) << name << "; successors sought " << sought << ", tokens resent "
                                    << theMSTPStack.Resend_token.load() << ", restarts "
                                    << theMSTPStack.Resource_problems.load();
                EXPECT_EQ(ChildText(main, object, "object_name"), "object_name: " + name);
                EXPECT_TRUE(FindChildByName(main.Tree(), object, "present_value")) << name;
            }
            for (const char* object :
                 {"analog_output: 2  (AO-2)", "binary_input: 2  (BI-2)", "binary_value: 2  (BV-2)"})
                EXPECT_TRUE(FindChildByText(main.Tree(), dev, object)) << object;
        });
}

// The program's waits last as long on the test clock as on the real one while frames
// keep ending its turns early: the ring's tokens on MS/TP, and datagrams on BACnet/IP.
TEST_F(MSTPDiscoveryTest, TheProgramsWaitsLastTheirTimeWhileTrafficEndsItsTurnsEarly)
{
    const mstptest::HoldOffProbe probe;
    Run(
        [&](CQuarrowDlg& main)
        {
            // The ring forms within a second on an idle machine. It is given 30 s of the
            // time a thread of the test's own ran when ready (what the machine held it off
            // is added to the wait), up to five minutes.
            const auto since = std::chrono::steady_clock::now();
            const auto unheldMs = [&]
            {
                const double elapsedMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
                        .count();
                return elapsedMs - probe.HeldMsSince(since);
            };
            const bool formed = PollUntil(
                                    main, [&] { return peer.Tokens() > 0 || unheldMs() >= 30000; }, 300000) &&
                                peer.Tokens() > 0;
            ASSERT_TRUE(formed)
                << "the ring did not form in "
                << std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count()
                << " s, of which a thread of the test was held off " << probe.HeldMsSince(since) / 1000
                << " s";
            std::atomic<bool> stop{false};
            std::thread datagrams(
                [&]
                {
                    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
                    sockaddr_in to{};
                    to.sin_family = AF_INET;
                    to.sin_port = htons(port);
                    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    const uint8_t noise[4] = {0x81, 0x0A, 0x00, 0x04}; // a BVLC header with no NPDU
                    while (!stop)
                    {
                        ::sendto(fd, noise, sizeof noise, 0, reinterpret_cast<const sockaddr*>(&to),
                                 sizeof to);
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    ::close(fd);
                });
            const auto start = std::chrono::steady_clock::now();
            main.WaitSeconds(2);
            const auto took = std::chrono::steady_clock::now() - start;
            stop = true;
            datagrams.join();
            EXPECT_GE(took, std::chrono::seconds(2))
                << "a two-second wait passed in "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        });
}

// Whether a frame carries a confirmed request with that service choice.
bool IsConfirmedRequest(const mstptest::LineFrame& frame, uint8_t service)
{
    const size_t at = ApduOffset(frame.data);
    return at != 0 && (frame.data[at] >> 4) == 0 && frame.data.size() > at + 3 &&
           frame.data[at + 3] == service;
}

bool IsWriteRequest(const mstptest::LineFrame& frame)
{
    return IsConfirmedRequest(frame, 15);
}

// A read of a device object's identifier for the wildcard instance: the last of an
// identity check's reads.
bool IsWildcardIdentityRead(const mstptest::LineFrame& frame)
{
    static constexpr uint8_t kWildcard[] = {0x0C, 0x02, 0x3F, 0xFF, 0xFF, 0x19, 0x4B};
    return IsConfirmedRequest(frame, 12) &&
           std::search(frame.data.begin(), frame.data.end(), std::begin(kWildcard), std::end(kWildcard)) !=
               frame.data.end();
}

bool IsIdentityReadOrWhoIs(const mstptest::LineFrame& frame)
{
    const size_t at = ApduOffset(frame.data);
    const bool whoIs =
        at != 0 && frame.data.size() > at + 1 && (frame.data[at] >> 4) == 1 && frame.data[at + 1] == 8;
    return whoIs || IsConfirmedRequest(frame, 12);
}

// A request given up while the other master held the token is taken off the node's
// queue before the operator is told: the token comes afterwards, and the request
// never reaches the line. (One the node was writing as it was given up is on the line
// before the operator is told; the node's own count of the frames it wrote tells those
// apart from frames the scripted master's thread read late.) First a write (the device named itself, then the
// other master kept the token), then the identity check of a device the book no longer holds there.
TEST_F(MSTPDiscoveryTest, ARequestGivenUpWhileTheNodeHadNoTokenNeverReachesTheLine)
{
    theSettings.requestTimeout = 2;
    Run(
        [&](CQuarrowDlg& main)
        {
            // The ring forms first (on a loaded machine a node may need a lost-token
            // round or two): the waits for the line are generous.
            EXPECT_TRUE(main.WhoIs(0, 2002, 2002, true, NETWORK_BACNET_MSTP));
            ui::TreeItem dev;
            ASSERT_TRUE(PollUntil(
                main,
                [&]
                {
                    const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet MSTP");
                    const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", 0);
                    return bool(dev = FindChildByNumber(main.Tree(), network, "device", 2002));
                },
                30000))
                << DebugLog();
            BACnetTreeObject record = Describe(main, dev);
            record.type = ItemObjectProperty;
            record.objectType = 1; // analog_output
            record.objectInstance = 1;
            record.property = 85;
            ui::ListControl& errors = main.ErrorList().List();

            struct Step
            {
                const char* what;
                std::function<void()> holdToken;
                const char* told;
                std::function<bool(const mstptest::LineFrame&)> given;
            };
            const std::vector<Step> steps = {
                {"a write", [&] { peer.HoldTokenAfterAnswering(IsWildcardIdentityRead); },
                 "Request timed out", IsWriteRequest},
                {"an identity check",
                 [&]
                 {
                     main.AddressBook().ForgetLink(NETWORK_BACNET_MSTP);
                     peer.HoldToken(true);
                     ASSERT_TRUE(PollUntil(
                         main, [&] { return peer.HoldsToken(); }, 30000));
                 },
                 kDeviceNotFoundText, IsIdentityReadOrWhoIs},
            };
            for (const Step& step : steps)
            {
                SCOPED_TRACE(step.what);
                step.holdToken();
                const int rowsBefore = errors.GetItemCount();
                EXPECT_FALSE(main.WriteProperts(&record, 8, 0, true)); // NULL at priority 8
                ASSERT_EQ(errors.GetItemCount(), rowsBefore + 1);
                EXPECT_EQ(errors.GetItemText(0, 2), step.told) << errors.GetItemText(0, 3);
                EXPECT_EQ(theMSTPStack.QueuedFrames(), 0);
                EXPECT_TRUE(peer.HoldsToken());
                // The data frames our node writes from here on: the scripted master
                // may read a frame written before the operator was told only later.
                const uint32_t writtenBefore = theMSTPStack.Sent_frame_with_data;

                // The token goes round again: the node has it twice before the check.
                const int tokensBefore = peer.Tokens();
                peer.HoldToken(false);
                EXPECT_TRUE(PollUntil(
                    main, [&] { return peer.Tokens() >= tokensBefore + 2; }, 30000));
                // Every frame the node wrote before it passed the token was read before
                // the token: the last ones with data are those written since the operator
                // was told (the node writes only to station 2 or to all, as it does here).
                const uint32_t writtenSince = theMSTPStack.Sent_frame_with_data - writtenBefore;
                std::vector<mstptest::LineFrame> fromNode;
                for (const mstptest::LineFrame& f : peer.Received())
                    if (f.source == kOwnStation && !f.data.empty())
                        fromNode.push_back(f);
                ASSERT_GE(fromNode.size(), writtenSince);
                for (size_t i = fromNode.size() - writtenSince; i < fromNode.size(); ++i)
                    EXPECT_FALSE(step.given(fromNode[i]))
                        << "a request reached the line after it was given up";
            }
            EXPECT_NE(errors.GetItemText(1, 3).find("the device may still carry it out"), std::string::npos)
                << errors.GetItemText(1, 3);
        });
}

// The operator's Discover from the item current at start (a note at the top of the
// tree) with both links enabled: the devices of each link are read, bacnet-sim's on
// BACnet/IP as well as the one on MS/TP.
TEST_F(MSTPDiscoveryTest, TheOperatorsDiscoverFromANoteReadsTheDevicesOfEveryLink)
{
    StartSim();
    const discoverytest::BroadcastRelay relay(port, {"127.0.0.2"});
    ASSERT_TRUE(relay.Ready()) << "cannot bind the relay's sockets";
    theSettings.bEnableReadObjectIndex = 1;
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    const uint32_t soughtBefore = theMSTPStack.Find_new_successor;
    Run(
        [&](CQuarrowDlg& main)
        {
            // The standing notes at the top, as at start; both devices in the tree below
            // them already (an earlier Who-Is). The window's tree makes its first item
            // current: the first note.
            main.UpdateFYINotes();
            EXPECT_TRUE(main.WhoIs(0, 0, HCWBACnetAPI::kMaxDeviceInstance, true));
            ASSERT_TRUE(PollUntil(main,
                                  [&] {
                                      return FindChildByText(main.Tree(), {}, "BACnet IP") &&
                                             FindChildByText(main.Tree(), {}, "BACnet MSTP");
                                  }))
                << DebugLog();
            const ui::TreeItem first = main.Tree().GetRootItem();
            BACnetTreeObject note;
            note.TreeItemToObject(&main.Tree(), first);
            ASSERT_TRUE(first && note.type == ItemFyiNote) << "no note at the top";
            main.Tree().SelectItem(first);
            h.ExpectDialog(
                CComandDiscoveryDlg::kCaption,
                [&](ui::Dialog& d)
                {
                    h.RunFor(ui::Millis(1));
                    d.GetItem<ui::CheckBox>(CComandDiscoveryDlg::IDC_DISCOVER_DEVICE_PROPERTIES)->SetCheck(1);
                    h.Click(d, ui::IDOK);
                });
            main.OnBnClickedDiscover();
            EXPECT_FALSE(main.IsBusy());
            struct Link
            {
                const char* root;
                uint32_t instance;
            };
            for (const Link link : {Link{"BACnet IP", 1001}, Link{"BACnet MSTP", 2002}})
            {
                SCOPED_TRACE(link.root);
                const ui::TreeItem root = FindChildByText(main.Tree(), {}, link.root);
                const ui::TreeItem network = FindChildByNumber(main.Tree(), root, "Network", 0);
                const ui::TreeItem dev = FindChildByNumber(main.Tree(), network, "device", link.instance);
                ASSERT_TRUE(dev) << DebugLog();
                // As in the discovery above: answers lost while the node sought a successor.
                const uint32_t sought = link.instance == 2002 ? SoughtSince(soughtBefore) : 0;
                if (ChildText(main, dev, "object_name").empty() && sought > 0 &&
                    ScriptedMasterExplains(sought))
                    QUARROW_SKIP_OUTSIDE_CI("machine too loaded: the node sought a new successor "
                                            << sought << " time(s), the scripted master answered "
                                            << LateTokenAnswers()
                                            << " token(s) only after two usage time-outs, and the device's"
                                            << " properties went unanswered");
                EXPECT_EQ(ChildText(main, dev, "object_name"), "object_name: Simulated Device")
                    << "successors sought " << sought << ", tokens resent "
                    << theMSTPStack.Resend_token.load();
                EXPECT_EQ(ChildText(main, dev, "location"), "location: Test bench");
                // Over MS/TP the device was read in parts, and its note says so still.
                EXPECT_EQ(bool(FindChildFyiNote(main.Tree(), dev, kFyiRequiredProperties)),
                          link.instance == 2002);
            }
        });
}

} // namespace

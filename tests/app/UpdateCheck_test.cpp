// The main window's update check (automatic and on command) and the usage
// statistics at exit, headless, against a loopback service with scripted replies:
// the notes at the top of the tree, the boxes, timer 3 and what the report holds.
#include "WebTestSupport.h"

#include <climits>
#include <optional>

namespace
{

using webtest::Reply;
using webtest::WebWindowFixture;

// The update request and the statistics report both carry this right after their action, and both
// are compared as whole bodies, so a changed version has to be changed here too.
constexpr const char* kProductPart = "product=Quarrow&productv=2.01aB";

class UpdateCheckTest : public WebWindowFixture
{
};

// One row gives the state before the check, the scripted reply and the state expected afterwards.
// The rows are filled by position, so a new or moved field shifts every row of the table.
struct CheckCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    bool automatic;
    uint8_t autoUpdate;
    int32_t interval;                  // autoUpdateTime before
    bool withService;                  // a service address is built in
    std::vector<unsigned> notesBefore; // at the top of the tree
    std::optional<Reply> reply;        // none: no request may be made
    std::vector<unsigned> notesAfter;
    std::vector<unsigned> openedNotes;   // notes opened as with a double click
    std::vector<unsigned> boxes;         // FYI boxes
    // Also the interval expected in the settings afterwards; with none, the interval must stay as
    // it was.
    std::optional<int32_t> timerSeconds; // timer 3 afterwards (none: off)
};

// GoogleTest finds this by argument type and prints the row's name in failures instead of its raw
// bytes.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// The interval rows sit on both sides of the floor: 600 is raised to 1800, while 1801 stays. A
// reply of "OK" states neither outcome and counts as a failure, like a request that gets no
// answer.
const CheckCase kChecks[] = {
    {"AutomaticWithAutoUpdateOffDoesNothing",
     true,
     0,
     3600,
     true,
     {4},
     std::nullopt,
     {4},
     {},
     {},
     std::nullopt},
    {"AutomaticNoUpdateRemovesNotesAndRaisesTheInterval",
     true,
     1,
     600,
     true,
     {4, 5},
     Reply{"Status: no update"},
     {},
     {},
     {},
     1800},
    {"AutomaticKeepsAnIntervalAbove1800",
     true,
     1,
     1801,
     true,
     {},
     Reply{"Status: no update"},
     {},
     {},
     {},
     1801},
    {"ManualNoUpdateShowsFyi18AndRemovesAnOldFyi4",
     false,
     1,
     3600,
     true,
     {4},
     Reply{"Status: no update"},
     {},
     {},
     {18},
     3600},
    {"UpdateAddsAndOpensFyi4AndRemovesFyi5",
     true,
     1,
     3600,
     true,
     {5},
     Reply{"Status: update"},
     {4},
     {4},
     {},
     3600},
    {"ASecondUpdateFindsTheNoteAlreadyThere",
     false,
     1,
     3600,
     true,
     {4},
     Reply{"Status: update"},
     {4},
     {4},
     {},
     3600},
    {"ManualFailureOpensFyi5", false, 1, 3600, true, {}, Reply{"OK"}, {5}, {5}, {}, 3600},
    {"AutomaticFailureOnlyAddsFyi5", true, 1, 3600, true, {}, Reply{"", 0, true}, {5}, {}, {}, 3600},
    {"ManualWithAutoUpdateOffStartsNoTimer",
     false,
     0,
     3600,
     true,
     {},
     Reply{"Status: no update"},
     {},
     {},
     {18},
     std::nullopt},
    {"AutomaticWithoutServiceIsSkipped", true, 1, 3600, false, {}, std::nullopt, {}, {}, {}, std::nullopt},
    {"ManualWithoutServiceShowsFyi5", false, 1, 3600, false, {}, std::nullopt, {5}, {5}, {}, 3600},
};

class Checks : public UpdateCheckTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(Checks, ShowTheOutcomeAndSetTimer3)
{
    const CheckCase& c = GetParam();
    theSettings.autoUpdate = c.autoUpdate;
    theSettings.autoUpdateTime = c.interval;
    if (!c.withService)
        theWebServiceClient.SetConfig({"", "", ""});
    for (unsigned n : c.notesBefore)
        theMainWindowSeams.addTopFYINote(n);
    // Rows without a reply leave the queue empty, and the request count below must then be 0.
    if (c.reply)
        server.Push(*c.reply);
    // A timer already running at 5 s makes both outcomes visible: a row without a timer shows that
    // the check stopped it, and a row with one cannot pass on the old period.
    main->SetTimer(kTimerUpdateCheck, 5000);

    main->CheckForUpdates(c.automatic);

    EXPECT_EQ(server.RequestCount(), c.reply ? 1u : 0u);
    if (c.reply)
    {
        EXPECT_EQ(server.Requests().at(0).body, std::string("action=checkforupdates&") + kProductPart);
    }
    EXPECT_EQ(TopNotes(), c.notesAfter);
    std::vector<std::string> expectedOpened;
    for (unsigned n : c.openedNotes)
        expectedOpened.push_back(webtest::NoteTitle(n) + " - note");
    EXPECT_EQ(openedNotes, expectedOpened);
    EXPECT_EQ(fyis, c.boxes);
    EXPECT_EQ(h.GetContext().HasTimer(*main, kTimerUpdateCheck), c.timerSeconds.has_value());
    if (c.timerSeconds)
    {
        EXPECT_EQ(theSettings.autoUpdateTime, *c.timerSeconds);
        // The due time is measured from the test's clock, so 3600 s must give exactly 3600000 ms.
        // The LL keeps the product in 64 bits.
        EXPECT_EQ(*h.GetContext().NextTimerDue() - h.GetClock().Now(), ui::Millis(*c.timerSeconds * 1000LL));
    }
    else
    {
        EXPECT_EQ(theSettings.autoUpdateTime, c.interval);
    }
    EXPECT_FALSE(main->IsBusy());
    EXPECT_TRUE(opened.empty()); // the browser opens only from the note's own box
}

INSTANTIATE_TEST_SUITE_P(Update, Checks, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase>& info)
                         { return std::string(info.param.name); });

// While it waits the window is busy with the check's status text; the busy state
// found is restored.
CQuarrowDlg* g_watched = nullptr;
std::vector<std::pair<bool, std::string>> g_seen;
// The idle callback is a plain function without a context argument, so the window and the samples
// are passed through globals.
int WatchWindow()
{
    if (g_watched != nullptr)
        g_seen.emplace_back(g_watched->IsBusy(), g_watched->GetItem<ui::Edit>(IDC_STATUS)->GetWindowText());
    return 0;
}

TEST_F(UpdateCheckTest, TheWindowIsBusyDuringTheCheckAndGetsItsBusyStateBack)
{
    g_watched = main.get();
    g_seen.clear();
    theWebServiceClient.SetIdleCallback(&WatchWindow);
    // Starting idle shows that the check releases the busy state; starting busy shows that it
    // restores what it found instead of just clearing it.
    for (const bool busyBefore : {false, true})
    {
        main->SetBusy(busyBefore);
        server.Push(Reply{"Status: no update", 200});
        main->CheckForUpdates(true);
        // Without a single sample the callback never ran during the wait, and back() on an empty
        // vector would be undefined.
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.back(), (std::pair<bool, std::string>{true, "Checking for updates..."}));
        EXPECT_EQ(main->IsBusy(), busyBefore);
        // Keeps the second pass from succeeding on samples of the first.
        g_seen.clear();
    }
    // The global outlives the fixture's window, so it must not go on pointing at it.
    g_watched = nullptr;
}

TEST_F(UpdateCheckTest, ALongIntervalDoesNotOverflow)
{
    theSettings.autoUpdateTime = 5000000; // 5e9 ms does not fit 32 bits
    server.Push(Reply{"Status: no update"});
    main->CheckForUpdates(true);
    EXPECT_EQ(theSettings.autoUpdateTime, 5000000);
    ASSERT_TRUE(h.GetContext().HasTimer(*main, kTimerUpdateCheck));
    // The period stops at 4294967295 ms, about 49.7 days. Cut to 32 bits, 5000000000 would wrap to
    // 705032704 ms and the check would come after about 8 days. The setting itself keeps its full
    // value.
    EXPECT_EQ(*h.GetContext().NextTimerDue() - h.GetClock().Now(), ui::Millis(UINT_MAX));
}

TEST_F(UpdateCheckTest, TheMenuCommandIsAnOperatorsCheck)
{
    server.Push(Reply{"Status: no update"});
    main->OnHelpCheckforupdates();
    // The box for "no update" appears only for a manual check, so it tells the two kinds apart.
    EXPECT_EQ(fyis, std::vector<unsigned>{18});
    EXPECT_NE(DebugLog().find("OnHelpCheckforupdates()"), std::string::npos);
}

// ---- usage statistics ----

std::time_t g_now = 0;
// Reads g_now at each call; the tests set g_now before they install this as the time source.
std::time_t FakeNow()
{
    return g_now;
}

struct StatisticsCase
{
    const char* name;
    int secondsRun;
    bool ip, eth, mstp;
    // Message type to number received; a type left out counts as 0.
    std::map<int, uint64_t> counts;
    std::string sent; // after the product part; empty: nothing is sent
};

void PrintTo(const StatisticsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The keys come in byte order, capitals before small letters, so "end" follows "PDU". Names and
// values are percent-encoded: "MSTP:Baud" becomes MSTP%3ABaud. A counter at 0 leaves no key: {0,
// 0} and {8, 0} are absent from the third row, while {3, 1} gives PDU%3Acomplex=1.
const StatisticsCase kStatistics[] = {
    {"NineSecondsSendNothing", 9, true, false, false, {{0, 4}}, ""},
    {"TenSecondsSendTheFourKeys",
     10,
     false,
     false,
     false,
     {},
     "&OS=Linux%206.1.0%20%231%20SMP&end=1700000010&pcap_version=libpcap%20version%201.10.3&start="
     "1700000000"},
    {"CountersAboveZeroAndTheLinks",
     3600,
     true,
     true,
     true,
     {{0, 0}, {3, 1}, {5, 7}, {8, 0}},
     "&Eth=1&IP=1&MSTP=1&MSTP%3ABaud=76800&MSTP%3AMAC=9&MSTP%3APort=2&OS=Linux%206.1.0%20%231%20SMP"
     "&PDU%3Acomplex=1&PDU%3Aerror=7&end=1700003600&pcap_version=libpcap%20version%201.10.3&start="
     "1700000000"},
    {"EveryMessageType",
     60,
     false,
     false,
     false,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}},
     "&OS=Linux%206.1.0%20%231%20SMP&PDU%3Aabort=8&PDU%3Acomplex=4&PDU%3Aconfirmed=1&PDU%3Aerror=6"
     "&PDU%3Areject=7&PDU%3Asegment=5&PDU%3Asimple=3&PDU%3Aunconfirmed=2&PDU%3Aunknown=9&end=1700000060"
     "&pcap_version=libpcap%20version%201.10.3&start=1700000000"},
};

class UsageStatistics : public UpdateCheckTest, public ::testing::WithParamInterface<StatisticsCase>
{
};

TEST_P(UsageStatistics, AreSentOnceTheRunLastedTenSeconds)
{
    const StatisticsCase& c = GetParam();
    // What start-up hands over.
    theWebServiceClient.SetStatistic("pcap_version", "libpcap version 1.10.3");
    theWebServiceClient.SetStatistic("OS", "Linux 6.1.0 #1 SMP");
    // The base equals the "start" value the rows expect, so 3600 seconds give end=1700003600.
    g_now = 1700000000 + c.secondsRun;
    theWebServiceClient.SetTimeSource(&FakeNow);
    theSettings.bEnabledBACnetIP = c.ip;
    theSettings.bEnabledBACnetEth = c.eth;
    theSettings.bEnabledBACnetMSTP = c.mstp;
    // Set for every row, yet only a row with MSTP enabled may report baud rate, port and MAC.
    theSettings.iMSTPBaudRate = 76800;
    theSettings.iMSTPCommPort = 2;
    theSettings.iMSTPMacAddress = 9;
    const std::map<int, uint64_t> counts = c.counts;
    // The map is captured by value, so the callback stays valid after this test's locals are gone.
    theMainWindowSeams.receivedMessages = [counts](int type)
    {
        const auto it = counts.find(type);
        return it == counts.end() ? uint64_t{0} : it->second;
    };
    // Queued for the nine-second row too, so that its request count of 0 comes from the short run
    // and not from a missing reply.
    server.Push(Reply{"Status: pass"});

    main->SendUsageStatistics();

    if (c.sent.empty())
    {
        EXPECT_EQ(server.RequestCount(), 0u);
        return;
    }
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests().at(0).body, std::string("action=stats&") + kProductPart + c.sent);
}

INSTANTIATE_TEST_SUITE_P(Exit, UsageStatistics, ::testing::ValuesIn(kStatistics),
                         [](const ::testing::TestParamInfo<StatisticsCase>& info)
                         { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, AStatisticsReportThatFailsIsLost)
{
    // A run of 100 seconds is past the ten-second limit, so the report is really attempted.
    g_now = 1700000100;
    theWebServiceClient.SetTimeSource(&FakeNow);
    server.Push(Reply{"", 0, true});
    main->SendUsageStatistics(); // returns after the time-out; nothing to show
    // Exactly one request: the failed report is not tried again.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(fyis.empty());
}

} // namespace

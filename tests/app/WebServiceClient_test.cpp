// The web-service client against a service the test runs on loopback with scripted
// replies: each operation's request byte for byte and its result code, the browser
// addresses, a slow, silent or oversized service, a late reply, the end of the
// client during a request, feedback text that arrives as typed, and a build without
// a service address that sends nothing.
#include "app/web/HttpClient.h"
#include "app/web/WebServiceClient.h"
#include "platform/DesktopOpen.h"
#include "platform/PacketCapture.h"
#include "tests/platform/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

using httptest::FormFields;
using httptest::LoopbackHttpServer;
using httptest::NoProxy;
using httptest::Reply;

// Incremented by CountIdle and atomic, so it can be read safely whichever thread makes the call.
// SetUp zeroes it, so a count above zero comes from the running test.
std::atomic<int> g_idleCalls{0};
int CountIdle()
{
    ++g_idleCalls;
    return 0;
}

// A factory that yields no client; the NoHttpClient row expects -6 from it and no request at the
// server.
std::unique_ptr<CHttpClient> NoClient(const std::string&, const HttpLimits&)
{
    return nullptr;
}

// The product part of each request body, matching the name and version that SetUp hands to the
// client. The two must change together.
constexpr const char* kProduct = "product=Quarrow&productv=2.01aB";

// waitMs limits how long the caller waits and totalMs how long the HTTP transfer may run. The
// connect limit is the total capped at 1000 ms: Timing(3000, 1500) gives 1000 ms to connect,
// Timing(700, 4000) also 1000 ms. Which of the two arguments is smaller decides whether the
// transfer or the caller gives up first.
CWebServiceClient::Timing Timing(int waitMs, int totalMs)
{
    CWebServiceClient::Timing t;
    t.replyWait = std::chrono::milliseconds(waitMs);
    t.http.connectTimeout = std::chrono::milliseconds(std::min(totalMs, 1000));
    t.http.totalTimeout = std::chrono::milliseconds(totalMs);
    return t;
}

class WebClientTest : public ::testing::Test
{
  public:
    // Puts the client in a known state. The statistics are cleared and "start" is set to a fixed
    // value because a new client fills it with the current time, which would make the request
    // bodies unpredictable. The HTTP limit of 1500 ms lies below the 3000 ms wait, so by default
    // the transfer ends before the caller gives up.
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok());
        client.SetProduct("Quarrow", "2.01aB");
        client.SetConfig({server.Address(), "QuarrowTest/1.0", Installer()});
        client.SetTiming(Timing(3000, 1500));
        client.SetIdleCallback(&CountIdle);
        client.ClearStatistics();
        client.SetStatistic("start", "1700000000");
        g_idleCalls = 0;
        // Records the target instead of starting a browser. The function holds a pointer to this
        // fixture, so TearDown has to remove it before the fixture is gone.
        SetDesktopOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
    }
    void TearDown() override { SetDesktopOpener({}); }

    std::string Installer() const
    {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + "/download/Installer_Quarrow.exe";
    }

    // The order matters: members are built top down and destroyed in reverse. The proxy guard is
    // in place before the server and client exist, and the client, whose destructor joins its
    // worker, ends while the server can still answer.
    NoProxy noProxy;
    LoopbackHttpServer server;
    CWebServiceClient client;
    std::vector<std::string> opened;
};

// ---- one table: every operation, its request and its result ----

struct OperationCase
{
    const char* name;
    // Receives the fixture, so a row can change the product, configuration or statistics just
    // before the call it tests.
    std::function<int(WebClientTest&)> run;
    // Queued in this order before run is called; rows that must not reach the server leave it
    // empty.
    std::vector<Reply> replies;
    int expected;
    std::string body; // the request body; empty: nothing may be sent
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name in place of
// a dump of the object's bytes.
void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

int Check(WebClientTest& t)
{
    return t.client.CheckForUpdates();
}
int Statistics(WebClientTest& t)
{
    return t.client.SendStatistics();
}
// The message is captured by value because the returned function sits in the table long after the
// argument has gone.
std::function<int(WebClientTest&)> Feedback(const std::string& message)
{
    return [message](WebClientTest& t) { return t.client.SendFeedback(message); };
}

// These three strings must stay above kOperations: the table copies them during static
// initialisation, which runs in order of definition within one source file.
const std::string kCheck = std::string("action=checkforupdates&") + kProduct;
const std::string kFeedback = std::string("action=sendfeedback&") + kProduct + "&message=";
const std::string kStats = std::string("action=stats&") + kProduct;

// Results seen here: 1 passed, 2 no update, 3 update, -3 no reply, -4 empty reply, -5 a reply with
// no expected status, -6 no HTTP client, -7 message empty or too long, -8 no statistics, -9
// product name or version missing. The NUL row gives its length, 2 + 1 + 14 = 17, since the string
// would otherwise stop at "OK". The 700 blanks pass the length limit as typed but become 2100
// characters once each is "%20".
const OperationCase kOperations[] = {
    {"CheckNoUpdate", Check, {Reply{"Status: no update"}}, 2, kCheck},
    {"CheckNoUpdateInsideAPage", Check, {Reply{"<html><p>Status: no update</p></html>"}}, 2, kCheck},
    {"CheckUpdate", Check, {Reply{"Status: update"}}, 3, kCheck},
    {"CheckOtherText", Check, {Reply{"OK"}}, -5, kCheck},
    {"CheckEmptyReply", Check, {Reply{""}}, -4, kCheck},
    {"CheckServiceError", Check, {Reply{"Internal error", 0, false, 500}}, -5, kCheck},
    {"CheckReplyCutAtNul", Check, {Reply{std::string("OK\0Status: update", 17)}}, -5, kCheck},
    {"FeedbackPass", Feedback("Hello world"), {Reply{"Status: pass"}}, 1, kFeedback + "Hello%20world"},
    {"FeedbackRefused", Feedback("Hello"), {Reply{"Status: fail"}}, -5, kFeedback + "Hello"},
    {"FeedbackEmptyReply", Feedback("Hello"), {Reply{""}}, -4, kFeedback + "Hello"},
    {"FeedbackEmptyMessage", Feedback(""), {}, -7, ""},
    {"Feedback2048Characters",
     Feedback(std::string(2048, 'a')),
     {Reply{"Status: pass"}},
     1,
     kFeedback + std::string(2048, 'a')},
    {"Feedback2049Characters", Feedback(std::string(2049, 'a')), {}, -7, ""},
    {"FeedbackEncodedBeyondTheBuffer", Feedback(std::string(700, ' ')), {}, -7, ""},
    {"StatisticsOnlyStart", Statistics, {Reply{"Status: pass"}}, 1, kStats + "&start=1700000000"},
    {"StatisticsInKeyOrder",
     [](WebClientTest& t)
     {
         // Set out of order on purpose. The body lists keys in byte order, capitals before small
         // letters: OS, PDU:confirmed, pcap_version, start. Keys are encoded like values, so the
         // colon becomes %3A.
         t.client.SetStatistic("pcap_version", "libpcap version 1.10.3");
         t.client.SetStatistic("OS", "Linux 6.1.0-18-amd64 #1 SMP");
         t.client.SetStatisticNumber("PDU:confirmed", 3);
         return t.client.SendStatistics();
     },
     {Reply{"Status: pass"}},
     1,
     kStats +
         "&OS=Linux%206.1.0-18-amd64%20%231%20SMP&PDU%3Aconfirmed=3&pcap_version=libpcap%20version%201.10.3"
         "&start=1700000000"},
    {"StatisticsRefused", Statistics, {Reply{"Status: no"}}, -5, kStats + "&start=1700000000"},
    {"StatisticsNothingToSend",
     [](WebClientTest& t)
     {
         // Also removes the "start" entry from SetUp, which would otherwise be enough to send.
         t.client.ClearStatistics();
         return t.client.SendStatistics();
     },
     {},
     -8,
     ""},
    {"NoHttpClient",
     [](WebClientTest& t)
     {
         t.client.SetHttpClientFactory(&NoClient);
         return t.client.CheckForUpdates();
     },
     {},
     -6,
     ""},
    {"NoProductForTheCheck",
     [](WebClientTest& t)
     {
         // A name without a version counts as no product; the next row tests the reverse.
         t.client.SetProduct("Quarrow", "");
         return t.client.CheckForUpdates();
     },
     {},
     -9,
     ""},
    {"NoProductForFeedback",
     [](WebClientTest& t)
     {
         t.client.SetProduct("", "2.01aB");
         return t.client.SendFeedback("x");
     },
     {},
     -9,
     ""},
    {"NoProductForStatistics",
     [](WebClientTest& t)
     {
         t.client.SetProduct("", "");
         return t.client.SendStatistics();
     },
     {},
     -9,
     ""},
    {"NoServiceListening",
     [](WebClientTest& t)
     {
         // Port 1 is expected to have no listener, so the connection fails. The body is empty in
         // this row because the test's own server must see nothing.
         t.client.SetConfig({"http://127.0.0.1:1/script/mcp/", "", ""});
         return t.client.CheckForUpdates();
     },
     {},
     -3,
     ""},
};

class Operations : public WebClientTest, public ::testing::WithParamInterface<OperationCase>
{
};

// The replies are queued before the operation runs, so the server has its answer ready when the
// request arrives.
TEST_P(Operations, SendTheirRequestAndJudgeTheReply)
{
    const OperationCase& c = GetParam();
    for (const Reply& r : c.replies)
        server.Push(r);
    EXPECT_EQ(c.run(*this), c.expected);
    const auto requests = server.Requests();
    // An empty body means the operation must fail before sending. The early return is needed
    // because there is no request to look into below.
    if (c.body.empty())
    {
        EXPECT_TRUE(requests.empty());
        return;
    }
    // An assertion that stops the test, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/script/mcp/");
    // The server's header map is looked up by lower-case names; at() throws if the header is
    // absent, which also fails the test.
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "QuarrowTest/1.0");
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Web, Operations, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<OperationCase>& info)
                         { return std::string(info.param.name); });

// ---- the browser ----

TEST_F(WebClientTest, BrowserPagesOpenOnlyHttpAddresses)
{
    const std::string service = server.Address();
    EXPECT_EQ(client.OpenReferral(), 1);
    EXPECT_EQ(client.OpenHelp(7), 1);
    EXPECT_EQ(client.OpenInstallerDownload(), 1);
    // The installer address is empty here, so the download gives -2 although the service address
    // is good.
    client.SetConfig({"https://example.invalid/script/mcp/", "", ""});
    EXPECT_EQ(client.OpenReferral(), 1); // https is as good as http
    EXPECT_EQ(client.OpenInstallerDownload(), -2);
    client.SetConfig({"ftp://example.invalid/script/mcp/", "", "file:///etc/passwd?http://x"});
    EXPECT_EQ(client.OpenReferral(), -2);
    EXPECT_EQ(client.OpenInstallerDownload(), -2);
    // The ftp address is still set, yet the result is now -9 and not -2: the product is checked
    // before the address.
    client.SetProduct("", "");
    EXPECT_EQ(client.OpenReferral(), -9);
    // Four entries for seven calls: the refused ones left none. The installer address is opened as
    // configured, with no product added.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          service + "?action=referral&" + kProduct,
                          service + "?action=help&" + kProduct + "&helpid=7",
                          Installer(),
                          std::string("https://example.invalid/script/mcp/?action=referral&") + kProduct,
                      }));
    EXPECT_EQ(server.RequestCount(), 0u);
}

// ---- a service that does not answer as it should ----

struct SlowCase
{
    const char* name;
    Reply reply;
};

void PrintTo(const SlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadService : public WebClientTest, public ::testing::WithParamInterface<SlowCase>
{
};

// The HTTP time-out or the reply cap ends the request with -3 before the caller's
// wait runs out, and the window was kept painted meanwhile.
TEST_P(BadService, EndsInNoReplyWithinTheTimeOut)
{
    server.Push(GetParam().reply);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.CheckForUpdates(), -3);
    // 3000 ms is the caller's wait from SetUp; the transfer limit of 1500 ms should have ended the
    // request well before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
    EXPECT_EQ(server.RequestCount(), 1u);
    // The next request is answered normally.
    server.Push(Reply{"Status: no update"});
    EXPECT_EQ(client.CheckForUpdates(), 2);
}

// The late reply comes at 2500 ms, past the 1500 ms limit. The huge one is 14 + 102400 bytes and
// starts with a valid status, so judging a truncated body would give 3 instead of -3.
INSTANTIATE_TEST_SUITE_P(Web, BadService,
                         ::testing::Values(SlowCase{"ReplyAfterTheTimeOut", Reply{"Status: update", 2500}},
                                           SlowCase{"Silent", Reply{"", 0, true}},
                                           SlowCase{"HugeBody",
                                                    Reply{"Status: update" + std::string(100 * 1024, ' ')}}),
                         [](const ::testing::TestParamInfo<SlowCase>& info)
                         { return std::string(info.param.name); });

TEST_F(WebClientTest, TheIdleCallbackRunsWhileTheRequestWaits)
{
    // The 300 ms delay gives the waiting loop time to call back, yet stays well under the 1500 ms
    // limit.
    server.Push(Reply{"Status: no update", 300});
    EXPECT_EQ(client.CheckForUpdates(), 2);
    EXPECT_GT(g_idleCalls.load(), 0);
}

// A worker that outlives its caller's wait is never answered for a later request:
// the next request refuses to start while it runs, and once it has ended its late
// reply is gone.
TEST_F(WebClientTest, ALateReplyIsNeverTakenForALaterRequest)
{
    // Reverses the usual order: the caller leaves after 700 ms while the transfer may run for 4000
    // ms, so the worker is still busy when the call returns.
    client.SetTiming(Timing(700, 4000));
    server.Push(Reply{"Status: update", 2500});
    server.Push(Reply{"Status: no update"});
    EXPECT_EQ(client.CheckForUpdates(), -3); // gave up at 0.7 s
    EXPECT_EQ(client.CheckForUpdates(), -3); // the first still runs until 2.5 s
    // The refused call sent nothing, so the "no update" reply is still queued for the third call.
    EXPECT_EQ(server.RequestCount(), 1u);
    // Polls for up to about 5 s, 500 times 10 ms, until the server has finished the delayed
    // exchange.
    for (int i = 0; i < 500 && server.Finished() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Finished(), 1u);
    EXPECT_EQ(client.CheckForUpdates(), 2); // its own answer, not the late "update"
    EXPECT_EQ(server.RequestCount(), 2u);
    // Three calls but two workers: the refused one started none.
    EXPECT_EQ(client.WorkersStarted(), 2);
}

TEST_F(WebClientTest, AClientEndedDuringARequestWaitsForItsWorker)
{
    // Held by pointer so that the test chooses when the destructor runs and can time it.
    auto local = std::make_unique<CWebServiceClient>();
    local->SetProduct("Quarrow", "2.01aB");
    local->SetConfig({server.Address(), "", ""});
    // The call gives up at 300 ms, the reply comes at 1500 ms and the transfer limit is 3000 ms,
    // so the destructor finds the worker still waiting.
    local->SetTiming(Timing(300, 3000));
    server.Push(Reply{"Status: pass", 1500});
    EXPECT_EQ(local->CheckForUpdates(), -3);
    const auto started = std::chrono::steady_clock::now();
    local.reset(); // joins the worker, which still waits for its reply
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_LT(ended - started, std::chrono::milliseconds(3500));
    // The server closes the connection a moment after the client has read the reply.
    for (int i = 0; i < 500 && server.Finished() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Finished(), 1u);
    // The reply went out before the client was gone: it was waited for, not left to a
    // worker that outlived it.
    EXPECT_LT(server.LastReplySentAt(), ended);
}

// ---- what the service receives ----

TEST_F(WebClientTest, FeedbackArrivesAsTyped)
{
    // The literal is split before "c" and "d" because both are hex digits and would be read as
    // part of the preceding \x escape. "50%25" shows whether a percent sign already in the text
    // survives without being decoded twice.
    const std::string typed = "a&b=c+d 100% sure; 50%25\nnext line: \xC3\xBCn\xC3\xAF"
                              "c\xC3\xB8"
                              "d\xC3\xA9 \xE2\x82\xAC ~-._";
    server.Push(Reply{"Status: pass"});
    ASSERT_EQ(client.SendFeedback(typed), 1);
    const auto fields = FormFields(server.Requests().at(0).body);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"action", "sendfeedback"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"product", "Quarrow"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"productv", "2.01aB"}));
    ASSERT_EQ(fields[3].first, "message");
    // The service undoes its own two substitutions.
    std::string message = fields[3].second;
    // The client sends a line break as "<br>" and a percent sign as "__p__", so neither original
    // character may be left after form decoding: "50%25" arrives as "50__p__25".
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(message.find('%'), std::string::npos);
    // Each pass replaces one marker with text that cannot form a new one, so the loop ends. The
    // typed text contains neither marker, which makes the reversal exact.
    for (size_t at; (at = message.find("<br>")) != std::string::npos;)
        message.replace(at, 4, "\n");
    for (size_t at; (at = message.find("__p__")) != std::string::npos;)
        message.replace(at, 5, "%");
    EXPECT_EQ(message, typed);
}

struct EncodeCase
{
    const char* name;
    std::string text;
    std::string encoded;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Needs no server or client, so it does not build on WebClientTest.
class Encoding : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(Encoding, KeepsUnreservedCharactersAndEncodesTheRest)
{
    EXPECT_EQ(EncodeQueryText(GetParam().text), GetParam().encoded);
}

// The limit applies to the encoded text: 682 ampersands become 682 * 3 = 2046 characters and fit,
// 683 become 2049 and give an empty string. A result of 2048 is still accepted. Too long and empty
// input both return an empty string, so the result alone does not tell them apart. A line break is
// first turned into "<br>", whose brackets are then encoded.
INSTANTIATE_TEST_SUITE_P(
    Web, Encoding,
    ::testing::Values(EncodeCase{"Empty", "", ""}, EncodeCase{"Unreserved", "Az09-._~", "Az09-._~"},
                      EncodeCase{"Reserved", "a&b=c+d/e?f#g", "a%26b%3Dc%2Bd%2Fe%3Ff%23g"},
                      EncodeCase{"Blank", "a b", "a%20b"}, EncodeCase{"LineBreak", "a\nb", "a%3Cbr%3Eb"},
                      EncodeCase{"CarriageReturnKept", "a\r\n", "a%0D%3Cbr%3E"},
                      EncodeCase{"Percent", "100%", "100__p__"}, EncodeCase{"NonAscii", "\xC3\xBC", "%C3%BC"},
                      EncodeCase{"Longest", std::string(2048, 'x'), std::string(2048, 'x')},
                      EncodeCase{"TooLong", std::string(2049, 'x'), ""},
                      EncodeCase{"EncodedTooLong", std::string(683, '&'), ""},
                      EncodeCase{"EncodedJustFits", std::string(682, '&'),
                                 []
                                 {
                                     std::string s;
                                     for (int i = 0; i < 682; ++i)
                                         s += "%26";
                                     return s;
                                 }()}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// ---- a build without a service ----

TEST_F(WebClientTest, WithoutAServiceAddressNothingIsSentOrOpened)
{
    // Not given a configuration, so it carries the one built in. The fixture's browser recorder is
    // still installed and would catch an address it opened.
    CWebServiceClient built;
    if (!built.Config().serviceAddress.empty())
        GTEST_SKIP() << "this build names a service address";
    EXPECT_TRUE(built.Config().installerAddress.empty());
    built.SetProduct("Quarrow", "2.01aB");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(built.CheckForUpdates(), -3);
    EXPECT_EQ(built.SendFeedback("hello"), -3);
    EXPECT_EQ(built.SendStatistics(), -3);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000)); // at once
    EXPECT_EQ(built.OpenReferral(), -2);
    EXPECT_EQ(built.OpenHelp(1), -2);
    EXPECT_EQ(built.OpenInstallerDownload(), -2);
    // The three -3 results came without a worker, which is why they return at once.
    EXPECT_EQ(built.WorkersStarted(), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(server.RequestCount(), 0u);
    // "start" is the time the client was made.
    EXPECT_NEAR(static_cast<double>(built.GetStatisticNumber("start")),
                static_cast<double>(std::time(nullptr)), 5.0);
}

// Start-up hands over the product and the system's facts: the operating system's
// name, release and version, and nothing that names the machine or its user.
TEST_F(WebClientTest, StartUpHandsOverTheProductAndTheSystem)
{
    CWebServiceClient fresh;
    HandStartupToWebServiceClient(fresh, &CountIdle, "2.01aB");
    EXPECT_EQ(fresh.ProductName(), "Quarrow");
    EXPECT_EQ(fresh.ProductVersion(), "2.01aB");
    EXPECT_EQ(fresh.GetStatistic("pcap_version"), CaptureLibraryVersion());
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const std::string os = fresh.GetStatistic("OS");
    EXPECT_EQ(os, std::string(names.sysname) + " " + names.release + " " + names.version);
    // The facts may themselves contain the host name, such as a host called "Linux" on Linux. The
    // search below would then fail for no reason, so it is made only when the name is absent here;
    // the user name gets the same guard.
    const std::string facts = std::string(names.sysname) + names.release + names.version;
    if (facts.find(names.nodename) == std::string::npos)
    {
        EXPECT_EQ(os.find(names.nodename), std::string::npos);
    }
    // getpwuid returns null when the user id has no account entry, as can happen in a container.
    if (const passwd* user = getpwuid(getuid());
        user != nullptr && facts.find(user->pw_name) == std::string::npos)
    {
        EXPECT_EQ(os.find(user->pw_name), std::string::npos);
    }
    // The idle callback keeps the window painted while a request waits.
    fresh.SetConfig({server.Address(), "", ""});
    server.Push(Reply{"Status: no update", 200});
    // Reset just before the request, so the count below proves that the callback handed over at
    // start-up is the one being called.
    g_idleCalls = 0;
    EXPECT_EQ(fresh.CheckForUpdates(), 2);
    EXPECT_GT(g_idleCalls.load(), 0);
}

TEST(HttpClient, RetrieveWithoutAnAddressAndTheStatusLine)
{
    NoProxy noProxy;
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok());
    CHttpClient http("", HttpLimits{});
    // Neither the constructor nor the call gives an address, so there is nothing to contact and
    // the error differs from that of a failed transfer.
    EXPECT_EQ(http.Retrieve(nullptr, true, "x", 1), nullptr);
    EXPECT_EQ(http.LastError(), CHttpClient::kMissingAddress);
    server.Push(Reply{"body", 0, false, 201});
    const char* reply = http.Retrieve(server.Address().c_str(), true, "x", 1);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, "body");
    EXPECT_EQ(http.GetStatusCode(), 201);
    // The length of "body", looked up by the header's lower-case name.
    EXPECT_EQ(http.FindHeader("content-length"), "4");
    // The same object is used after a success: a failed transfer must return null and not the
    // earlier reply.
    EXPECT_EQ(http.Retrieve("http://127.0.0.1:1/", true, "x", 1), nullptr);
    EXPECT_EQ(http.LastError(), CHttpClient::kTransferFailed);
}

} // namespace

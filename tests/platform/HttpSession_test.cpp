// HTTP over libcurl against a service the test runs on loopback: what is sent, the
// time-outs, the reply cap and the addresses refused; and the desktop opener run
// with an argument vector against a stand-in xdg-open the test puts in PATH.
#include "platform/DesktopOpen.h"
#include "platform/HttpSession.h"
#include "tests/platform/LoopbackHttpServer.h"
#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>

namespace
{

using httptest::LoopbackHttpServer;
using httptest::NoProxy;
using httptest::Reply;

// The failure cases are measured against these numbers: the slow reply's 3000 has to stay above
// the total time-out of 1000 ms, and the huge one above the cap of 65536 octets.
HttpLimits ShortLimits()
{
    HttpLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(1000);
    limits.totalTimeout = std::chrono::milliseconds(1000);
    limits.maxReplyBytes = 64 * 1024;
    return limits;
}

class HttpSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()); }
    // Declared before the server, so it is in place before the server starts and goes only after
    // the server has gone.
    NoProxy noProxy;
    LoopbackHttpServer server;
};

TEST_F(HttpSessionTest, PostsTheFormWithAgentAndContentTypeAndReadsTheReply)
{
    // The reply must be queued before the request is made. A status of 201 instead of the usual
    // 200 shows that StatusCode reports what the service sent.
    server.Push(Reply{"Status: pass", 0, false, 201});
    HttpSession session("QuarrowTest/1.0", ShortLimits());
    ASSERT_TRUE(session.IsOpen());
    ASSERT_TRUE(session.Post(server.Address(), "a=1&b=%20", "application/x-www-form-urlencoded"))
        << session.ErrorText();
    EXPECT_EQ(session.StatusCode(), 201);
    EXPECT_EQ(session.Body(), "Status: pass");
    // "Status: pass" is 12 characters long.
    EXPECT_NE(session.Headers().find("Content-Length: 12"), std::string::npos);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/script/mcp/");
    // The body has to arrive as it was given: an encoder run over it again would turn %20 into
    // %2520.
    EXPECT_EQ(requests[0].body, "a=1&b=%20");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "QuarrowTest/1.0");
    // libcurl can add "Expect: 100-continue" to a POST and then hold the body back until the
    // service agrees or a wait runs out; the session must not send that header.
    EXPECT_EQ(requests[0].headers.count("expect"), 0u);
}

TEST_F(HttpSessionTest, AnErrorStatusStillBringsItsBody)
{
    HttpSession session("", ShortLimits());
    // Nothing was queued, so the server answers 404 by itself. Get still returns true: its result
    // tells whether the transfer was completed, not whether the status was a good one.
    ASSERT_TRUE(session.Get(server.Address("/elsewhere")));
    EXPECT_EQ(session.StatusCode(), 404);
    EXPECT_EQ(session.Body(), "no scripted reply");
    EXPECT_EQ(server.Requests().at(0).method, "GET");
    EXPECT_EQ(server.Requests().at(0).headers.count("user-agent"), 0u);
}

struct FailCase
{
    const char* name;
    Reply reply;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

// HttpSessionTest is a plain fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class HttpFailures : public HttpSessionTest, public ::testing::WithParamInterface<FailCase>
{
};

// A slow or silent service, or a reply beyond the cap, ends the transfer with a
// failure within the total time-out; nothing of the reply is kept.
TEST_P(HttpFailures, EndWithinTheTimeOutAndKeepNothing)
{
    server.Push(GetParam().reply);
    HttpSession session("", ShortLimits());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.Post(server.Address(), "x=1", "application/x-www-form-urlencoded"));
    const auto took = std::chrono::steady_clock::now() - started;
    // The limit is one second; the wider bound leaves room for a busy machine and still catches a
    // transfer with no end.
    EXPECT_LT(took, std::chrono::seconds(5)); // bounded, never a hang
    EXPECT_TRUE(session.Body().empty());
    EXPECT_FALSE(session.ErrorText().empty());
}

// Slow answers after the time-out, Silent sends no reply, and Huge has 102400 octets against a cap
// of 65536. The names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Http, HttpFailures,
                         ::testing::Values(FailCase{"Slow", Reply{"Status: pass", 3000}},
                                           FailCase{"Silent", Reply{"", 0, true}},
                                           FailCase{"Huge", Reply{std::string(100 * 1024, 'x')}}),
                         [](const ::testing::TestParamInfo<FailCase>& info)
                         { return std::string(info.param.name); });

TEST_F(HttpSessionTest, OnlyHttpAndHttpsAddressesAreUsed)
{
    HttpSession session("", ShortLimits());
    for (const char* address :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "127.0.0.1", ""})
    {
        EXPECT_FALSE(session.Get(address)) << address;
        EXPECT_EQ(session.ErrorText(), "not an http:// or https:// address") << address;
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    // The scheme counts in any letter case, but only at the very start of the address.
    EXPECT_TRUE(IsHttpAddress("HTTPS://example.invalid/"));
    EXPECT_TRUE(IsHttpAddress("http://x"));
    EXPECT_FALSE(IsHttpAddress("x http://"));
    // A service that is not there fails at once.
    HttpSession other("", ShortLimits());
    EXPECT_FALSE(other.Get("http://127.0.0.1:1/"));
}

// ---- the desktop opener ----

class DesktopOpenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        const std::string script = dir.File("xdg-open");
        // Writes its argument count, its first argument and whether descriptor 201 of
        // the program reached it.
        testfiles::WriteAll(
            script, "#!/bin/sh\n"
                    "if [ -e /proc/$$/fd/201 ]; then fd=inherited; else fd=closed; fi\n"
                    "printf '%s\\n%s\\n%s\\n' \"$#\" \"$1\" \"$fd\" > \"$QUARROW_TEST_OPEN_LOG.tmp\"\n"
                    "mv \"$QUARROW_TEST_OPEN_LOG.tmp\" \"$QUARROW_TEST_OPEN_LOG\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied at once, since the setenv below may invalidate the pointer from getenv; a null
        // pointer must not reach std::string.
        savedPath = path ? path : "";
        setenv("PATH", (dir.Path().string() + ":" + savedPath).c_str(), 1);
        setenv("QUARROW_TEST_OPEN_LOG", Log().c_str(), 1);
        SetDesktopOpener({});
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("QUARROW_TEST_OPEN_LOG");
    }
    std::string Log() const { return dir.File("opened.txt"); }
    // What the stand-in wrote, once it has run (it is never waited for).
    std::optional<std::string> Opened() const
    {
        // Waits at most about five seconds, 500 times 10 ms. The script writes to a .tmp name and
        // renames it, so once this file exists it is complete and can be read straight away.
        for (int i = 0; i < 500 && !std::filesystem::exists(Log()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(Log()))
            return std::nullopt;
        return testfiles::ReadAll(Log());
    }

    testfiles::TempDir dir;
    std::string savedPath;
};

TEST_F(DesktopOpenTest, XdgOpenGetsTheTargetAsOneArgumentAndNoDescriptors)
{
    // A shell would split this at the space and semicolon and run the $(true); it can arrive
    // unchanged as one argument only if no shell handles it.
    const std::string target = "http://127.0.0.1/a b;$(true)&c='d'|e";
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 leaves the copy without the close-on-exec flag, so a started program would inherit 201
    // unless the opener sees to it. The fixed number is the one the script looks for.
    ASSERT_EQ(dup2(fd, 201), 201);
    close(fd);
    EXPECT_TRUE(OpenWithDesktop(target));
    close(201);
    const auto opened = Opened();
    ASSERT_TRUE(opened) << "the stand-in xdg-open did not run";
    EXPECT_EQ(*opened, "1\n" + target + "\nclosed\n");
}

TEST_F(DesktopOpenTest, OptionsAndEmptyTargetsAreRefusedAndAReplacedOpenerGetsTheRest)
{
    // A target with a leading dash would be read by xdg-open as an option, so it is refused, as an
    // empty one is.
    EXPECT_FALSE(OpenWithDesktop("--help"));
    EXPECT_FALSE(OpenWithDesktop(""));
    std::vector<std::string> seen;
    SetDesktopOpener(
        [&](const std::string& target)
        {
            seen.push_back(target);
            return true;
        });
    EXPECT_TRUE(OpenWithDesktop("https://example.invalid/x"));
    // The refusal comes before the replaced opener is asked: seen holds only the one address at
    // the end.
    EXPECT_FALSE(OpenWithDesktop("-x"));
    // The lambda refers to the local seen, so it must be taken out before this test returns;
    // TearDown does not do it.
    SetDesktopOpener({});
    EXPECT_EQ(seen, std::vector<std::string>{"https://example.invalid/x"});
    // An opener is started without being waited for, so a wrongly started one needs a moment to
    // leave its log.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(Log())); // the real opener never ran
}

TEST_F(DesktopOpenTest, WithoutXdgOpenNothingRuns)
{
    setenv("PATH", dir.File("nothing-here").c_str(), 1);
    EXPECT_FALSE(OpenWithDesktop("http://127.0.0.1/"));
}

} // namespace

// The GoogleTest program run_gtest_suite_selftest.sh runs through
// run_gtest_suite.sh, one suite per outcome the runner must tell apart. It is no
// test of its own: several suites fail, crash or hang on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

TEST(Fails, First)
{
    SUCCEED();
}
TEST(Fails, Second)
{
    FAIL() << "fails on purpose";
}

TEST(FailsBesideSkip, Skipped)
{
    GTEST_SKIP() << "skips on purpose";
}
TEST(FailsBesideSkip, Fails)
{
    FAIL() << "fails on purpose";
}

TEST(Crashes, Aborts)
{
    std::abort();
}

TEST(Skips, Passes)
{
    SUCCEED();
}
TEST(Skips, Skipped)
{
    GTEST_SKIP() << "skips on purpose";
}

// A disabled test beside tests that run: the suite passes.
TEST(Passes, First)
{
    SUCCEED();
}
TEST(Passes, Second)
{
    SUCCEED();
}
TEST(Passes, DISABLED_Third)
{
    FAIL() << "a disabled test ran";
}

// The second test ends the program with status 0: the third never runs.
TEST(ExitsEarly, First)
{
    SUCCEED();
}
TEST(ExitsEarly, Second)
{
    std::exit(0);
}
TEST(ExitsEarly, Third)
{
    FAIL() << "ran after the program ended";
}

// The second test ends the program with the status a skip would have.
TEST(ExitsSkipping, First)
{
    SUCCEED();
}
TEST(ExitsSkipping, Second)
{
    std::_Exit(77);
}
TEST(ExitsSkipping, Third)
{
    FAIL() << "ran after the program ended";
}

// The first test echoes the outcome line of the second, as a test echoing a
// child program's output might; the second ends the program with status 0.
TEST(ForgesOutcome, First)
{
    std::printf("[       OK ] ForgesOutcome.Second (0 ms)\n");
    std::fflush(stdout);
}
TEST(ForgesOutcome, Second)
{
    std::exit(0);
}

// The second test hangs until the self-test kills the runner.
TEST(Hangs, First)
{
    SUCCEED();
}
TEST(Hangs, Forever)
{
    std::this_thread::sleep_for(std::chrono::minutes(5));
}

TEST(AllDisabled, DISABLED_First)
{
    FAIL() << "a disabled test ran";
}
TEST(AllDisabled, DISABLED_Second)
{
    FAIL() << "a disabled test ran";
}

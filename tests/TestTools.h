// Programs the tests take from the system (tshark, Xvfb and the like). Where one is missing
// the test that needs it skips by name, except under CI (CI=true): there every program that
// setup.sh installs must be present, and its absence fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace testtools
{

// True when the environment says the suite runs in CI.
inline bool InCI()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// True when an executable of that name is on the PATH (searched without a shell).
inline bool HaveProgram(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty())
    {
        const std::size_t end = dirs.find(':');
        std::string dir(dirs.substr(0, end));
        dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
        if (dir.empty())
            dir = ".";
        const std::string file = dir + "/" + std::string(name);
        if (::access(file.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace testtools

// In a test body (or SetUp): skips the test, naming the program and what it is for, when
// the program is missing; under CI the missing program fails the test instead.
#define QUARROW_REQUIRE_PROGRAM(program, purpose)                                                            \
    do                                                                                                       \
    {                                                                                                        \
        if (!::testtools::HaveProgram(program))                                                              \
        {                                                                                                    \
            if (::testtools::InCI())                                                                         \
                GTEST_FAIL() << (program) << " is not installed, though setup.sh installs it: " << purpose;  \
            else                                                                                             \
                GTEST_SKIP() << (program) << " is not installed: " << purpose;                               \
        }                                                                                                    \
    } while (0)

// In a test body: skips the test where this machine cannot give it what it needs (the
// reason names it); under CI, where setup.sh prepares every such thing, that fails the
// test instead.
#define QUARROW_SKIP_OUTSIDE_CI(reason)                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (::testtools::InCI())                                                                             \
            GTEST_FAIL() << reason << " (under CI the test must run)";                                       \
        else                                                                                                 \
            GTEST_SKIP() << reason;                                                                          \
    } while (0)

// In a test body: ends a test whose network namespaces could not be made. Without root it
// is a skip, as for every test that captures packets; as root, where the namespaces should
// be made, under CI (a container without the right to make them) it fails.
#define QUARROW_SKIP_WITHOUT_NAMESPACES(reason)                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (::geteuid() != 0)                                                                                \
            GTEST_SKIP() << reason;                                                                          \
        QUARROW_SKIP_OUTSIDE_CI(reason);                                                                     \
    } while (0)

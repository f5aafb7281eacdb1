// Starting a program detached with an argument vector: every argument arrives as it was given, with
// no shell between, and a program that is missing is reported.
#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

class ShellOpenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-open-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A stand-in for the desktop's opener: it writes its arguments, one a
        // line, into args.txt beside itself (complete once it appears).
        for (const char* name : {"fake-open", "xdg-open"})
        {
            const std::string path = dir + "/" + name;
            std::ofstream(path) << "#!/bin/sh\n"
                                   "out=\"$(dirname \"$0\")/args\"\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                   "mv \"$out.tmp\" \"$out.txt\"\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // The arguments the stand-in received; empty when it did not run within a generous while.
    std::vector<std::string> Received() const
    {
        const std::string path = dir + "/args.txt";
        for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(path);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }

    std::string dir;
};

TEST_F(ShellOpenTest, ArgumentsArriveUnchanged)
{
    const std::vector<std::string> args = {"a b", "$(touch " + dir + "/pwned)", "; touch " + dir + "/pwned2",
                                           "it's \"quoted\" `x` *", "-dash"};
    std::vector<std::string> argv = {dir + "/fake-open"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(SpawnDetached(argv), 0);
    EXPECT_EQ(Received(), args);
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned2"));
}

TEST_F(ShellOpenTest, OpenRunsXdgOpenFromThePath)
{
    const char* old = std::getenv("PATH");
    const std::string saved = old != nullptr ? old : "";
    // The stand-in comes first; the tools it uses stay reachable.
    ::setenv("PATH", (dir + ":" + saved).c_str(), 1);
    const std::string target = "/home/user/Documents/Quarrow/reports/index.htm";
    const int result = ShellOpen(target);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Received(), std::vector<std::string>{target});
}

TEST_F(ShellOpenTest, MissingProgramIsReported)
{
    EXPECT_EQ(SpawnDetached({}), EINVAL);
    EXPECT_EQ(SpawnDetached({dir + "/no-such-program"}), ENOENT);
    EXPECT_EQ(SpawnDetached({"quarrow-no-such-program-anywhere"}), ENOENT);
    // A file that is there but cannot run.
    std::ofstream(dir + "/plain") << "text";
    EXPECT_NE(SpawnDetached({dir + "/plain"}), 0);
}

} // namespace

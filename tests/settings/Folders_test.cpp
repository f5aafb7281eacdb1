// Tests of the folder functions: where the documents folder is, the once-only cache and buffer sizes.
#include "settings/Folders.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

class Folders : public testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("HOME", (dir.Path() / "home").c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ResetFolderCaches();
    }
    void TearDown() override { ResetFolderCaches(); }

    testfiles::TempDir dir;
};

TEST_F(Folders, DocumentsFolderComesFromXdgThenHome)
{
    const std::string home = (dir.Path() / "home").string();
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), home + "/Documents");
    ::setenv("XDG_DOCUMENTS_DIR", "relative/docs", 1); // not absolute: ignored
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), home + "/Documents");
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "docs").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), (dir.Path() / "docs").string());
    EXPECT_EQ(GetSpecialFolder(0), std::nullopt);

    char buffer[512];
    ASSERT_TRUE(GetDocumentsFolder(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), (dir.Path() / "docs").string() + "/Quarrow/");
    ASSERT_TRUE(GetSettingsFolder(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), (dir.Path() / "docs").string() + "/Quarrow/");
    std::string folder;
    ASSERT_TRUE(GetDocumentsFolder(folder));
    EXPECT_EQ(folder, std::string(buffer));
    EXPECT_FALSE(std::filesystem::exists(folder)); // the folder functions create nothing
}

TEST_F(Folders, ShortBufferLeavesTheCacheUnsetAndLaterCallsSucceed)
{
    const std::string path = (dir.Path() / "home").string() + "/Documents/Quarrow/";
    std::string buffer(path.size() + 1, 'x');
    const auto size = static_cast<uint16_t>(path.size()); // one character short
    EXPECT_FALSE(GetDocumentsFolder(buffer.data(), size));

    // Still unset: the next call looks the folder up again.
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "docs").c_str(), 1);
    char large[512];
    ASSERT_TRUE(GetDocumentsFolder(large, sizeof large));
    const std::string cached = (dir.Path() / "docs").string() + "/Quarrow/";
    EXPECT_EQ(std::string(large), cached);

    // Now cached: a change of the environment is not seen during the run.
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "elsewhere").c_str(), 1);
    ASSERT_TRUE(GetDocumentsFolder(large, sizeof large));
    EXPECT_EQ(std::string(large), cached);
    char small[8];
    EXPECT_FALSE(GetDocumentsFolder(small, sizeof small));
    EXPECT_FALSE(GetDocumentsFolder(nullptr, 0));
}

TEST_F(Folders, WithoutHomeOrXdgTheDocumentsFolderIsUnknown)
{
    ::unsetenv("HOME");
    char buffer[512];
    EXPECT_FALSE(GetDocumentsFolder(buffer, sizeof buffer));
    std::string folder;
    EXPECT_FALSE(GetSettingsFolder(folder));
}

TEST_F(Folders, InstallFolderIsTheCurrentDirectory)
{
    char buffer[4096];
    ASSERT_TRUE(GetInstallFolder(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), std::filesystem::current_path().string() + "/");
    std::string folder;
    ASSERT_TRUE(GetInstallFolder(folder));
    EXPECT_EQ(folder, std::string(buffer));
}

TEST_F(Folders, CreateFolderMakesEveryMissingParentAndGivesTheReasonOfAFailure)
{
    std::string reason;
    const std::string deep = (dir.Path() / "home/Documents/Quarrow/reports").string();
    EXPECT_TRUE(CreateFolder(deep, reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(CreateFolder(deep + "/", reason)) << "a folder that exists is no failure";

    std::ofstream((dir.Path() / "file").string()) << "in the way";
    reason.clear();
    EXPECT_FALSE(CreateFolder((dir.Path() / "file").string(), reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    EXPECT_FALSE(CreateFolder((dir.Path() / "file/below").string(), reason));
    EXPECT_EQ(reason, "Not a directory");
    EXPECT_FALSE(CreateFolder("", reason));
}

} // namespace

// Tests of the folder functions: where the documents folder is, the once-only cache and buffer sizes.
#include "settings/Folders.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// Every test gets a HOME inside its own temporary directory, with both XDG variables unset, so the
// developer's real folders play no part. The caches are emptied before and after each test because
// GetDocumentsFolder remembers its first success for the rest of the process.
class Folders : public testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("HOME", (dir.Path() / "home").c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        // A folder cached by an earlier test in the same process would otherwise come back here
        // and hide the environment set above.
        ResetFolderCaches();
    }
    void TearDown() override { ResetFolderCaches(); }

    // As a member it exists before SetUp runs, so its path can go into HOME there. The "home"
    // below it is only a name until a test creates it.
    testfiles::TempDir dir;
};

TEST_F(Folders, DocumentsFolderComesFromXdgThenHome)
{
    const std::string home = (dir.Path() / "home").string();
    // With no variable and no user-dirs.dirs the fallback is HOME plus "/Documents". Nothing has
    // created that folder, so the lookup must not depend on its being there.
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), home + "/Documents");
    ::setenv("XDG_DOCUMENTS_DIR", "relative/docs", 1); // not absolute: ignored
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), home + "/Documents");
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "docs").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), (dir.Path() / "docs").string());
    // An id the function does not know gives no value, not an empty path.
    EXPECT_EQ(GetSpecialFolder(0), std::nullopt);

    char buffer[512];
    // GetSpecialFolder reads the environment anew at each call, as the changes above show, but
    // GetDocumentsFolder caches. Its first call must therefore come after the last setenv.
    ASSERT_TRUE(GetDocumentsFolder(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), (dir.Path() / "docs").string() + "/Quarrow/");
    ASSERT_TRUE(GetSettingsFolder(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), (dir.Path() / "docs").string() + "/Quarrow/");
    std::string folder;
    ASSERT_TRUE(GetDocumentsFolder(folder));
    EXPECT_EQ(folder, std::string(buffer));
    EXPECT_FALSE(std::filesystem::exists(folder)); // the folder functions create nothing
}

// The documents folder as Qt finds it under the present environment, with no "/" at the end.
std::optional<std::string> QtDocumentsLocation()
{
#ifdef QUARROW_QT_DOCUMENTS_LOCATION
    // The macro is a string literal that the compiler joins to the prefix, and the prefix turns
    // off leak detection in the child alone. The child inherits this process's environment, so it
    // sees the variables the test has just set.
    FILE* pipe = ::popen("ASAN_OPTIONS=detect_leaks=0 " QUARROW_QT_DOCUMENTS_LOCATION, "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string out;
    char chunk[256];
    // A chunk holds at most 255 characters, so a longer path arrives in pieces and is joined.
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        out += chunk;
    ::pclose(pipe);
    // Line end and slashes go together: "/tmp/t/home/\n" becomes "/tmp/t/home".
    while (!out.empty() && (out.back() == '\n' || out.back() == '/'))
        out.pop_back();
    // Output that is empty still counts as an answer and gets compared; only a failed popen or a
    // build without the program gives nullopt.
    return out;
#else
    return std::nullopt;
#endif
}

// The desktop's user-dirs.dirs as the desktop's tools and Qt read it. Each case
// writes the file (in ~/.config, or in $XDG_CONFIG_HOME where given) and expects
// a folder below the test's home ("~" stands for it).
struct DesktopCase
{
    const char* name;
    const char* file; // contents of user-dirs.dirs; nullptr: no file
    bool configHome;  // the file sits in $XDG_CONFIG_HOME, not ~/.config
    const char* expected;
};

// The test replaces "~" before it writes the file, so the "absolute" row holds a real absolute
// path. "$HOME" is written as it stands and is left for the code under test to expand.
const DesktopCase kDesktopCases[] = {
    {"no file", nullptr, false, "~/Documents"},
    {"localised", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", false,
     "~/Dokumente"},
    {"unquoted after a comment", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=$HOME/Dok\n", false,
     "~/Dok"},
    {"absolute", "XDG_DOCUMENTS_DIR=\"~/Elsewhere\"\n", false, "~/Elsewhere"},
    {"with a space", "XDG_DOCUMENTS_DIR=\"$HOME/My Files\"\n", false, "~/My Files"},
    {"last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", false,
     "~/Second"},
    {"the home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", false, "~"},
    {"indented line is no entry", "  XDG_DOCUMENTS_DIR=\"$HOME/Indented\"\n", false, "~/Documents"},
    {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", false, "~/Documents"},
    {"CR LF lines", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\r\n", false, "~/Dokumente"},
    {"in XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR=\"$HOME/Config\"\n", true, "~/Config"},
};

// Replaces every "~", not just a leading one, since in a file's contents it stands in the middle
// of the text.
std::string Expand(const std::string& text, const std::string& home)
{
    std::string out;
    for (char c : text)
        out += c == '~' ? home : std::string(1, c);
    return out;
}

TEST_F(Folders, DocumentsFolderFollowsTheDesktopsUserDirsAsQtDoes)
{
    const std::string home = (dir.Path() / "home").string();
    for (const DesktopCase& c : kDesktopCases)
    {
        SCOPED_TRACE(c.name);
        // Removes the file of the row before; otherwise a row without a file, or one with the
        // other config folder, could read an old entry.
        std::filesystem::remove_all(dir.Path());
        const std::filesystem::path config =
            c.configHome ? dir.Path() / "config" : dir.Path() / "home/.config";
        std::filesystem::create_directories(config);
        if (c.configHome)
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // Binary mode keeps the CR LF row as written. The temporary stream closes at the end of
        // the statement, so the contents are on disk before the lookup.
        if (c.file != nullptr)
            std::ofstream(config / "user-dirs.dirs", std::ios::binary) << Expand(c.file, home);
        // "(none)" makes a missing folder fail the comparison with a readable text. One slash at
        // the end is dropped, as for Qt's answer, so that "$HOME/" compares equal to the home
        // itself; a bare "/" would stay.
        std::string found = GetSpecialFolder(kSpecialFolderDocuments).value_or("(none)");
        if (found.size() > 1 && found.back() == '/')
            found.pop_back();
        EXPECT_EQ(found, Expand(c.expected, home));
        if (const std::optional<std::string> qt = QtDocumentsLocation())
        {
            EXPECT_EQ(*qt, found) << "Qt finds another documents folder";
        }

        // The environment's own setting comes first.
        ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "docs").c_str(), 1);
        EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), (dir.Path() / "docs").string());
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    // The skip comes last so that the rows are checked against their expected folders in every
    // build.
    if (!QtDocumentsLocation())
        GTEST_SKIP() << "built without the Qt program: the folders were not compared with Qt's";
}

TEST_F(Folders, ShortBufferLeavesTheCacheUnsetAndLaterCallsSucceed)
{
    const std::string path = (dir.Path() / "home").string() + "/Documents/Quarrow/";
    // The buffer really has room for the text and its terminating NUL; only the size passed on is
    // too small, as it leaves no place for the NUL.
    std::string buffer(path.size() + 1, 'x');
    const auto size = static_cast<uint16_t>(path.size()); // one character short
    EXPECT_FALSE(GetDocumentsFolder(buffer.data(), size));

    // Still unset: the next call looks the folder up again.
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "docs").c_str(), 1);
    char large[512];
    ASSERT_TRUE(GetDocumentsFolder(large, sizeof large));
    // The new variable shows in the result only because the failed call cached nothing.
    const std::string cached = (dir.Path() / "docs").string() + "/Quarrow/";
    EXPECT_EQ(std::string(large), cached);

    // Now cached: a change of the environment is not seen during the run.
    ::setenv("XDG_DOCUMENTS_DIR", (dir.Path() / "elsewhere").c_str(), 1);
    ASSERT_TRUE(GetDocumentsFolder(large, sizeof large));
    EXPECT_EQ(std::string(large), cached);
    char small[8];
    // A cached folder is still checked against the caller's buffer: "/Quarrow/" alone needs 10
    // bytes with its NUL, and this one has 8.
    EXPECT_FALSE(GetDocumentsFolder(small, sizeof small));
    EXPECT_FALSE(GetDocumentsFolder(nullptr, 0));
}

TEST_F(Folders, WithoutHomeOrXdgTheDocumentsFolderIsUnknown)
{
    ::unsetenv("HOME");
    char buffer[512];
    EXPECT_FALSE(GetDocumentsFolder(buffer, sizeof buffer));
    std::string folder;
    // The settings folder cannot be found either once the documents folder is unknown.
    EXPECT_FALSE(GetSettingsFolder(folder));
}

TEST_F(Folders, InstallFolderIsTheCurrentDirectory)
{
    char buffer[4096];
    ASSERT_TRUE(GetInstallFolder(buffer, sizeof buffer));
    // current_path gives no slash at the end, while the folder functions add one so that a file
    // name can follow directly.
    EXPECT_EQ(std::string(buffer), std::filesystem::current_path().string() + "/");
    std::string folder;
    ASSERT_TRUE(GetInstallFolder(folder));
    EXPECT_EQ(folder, std::string(buffer));
}

TEST_F(Folders, CreateFolderMakesEveryMissingParentAndGivesTheReasonOfAFailure)
{
    std::string reason;
    // Not even "home" exists yet, so four levels have to be made in one call.
    const std::string deep = (dir.Path() / "home/Documents/Quarrow/reports").string();
    EXPECT_TRUE(CreateFolder(deep, reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(CreateFolder(deep + "/", reason)) << "a folder that exists is no failure";

    std::ofstream((dir.Path() / "file").string()) << "in the way";
    // Cleared first, so that a text found afterwards must come from the failing call.
    reason.clear();
    EXPECT_FALSE(CreateFolder((dir.Path() / "file").string(), reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    // Here a parent is a regular file, so the reason is the system's text for that error.
    EXPECT_FALSE(CreateFolder((dir.Path() / "file/below").string(), reason));
    EXPECT_EQ(reason, "Not a directory");
    EXPECT_FALSE(CreateFolder("", reason));
}

} // namespace

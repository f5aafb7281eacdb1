// Profiles: save and load through the File menu, byte for byte; a profile that cannot
// be read or is not one leaves the tree and its selection as they were; saving
// replaces a file only once the new one is written whole.
#include "AppTestSupport.h"

#include "app/Resource.h"
#include "app/commands/ProfileText.h"
#include "app/notes/FYIMessages.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace
{

const std::string kProfile = "Generated with Quarrow\r\n\r\n"
                             "FYI #021 - note\r\n"
                             "BACnet IP\r\n"
                             "\tNetwork: 0 - Local area network\r\n"
                             "\t\tdevice: 1001  (Simulated Device)\r\n"
                             "\t\t\tIP Address: 127.0.0.2\r\n"
                             "\t\t\tanalog_output: 1  (AO-1)\r\n"
                             "\t\t\t\tpresent_value: 72.5\r\n"
                             "\t\t\t\tpriority_array: NULL,NULL,NULL,NULL,NULL,NULL,NULL,72.5,NULL\r\n"
                             "\t\t\tobject_name: Simulated Device\r\n"
                             "BACnet MSTP\r\n";

class ProfilesTest : public apptest::MainWindowTest
{
  protected:
    std::string Path(const std::string& name) const { return home.Path() + "/" + name; }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // The File menu's command with the path chosen; `box`: the message box that follows.
    void LoadFile(const std::string& path, const char* box = nullptr)
    {
        h.ExpectFileDialog(path);
        if (box != nullptr)
            h.ExpectMessageBox(box, ui::IDOK);
        h.Command(*main, ID_FILE_LOADPROFILE);
        h.RunPending();
    }
    void SaveFile(const std::string& path, const std::string& box = {})
    {
        h.ExpectFileDialog(path);
        if (!box.empty())
            h.ExpectMessageBox(box, ui::IDOK);
        h.Command(*main, ID_FILE_SAVEPROFILE);
        h.RunPending();
    }
};

TEST_F(ProfilesTest, SaveThenLoadGivesTheSameFileByteForByte)
{
    Write("in.txt", kProfile);
    Load("BACnet Ethernet\n\tNetwork: 9\n"); // replaced by the profile
    LoadFile(Path("in.txt"));
    EXPECT_EQ(Tree().GetCount(), 10);
    EXPECT_TRUE(Item({"BACnet IP", "Network: 0 - Local area network", "device: 1001  (Simulated Device)",
                      "analog_output: 1  (AO-1)", "present_value: 72.5"}));
    EXPECT_FALSE(Item({"BACnet Ethernet"}));

    SaveFile(Path("out.txt"));
    EXPECT_EQ(apptest::ReadFile(Path("out.txt")), kProfile);
    // Both dialogs open in the documents folder, whatever the working directory.
    EXPECT_TRUE(h.TranscriptHas("open file \"\" in \"" + productFolder + "\""));
    EXPECT_TRUE(h.TranscriptHas("save file \"profile.txt\" in \"" + productFolder + "\""));
    EXPECT_NE(DebugLog().find("Saving tree..."), std::string::npos);
    EXPECT_NE(DebugLog().find("Loading tree..."), std::string::npos);

    // A file with LF line ends loads the same tree.
    std::string lf = kProfile;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    Write("lf.txt", lf);
    LoadFile(Path("lf.txt"));
    SaveFile(Path("out.txt")); // replaced without a question
    EXPECT_EQ(apptest::ReadFile(Path("out.txt")), kProfile);
    EXPECT_FALSE(main->IsBusy());
}

struct BadProfile
{
    const char* name;
    std::string bytes; // empty with missing: no file at all
    bool missing;
    const char* reason;
};

TEST_F(ProfilesTest, AProfileThatCannotBeLoadedLeavesTheTreeAndSelectionAsTheyWere)
{
    const BadProfile cases[] = {
        {"missing file", "", true, "No such file or directory"},
        {"empty file", "", false, "does not start with the line"},
        {"no header", "BACnet IP\n\tNetwork: 0\n", false, "does not start with the line"},
        {"header without the empty line", "Generated with Quarrow\nBACnet IP\n", false, "is not empty"},
        {"binary data", std::string("Generated with Quarrow\n\nBACnet IP\n\0\x01", 36), false, "binary data"},
        {"first item indented", "Generated with Quarrow\n\n\tNetwork: 0\n", false, "Item 1"},
        {"a level skipped", "Generated with Quarrow\n\nBACnet IP\n\t\t\tdevice: 5\n", false, "Item 2"},
        {"a folder", "", false, "Is a directory"},
    };
    Load("BACnet IP\n\tNetwork: 0\n\t\tdevice: 5 \n");
    const std::string before = Dump();
    const ui::TreeItem selected = Item({"BACnet IP", "Network: 0", "device: 5"});
    ASSERT_TRUE(selected);
    Tree().SelectItem(selected);
    for (const BadProfile& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string("bad-") + std::to_string(&c - cases));
        if (std::string(c.name) == "a folder")
            std::filesystem::create_directory(path);
        else if (!c.missing)
            Write(path.substr(home.Path().size() + 1), c.bytes);
        LoadFile(path, c.reason);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(Tree().GetSelectedItem(), selected);
    }
    EXPECT_NE(DebugLog().find("MessageAndLog iType=[0] msg=[Err #??: Could not load profile"),
              std::string::npos);
}

TEST_F(ProfilesTest, LoadAndClearAreRefusedWhileBusyAndSaveKeepsTheBusyState)
{
    Load("BACnet IP\n\tNetwork: 0\n");
    const std::string before = Dump();
    Write("in.txt", kProfile);
    main->SetBusy(true);
    h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    h.Command(*main, ID_FILE_LOADPROFILE);
    h.RunPending();
    h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    h.Command(*main, ID_COMMANDS_CLEAR);
    h.RunPending();
    EXPECT_EQ(Dump(), before);

    // Saving while a request waits writes the tree and leaves the window busy.
    SaveFile(Path("busy.txt"));
    EXPECT_EQ(apptest::ReadFile(Path("busy.txt")), "Generated with Quarrow\r\n\r\n" + before);
    EXPECT_TRUE(main->IsBusy());
    main->SetBusy(false);
}

TEST_F(ProfilesTest, AFailedSaveLeavesTheOldFileWhole)
{
    Load("BACnet IP\n\tNetwork: 0 - Local area network\n");
    std::ofstream(Path("profile.txt")) << "old";
    // Files may not grow beyond 30 octets: the new profile's write fails half way
    // (as on a full disk), whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The box names the file and the system's reason.
    SaveFile(Path("profile.txt"),
             "Err #??: Could not save profile\n" + Path("profile.txt") + ": " + std::strerror(EFBIG));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(apptest::ReadFile(Path("profile.txt")), "old");
    for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        EXPECT_EQ(entry.path().filename().string().find("profile.txt.tmp"), std::string::npos);
}

TEST_F(ProfilesTest, ASaveThatCannotBeWrittenIsShownAndLeavesNoFileBehind)
{
    Load("BACnet IP\n");
    // A path under a missing folder cannot be created, whoever runs the test.
    SaveFile(Path("no-such-folder/profile.txt"), "Err #??: Could not save profile\n" +
                                                     Path("no-such-folder/profile.txt") + ": " +
                                                     std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
    // Cancelled dialogs change nothing.
    h.ExpectFileDialog(std::nullopt);
    h.Command(*main, ID_FILE_SAVEPROFILE);
    h.ExpectFileDialog(std::nullopt);
    h.Command(*main, ID_FILE_LOADPROFILE);
    h.RunPending();
    EXPECT_EQ(Dump(), "BACnet IP\r\n");
}

} // namespace

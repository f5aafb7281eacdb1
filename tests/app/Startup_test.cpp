// The program's start-up and exit: the debug log's lines in order, the settings
// file and its started flag, the note after an unclean end, and the timers.
#include "AppTestSupport.h"

#include "app/QuarrowApp.h"
#include "app/Resource.h"

#include "platform/PacketCapture.h"
#include "platform/SerialDevice.h"
#include "platform/ui/ListControl.h"
#include "settings/GrowingFile.h"
#include "settings/InstanceLock.h"
#include "xmlprofile/WideText.h"

#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace
{

class StartupTest : public apptest::AppTest
{
  protected:
    CQuarrowApp app{h.GetContext()};

    std::string SettingsPath() const { return productFolder + "Settings.xml"; }

    // The stored flag as a fresh load of the file reads it.
    int StoredStarted() const
    {
        AppSettings stored;
        if (!stored.LoadSettings(SettingsPath().c_str()))
            return -1;
        return stored.started;
    }

    // Runs the program through its start-up, checks that it started (the flag
    // stored) and quits it.
    void StartAndQuit()
    {
        h.ExpectDialog("Quarrow",
                       [&](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           EXPECT_EQ(StoredStarted(), 1);
                           h.Command(d, ID_MENU_EXIT);
                       });
        app.InitInstance();
    }

    // The log entries' texts, without their time stamps.
    std::vector<std::string> LogEntries() const
    {
        std::vector<std::string> entries;
        const std::string log = DebugLog();
        size_t at = 0;
        while ((at = log.find("\r\n[", at)) != std::string::npos)
        {
            const size_t text = log.find("] ", at);
            const size_t end = log.find("\r\n[", at + 3);
            entries.push_back(
                log.substr(text + 2, end == std::string::npos ? std::string::npos : end - text - 2));
            at += 3;
        }
        return entries;
    }
};

TEST_F(StartupTest, FirstRunLogsEveryLineInOrderAndLeavesTheStartedFlagInTheFile)
{
    ASSERT_EQ(StoredStarted(), -1);
    // A first run: not even the documents folder exists.
    std::filesystem::remove_all(documents);
    StartAndQuit();

    const std::vector<std::string> log = LogEntries();
    utsname name{};
    uname(&name);
    size_t i = 0;
    auto next = [&](const std::string& start)
    {
        while (i < log.size() && log[i].rfind(start, 0) != 0)
            ++i;
        EXPECT_LT(i, log.size()) << "missing or out of order: " << start;
        return i < log.size() ? log[i++] : std::string();
    };
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], std::string(79, '-'));
    EXPECT_EQ(log[1], "Starting up...");
    EXPECT_EQ(log[2], "Documents Directory:  [" + productFolder + "]");
    EXPECT_EQ(log[3].rfind("Install Directory:  [", 0), 0u);
    EXPECT_EQ(log[4], "Settings Directory:  [" + productFolder + "]");
    EXPECT_EQ(log[5], "FYI. Uility Version: Quarrow 2.01aB (Dec 18 2009)");
    EXPECT_EQ(log[6].rfind("FYI. PCap_lib_version: libpcap version ", 0), 0u) << log[6];
    EXPECT_EQ(log[7],
              std::string("FYI. OS Version: ") + name.sysname + " " + name.release + " " + name.version);
    EXPECT_EQ(log[8].rfind("FYI. Memory.MemoryLoad: ", 0), 0u);
    EXPECT_NE(log[8].find(" percent"), std::string::npos);
    EXPECT_EQ(log[9].rfind("FYI. Memory.Phys: ", 0), 0u);
    EXPECT_EQ(log[10].rfind("FYI. Memory.PageFile: ", 0), 0u);
    EXPECT_EQ(log[11].rfind("FYI. Memory.Virtual: ", 0), 0u);
    EXPECT_EQ(log[12], "Loading settings...");
    // No file yet: nothing is dumped, and no note about an unclean end.
    EXPECT_EQ(log[13], "Connecting to network...");
    next("Ready...");
    next("OnMenuExit()");
    next("Shutting down, please wait....");
    for (const std::string& entry : log)
        EXPECT_EQ(entry.find("FYI #016"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(productFolder + "reports"));
    EXPECT_EQ(StoredStarted(), 0);
}

TEST_F(StartupTest, AfterAnUncleanEndTheNoteComesUpAndTheFileIsLogged)
{
    // A run that never reached the exit command left the flag set.
    theSettings.started = 1;
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(SettingsPath()).c_str());
    ASSERT_TRUE(theSettings.SaveSettings());
    theSettings.started = 0;
    ASSERT_EQ(StoredStarted(), 1);
    // ... and its log, whose last entry may tell why.
    const std::string crashed = "\r\n[12/17/09 23:59:58] the last entry of the run that ended";
    std::ofstream(GetDebugLogPath(), std::ios::binary) << crashed;

    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       h.Command(d, ID_MENU_EXIT);
                   });
    h.ExpectDialog(
        "FYI #016",
        [&](ui::Dialog& d)
        {
            EXPECT_NE(d.GetDlgItem(1113)->GetWindowText().find("This utility was not shut down correctly"),
                      std::string::npos);
            h.Click(d, ui::IDOK);
        });
    // Then the settings sheet on its About page, where feedback can be sent.
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       EXPECT_EQ(static_cast<ui::PropertySheet&>(d).GetActiveIndex(), 3);
                       h.Click(d, ui::IDCANCEL);
                   });
    app.InitInstance();
    const std::string log = DebugLog();
    const size_t loading = log.find("] Loading settings...");
    const size_t dumped = log.find("] Dumpping file \"" + SettingsPath() + "\" \r\n");
    const size_t note = log.find("] FYI #016 - This utility was not shut down correctly");
    const size_t connecting = log.find("] Connecting to network...");
    EXPECT_LT(loading, dumped);
    EXPECT_LT(dumped, note);
    EXPECT_LT(note, connecting);
    EXPECT_NE(connecting, std::string::npos);
    // The file's text follows its entry, low octets of its UTF-16 characters.
    EXPECT_NE(log.find("<profile>", dumped), std::string::npos);
    EXPECT_EQ(StoredStarted(), 0);
    // The log of the run that ended is kept, its last entry ended whole; the
    // new log names it on its first line.
    const std::string previous = productFolder + "Debuglog.1.txt";
    EXPECT_EQ(apptest::ReadFile(previous), crashed + "\r\n");
    const std::string first =
        "[12/18/09 09:05:03] Debug log: the previous run's entries are in \"" + previous + "\"\r\n";
    EXPECT_EQ(log.substr(0, first.size()), first);
    // Once: the kept log's own first line does not repeat it.
    EXPECT_EQ(log.find("the previous run's entries are in", first.size()), std::string::npos) << log;
}

// A second start with the same home while the first runs: it tells the operator and
// ends before it touches the settings file, the debug log or the started flag.
TEST_F(StartupTest, ASecondStartWithTheSameHomeEndsWithoutTouchingTheFirstsFiles)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       const std::string settings = apptest::ReadFile(SettingsPath());
                       const std::string log = DebugLog();
                       ASSERT_EQ(StoredStarted(), 1);
                       h.ExpectMessageBox("Quarrow is already running.", ui::IDOK);
                       CQuarrowApp second(h.GetContext());
                       EXPECT_FALSE(second.InitInstance());
                       EXPECT_EQ(apptest::ReadFile(SettingsPath()), settings);
                       EXPECT_EQ(DebugLog(), log);
                       EXPECT_EQ(theSettings.started, 1);
                       h.Command(d, ID_MENU_EXIT);
                   });
    app.InitInstance();
    EXPECT_EQ(StoredStarted(), 0);
}

// The lock a killed run left behind does not keep the next start out.
TEST_F(StartupTest, TheLockOfARunThatWasKilledIsTakenOver)
{
    std::filesystem::create_directories(productFolder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        InstanceLock held;
        std::string reason;
        if (held.Acquire(productFolder, reason) != InstanceLock::Result::Held)
            _exit(1);
        pause();
        _exit(0);
    }
    // Until the holder is gone the lock is held.
    InstanceLock probe;
    std::string reason;
    for (int i = 0; i < 500 && apptest::ReadFile(productFolder + InstanceLock::kFileName).empty(); ++i)
        usleep(10000);
    EXPECT_EQ(probe.Acquire(productFolder, reason), InstanceLock::Result::HeldByAnother);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    StartAndQuit();
    EXPECT_EQ(StoredStarted(), 0);
}

// A lock file that cannot be opened at all (here a link to itself): the program
// runs without the lock, and its log says why.
TEST_F(StartupTest, ALockThatCannotBeTakenIsLoggedAndTheProgramRuns)
{
    std::filesystem::create_directories(productFolder);
    const std::string lockFile = productFolder + InstanceLock::kFileName;
    std::filesystem::create_symlink(InstanceLock::kFileName, lockFile);
    StartAndQuit();
    const std::string logged = "Instance lock: \"" + lockFile +
                               "\" cannot be locked: " + std::strerror(ELOOP) +
                               ". Quarrow runs without it: a second start with this documents folder is not "
                               "kept out.";
    EXPECT_THAT(LogEntries(), testing::Contains(logged)) << DebugLog();
}

// A settings file that cannot be written: the operator is told once, with the file
// and the system's reason; the log has each failed save.
TEST_F(StartupTest, ASettingsFileThatCannotBeWrittenIsToldOnceWithItsReason)
{
    // A folder in the file's place: the new file cannot be renamed over it, whoever runs the test.
    std::filesystem::create_directories(SettingsPath());
    const std::string told =
        "Could not save the settings to \"" + SettingsPath() + "\": " + std::strerror(EISDIR);
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       h.Command(d, ID_MENU_EXIT);
                   });
    h.ExpectMessageBox(told, ui::IDOK);
    app.InitInstance();
    const std::string log = DebugLog();
    const std::string logged = "] Err. " + told;
    size_t count = 0;
    for (size_t at = log.find(logged); at != std::string::npos; at = log.find(logged, at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << "the saves at start-up and at exit: " << log;
}

// A documents folder that cannot be written is told once at start-up, with the
// folder and the reason; the settings kept there are not told of again.
TEST_F(StartupTest, ADocumentsFolderThatCannotBeWrittenIsToldOnceAtStartUp)
{
    // A file in the folder's place, whoever runs the test.
    std::filesystem::remove_all(productFolder);
    std::ofstream(documents + "/Quarrow") << "in the way";
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       h.Command(d, ID_MENU_EXIT);
                   });
    h.ExpectMessageBox("The documents folder \"" + productFolder +
                           "\" cannot be written: " + std::strerror(EEXIST) +
                           ". The settings, reports and the debug log cannot be saved.",
                       ui::IDOK);
    app.InitInstance();
    EXPECT_EQ(apptest::ReadFile(documents + "/Quarrow"), "in the way");
}

// A capture that cannot be opened: libpcap's reason and the command that allows
// capture, once, in the error list.
TEST_F(StartupTest, ACaptureThatCannotOpenShowsItsReasonAndTheRemedyOnce)
{
    const char* adapter = "quarrow-none0";
    PacketCapture probe;
    ASSERT_FALSE(probe.Open(adapter));
    theSettings.bEnabledBACnetIP = 1;
    std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "%s", adapter);
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(SettingsPath()).c_str());
    ASSERT_TRUE(theSettings.SaveSettings());
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       auto& main = static_cast<CQuarrowDlg&>(d);
                       h.RunFor(ui::Millis(1));
                       main.TellLinkErrors();
                       ui::ListControl& errors = main.ErrorList().List();
                       ASSERT_EQ(errors.GetItemCount(), 1);
                       EXPECT_EQ(errors.GetItemText(0, 2), "Capture could not be opened");
                       EXPECT_EQ(
                           errors.GetItemText(0, 3),
                           std::string("Device=[") + adapter + "] " + probe.ErrorText() +
                               "\nBACnet/IP and BACnet Ethernet are switched off. Capture needs the "
                               "capabilities CAP_NET_RAW and CAP_NET_ADMIN; grant them to the program once "
                               "with:\nsudo setcap cap_net_raw,cap_net_admin=eip " +
                               std::filesystem::read_symlink("/proc/self/exe").string());
                       h.Command(d, ID_MENU_EXIT);
                   });
    app.InitInstance();
}

// A log or capture file that the disk no longer takes: told in the error list
// with the file and the reason, by the status timer of the main window.
TEST_F(StartupTest, AFileThatCannotBeWrittenIsToldInTheErrorList)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       auto& main = static_cast<CQuarrowDlg&>(d);
                       h.RunFor(ui::Millis(1));
                       TakeFileFailures(); // none but this test's
                       TellFileFailure(productFolder + "packets.pkt", "No space left on device");
                       h.RunFor(ui::Millis(1100));
                       ui::ListControl& errors = main.ErrorList().List();
                       ASSERT_EQ(errors.GetItemCount(), 1);
                       EXPECT_EQ(errors.GetItemText(0, 2), "File cannot be written");
                       EXPECT_EQ(errors.GetItemText(0, 3),
                                 "\"" + productFolder +
                                     "packets.pkt\" cannot be written: No space left on device. Its entries "
                                     "are lost until it can be written again.");
                       h.RunFor(ui::Millis(1100));
                       EXPECT_EQ(errors.GetItemCount(), 1);
                       h.Command(d, ID_MENU_EXIT);
                   });
    app.InitInstance();
}

// An MS/TP port that cannot be opened: the error list names the COM port, its
// device file and the system's reason; the tree does not claim that no network
// is enabled, since one was and failed.
struct SerialFailure
{
    const char* name;
    const char* device; // in the test's folder; a plain file is made for "not-a-tty"
    int reason;
};

class SerialStartupTest : public StartupTest, public testing::WithParamInterface<SerialFailure>
{
};

TEST_P(SerialStartupTest, ASerialPortThatCannotOpenIsToldWithItsDeviceAndReason)
{
    constexpr int kCom = 219;
    const std::string device = home.Path() + "/" + GetParam().device;
    if (std::string(GetParam().device) == "not-a-tty")
        std::ofstream(device) << "plain";
    SetSerialDeviceOverride(kCom, device);
    theSettings.bEnabledBACnetIP = 0;
    theSettings.bEnabledBACnetEth = 0;
    theSettings.bEnabledBACnetMSTP = 1;
    theSettings.iMSTPCommPort = kCom;
    theSettings.settingsFileName = CWTLString(wtl::FromUtf8(SettingsPath()).c_str());
    ASSERT_TRUE(theSettings.SaveSettings());
    const std::string reason =
        "COM" + std::to_string(kCom) + ": \"" + device + "\": " + std::strerror(GetParam().reason);
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       auto& main = static_cast<CQuarrowDlg&>(d);
                       // Past the first turn of the status icons and standing notes.
                       h.RunFor(ui::Millis(1500));
                       ui::ListControl& errors = main.ErrorList().List();
                       EXPECT_EQ(errors.GetItemCount(), 1);
                       EXPECT_EQ(errors.GetItemText(0, 2), "Serial port could not be opened");
                       EXPECT_EQ(errors.GetItemText(0, 3).rfind(reason + "\nMS/TP is switched off.", 0), 0u)
                           << errors.GetItemText(0, 3);
                       std::vector<std::string> notes;
                       for (ui::TreeItem item = main.Tree().GetRootItem(); item;
                            item = main.Tree().GetNextSiblingItem(item))
                           notes.push_back(main.Tree().GetItemText(item).substr(0, 8));
                       EXPECT_THAT(notes, testing::Contains("FYI #021"));
                       EXPECT_THAT(notes, testing::Not(testing::Contains("FYI #001")));
                       h.Command(d, ID_MENU_EXIT);
                   });
    app.InitInstance();
    SetSerialDeviceOverride(kCom, "");
    EXPECT_THAT(LogEntries(), testing::Contains("Networking: Serial port error=[" + reason + "]"));
}

INSTANTIATE_TEST_SUITE_P(Failures, SerialStartupTest,
                         testing::Values(SerialFailure{"NoSuchDevice", "ttyGone", ENOENT},
                                         SerialFailure{"NoSerialLine", "not-a-tty", ENOTTY}),
                         [](const testing::TestParamInfo<SerialFailure>& info) { return info.param.name; });

} // namespace

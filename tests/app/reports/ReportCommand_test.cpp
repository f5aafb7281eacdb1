// The Report dialog and the report command on the headless widget layer: the options, the update of
// the tree, the dump and the reports, the boxes of a failure, and the index opened only after success.
#include "app/dialogs/ReportDlg.h"
#include "app/reports/ReportCommand.h"
#include "platform/ui/HeadlessBackend.h"
#include "reportmaker/BACnetReport.h"
#include "settings/DebugLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, so the check of style.css can compare its
    // "\r\n" exactly. A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tabs give the depth: network, device, object, property. The two spaces before "(AHU-1)"
// matter, because they come back in the heading and in the file name of the device's report.
const std::string kDump = "Generated with Quarrow\n\nBACnet IP\n\tNetwork: 5\n\t\tdevice: 1234  (AHU-1)\n"
                          "\t\t\tobject_type: device\n\t\t\tanalog_input: 1 \n\t\t\t\tpresent_value: 21.5\n";

// Plays the operator in the Report dialog: picks a choice (by its button) and presses a button.
std::function<void(ui::Dialog&)> Choose(ui::HeadlessBackend& h, int choiceId, int button)
{
    // The handler runs after Choose has returned, so the ids are copied; the backend is held by
    // reference and must outlive the dialog, which the fixture's member does.
    return [&h, choiceId, button](ui::Dialog& d)
    {
        h.Click(d, choiceId);
        h.Click(d, button);
        h.RunPending();
    };
}

// The hooks stand in for the main window and note what the command does in `calls`, so a test can
// compare the exact order of steps. Tests set the plain fields to choose how the hooks answer.
class ReportCommandTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp needs a name that ends in six X and replaces them in place, hence a string that
        // can be changed. Every test gets a folder of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-command-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Ends in a slash, since the expected paths are made by appending a file name directly.
        folder = pattern + "/Quarrow/";
        std::filesystem::create_directories(folder);
        SetDebugLogFolder(pattern);
        // The hooks capture `this` and read the fields when they are called, so a test can still
        // change dumpWorks, ready, items or openResult after SetUp.
        hooks.writeDumpFile = [this](const std::string& path)
        {
            // Noted before the result is decided, so a failed attempt shows in `calls` too.
            calls.push_back("dump " + path);
            if (!dumpWorks)
                return false;
            std::ofstream(path, std::ios::binary) << dump;
            return true;
        };
        hooks.trace = [this](const std::string& text) { calls.push_back("trace " + text); };
        // The hooks that merely answer a question, such as this one, leave no entry; the lists in
        // the tests hold actions alone.
        hooks.checkReady = [this] { return ready; };
        hooks.updateTree = [this](int mode) { calls.push_back("update " + std::to_string(mode)); };
        hooks.treeItemCount = [this] { return items; };
        hooks.showFYI = [this](int fyi) { calls.push_back("fyi " + std::to_string(fyi)); };
        hooks.isBusy = [this] { return busy; };
        // Keeps the state as well as noting the change, so isBusy gives back what the command last
        // set.
        hooks.setBusy = [this](bool on)
        {
            busy = on;
            calls.push_back(on ? "busy" : "idle");
        };
        hooks.setStatus = [this](const std::string& text, uint16_t level)
        { calls.push_back("status " + std::to_string(level) + " " + text); };
        hooks.documentsFolder = [this] { return std::optional<std::string>(folder); };
        hooks.open = [this](const std::string& path)
        {
            calls.push_back("open " + path);
            return openResult;
        };
    }
    void TearDown() override
    {
        // The first failure is read only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
        // A dialog or box that was scripted but did not appear fails the test here.
        EXPECT_TRUE(h.ScriptDone());
        // The log folder and the report data and errors are global and would carry over into the
        // next test. The log is turned away from the folder before that folder is deleted.
        SetDebugLogFolder("");
        reportMaker::theReportData.reset();
        reportMaker::theReportErrors.clear();
        std::error_code ignored;
        // This overload reports through the error code instead of throwing, so a failed cleanup
        // does not fail the test.
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string Log() const { return ReadFile(m_root + "/Debuglog.txt"); }

    ui::HeadlessBackend h;
    ReportCommandHooks hooks;
    std::vector<std::string> calls;
    std::string folder;
    std::string dump = kDump;
    bool dumpWorks = true;
    bool ready = true;
    bool busy = false;
    // Any number above 1 counts as a filled tree; a test sets 1 for an empty one.
    int items = 8;
    // 0 means the index was opened; any other value tried here is treated as a failure.
    int openResult = 0;

  private:
    std::string m_root;
};

TEST_F(ReportCommandTest, DialogOffersFiveChoicesFromFastest)
{
    CCommandReportDlg dlg(h.GetContext());
    h.ExpectDialog("Report",
                   [&](ui::Dialog& d)
                   {
                       auto* group = d.GetItem<ui::RadioGroup>(IDC_REPORT_CURRENT);
                       ASSERT_NE(group, nullptr);
                       EXPECT_EQ(group->GetSelected(), 0);
                       std::vector<std::pair<int, std::string>> options;
                       for (const auto& option : group->Options())
                           options.emplace_back(option.id, option.text);
                       // Compares ids, texts and order at once. The order is the one shown, not
                       // that of the ids, and the position in it becomes reportMode.
                       EXPECT_EQ(options, (std::vector<std::pair<int, std::string>>{
                                              {1006, "Use current data - No discovery, no refresh"},
                                              {1002, "Refresh present values only"},
                                              {1005, "Refresh - Reread the values of known properties"},
                                              {1001, "Discover (custom)"},
                                              {1000, "Discover all"}}));
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                   });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.reportMode, 0);

    const struct
    {
        int id;
        int button;
        int result;
        int mode;
    } rows[] = {{IDC_REPORT_PRESENT_VALUES, ui::IDOK, ui::IDOK, 1},
                {IDC_REPORT_REFRESH, ui::IDOK, ui::IDOK, 2},
                {IDC_REPORT_DISCOVER_CUSTOM, ui::IDOK, ui::IDOK, 3},
                {IDC_REPORT_DISCOVER_ALL, ui::IDOK, ui::IDOK, 4},
                {IDC_REPORT_DISCOVER_ALL, ui::IDCANCEL, ui::IDCANCEL, 0}};
    for (const auto& row : rows)
    {
        // A new dialog for each row, so the choice of the row before cannot carry over.
        CCommandReportDlg choice(h.GetContext());
        h.ExpectDialog("Report", Choose(h, row.id, row.button));
        EXPECT_EQ(choice.DoModal(), row.result) << row.id;
        EXPECT_EQ(choice.reportMode, row.mode) << row.id;
    }
}

TEST_F(ReportCommandTest, UseCurrentDataWritesAndOpensTheReports)
{
    busy = false;
    CReportCommand command(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_CURRENT, ui::IDOK));
    command.OnBnClickedReportButton();
    const std::string index = folder + "reports/index.htm";
    // No "update" entry appears, as current data needs none. The busy state covers the dump and
    // the reports and is given back before the index is opened.
    EXPECT_EQ(calls, (std::vector<std::string>{"trace OnBnClickedReportButton()", "busy",
                                               "status 3 Creating reports", "dump " + folder + "dump.txt",
                                               "idle", "open " + index}));
    EXPECT_FALSE(busy);
    // The last name is built from the dump's own words: link, network, device and its bracketed
    // name, with the two spaces kept.
    for (const char* name :
         {"index.htm", "opentree.htm", "device_list.htm", "static_devicelist.htm", "static_pointslist.htm",
          "BACnet.xml", "style.css", "BACnetIPNetwork5device1234  (AHU-1).htm"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "reports/" + name)) << name;
    EXPECT_EQ(ReadFile(folder + "reports/dump.txt"), kDump);
    EXPECT_NE(ReadFile(folder + "reports/opentree.htm").find("<h1>device 1234  (AHU-1)</h1>"),
              std::string::npos);
    EXPECT_EQ(ReadFile(folder + "style.css"), "h1 { background-color: #EEEEFF; padding: 5px;  }\r\n");
    // A successful open is logged as well, with the hook's result of 0.
    EXPECT_NE(Log().find("ShellExecute path=[" + index + "]. ret=[0]"), std::string::npos) << Log();
    EXPECT_EQ(reportMaker::theReportVersion, "2.01aB");
}

TEST_F(ReportCommandTest, EachChoiceUpdatesTheTreeFirst)
{
    const struct
    {
        int id;
        const char* update;
    } rows[] = {{IDC_REPORT_PRESENT_VALUES, "update 1"},
                {IDC_REPORT_REFRESH, "update 2"},
                {IDC_REPORT_DISCOVER_CUSTOM, "update 3"},
                {IDC_REPORT_DISCOVER_ALL, "update 4"}};
    for (const auto& row : rows)
    {
        calls.clear();
        // Starts busy, to show that the command puts back the state it found instead of simply
        // clearing it.
        busy = true;
        CReportCommand command(h.GetContext(), hooks);
        h.ExpectDialog("Report", Choose(h, row.id, ui::IDOK));
        command.OnBnClickedReportButton();
        // ASSERT, because the checks below index entries 1 and 2.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[1], row.update);
        // Entry 0 is the trace, so the tree is updated before the command sets the busy state for
        // its own work.
        EXPECT_EQ(calls[2], "busy");
        EXPECT_TRUE(busy) << "the busy state found is put back";
        EXPECT_EQ(calls.back(), "open " + folder + "reports/index.htm");
    }
}

TEST_F(ReportCommandTest, RefusedCancelledOrEmptyTreeWritesNothing)
{
    // No dialog is scripted for this part: a command that is not ready must stop before asking.
    ready = false;
    CReportCommand refused(h.GetContext(), hooks);
    refused.OnBnClickedReportButton();
    EXPECT_EQ(calls, std::vector<std::string>{"trace OnBnClickedReportButton()"});

    ready = true;
    calls.clear();
    CReportCommand cancelled(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_DISCOVER_ALL, ui::IDCANCEL));
    cancelled.OnBnClickedReportButton();
    EXPECT_EQ(calls, std::vector<std::string>{"trace OnBnClickedReportButton()"});

    // Right after "Clear tree" the tree holds at most one item.
    calls.clear();
    // The item count is looked at after the dialog, so the operator still chooses and then gets
    // note 6. The command stops there, before the busy state or the dump.
    items = 1;
    CReportCommand empty(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_CURRENT, ui::IDOK));
    empty.OnBnClickedReportButton();
    EXPECT_EQ(calls, (std::vector<std::string>{"trace OnBnClickedReportButton()", "fyi 6"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "dump.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "reports/index.htm"));
}

TEST_F(ReportCommandTest, FailedDumpShowsABoxAndOpensNoOldReports)
{
    // Reports of an earlier run are in the folder.
    std::filesystem::create_directories(folder + "reports");
    // An old index and an old dump are put in place, so a command that went on after the failed
    // dump would have something to work with and to open.
    std::ofstream(folder + "reports/index.htm") << "old";
    std::ofstream(folder + "dump.txt") << "Generated with Quarrow\n\nBACnet IP\n";
    dumpWorks = false;
    CReportCommand command(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_CURRENT, ui::IDOK));
    h.ExpectMessageBox("Error. Could not write the reports. ", ui::IDOK);
    command.OnBnClickedReportButton();
    EXPECT_EQ(calls.back(), "status 3 Error. Could not write the reports. ");
    // rfind with position 0 looks at the start of the text alone, so this rejects entries that
    // begin with "open ".
    for (const std::string& call : calls)
        EXPECT_NE(call.rfind("open ", 0), 0u) << "an earlier run's index is not opened";
    EXPECT_EQ(ReadFile(folder + "reports/index.htm"), "old");
    EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x00: Error. Could not write the reports. "))
        << "an OK box with the program's name as caption";
}

TEST_F(ReportCommandTest, FailedReportShowsItsFileAndOpensNothing)
{
    // A folder in the way of the flat report's file.
    std::filesystem::create_directories(folder + "reports/opentree.htm");
    CReportCommand command(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_CURRENT, ui::IDOK));
    // The box names the file and the system's reason.
    h.ExpectMessageBox("Error. Could not write the reports. \n" + folder +
                           "reports/opentree.htm: " + std::strerror(EISDIR),
                       ui::IDOK);
    // The name of the failed file is also printed to standard output, so the capture must begin
    // before the command runs.
    testing::internal::CaptureStdout();
    command.OnBnClickedReportButton();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed on " + folder + "reports/opentree.htm\n");
    EXPECT_EQ(calls.back(), "status 3 Error. Could not write the reports. ");
    // One failed report does not stop the rest, yet the outcome is still a failure and the index
    // is not opened.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "reports/BACnet.xml"))
        << "the other reports are made";

    // No documents folder: nothing to write into.
    calls.clear();
    // The hook itself is replaced here, so a new command is built with the changed set.
    hooks.documentsFolder = [] { return std::optional<std::string>(); };
    CReportCommand nowhere(h.GetContext(), hooks);
    h.ExpectMessageBox("Error. Could not write the reports. ", ui::IDOK);
    // Called without the button, so no dialog is scripted and no trace is written. The missing
    // folder is found before any action, which is why `calls` stays empty while the box is still
    // shown.
    const ReportOutcome outcome = nowhere.GenerateReports();
    EXPECT_FALSE(outcome.Ok());
    EXPECT_FALSE(outcome.folderFound);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ReportCommandTest, IndexThatCannotBeOpenedGivesNote20)
{
    // The reports themselves are written; just the opening fails, so the operator gets a note
    // instead of the error box.
    openResult = ENOENT;
    CReportCommand command(h.GetContext(), hooks);
    h.ExpectDialog("Report", Choose(h, IDC_REPORT_CURRENT, ui::IDOK));
    command.OnBnClickedReportButton();
    EXPECT_EQ(calls.back(), "fyi 20");
    EXPECT_NE(Log().find("ShellExecute path=[" + folder + "reports/index.htm]. ret=[" +
                         std::to_string(ENOENT) + "]"),
              std::string::npos);
}

TEST_F(ReportCommandTest, MissingReportsFolderIsMade)
{
    // Checks the starting point: SetUp makes the documents folder but not the one for reports,
    // which the command has to create itself.
    ASSERT_FALSE(std::filesystem::exists(folder + "reports"));
    CReportCommand command(h.GetContext(), hooks);
    const ReportOutcome outcome = command.GenerateReports();
    EXPECT_TRUE(outcome.Ok());
    EXPECT_EQ(outcome.indexPath, folder + "reports/index.htm");
    EXPECT_TRUE(std::filesystem::is_regular_file(outcome.indexPath));
}

} // namespace

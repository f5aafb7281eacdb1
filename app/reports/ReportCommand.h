// The report command: the tree's dump, the six reports and the style sheet in the documents folder,
// and the report button that brings the tree up to date first and opens the report index.
#pragma once

#include "platform/ui/Context.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one run of the report command did.
struct ReportOutcome
{
    bool folderFound = false;
    bool dumpWritten = false;
    // Every report and the style sheet were written whole.
    bool reportsWritten = false;
    // The files that could not be written.
    std::vector<std::string> failedFiles;
    // The report index, in the documents folder's "reports/".
    std::string indexPath;

    bool Ok() const { return folderFound && dumpWritten && reportsWritten; }
};

// What the report command uses of the main window, each a call the window
// makes for it. Hooks left empty do nothing (and checkReady passes).
struct ReportCommandHooks
{
    // CQuarrowDlg::WriteDumpFile: the tree's text dump to this path; false when not written.
    std::function<bool(const std::string& path)> writeDumpFile;
    // CQuarrowDlg::DlgTrace of a handler's name.
    std::function<void(const std::string& text)> trace;
    // CheckReady: false refuses the command (it shows its own note).
    std::function<bool()> checkReady;
    // Brings the tree up to date for the chosen CCommandReportDlg::ReportMode 1 to 4.
    std::function<void(int reportMode)> updateTree;
    // The number of items in the whole tree.
    std::function<int()> treeItemCount;
    // ShowFYI of a note number, check box hidden, warning type.
    std::function<void(int fyi)> showFYI;
    std::function<bool()> isBusy;
    std::function<void(bool busy)> setBusy;
    // CQuarrowDlg::SetStatus.
    std::function<void(const std::string& text, uint16_t level)> setStatus;
    // The documents folder ending in "/"; empty hook: GetDocumentsFolder.
    std::function<std::optional<std::string>()> documentsFolder;
    // Opens a file with the desktop; 0 when it started. Empty hook: ShellOpen (xdg-open).
    std::function<int(const std::string& path)> open;
};

class CReportCommand
{
  public:
    CReportCommand(ui::Context& context, ReportCommandHooks hooks);

    // The report command itself: writes the dump, then every report from
    // it. A failure is shown in a box and the outcome says what failed.
    ReportOutcome GenerateReports();

    // The Report button: the options dialog, the update of the tree, the
    // reports, and the report index opened with the desktop.
    void OnBnClickedReportButton();

  private:
    std::optional<std::string> DocumentsFolder() const;

    ui::Context& m_context;
    ReportCommandHooks m_hooks;
};

// The report command and the Report button: dump, reports, style sheet, and the report index opened
// with the desktop once everything was written.
#include "app/reports/ReportCommand.h"

#include "app/dialogs/ReportDlg.h"
#include "platform/ShellOpen.h"
#include "reportmaker/BACnetReport.h"
#include "reportmaker/ReportRun.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{

constexpr const char kWriteError[] = "Error. Could not write the reports. ";
constexpr uint16_t kStatusShown = 3;
constexpr int kFyiTreeEmpty = 6;
constexpr int kFyiCannotOpenReports = 20;

// The box's text: the error, then each file that could not be written with the reason.
std::string FailureText(const std::vector<std::string>& files, const std::vector<std::string>& reasons)
{
    std::string text = kWriteError;
    for (size_t i = 0; i < files.size(); ++i)
    {
        text += "\n" + files[i];
        if (i < reasons.size() && !reasons[i].empty())
            text += ": " + reasons[i];
    }
    return text;
}

} // namespace

CReportCommand::CReportCommand(ui::Context& context, ReportCommandHooks hooks)
    : m_context(context), m_hooks(std::move(hooks))
{
}

std::optional<std::string> CReportCommand::DocumentsFolder() const
{
    if (m_hooks.documentsFolder)
        return m_hooks.documentsFolder();
    std::string folder;
    if (!GetDocumentsFolder(folder))
        return std::nullopt;
    return folder;
}

ReportOutcome CReportCommand::GenerateReports()
{
    using namespace reportMaker;
    ReportOutcome outcome;
    const std::optional<std::string> folder = DocumentsFolder();
    if (!folder || folder->empty())
    {
        m_context.AppMessageBox(kWriteError, ui::MB_OK);
        return outcome;
    }
    outcome.folderFound = true;
    SetReportBaseFolder(*folder);
    outcome.indexPath = *folder + kReportsFolder + "index.htm";

    // The start-up makes the reports folder; a folder removed since is made again.
    std::error_code ignored;
    std::filesystem::create_directories(*folder + kReportsFolder, ignored);

    // Reports of an earlier dump would show an earlier network: without a
    // new dump there are no new reports.
    // The dump's writer leaves the system's reason of a failure in errno.
    errno = 0;
    outcome.dumpWritten = m_hooks.writeDumpFile && m_hooks.writeDumpFile(*folder + "dump.txt");
    if (!outcome.dumpWritten)
    {
        const int error = errno;
        outcome.failedFiles.push_back(*folder + "dump.txt");
        m_context.AppMessageBox(
            FailureText({outcome.failedFiles.back()}, {error != 0 ? std::strerror(error) : std::string()}),
            ui::MB_OK);
        return outcome;
    }

    const ReportRunResult run = WriteReports(*folder, 0);
    outcome.failedFiles = run.failedFiles;
    outcome.reportsWritten = outcome.failedFiles.empty();
    if (!outcome.reportsWritten)
        m_context.AppMessageBox(FailureText(run.failedFiles, run.failedReasons), ui::MB_OK);
    return outcome;
}

void CReportCommand::OnBnClickedReportButton()
{
    if (m_hooks.trace)
        m_hooks.trace("OnBnClickedReportButton()");
    if (m_hooks.checkReady && !m_hooks.checkReady())
        return;
    CCommandReportDlg dlg(m_context);
    if (dlg.DoModal() != ui::IDOK)
        return;
    if (dlg.reportMode > CCommandReportDlg::kUseCurrentData &&
        dlg.reportMode <= CCommandReportDlg::kDiscoverAll && m_hooks.updateTree)
        m_hooks.updateTree(dlg.reportMode);

    const int items = m_hooks.treeItemCount ? m_hooks.treeItemCount() : 0;
    if (items <= 1)
    {
        if (m_hooks.showFYI)
            m_hooks.showFYI(kFyiTreeEmpty);
        return;
    }

    const bool wasBusy = m_hooks.isBusy && m_hooks.isBusy();
    if (m_hooks.setBusy)
        m_hooks.setBusy(true);
    if (m_hooks.setStatus)
        m_hooks.setStatus("Creating reports", kStatusShown);
    const ReportOutcome outcome = GenerateReports();
    if (m_hooks.setBusy)
        m_hooks.setBusy(wasBusy);
    if (!outcome.Ok())
    {
        // The box has been shown; the index of an earlier run is not opened.
        if (m_hooks.setStatus)
            m_hooks.setStatus(kWriteError, kStatusShown);
        return;
    }

    const int result = m_hooks.open ? m_hooks.open(outcome.indexPath) : ShellOpen(outcome.indexPath);
    if (result != 0 && m_hooks.showFYI)
        m_hooks.showFYI(kFyiCannotOpenReports);
    WriteDebugLog("ShellExecute path=[%s]. ret=[%d]", outcome.indexPath.c_str(), result);
}

// The main window's status line, busy state, trace entries, clipboard copy and
// the way into the error list.
#include "app/QuarrowDlg.h"
#include "app/notes/Channels.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/tree/TreeText.h"
#include "platform/ui/Context.h"
#include "settings/DebugLog.h"
#include "xmlprofile/WideText.h"

#include <cstdarg>
#include <thread>

void CQuarrowDlg::SetStatus(const std::string& text, uint16_t level)
{
    // Logged as data: a '%' in a status text is written unchanged.
    WriteDebugLog(text.c_str());
    if (level >= 3)
        m_status->SetWindowText(text);
    PumpMessages(false);
    std::this_thread::yield();
}

void CQuarrowDlg::SetStatus(std::u16string_view text, uint16_t level)
{
    SetStatus(wtl::ToUtf8(text), level);
}

void CQuarrowDlg::SetBusy(bool busy)
{
    m_busy = busy;
    m_tree->EnableWindow(!busy);
    if (!busy)
        SetStatus(ReadyText(), 3);
    PumpMessages(true);
}

void CQuarrowDlg::PumpMessages(bool save)
{
    UpdateData(save);
    if (m_listTicks == 0)
        GetContext().PumpMessages();
}

void CQuarrowDlg::DlgTrace(const char* text)
{
    WriteDebugLog(text);
}

void CQuarrowDlg::StatusMessage(const char* format, ...)
{
    char text[2048] = "";
    if (format)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    SetStatus(text, 3);
    MessageAndLog(text);
}

void CQuarrowDlg::CopyItemToClipboard(ui::TreeItem item)
{
    // The whole text, not the cut one a long value shows in the tree.
    if (!m_tree->IsValid(item))
        return;
    GetContext().SetClipboardText(WholeItemText(*m_tree, item));
}

void CQuarrowDlg::ShowError(const std::string& description, const std::string& fullDescription)
{
    if (g_bShuttingDown)
        return;
    m_errorList->AddError(description, fullDescription);
    if (m_quietErrors > 0)
        m_errorList->ShowWithoutActivating();
    else
        m_errorList->ShowWindow(true);
    WriteDebugLog(fullDescription.empty() ? description.c_str() : fullDescription.c_str());
}

// The profile commands of the File menu: the whole tree saved as text and loaded back.
#include "app/QuarrowDlg.h"
#include "app/commands/ProfileText.h"
#include "app/notes/Channels.h"
#include "app/notes/FYIMessages.h"
#include "platform/ui/Context.h"
#include "settings/Folders.h"
#include "xmlprofile/FileBytes.h"

#include <cerrno>
#include <cstring>

bool CQuarrowDlg::WriteDumpFile(const std::string& path)
{
    return wtl::WriteFileAtomically(path, ProfileBytes(*m_tree));
}

void CQuarrowDlg::SaveProfile()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "txt";
    request.fileName = "profile.txt";
    GetDocumentsFolder(request.folder);
    const std::optional<std::string> path = GetContext().FileDialog(this, request);
    if (!path)
        return;
    // Saving is allowed while a request waits: the tree is written as it stands,
    // and the busy state found is put back afterwards.
    const bool wasBusy = m_busy;
    SetStatus("Saving tree...", 3);
    // The new file replaces the old one only once it is written whole.
    if (!WriteDumpFile(*path))
    {
        // The file's writer leaves the system's reason in errno.
        const std::string reason = std::strerror(errno);
        MessageAndLog(ui::MB_OK, "Err #??: Could not save profile\n%s: %s", path->c_str(), reason.c_str());
        return;
    }
    SetBusy(wasBusy);
}

void CQuarrowDlg::LoadProfile()
{
    // Loading replaces the tree, which a request waiting for its answer holds items of.
    if (m_busy || g_bPolling)
    {
        theFYIMessages.ShowFYI(kFyiBusy, true, ui::MB_ICONWARNING);
        return;
    }
    ui::FileDialogRequest request;
    request.save = false;
    request.defaultExtension = "*.*";
    GetDocumentsFolder(request.folder);
    const std::optional<std::string> path = GetContext().FileDialog(this, request);
    if (!path)
        return;

    // The whole file is read and checked before the tree is touched: a profile that
    // cannot be read leaves the tree and its selection as they were.
    const ProfileParse profile = ReadProfileFile(*path);
    if (!profile.ok)
    {
        MessageAndLog(ui::MB_OK, "Err #??: Could not load profile\n\n%s", profile.reason.c_str());
        return;
    }
    const bool wasBusy = m_busy;
    SetStatus("Loading tree...", 3);
    m_tree->DeleteAllItems();
    InsertTreeTextLines(*m_tree, profile.lines, {}, 0);
    SetBusy(wasBusy);
}

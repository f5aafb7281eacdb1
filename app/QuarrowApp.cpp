// The application object.
#include "app/QuarrowApp.h"

#include "app/QuarrowDlg.h"
#include "settings/Folders.h"
#include "settings/InstanceLock.h"

bool CQuarrowApp::InitInstance()
{
    g_bShuttingDown = false;
    m_context.SetAppName(CQuarrowDlg::kCaption);
    // One program per documents folder: a second one would share the settings file,
    // the debug log and the port. It ends before it touches any of them.
    InstanceLock lock;
    std::string documents;
    std::string reason;
    if (GetDocumentsFolder(documents) && CreateFolder(documents, reason) &&
        lock.Acquire(documents, reason) == InstanceLock::Result::HeldByAnother)
    {
        m_context.AppMessageBox("Quarrow is already running.", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    CQuarrowDlg dlg(m_context);
    dlg.DoModal();
    return false;
}

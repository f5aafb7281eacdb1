// The application object.
#include "app/QuarrowApp.h"

#include "app/QuarrowDlg.h"
#include "settings/Folders.h"
#include "settings/InstanceLock.h"

std::string g_instanceLockProblem;

bool CQuarrowApp::InitInstance()
{
    g_bShuttingDown = false;
    m_context.SetAppName(CQuarrowDlg::kCaption);
    // One program per documents folder: a second one would share the settings file,
    // the debug log and the port. It ends before it touches any of them. A lock that
    // cannot be taken lets the program run; the start-up logs why.
    InstanceLock lock;
    std::string documents;
    std::string reason;
    g_instanceLockProblem.clear();
    if (!GetDocumentsFolder(documents))
        g_instanceLockProblem = "the documents folder cannot be found";
    else if (!CreateFolder(documents, reason))
        g_instanceLockProblem = "\"" + documents + "\" cannot be created: " + reason;
    else
    {
        switch (lock.Acquire(documents, reason))
        {
        case InstanceLock::Result::HeldByAnother:
            m_context.AppMessageBox("Quarrow is already running.", ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        case InstanceLock::Result::Failed:
            g_instanceLockProblem =
                "\"" + documents + InstanceLock::kFileName + "\" cannot be locked: " + reason;
            break;
        case InstanceLock::Result::Held:
            break;
        }
    }
    CQuarrowDlg dlg(m_context);
    dlg.DoModal();
    return false;
}

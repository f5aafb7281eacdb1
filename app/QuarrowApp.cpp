// The application object.
#include "app/QuarrowApp.h"

#include "app/QuarrowDlg.h"

bool CQuarrowApp::InitInstance()
{
    g_bShuttingDown = false;
    m_context.SetAppName(CQuarrowDlg::kCaption);
    CQuarrowDlg dlg(m_context);
    dlg.DoModal();
    return false;
}

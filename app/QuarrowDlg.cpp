// The main window: its construction, controls, menu and command map. The rest of
// its logic lives by concern in the folders app/QuarrowDlg.h lists.
#include "app/QuarrowDlg.h"

#include "app/Resource.h"
#include "app/commands/MainCommands.h"
#include "app/notes/Channels.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/WindowRoadHost.h"
#include "app/settingspages/MainWindowSeams.h"
#include "app/window/MainWindowLayout.h"
#include "platform/ui/Context.h"
#include "settings/DebugLog.h"

CQuarrowDlg* theMainDialog = nullptr;
bool g_bShuttingDown = false;
bool g_bPolling = false;

CQuarrowDlg::CQuarrowDlg(ui::Context& context)
    : CResizeDlg(context, kCaption, {mainwindow::kClientWidth, mainwindow::kClientHeight}),
      m_errorList(std::make_unique<CERRMessageDlg>(context)),
      m_book([&context] { return context.GetClock().Now(); }), m_roadHost(MakeWindowRoadHost(*this)),
      m_road(m_book, m_api, *m_roadHost)
{
    BuildControls();
    BuildMenu();
    ConnectSeams();
    InitMonitorWindows();
    InstallMainWindowCommands(*this);
    theMainDialog = this;
    theErrorListDlg = m_errorList.get();
    SetUiContext(&context);
}

CQuarrowDlg::~CQuarrowDlg()
{
    // The counts of unreadable frames still waiting for their minute end the run's log.
    FlushDebugLogRepeats(true);
    theMainWindowSeams = {};
    m_errorList->DestroyWindow();
    if (theErrorListDlg == m_errorList.get())
        theErrorListDlg = nullptr;
    DestroyWindow();
    if (theMainDialog == this)
        theMainDialog = nullptr;
    if (GetUiContext() == &GetContext())
        SetUiContext(nullptr);
}

// What the settings sheet, the update check and the usage statistics reach of this
// window: its data links, the FYI notes and the message counters.
void CQuarrowDlg::ConnectSeams()
{
    theMainWindowSeams.networkDrivers = &m_drivers;
    theMainWindowSeams.showFYI = [](unsigned number, bool hideCheckBox, unsigned type)
    { return theFYIMessages.ShowFYI(number, hideCheckBox, type); };
    theMainWindowSeams.addTopFYINote = [this](unsigned number)
    { return theFYIMessages.AddFYITreeItem(m_tree, ui::TVI_ROOT, number); };
    theMainWindowSeams.removeTopFYINote = [this](unsigned number)
    { theFYIMessages.RemoveFYITreeItem(m_tree, ui::TVI_ROOT, number, 0); };
    theMainWindowSeams.receivedMessages = [this](int messageType) -> uint64_t
    {
        if (messageType < CNetworkStats::ConfirmedRequestPDU || messageType > CNetworkStats::UnknownPDU)
            return 0;
        return m_networkStats.GetCount(static_cast<CNetworkStats::MessageTypeEnum>(messageType));
    };
}

void CQuarrowDlg::BuildControls()
{
    m_tree = &AddControl<ui::TreeControl>(IDC_TREE, mainwindow::TreeRect());
    m_status =
        &AddControl<ui::Edit>(IDC_STATUS, mainwindow::StatusLineRect(), ui::Edit::Style{.readOnly = true});
    mainwindow::AddControls(*this);
}

void CQuarrowDlg::BuildMenu()
{
    SetMenu(BuildMainMenu());
}

void CQuarrowDlg::OnSize(int width, int height)
{
    CResizeDlg::OnSize(width, height);
}

void CQuarrowDlg::OnBnClickedCancel()
{
    OnMenuExit();
}

// The main window: its controls and menu, the timers, the start-up routine and the exit command.
#include "app/QuarrowDlg.h"

#include "app/Resource.h"
#include "app/notes/Channels.h"
#include "app/notes/ERRMessageDlg.h"
#include "platform/ui/Context.h"

CQuarrowDlg* theMainDialog = nullptr;
bool g_bShuttingDown = false;
bool g_bPolling = false;

namespace {

// Designed client size of the main window, in pixels.
constexpr int kClientWidth = 780;
constexpr int kClientHeight = 560;
constexpr int kMargin = 6;
constexpr int kStatusHeight = 24;

const char* const kVersionNumber = "2.01";

} // namespace

CQuarrowDlg::CQuarrowDlg(ui::Context& context)
    : CResizeDlg(context, kCaption, {kClientWidth, kClientHeight}),
      m_errorList(std::make_unique<CERRMessageDlg>(context))
{
    BuildControls();
    BuildMenu();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
    MapCommand(ui::IDCANCEL, [this] { OnBnClickedCancel(); });
    MapCommand(ID_MENU_EXIT, [this] { OnMenuExit(); });
    MapCommand(ID_DIAGNOSTICS_DEBUG, [this] { OnDiagnosticsDebug(); });
    theMainDialog = this;
    SetUiContext(&context);
}

CQuarrowDlg::~CQuarrowDlg()
{
    m_errorList->DestroyWindow();
    DestroyWindow();
    if (theMainDialog == this) theMainDialog = nullptr;
    if (GetUiContext() == &GetContext()) SetUiContext(nullptr);
}

void CQuarrowDlg::BuildControls()
{
    const int statusTop = kClientHeight - kMargin - kStatusHeight;
    m_tree = &AddControl<ui::TreeControl>(IDC_TREE, ui::Rect{kMargin, kMargin, kClientWidth - kMargin, statusTop - kMargin});
    m_status = &AddControl<ui::Edit>(IDC_STATUS, ui::Rect{kMargin, statusTop, kClientWidth - kMargin - 16, statusTop + kStatusHeight},
                                     ui::Edit::Style{.readOnly = true});
}

void CQuarrowDlg::BuildMenu()
{
    auto menu = std::make_unique<ui::Menu>();
    menu->AppendSubmenu("&File")
        .AppendItem(ID_FILE_SETTINGS, "Settings")
        .AppendItem(ID_FILE_SAVEPROFILE, "Save profile")
        .AppendItem(ID_FILE_LOADPROFILE, "Load profile")
        .AppendItem(ID_COMMANDS_CLEAR, "Clear tree")
        .AppendItem(ID_MENU_EXIT, "Quit");
    menu->AppendSubmenu("&Advanced")
        .AppendItem(ID_ADVANCED_WHOIS, "Who Is")
        .AppendItem(ID_ADVANCED_READPROPERTY, "Read Property")
        .AppendItem(ID_ADVANCED_READPROPERTYINDEX, "Read Property Index")
        .AppendItem(ID_ADVANCED_WRITE, "Write");
    menu->AppendSubmenu("&Diagnostics")
        .AppendItem(ID_FILE_MSTPSETTINGS, "MSTP Network Status")
        .AppendItem(ID_DIAGNOSTICS_VIEWDEBUGLOG, "View debug log ")
        .AppendItem(ID_DIAGNOSTICS_NETWORKSTATS, "Network stats")
        .AppendItem(ID_DIAGNOSTICS_DEBUG, "Debug", true);
    menu->AppendSubmenu("&Help")
        .AppendItem(ID_HELP_ABOUT, "About")
        .AppendItem(ID_HELP_CHECKFORUPDATES, "Check for updates...")
        .AppendItem(ID_HELP_ONLINEMANUAL, "Online manual", true);
    SetMenu(std::move(menu));
}

bool CQuarrowDlg::OnInitDialog()
{
    CResizeDlg::OnInitDialog();
    // The modeless windows exist hidden until they are shown.
    m_errorList->Create();

    // The tree fills the window; the status line keeps to the bottom edge.
    AddControl(IDC_TREE, Stretch, Stretch, Stretch, Stretch, 1, -1.0, -1.0, -1.0, -1.0);
    AddControl(IDC_STATUS, Stretch, Stretch, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);

    g_bShuttingDown = false;
    SetTimer(kTimerStartup, 1);
    SetTimer(kTimerStatusIcons, 1000);
    m_bAllowInsert = true;
    return true;
}

void CQuarrowDlg::OnTimer(unsigned id)
{
    if (g_bShuttingDown) return;
    switch (id) {
    case kTimerStatusIcons: UpdateStatusIcons(); break;
    case kTimerStartup:
        KillTimer(kTimerStartup);
        Startup();
        break;
    default: break;
    }
}

void CQuarrowDlg::OnSize(int width, int height)
{
    CResizeDlg::OnSize(width, height);
}

void CQuarrowDlg::Startup()
{
    m_version = std::string(kVersionNumber) + 'a' + 'B';
    SetBusy(true);
    SetStatus(std::string(79, '-'), 3);
    SetStatus("Starting up...", 3);
    // The debug log, the settings and the data links are brought up here as they
    // join the program; until then start-up ends with the window ready and empty.
    SetBusy(false);
}

void CQuarrowDlg::UpdateStatusIcons()
{
    // The link status icons and the standing notes are refreshed here once the
    // settings and data links exist; the window is kept painted meanwhile.
    PumpMessages(true);
}

void CQuarrowDlg::OnBnClickedCancel()
{
    OnMenuExit();
}

void CQuarrowDlg::OnMenuExit()
{
    g_bShuttingDown = true;
    SetStatus("Shutting down, please wait....", 3);
    m_tree->EnableWindow(false);
    m_tree->DeleteAllItems();
    OnOK();
}

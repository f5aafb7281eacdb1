// The main window's life: its initialisation, the start-up routine that timer 1
// runs once, the keep-alive callback of long operations, and the exit command.
#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/notes/Channels.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/Destination.h"
#include "app/settingspages/SettingsResource.h"
#include "app/tree/TreeText.h"
#include "app/web/WebServiceClient.h"
#include "app/window/MainWindowLayout.h"
#include "platform/PacketCapture.h"
#include "platform/ui/Context.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "settings/Version.h"
#include "xmlprofile/WideText.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

const char* const kProductName = "Quarrow";
const char* const kBuildDate = "Dec 18 2009";

// Folders that exist already are not an error; nothing is reported either way.
void MakeFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// "Key:   value kB" lines of a /proc file, values in KiB.
std::map<std::string, unsigned long long> ReadKiBFields(const char* path)
{
    std::map<std::string, unsigned long long> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream value(line.substr(colon + 1));
        unsigned long long kib = 0;
        if (value >> kib)
            fields[line.substr(0, colon)] = kib;
    }
    return fields;
}

// The program's own file as it runs, for the command that grants it capture.
std::string ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quarrow") : path.string();
}

} // namespace

int UpdateMainWindow()
{
    if (theMainDialog != nullptr)
        theMainDialog->GetContext().Repaint();
    return 0;
}

bool CQuarrowDlg::OnInitDialog()
{
    CResizeDlg::OnInitDialog();
    // The modeless windows exist hidden until they are shown; the main window owns
    // them, so they stay in front of it.
    m_errorList->SetOwner(this);
    m_errorList->Create();
    CreateMonitorWindows();

    mainwindow::AddAnchors(*this);

    g_bShuttingDown = false;
    SetTimer(kTimerStartup, 1);
    SetTimer(kTimerStatusIcons, 1000);
    m_bAllowInsert = true;
    return true;
}

void CQuarrowDlg::LogMemoryFigures()
{
    // The machine's memory, its commit limit as the page file, and the process's
    // own address space as the virtual memory; available before total, in KiB.
    auto machine = ReadKiBFields("/proc/meminfo");
    auto process = ReadKiBFields("/proc/self/status");
    const unsigned long long total = machine["MemTotal"];
    const unsigned long long available = machine["MemAvailable"];
    const unsigned long long load = total > 0 ? (total - std::min(total, available)) * 100 / total : 0;
    const unsigned long long commitLimit = machine["CommitLimit"];
    const unsigned long long committed = machine["Committed_AS"];
    rlimit limit{};
    unsigned long long addressSpace = (sizeof(void*) == 8 ? (1ULL << 47) : (1ULL << 32)) / 1024;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        addressSpace = static_cast<unsigned long long>(limit.rlim_cur) / 1024;
    const unsigned long long used = process["VmSize"];

    char text[160];
    std::snprintf(text, sizeof text, "FYI. Memory.MemoryLoad: %llu percent", load);
    SetStatus(text, 3);
    std::snprintf(text, sizeof text, "FYI. Memory.Phys: %llu/%llu", available, total);
    SetStatus(text, 3);
    std::snprintf(text, sizeof text, "FYI. Memory.PageFile: %llu/%llu",
                  commitLimit - std::min(commitLimit, committed), commitLimit);
    SetStatus(text, 3);
    std::snprintf(text, sizeof text, "FYI. Memory.Virtual: %llu/%llu",
                  addressSpace - std::min(addressSpace, used), addressSpace);
    SetStatus(text, 3);
}

void CQuarrowDlg::Startup()
{
    m_version = kQuarrowVersionText;
    SetBusy(true);

    std::string documents;
    const bool haveDocuments = GetDocumentsFolder(documents);
    if (haveDocuments)
    {
        // On a first run neither the folder nor its parents exist yet.
        MakeFolder(documents);
        SetDebugLogFolder(documents);
    }
    // The previous run's log is kept before anything is written, so that after
    // an unclean end the log of the run that ended is still there.
    StartNewDebugLog();
    if (!g_instanceLockProblem.empty())
        WriteDebugLog("Instance lock: %s. Quarrow runs without it: a second start with this documents folder "
                      "is not kept out.",
                      g_instanceLockProblem.c_str());

    SetStatus(std::string(79, '-'), 3);
    SetStatus("Starting up...", 3);
    if (haveDocuments)
    {
        WriteDebugLog("Documents Directory:  [%s]", documents.c_str());
        MakeFolder(documents);
        MakeFolder(documents + "reports/");
        std::string reason;
        if (!CheckFolderWritable(documents, reason))
        {
            // The settings are kept there too: their failed saves are not told again.
            m_settingsSaveFailureTold = true;
            MessageAndLog(ui::MB_OK | ui::MB_ICONWARNING,
                          "The documents folder \"%s\" cannot be written: %s. The settings, reports and the "
                          "debug log cannot be saved.",
                          documents.c_str(), reason.c_str());
        }
    }
    std::string install;
    if (GetInstallFolder(install))
    {
        WriteDebugLog("Install Directory:  [%s]", install.c_str());
        MakeFolder(install);
    }
    std::string settingsFolder;
    if (GetSettingsFolder(settingsFolder))
    {
        WriteDebugLog("Settings Directory:  [%s]", settingsFolder.c_str());
        MakeFolder(settingsFolder);
    }

    char text[400];
    std::snprintf(text, sizeof text, "FYI. Uility Version: %s %s (%s)", kProductName, m_version.c_str(),
                  kBuildDate);
    SetStatus(text, 3);
    const std::string pcapVersion = CaptureLibraryVersion();
    SetStatus("FYI. PCap_lib_version: " + pcapVersion, 3);
    const std::string osVersion = GetOSVersionText();
    SetStatus("FYI. OS Version: " + osVersion, 3);

    theMainDialog = this;
    m_drivers.SetIdleCallback(&UpdateMainWindow);
    // The adapter's directed broadcast is read again after every connect.
    m_drivers.SetConnectedCallback(&ForgetAdapterDirectedBroadcast);
    HandStartupToWebServiceClient(theWebServiceClient, &UpdateMainWindow, m_version);
    LogMemoryFigures();

    const std::string settingsPath = settingsFolder + "Settings.xml";
    SetStatus("Loading settings...", 3);
    theSettings.LoadSettings(settingsPath.c_str());
    m_settingsLoaded = true;
    DumpFileToLog(settingsPath);

    // The flag is still set when the last run did not end through the exit command.
    if (theSettings.started)
    {
        theFYIMessages.ShowFYI(kFyiUncleanEnd, true, ui::MB_ICONWARNING);
        // The About page is where the operator can tell us what went wrong.
        ShowSettings(IDD_SETTINGS_ABOUT);
    }
    theSettings.started = 1;

    SetStatus("Connecting to network...", 3);
    if (!m_drivers.Connect())
        TellLinkErrors();
    SetTimer(kTimerPoll, 100);
    SetTimer(kTimerUpdateCheck, 5000);
    SetBusy(false);
    SaveSettings();
}

void CQuarrowDlg::TellLinkErrors(bool serialAgain)
{
    const std::string& capture = m_drivers.CaptureError();
    if (!capture.empty() && capture != m_captureErrorTold)
        ShowError("Capture could not be opened",
                  capture +
                      "\nBACnet/IP and BACnet Ethernet are switched off. Capture needs the capabilities "
                      "CAP_NET_RAW and CAP_NET_ADMIN; grant them to the program once with:\nsudo setcap "
                      "cap_net_raw,cap_net_admin=eip " +
                      ProgramPath());
    m_captureErrorTold = capture;
    // The serial line can fail again later (an adapter unplugged and back): a
    // reason that went away is told again when it comes back.
    const std::string& serial = m_drivers.SerialError();
    if (!serial.empty() && (serialAgain || serial != m_serialErrorTold))
        ShowError("Serial port could not be opened",
                  serial +
                      "\nMS/TP is switched off. Check the COM port on the Network page of the settings; a "
                      "serial device opens only for members of the dialout group. Switch MS/TP on again "
                      "there once the port can be opened.");
    m_serialErrorTold = serial;
    // A link lost while the program ran is told once per loss; it stays switched
    // on and is opened again by the poll. The devices heard on it may be others
    // once it is back (another adapter at the COM port, another network behind
    // the cable): the address book forgets them, so each is asked again.
    for (const CNetworkDrivers::LinkLoss& loss : m_drivers.TakeLinkLosses())
    {
        for (const int network : loss.networks)
            AddressBook().ForgetLink(network);
        if (loss.otherDevice)
            ShowError("Link not opened again",
                      loss.link + " is not opened again: " + loss.reason +
                          ".\nThe link stays lost until that device is back. To run MS/TP on the device "
                          "there now, switch MS/TP off and on again on the Network page of the settings.");
        else
            ShowError("Link lost", loss.link + " failed: " + loss.reason +
                                       "\nThe link stays switched on; it is opened again by itself every " +
                                       std::to_string(CNetworkDrivers::kReopenSeconds) +
                                       " seconds until it opens.");
    }
}

std::string CQuarrowDlg::ReadyText() const
{
    // "BACnet/IP and BACnet Ethernet link lost: Capture on eth0: the adapter is
    // down; it is opened again by itself".
    const auto name = [](int network)
    {
        return network == NETWORK_BACNET_IP         ? "BACnet/IP"
               : network == NETWORK_BACNET_ETHERNET ? "BACnet Ethernet"
                                                    : "BACnet MS/TP";
    };
    std::string text;
    for (const CNetworkDrivers::LinkLoss& loss : m_drivers.LostLinks())
    {
        std::string names;
        for (const int network : loss.networks)
            names += (names.empty() ? "" : " and ") + std::string(name(network));
        text += (text.empty() ? "" : "; ") + names + " link lost: " + loss.link + ": " + loss.reason;
    }
    return text.empty() ? "Ready..." : text + "; " + kOpenedAgainByItself;
}

void CQuarrowDlg::ShowLostLinks()
{
    // The status line says a link is lost while it is, where it would say "Ready...".
    const std::string& shown = m_status->GetWindowText();
    const bool lostShown = shown.ends_with(kOpenedAgainByItself);
    if (m_busy || (shown != "Ready..." && !lostShown))
        return;
    if (const std::string ready = ReadyText(); ready != shown)
        SetStatus(ready, 3);
}

bool CQuarrowDlg::NoLinkChosen() const
{
    return !theSettings.bEnabledBACnetIP && !theSettings.bEnabledBACnetEth &&
           !theSettings.bEnabledBACnetMSTP && !m_drivers.LinkFailed();
}

bool CQuarrowDlg::SaveSettings()
{
    std::string reason;
    if (theSettings.SaveSettings(&reason))
        return true;
    const std::string path = wtl::ToUtf8(static_cast<const char16_t*>(theSettings.settingsFileName));
    WriteDebugLog("Err. Could not save the settings to \"%s\": %s", path.c_str(), reason.c_str());
    if (!m_settingsSaveFailureTold)
    {
        m_settingsSaveFailureTold = true;
        GetContext().AppMessageBox("Could not save the settings to \"" + path + "\": " + reason,
                                   ui::MB_OK | ui::MB_ICONWARNING);
    }
    return false;
}

void CQuarrowDlg::OnMenuExit()
{
    DlgTrace("OnMenuExit()");
    g_bShuttingDown = true;
    SetStatus("Shutting down, please wait....", 3);
    m_tree->EnableWindow(false);
    m_tree->DeleteAllItems();
    SendUsageStatistics();
    // Settings never loaded (a quit before start-up) are not written over the file.
    if (m_settingsLoaded)
    {
        theSettings.started = 0;
        SaveSettings();
    }
    OnOK();
}

void CQuarrowDlg::OnEscape()
{
    // One Escape too many, or one meant for a box that has already closed, must not
    // throw away a discovered tree that has not been saved.
    bool holdsWork = false;
    for (ui::TreeItem item = m_tree->GetRootItem(); item && !holdsWork;
         item = m_tree->GetNextSiblingItem(item))
        holdsWork = !FyiNumber(m_tree->GetItemText(item));
    if (holdsWork &&
        GetContext().MessageBox(this, "Quit Quarrow?", kCaption,
                                ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    ui::Dialog::OnEscape();
}

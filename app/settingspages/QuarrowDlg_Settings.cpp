// CQuarrowDlg::ShowSettings: the modal "Settings" sheet with its four pages; after OK
// the link settings are taken over, the links reconnected when their parameters
// changed, the preferences taken over and "Settings.xml" saved.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/settingspages/MainWindowSeams.h"
#include "app/settingspages/SettingsResource.h"
#include "app/settingspages/SettingsSheet.h"
#include "app/settingspages/Settings_About.h"
#include "app/settingspages/Settings_Network.h"
#include "app/settingspages/Settings_Preferences.h"
#include "app/settingspages/Settings_autoupdate.h"
#include "datalink/NetworkDrivers.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

#include <cstring>
#include <exception>

bool g_bSettingsOpen = false;

namespace
{

constexpr unsigned kPollPeriodMs = 100;

enum SheetPage
{
    PageNetwork,
    PagePreferences,
    PageAutoUpdate,
    PageAbout,
};

bool TextDiffers(const char* a, const char* b)
{
    return std::strncmp(a, b, AppSettings::kDeviceTextSize) != 0;
}

void CopyText(char* field, const char* text)
{
    const size_t length = strnlen(text, AppSettings::kDeviceTextSize - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// The sheet closed with OK: the pages' values become the settings.
void TakeOver(CQuarrowDlg& dlg, const CSettings_Network& network, const CSettings_Preferences& preferences)
{
    AppSettings& s = theSettings;
    bool reconnect = false;
    if ((network.m_bEnabledBACnetIP || network.m_bEnabledBACnetEth) &&
        TextDiffers(network.m_csSelectedDeviceName, s.csSelectedDeviceName))
        reconnect = true;
    if (network.m_bEnabledBACnetIP && network.m_bacnet_port != s.bacnet_port)
        reconnect = true;
    if (network.m_bEnabledBACnetMSTP &&
        (network.m_iMSTPMacAddress != s.iMSTPMacAddress || network.m_iMSTPBaudRate != s.iMSTPBaudRate ||
         network.m_iMSTPCommPort != s.iMSTPCommPort))
        reconnect = true;

    // What was heard on a link that now reaches another network (another adapter, a
    // port, a serial port) says nothing of who is at which address there.
    const bool otherAdapter = TextDiffers(network.m_csSelectedDeviceName, s.csSelectedDeviceName);
    if (otherAdapter || network.m_bacnet_port != s.bacnet_port)
        dlg.AddressBook().ForgetLink(NETWORK_BACNET_IP);
    if (otherAdapter)
        dlg.AddressBook().ForgetLink(NETWORK_BACNET_ETHERNET);
    if (network.m_iMSTPCommPort != s.iMSTPCommPort)
        dlg.AddressBook().ForgetLink(NETWORK_BACNET_MSTP);

    s.bEnabledBACnetIP = network.m_bEnabledBACnetIP;
    s.bEnabledBACnetEth = network.m_bEnabledBACnetEth;
    s.bEnabledBACnetMSTP = network.m_bEnabledBACnetMSTP;
    s.iMSTPBaudRate = network.m_iMSTPBaudRate;
    s.iMSTPCommPort = network.m_iMSTPCommPort;
    s.iMSTPMacAddress = network.m_iMSTPMacAddress;
    s.bacnet_port = network.m_bacnet_port;
    CopyText(s.csSelectedDeviceName, network.m_csSelectedDeviceName);
    CopyText(s.csSelectedDeviceAddress, network.m_csSelectedDeviceAddress);

    if (CNetworkDrivers* links = theMainWindowSeams.networkDrivers)
    {
        // The links are the operator's choice again: one left off is no longer
        // off because it failed.
        links->ForgetLinkFailures();
        if (reconnect)
            links->Disconnect();
        // Connect also stops, starts or restarts the MS/TP node as its settings now
        // ask; a restart stays on the adapter the node has open.
        const bool connected = links->Connect();
        // A serial port that still fails is told again, as the operator has just
        // asked for it, even when its reason was shown before; so is a line that
        // waits for its adapter.
        if (!connected || links->IsLinkLost(NETWORK_BACNET_MSTP))
            dlg.TellLinkErrors(true);
        if (!connected)
        {
            SeamShowFYI(19, kFYIBoxWarning);
            links->Disconnect();
        }
    }
    dlg.PumpMessages(true);

    if (preferences.m_changed)
    {
        s.bEnableReadObjectIndex = preferences.m_objectIndex;
        s.bEnableReadPropertyMultipleGlobal = preferences.m_readPropertyMultiple;
    }
    if (theMainWindowSeams.updateFYINotes)
        theMainWindowSeams.updateFYINotes();
    dlg.SaveSettings();
}

} // namespace

int SettingsPageIndex(int page)
{
    switch (page)
    {
    case IDD_SETTINGS_ABOUT:
        return PageAbout;
    case IDD_SETTINGS_PREFERENCES:
        return PagePreferences;
    default:
        return PageNetwork;
    }
}

void CQuarrowDlg::ShowSettings(int page)
{
    ui::PropertySheet sheet(GetContext(), "Settings");
    // No frame is taken from the links while their settings are edited.
    KillTimer(kTimerPoll);
    if (g_bSettingsOpen)
        return; // the open sheet starts the poll again when it closes
    g_bSettingsOpen = true;

    try
    {
        CSettings_Network network(GetContext());
        CSettings_Preferences preferences(GetContext());
        CSettings_autoupdate autoUpdate(GetContext());
        CSettings_About about(GetContext());
        sheet.AddPage(network);
        sheet.AddPage(preferences);
        sheet.AddPage(autoUpdate);
        sheet.AddPage(about);
        sheet.SetActivePage(SettingsPageIndex(page));
        network.CopyFrom(theSettings);
        if (sheet.DoModal() == ui::IDOK)
            TakeOver(*this, network, preferences);
    }
    catch (const std::exception& e)
    {
        // A page that failed ends the sheet as a Cancel; the program goes on.
        WriteDebugLog("Settings: the sheet was closed by an error: %s", e.what());
    }
    catch (...)
    {
        WriteDebugLog("Settings: the sheet was closed by an error");
    }

    UpdateStatusIcons();
    SetTimer(kTimerPoll, kPollPeriodMs);
    g_bSettingsOpen = false;
}

// CQuarrowDlg's use of the web service: the update check (automatic through timer 3
// and on the operator's command), shown as FYI notes at the top of the tree, and the
// usage statistics sent at exit.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/settingspages/MainWindowSeams.h"
#include "app/web/WebServiceClient.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

#include <climits>
#include <cstdint>

namespace
{

constexpr int32_t kShortestUpdateSeconds = 1800;
constexpr unsigned kFYIUpdateAvailable = 4;
constexpr unsigned kFYINoWebService = 5;
constexpr unsigned kFYINoUpdates = 18;

// The period of timer 3: seconds times 1000 in 64 bits, cut to the longest period a
// window timer holds (about 49 days).
unsigned UpdatePeriodMs(int32_t seconds)
{
    const uint64_t ms = static_cast<uint64_t>(seconds > 0 ? seconds : 0) * 1000u;
    return ms > UINT_MAX ? UINT_MAX : static_cast<unsigned>(ms);
}

ui::TreeItem AddTopNote(unsigned number)
{
    return theMainWindowSeams.addTopFYINote ? theMainWindowSeams.addTopFYINote(number) : ui::TreeItem{};
}

void RemoveTopNote(unsigned number)
{
    if (theMainWindowSeams.removeTopFYINote)
        theMainWindowSeams.removeTopFYINote(number);
}

// Counter keys of the received APDU types 0 to 8.
const char* const kPduKeys[] = {"PDU:confirmed", "PDU:unconfirmed", "PDU:simple",
                                "PDU:complex",   "PDU:segment",     "PDU:error",
                                "PDU:reject",    "PDU:abort",       "PDU:unknown"};

} // namespace

void CQuarrowDlg::OnHelpCheckforupdates()
{
    WriteDebugLog("OnHelpCheckforupdates()");
    CheckForUpdates(false);
}

void CQuarrowDlg::CheckForUpdates(bool automatic)
{
    KillTimer(kTimerUpdateCheck);
    if (automatic && !theSettings.autoUpdate)
        return;
    // A build without a service address has nothing to ask; only the operator is told.
    if (automatic && theWebServiceClient.Config().serviceAddress.empty())
        return;

    const bool wasBusy = IsBusy();
    SetBusy(true);
    SetStatus("Checking for updates...", 3);
    const int result = theWebServiceClient.CheckForUpdates();
    switch (result)
    {
    case CWebServiceClient::kNoUpdate:
        if (!automatic)
            SeamShowFYI(kFYINoUpdates, kFYIBoxWarning);
        RemoveTopNote(kFYIUpdateAvailable);
        RemoveTopNote(kFYINoWebService);
        break;
    case CWebServiceClient::kUpdate:
        // The note opens as a Yes/No box; Yes opens the installer's download address.
        if (const ui::TreeItem note = AddTopNote(kFYIUpdateAvailable))
        {
            m_tree->SelectItem(note);
            if (theMainWindowSeams.openSelectedTreeItem)
                theMainWindowSeams.openSelectedTreeItem();
        }
        RemoveTopNote(kFYINoWebService);
        break;
    default:
        if (const ui::TreeItem note = AddTopNote(kFYINoWebService); note && !automatic)
        {
            m_tree->SelectItem(note);
            if (theMainWindowSeams.openSelectedTreeItem)
                theMainWindowSeams.openSelectedTreeItem();
        }
        break;
    }
    if (theSettings.autoUpdate)
    {
        if (theSettings.autoUpdateTime <= kShortestUpdateSeconds)
            theSettings.autoUpdateTime = kShortestUpdateSeconds;
        SetTimer(kTimerUpdateCheck, UpdatePeriodMs(theSettings.autoUpdateTime));
    }
    SetBusy(wasBusy);
}

void CQuarrowDlg::SendUsageStatistics()
{
    CWebServiceClient& web = theWebServiceClient;
    const long long now = web.Now();
    // Runs shorter than 10 seconds send no report.
    if (now < web.GetStatisticNumber("start") + 10)
        return;
    web.SetStatisticNumber("end", now);
    for (int type = 0; type < 9; ++type)
    {
        const uint64_t count =
            theMainWindowSeams.receivedMessages ? theMainWindowSeams.receivedMessages(type) : 0;
        if (count >= 1)
            web.SetStatistic(kPduKeys[type], std::to_string(count));
    }
    if (theSettings.bEnabledBACnetIP)
        web.SetStatistic("IP", "1");
    if (theSettings.bEnabledBACnetEth)
        web.SetStatistic("Eth", "1");
    if (theSettings.bEnabledBACnetMSTP)
    {
        web.SetStatistic("MSTP", "1");
        web.SetStatisticNumber("MSTP:Baud", theSettings.iMSTPBaudRate);
        web.SetStatisticNumber("MSTP:Port", theSettings.iMSTPCommPort);
        web.SetStatisticNumber("MSTP:MAC", theSettings.iMSTPMacAddress);
    }
    // The shutdown goes on whatever the result.
    web.SendStatistics();
}

// The main window's timers and the poll of timer 2, which fetches everything the
// data links received and hands it to the receive dispatch.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "mstp/MSTPStack.h"
#include "settings/DebugLog.h"

void CQuarrowDlg::OnTimer(unsigned id)
{
    if (g_bShuttingDown)
        return;
    switch (id)
    {
    case kTimerPoll:
    {
        // What the poll hands to the dispatch came unasked: no one waits for it.
        const QuietErrors quiet(*this);
        Poll();
        break;
    }
    case kTimerStatusIcons:
        UpdateStatusIcons();
        // Counts of unreadable frames whose ten seconds have passed while none came since,
        // and what happened to the MS/TP frame log (a full disk, written again).
        FlushDebugLogRepeats();
        theMSTPStack.ReportFrameLog();
        break;
    case kTimerUpdateCheck:
        CheckForUpdates(true);
        break;
    case kTimerStartup:
        KillTimer(kTimerStartup);
        Startup();
        break;
    default:
        break;
    }
}

void CQuarrowDlg::Poll()
{
    // A poll already running further up the stack (a box opened by a receive
    // handler pumps this timer again) is not entered twice.
    if (g_bShuttingDown || g_bPolling)
        return;
    g_bPolling = true;
    m_drivers.Poll(this, &CQuarrowDlg::OnReceive);
    // A link lost in this poll may be opened again by the next one, to another
    // network behind it: what was heard on it is forgotten now. The loss is told at
    // the next status tick.
    for (const int network : m_drivers.TakeLostNetworks())
        AddressBook().ForgetLink(network);
    m_storedNow = nullptr;
    g_bPolling = false;
}

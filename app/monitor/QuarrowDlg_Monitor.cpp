// The main window's side of the monitor list and the statistics windows: it owns
// them, creates them hidden with itself, and shows or fills them on command.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/MonitorResource.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/tree/TreeObject.h"
#include "mstp/MSTPStack.h"

#include <initializer_list>

namespace mc = MonitorCommands;

// Ties the main window to three secondary windows, the monitor list and two statistics tables,
// held together in one object. InitMonitorWindows builds that object and binds the commands,
// CreateMonitorWindows then creates the windows themselves, and the command handlers only show
// what already exists. The order matters, because apart from DeviceHeard the methods that use
// m_monitorWindows do so without testing it. AddToMonitorList turns the tree selection into
// monitor rows, either one object or the objects of a whole device.
struct MonitorWindows
{
    // The statistics dialogs keep references to the counters and to theMSTPStack, not copies, so
    // both must outlive this object.
    MonitorWindows(ui::Context& context, const CNetworkStats& counters)
        : monitorList(context), networkStats(context, counters), mstpStats(context, theMSTPStack)
    {
    }
    CMonitorListDlg monitorList;
    CNetworkStatsDlg networkStats;
    CMSTPSettingsDlg mstpStats;
};

void CQuarrowDlg::InitMonitorWindows()
{
    // MonitorWindows is defined only in this source file. make_shared records how to destroy it
    // here, so code that sees just a forward declaration can still release the pointer.
    m_monitorWindows = std::make_shared<MonitorWindows>(GetContext(), m_networkStats);
    m_monitorWindows->monitorList.SetOwner(this);
    // A plain pointer into the shared object: it is valid only while m_monitorWindows keeps that
    // object alive.
    theMonitorListDlg = &m_monitorWindows->monitorList;

    MapCommand(mc::IDC_MONITOR_LIST_BUTTON, [this] { OnBnClickedMonitorList(); });
    MapCommand(mc::ID_VIEW_MONITORLIST,
               [this]
               {
                   DlgTrace("OnViewMonitorlist()");
                   OnBnClickedMonitorList();
               });
    MapCommand(mc::ID_ADD_OBJECT_TO_MONITOR_LIST, [this] { AddToMonitorList(false); });
    MapCommand(mc::ID_ADD_DEVICE_OBJECTS_TO_MONITOR_LIST, [this] { AddToMonitorList(true); });
    MapCommand(ID_DIAGNOSTICS_NETWORKSTATS,
               [this]
               {
                   DlgTrace("OnDiagnosticsNetworkstats()");
                   OnStnClickedIconEth();
               });
    MapCommand(mc::IDC_ICON_ETH, [this] { OnStnClickedIconEth(); });
    // The IP and Ethernet icons lead to the same table, since there is one set of network counters
    // for both.
    MapCommand(mc::IDC_ICON_IP,
               [this]
               {
                   DlgTrace("OnStnClickedIconIp()");
                   OnStnClickedIconEth();
               });
    MapCommand(ID_FILE_MSTPSETTINGS, [this] { OnFileMstpsettings(); });
    MapCommand(mc::IDC_ICON_MSTP,
               [this]
               {
                   DlgTrace("OnStnClickedIconMstp()");
                   OnFileMstpsettings();
               });
}

void CQuarrowDlg::CreateMonitorWindows()
{
    for (ui::Window* window : std::initializer_list<ui::Window*>{
             &m_monitorWindows->monitorList, &m_monitorWindows->networkStats, &m_monitorWindows->mstpStats})
    {
        window->SetOwner(this);
        window->Create();
    }
}

CMonitorListDlg& CQuarrowDlg::MonitorList()
{
    return m_monitorWindows->monitorList;
}

CNetworkStatsDlg& CQuarrowDlg::NetworkStatsWindow()
{
    return m_monitorWindows->networkStats;
}

CMSTPSettingsDlg& CQuarrowDlg::MSTPStatsWindow()
{
    return m_monitorWindows->mstpStats;
}

void CQuarrowDlg::DeviceHeard(const SilentDevices::Device& device)
{
    // A device may be reported before InitMonitorWindows has run; such a report is dropped.
    if (m_monitorWindows)
        m_monitorWindows->monitorList.DeviceHeard(device);
}

void CQuarrowDlg::OnBnClickedMonitorList()
{
    DlgTrace("OnBnClickedMonitorList()");
    m_monitorWindows->monitorList.ShowWindow(true);
}

void CQuarrowDlg::OnStnClickedIconEth()
{
    DlgTrace("OnStnClickedIconEth()");
    m_monitorWindows->networkStats.ShowWindow(true);
}

void CQuarrowDlg::OnFileMstpsettings()
{
    DlgTrace("OnFileMstpsettings()");
    m_monitorWindows->mstpStats.ShowWindow(true);
}

void CQuarrowDlg::AddToMonitorList(bool allObjects)
{
    BACnetTreeObject object;
    if (!object.TreeItemToObject(m_tree, m_tree->GetSelectedItem()))
        return;
    CMonitorListDlg& list = m_monitorWindows->monitorList;
    const auto add = [&list](const BACnetTreeObject& o)
    {
        list.AddMonitorRow(o.network, o.deviceInstance, o.objectInstance, o.objectType, o.mac, o.ip,
                           o.networkType, o.IPPort());
    };
    // Selecting any other type of tree item adds nothing, even when all objects were asked for.
    switch (object.type)
    {
    case ItemDevice:
    case ItemDeviceProperty:
    case ItemObject:
    case ItemObjectProperty:
        break;
    default:
        return;
    }
    if (!allObjects)
    {
        // With device instance 1200 selected, the row added is kDeviceObjectType, instance 1200. A
        // selected object, or a property of one, keeps the object type and instance read from the
        // tree.
        if (object.type == ItemDevice || object.type == ItemDeviceProperty)
        {
            // A device, or a property of it, stands for the device object itself.
            object.objectType = kDeviceObjectType;
            object.objectInstance = object.deviceInstance;
        }
        add(object);
        return;
    }
    if (!m_tree->IsValid(object.deviceItem))
        return;
    // The walk starts at the device item, not at the selection, so a selected object brings in its
    // siblings too. Children that have no children of their own are passed over before they are
    // decoded, and the type test then drops whatever is not an object.
    for (ui::TreeItem child = m_tree->GetChildItem(object.deviceItem); child;
         child = m_tree->GetNextSiblingItem(child))
    {
        BACnetTreeObject member;
        if (m_tree->ItemHasChildren(child) && member.TreeItemToObject(m_tree, child) &&
            member.type == ItemObject)
            add(member);
    }
}

// Who-Is and discovery: the Who-Is sent on every enabled link, and the walk of the
// tree that reads each device's properties and object list and each object's
// properties; the objects an object list brings in are visited by the same walk.
#include "app/QuarrowDlg.h"
#include "app/dialogs/AddObjectDlg.h"
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/WhoIsDlg.h"
#include "app/notes/Channels.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace
{

using HCWBACnetAPI::kMaxDeviceInstance;
using HCWBACnetAPI::kPropertyAll;
using HCWBACnetAPI::kPropertyObjectList;
constexpr uint16_t kAllNetworks = 65535;
constexpr std::array<uint8_t, 4> kBroadcastIP{255, 255, 255, 255};
constexpr uint16_t kWhoIsBufferSize = 1497;
constexpr uint16_t kDiscoveryWaitSeconds = 3;

// The options a selected item starts the operator's discovery with.
void SetFlagsForItem(int32_t type)
{
    theSettings.discoverDevices = 0;
    theSettings.discoverDeviceProperties = 0;
    theSettings.discoverObjects = 0;
    theSettings.discoverObjectProperties = 0;
    switch (type)
    {
    case ItemDevice:
    case ItemDeviceProperty:
        theSettings.discoverDeviceProperties = 1;
        theSettings.discoverObjects = 1;
        break;
    case ItemObject:
        theSettings.discoverObjects = 1;
        theSettings.discoverObjectProperties = 1;
        break;
    case ItemObjectProperty:
        theSettings.discoverObjectProperties = 1;
        break;
    default:
        theSettings.discoverDevices = 1;
        break;
    }
}

} // namespace

bool CQuarrowDlg::WhoIs(uint16_t network, uint32_t lowInstance, uint32_t highInstance, bool silent,
                        int networkType, const BACnetTreeObject* to, std::vector<uint8_t>* sentOctets)
{
    // Nothing more goes out once the exit command has begun.
    if (g_bShuttingDown)
        return false;
    if (!silent && !CheckReady())
        return false;
    std::array<uint8_t, 4> ip = kBroadcastIP;
    if (!silent)
    {
        CWhoIsDlg dlg(GetContext());
        dlg.request.network = network;
        dlg.request.lowInstance = lowInstance;
        dlg.request.highInstance = highInstance;
        if (dlg.DoModal() != ui::IDOK)
            return false;
        // The dialog has checked the ranges.
        network = static_cast<uint16_t>(dlg.request.network);
        lowInstance = dlg.request.lowInstance;
        highInstance = dlg.request.highInstance;
        ip = dlg.request.ipAddress;
    }
    // To one device: its link and address, and on a remote network its station there.
    const uint8_t* mac = nullptr;
    uint16_t port = 0;
    const uint8_t* stationAddress = nullptr;
    uint8_t stationAddressLength = 0;
    if (to != nullptr)
    {
        network = to->network;
        networkType = to->networkType;
        if (to->ip != nullptr)
        {
            std::copy_n(to->ip, ip.size(), ip.begin());
            port = RequestPort(*to);
        }
        mac = to->mac;
        stationAddress = to->sadr;
        stationAddressLength = static_cast<uint8_t>(to->sadrLength);
    }
    uint8_t request[kWhoIsBufferSize];
    const uint16_t length = m_api.WhoIs(request, sizeof request, lowInstance, highInstance, network,
                                        stationAddress, stationAddressLength);
    if (length == 0)
    {
        MessageAndLog(ui::MB_OK,
                      "Err #31 - Could not create the WhoIs messsage from the parameters provided");
        return false;
    }
    if (sentOctets != nullptr)
        sentOctets->assign(request, request + length);
    const bool wasBusy = m_busy;
    SetBusy(true);
    char status[200];
    std::snprintf(status, sizeof status,
                  "WhoIs() npdu_network=[%d], apdu_low_device_instance=[%d], apdu_high_device_instance=[%d]",
                  static_cast<int>(network), static_cast<int>(lowInstance), static_cast<int>(highInstance));
    SetStatus(status, 3);
    // 255.255.255.255 is a broadcast; another address a unicast on BACnet/IP.
    const bool sent = m_drivers.Send(request, length, mac, ip == kBroadcastIP ? nullptr : ip.data(),
                                     static_cast<NetworkType>(networkType), port);
    SetBusy(wasBusy);
    // The operator's Who-Is that could not be sent is told with the reason.
    if (!sent && !silent)
        ShowError("Request not sent", "The Who-Is was not sent: " + m_drivers.LastSendError() + ".");
    return sent;
}

void CQuarrowDlg::OnAdvancedWhoIs()
{
    BACnetTreeObject object;
    const uint16_t network = object.TreeItemToObject(m_tree, m_tree->GetSelectedItem()) ? object.network : 0;
    WhoIs(network, 0, kMaxDeviceInstance, false);
}

void CQuarrowDlg::OnBnClickedDiscover()
{
    DlgTrace("OnBnClickedDiscover()");
    OnDiscover(false, m_tree->GetSelectedItem(), false);
}

bool CQuarrowDlg::AddObjectByHand()
{
    CAddObjectDlg dlg(GetContext());
    if (dlg.DoModal() != ui::IDOK)
        return true;
    const RequestRoad::Command command(m_road);
    const AddObjectResult& r = dlg.result;
    const auto network = static_cast<uint16_t>(r.network);
    const uint8_t* ip = r.networkType == NETWORK_BACNET_IP ? r.ipAddress.data() : nullptr;
    const uint8_t* mac = r.macAddress.data();
    BACnetTreeObject keys;
    keys.networkType = static_cast<uint8_t>(r.networkType);
    keys.network = network;
    keys.deviceInstance = r.deviceInstance;
    BACnetTreeObject known;
    const bool isKnown = KnownDeviceAddress(keys, known);
    // The entered address, with the settings' port (the dialog has no port field);
    // a device already in the tree keeps its remote station, as the dialog has no
    // field for it.
    BACnetTreeObject entered = isKnown ? known : keys;
    entered.type = ItemDevice;
    entered.objectType = kDeviceObjectType;
    entered.objectInstance = r.deviceInstance;
    entered.SetIPPort(0);
    entered.ip = ip != nullptr ? static_cast<uint8_t*>(std::memcpy(entered.ipAddress, ip, 4)) : nullptr;
    entered.mac = r.networkType == NETWORK_BACNET_IP
                      ? nullptr
                      : static_cast<uint8_t*>(std::memcpy(entered.macAddress, mac, r.macAddress.size()));
    // An address that names no one device (255.255.255.255 as proposed) leaves a
    // known device where it is; a new one is placed with it, and asked nothing.
    const bool oneDevice = !IsBroadcastDestination(entered);
    const bool moves = isKnown && oneDevice && !IsAtAddressOf(entered, known);
    if (isKnown && !moves)
        ip = mac = nullptr;
    // A device is placed at, or moved to, the address of one device only once it
    // answered there.
    else if (oneDevice && !ConfirmDeviceAddress(entered, RequestRoad::Door::AddObject))
        return true;
    else if (moves && r.networkType == NETWORK_BACNET_IP)
        mac = nullptr; // the link's own address is taken; on BACnet/IP that is the IP address
    if (moves)
        SetStatus("Device " + std::to_string(r.deviceInstance) + ": the address changed from " +
                      DeviceAddressText(known) + " to " + DeviceAddressText(entered),
                  3);
    const ui::TreeItem device =
        AddObjectItem({}, kDeviceObjectType, r.deviceInstance, network, r.networkType, ip, mac, nullptr);
    if (device && r.objectType != kDeviceObjectType)
        AddObjectItem(device, static_cast<uint16_t>(r.objectType), r.objectInstance, network, r.networkType,
                      ip, mac, nullptr);
    return true;
}

bool CQuarrowDlg::OnDiscover(bool silent, ui::TreeItem item, bool all)
{
    if (g_bShuttingDown)
        return false;
    if (!silent && !CheckReady())
        return false;
    if (all)
    {
        theSettings.discoverDevices = 1;
        theSettings.discoverDeviceProperties = 1;
        theSettings.discoverObjects = 1;
        theSettings.discoverObjectProperties = 1;
    }
    BACnetTreeObject record;
    if (!silent)
    {
        if (!record.TreeItemToObject(m_tree, item))
            record.Reset();
        SetFlagsForItem(record.type);
        switch (record.type)
        {
        case ItemDevice:
        case ItemDeviceProperty:
            item = record.deviceItem;
            break;
        case ItemObject:
        case ItemObjectProperty:
            item = record.objectItem;
            break;
        case ItemFyiNote:
            // A note (the current item at start is one of the notes at the top) is no
            // selection: the walk covers every link, not just the first one's root.
            item = {};
            break;
        default:
            break;
        }
        CComandDiscoveryDlg dlg(GetContext());
        if (dlg.DoModal() != ui::IDOK)
            return false;
        if (dlg.manualAdd)
            return AddObjectByHand();
    }
    // The operator's discovery is one command from its OK on; the program's own
    // walks are none.
    std::optional<RequestRoad::Command> command;
    if (!silent)
        command.emplace(m_road);

    const bool wasBusy = m_busy;
    SetBusy(true);
    const ReadRun run(*this);
    if (theSettings.discoverNetwork == 0)
        theSettings.discoverNetwork = kAllNetworks;
    WriteDebugLog("OnDiscover( Silent=[%d], BACnetTreeObject.type=[%d], devices=[%d]{Network=[%d], Low=[%d], "
                  "High=[%d]} Devices_properties=[%d] Objects_properties=[%d]",
                  silent ? 1 : 0, static_cast<int>(record.type), theSettings.discoverDevices,
                  static_cast<int>(theSettings.discoverNetwork), theSettings.discoverLowInstance,
                  theSettings.discoverHighInstance, theSettings.discoverDeviceProperties,
                  theSettings.discoverObjectProperties);

    if (all || (!silent && theSettings.discoverDevices))
    {
        theSettings.discoverDevices = 0;
        // The operator's call has passed its readiness check and chosen the network and
        // range in its dialog, and the window is busy now: the Who-Is goes out without
        // a second check (which would refuse it as busy) or a second dialog.
        WhoIs(theSettings.discoverNetwork, static_cast<uint32_t>(theSettings.discoverLowInstance),
              static_cast<uint32_t>(theSettings.discoverHighInstance), true);
        // The answering devices add themselves to the tree meanwhile.
        WaitSeconds(kDiscoveryWaitSeconds);
        if (!item)
        {
            for (ui::TreeItem top = m_tree->GetRootItem(); top && !g_bShuttingDown;
                 top = m_tree->GetNextSiblingItem(top))
            {
                if (m_tree->ItemHasChildren(top))
                    OnDiscover(true, top, false);
                UpdateData(false);
            }
            SetBusy(wasBusy);
            // A walk ended by the exit command has not done its work.
            return !g_bShuttingDown;
        }
    }
    if (!item)
    {
        SetBusy(wasBusy);
        return true;
    }
    const bool visited = DiscoverVisit(item);
    SetBusy(wasBusy);
    return visited;
}

bool CQuarrowDlg::DiscoverVisit(ui::TreeItem item)
{
    BACnetTreeObject record;
    if (!record.TreeItemToObject(m_tree, item))
        record.Reset();
    const bool device = record.type == ItemDevice;
    const bool object = record.type == ItemObject;
    if ((theSettings.discoverDeviceProperties && device) || (theSettings.discoverObjectProperties && object))
    {
        record.property = kPropertyAll;
        ReadProperty(true, &record, true, false, 0);
    }
    // Every read ends, answered or not, before the exit command is seen; nothing
    // further is requested after it, and no item held before it is touched.
    if (g_bShuttingDown)
        return false;
    if (theSettings.discoverObjects && device)
    {
        record.property = kPropertyObjectList;
        ReadProperty(true, &record, true, false, 0);
        if (g_bShuttingDown)
            return false;
    }
    // The children are read as the walk goes: the objects the list brought in are visited too.
    for (ui::TreeItem child = m_tree->GetChildItem(item); child; child = m_tree->GetNextSiblingItem(child))
        if (!OnDiscover(true, child, false))
            return false;
    return true;
}

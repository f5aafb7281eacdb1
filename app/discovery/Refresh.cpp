// Refresh: re-reads what the tree already shows, from the selected item through its
// following siblings and everything below them, while the tree takes no new items;
// and the single reads the monitor list makes of one property.
#include "app/QuarrowDlg.h"
#include "app/dialogs/CommandRefreshDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/Destination.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "settings/AppSettings.h"

#include <optional>

namespace
{

using HCWBACnetAPI::kMaxDeviceInstance;
using HCWBACnetAPI::kPropertyAll;
constexpr int kValueTextLimit = 1024;

// The record names one device or object to read from.
bool NamesADevice(const BACnetTreeObject& o)
{
    return o.type == ItemDevice || o.type == ItemDeviceProperty || o.type == ItemObject ||
           o.type == ItemObjectProperty;
}

} // namespace

bool CQuarrowDlg::HasDeviceItems() const
{
    char deviceName[100] = "";
    HCWBACnetAPI::BACnetObjectTypeToString(kDeviceObjectType, deviceName, sizeof deviceName);
    for (ui::TreeItem root = m_tree->GetRootItem(); root; root = m_tree->GetNextSiblingItem(root))
        for (ui::TreeItem net = m_tree->GetChildItem(root); net; net = m_tree->GetNextSiblingItem(net))
            for (ui::TreeItem d = m_tree->GetChildItem(net); d; d = m_tree->GetNextSiblingItem(d))
                if (NamePart(m_tree->GetItemText(d)) == std::string_view(deviceName))
                    return true;
    return false;
}

void CQuarrowDlg::OnBnClickedRefreshButton()
{
    DlgTrace("OnBnClickedRefreshButton()");
    Refresh(false, {}, kPropertyAll);
}

bool CQuarrowDlg::Refresh(bool silent, ui::TreeItem item, uint32_t property)
{
    if (g_bShuttingDown)
        return false;
    if (!silent)
    {
        if (!CheckReady())
            return false;
        // Only device items make something to refresh; the standing notes at the
        // top of the tree do not.
        if (!HasDeviceItems())
        {
            theFYIMessages.ShowFYI(kFyiNoDevices, true, ui::MB_ICONWARNING);
            return false;
        }
        item = m_tree->GetSelectedItem();
        if (!item)
        {
            theFYIMessages.ShowFYI(kFyiNothingSelected, true, ui::MB_ICONWARNING);
            return false;
        }
        CCommandRefreshDlg dlg(GetContext());
        if (dlg.DoModal() != ui::IDOK)
            return false;
    }
    // The operator's refresh is one command from its OK on.
    std::optional<RequestRoad::Command> command;
    if (!silent)
        command.emplace(m_road);

    const bool wasBusy = m_busy;
    const bool allowedInsert = m_bAllowInsert;
    SetBusy(true);
    m_bAllowInsert = false;
    const ReadRun run(*this);
    auto putBack = [&]
    {
        m_bAllowInsert = allowedInsert;
        SetBusy(wasBusy);
    };

    BACnetTreeObject record;
    if (!record.TreeItemToObject(m_tree, item))
    {
        putBack();
        return true;
    }
    if (property != kPropertyAll)
    {
        // One property of one device or object; a record that names none would
        // make a request to every device of the link.
        if (NamesADevice(record) && !IsBroadcastDestination(record))
        {
            // A device without ReadPropertyMultiple (or with it disabled) is read
            // with ReadProperty.
            record.property = property;
            ReadProperty(record.useRPM != 0, &record, true, false, 0);
        }
        putBack();
        return true;
    }

    const ui::TreeItem selected = m_tree->GetSelectedItem();
    for (ui::TreeItem at = item; at; at = m_tree->GetNextSiblingItem(at))
    {
        if (g_bShuttingDown)
            return false;
        if (at != item && !record.TreeItemToObject(m_tree, at))
            record.Reset();
        bool read = false;
        switch (record.type)
        {
        case ItemNetwork:
            WhoIs(record.network, 0, kMaxDeviceInstance, true);
            break;
        case ItemDevice:
        case ItemObject:
            read = true;
            break;
        case ItemDeviceProperty:
        case ItemObjectProperty:
            read = at == selected;
            break;
        default:
            break;
        }
        if (read && !IsBroadcastDestination(record))
        {
            record.property = kPropertyAll;
            ReadProperty(true, &record, true, false, 0);
        }
        if (g_bShuttingDown)
            return false;
        if (m_tree->ItemHasChildren(at))
            Refresh(true, m_tree->GetChildItem(at), kPropertyAll);
    }
    putBack();
    return true;
}

bool CQuarrowDlg::RefreshDevice(BACnetTreeObject* object)
{
    if (object == nullptr)
        return false;
    const bool wasBusy = m_busy;
    SetBusy(true);
    BACnetTreeObject found = *object;
    if (!found.FindTreeItem(m_tree))
        WhoIs(object->network, object->deviceInstance, object->deviceInstance, true);
    bool result = false;
    if (!IsBroadcastDestination(*object))
        result = ReadProperty(false, object, true, false, 0);
    SetBusy(wasBusy);
    return result;
}

std::string CQuarrowDlg::GetTreeValueText(const BACnetTreeObject* object)
{
    if (object == nullptr)
        return "Error";
    BACnetTreeObject found = *object;
    const ui::TreeItem item = found.FindTreeItem(m_tree);
    char value[kValueTextLimit];
    if (!item || !GetItemValueText(m_tree, item, value, sizeof value))
        return "Error";
    return value;
}

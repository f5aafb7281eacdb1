// The commands that act on the tree: its context menu, double click and expansion,
// clearing it, the write command, adding to the monitor list; and the link status
// icons and standing notes that timer 5 keeps up to date.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/commands/MainCommands.h"
#include "app/notes/FYIMessages.h"
#include "app/tree/TreeText.h"
#include "app/web/WebServiceClient.h"
#include "mstp/MSTPStack.h"
#include "platform/ShellOpen.h"
#include "platform/ui/Context.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/GrowingFile.h"

#include <string>

void RunContextCommand(CQuarrowDlg& dlg, int id, BACnetTreeObject& object);

namespace
{

// Texts longer than this are shown whole in a box on double click.
constexpr size_t kLongestShownText = 255;
constexpr uint8_t kPriorityManualOperator = 8;
constexpr uint16_t kDataTypeReal = 4;

} // namespace

void CQuarrowDlg::OnNotify(const ui::Event& event)
{
    if (event.id != IDC_TREE)
        return;
    switch (event.notify)
    {
    case ui::Notify::RightClick:
        // The item under the pointer becomes the selected item; empty space keeps
        // the selection there is.
        if (m_tree->IsValid(event.item))
            m_tree->SelectItem(event.item);
        OnRclickTree();
        break;
    case ui::Notify::DoubleClick:
        if (m_tree->IsValid(event.item))
            m_tree->SelectItem(event.item);
        OnDblclkTree();
        break;
    case ui::Notify::ItemExpanded:
        OnItemexpandedTree(event.item);
        break;
    default:
        break;
    }
}

void CQuarrowDlg::OnRclickTree()
{
    BACnetTreeObject object;
    const bool described = object.TreeItemToObject(m_tree, m_tree->GetSelectedItem());
    const std::unique_ptr<ui::Menu> menu = BuildContextMenu(described ? &object : nullptr);
    const int command = GetContext().TrackPopupMenu(*this, *menu, GetContext().GetCursorPos());
    if (command != 0)
        RunContextCommand(*this, command, object);
}

void CQuarrowDlg::OnDblclkTree()
{
    BACnetTreeObject object;
    const ui::TreeItem item = m_tree->GetSelectedItem();
    if (!object.TreeItemToObject(m_tree, item))
        return;
    if (object.type == ItemFyiNote)
    {
        const bool update = object.fyi == kFyiUpdateAvailable;
        const int pressed = theFYIMessages.ShowFYI(
            object.fyi, true, update ? ui::MB_YESNO : static_cast<unsigned>(ui::MB_ICONWARNING));
        if (update && pressed == ui::IDYES)
            theWebServiceClient.OpenInstallerDownload();
        return;
    }
    const std::string text = WholeItemText(*m_tree, item);
    if (ui::Utf8ToU32(text).size() > kLongestShownText)
        GetContext().AppMessageBox("Full Text: \n\n" + text, ui::MB_OK);
}

void CQuarrowDlg::OnItemexpandedTree(ui::TreeItem item)
{
    if (m_tree->IsValid(item))
        m_tree->SelectItem(item);
}

void CQuarrowDlg::OnMenuClear()
{
    DlgTrace("OnMenuClear()");
    // A request waiting for its answer keeps items of this tree in hand.
    if (m_busy || g_bPolling)
    {
        theFYIMessages.ShowFYI(kFyiBusy, true, ui::MB_ICONWARNING);
        return;
    }
    if (GetContext().MessageBox(this, "Are you sure you want to clear the object list?", "Are you sure?",
                                ui::MB_YESNO) == ui::IDYES)
        m_tree->DeleteAllItems();
}

void CQuarrowDlg::OnDiagnosticsViewDebugLog()
{
    // The desktop's opener, started with an argument vector; its result is not shown.
    ShellOpen(GetDebugLogPath());
}

void CQuarrowDlg::OnAdvancedWrite()
{
    BACnetTreeObject object;
    if (!object.TreeItemToObject(m_tree, m_tree->GetSelectedItem()))
        return;
    // A write goes only to a property the operator chose: every other item (a link,
    // a network, a device, an object, a note, "Last updated") names none to write.
    if (!NamesAProperty(object))
    {
        StatusMessage("%s", kNoPropertyText);
        return;
    }
    WriteProperts(&object, kPriorityManualOperator, kDataTypeReal, false);
}

void CQuarrowDlg::UpdateStatusIcons()
{
    const auto show = [this](int id, int image)
    {
        if (auto* icon = GetItem<ui::Image>(id); icon != nullptr && icon->GetImage() != image)
            icon->SetImage(image);
    };
    // A lost link has a picture of its own until it is opened again: it is no
    // link switched off.
    const auto picture = [this](uint8_t enabled, int type, int on) {
        return enabled == 0 ? kIconLinkOff : m_drivers.IsLinkLost(type) ? kIconLinkLost : on;
    };
    show(IDC_ICON_IP, picture(theSettings.bEnabledBACnetIP, NETWORK_BACNET_IP, kIconLinkOn));
    show(IDC_ICON_ETH, picture(theSettings.bEnabledBACnetEth, NETWORK_BACNET_ETHERNET, kIconLinkOn));
    show(IDC_ICON_MSTP,
         picture(theSettings.bEnabledBACnetMSTP, NETWORK_BACNET_MSTP,
                 theMSTPStack.SoleMaster != 0 || theMSTPStack.NS == theMSTPStack.TS ? kIconMstpAlone
                                                                                    : kIconLinkOn));
    // A link that failed at a connect of the poll, and a log or capture file that
    // the disk no longer takes (once until it is written again), are told here
    // in the background: the operator may be typing in another window.
    {
        const QuietErrors quiet(*this);
        TellLinkErrors();
        ShowLostLinks();
        for (const FileFailure& failure : TakeFileFailures())
            ShowError("File cannot be written", "\"" + failure.path +
                                                    "\" cannot be written: " + failure.reason +
                                                    ". Its entries are lost until it can be written again.");
    }
    UpdateFYINotes();
    PumpMessages(true);
}

void CQuarrowDlg::UpdateFYINotes()
{
    const auto note = [this](unsigned number, bool shown)
    {
        if (shown)
            theFYIMessages.AddFYITreeItem(m_tree, {}, number);
        else
            theFYIMessages.RemoveFYITreeItem(m_tree, {}, number, 0);
    };
    note(kFyiNoLink, NoLinkChosen());
    note(kFyiAlways, true);
    bool onlyNotes = true;
    for (ui::TreeItem item = m_tree->GetRootItem(); item && onlyNotes;
         item = m_tree->GetNextSiblingItem(item))
        onlyNotes = m_tree->GetItemText(item).find("FYI #") != std::string::npos;
    note(kFyiNoDevices, onlyNotes);
    note(kFyiObjectIndex, theSettings.bEnableReadObjectIndex != 0);
    note(kFyiObjectIndexDisabled, theSettings.bEnableReadObjectIndex == 0);
    note(kFyiReadPropertyMultipleDisabled, theSettings.bEnableReadPropertyMultipleGlobal == 0);
}

// The main window's command table and the controls that carry its commands.
#include "app/commands/MainCommands.h"

#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/discovery/ReportUpdate.h"
#include "app/notes/FYIMessages.h"
#include "app/reports/ReportCommand.h"
#include "app/settingspages/MainWindowSeams.h"
#include "app/settingspages/SettingsResource.h"
#include "app/web/WebServiceClient.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "platform/ui/Context.h"

#include <string>

namespace
{

// Refresh of every property the tree shows.
using HCWBACnetAPI::kPropertyAll;

// Shared by the Help menu row and the About button row; the button row traces its own name first,
// so its click leaves two trace lines.
void OnHelpAbout(CQuarrowDlg& d)
{
    d.DlgTrace("OnHelpAbout()");
    d.ShowSettings(IDD_SETTINGS_ABOUT);
}

void OnBnClickedReportButton(CQuarrowDlg& d)
{
    // The hooks are the report command's link to this window: it gets callbacks for files,
    // tracing, status and the tree instead of the dialog itself. They hold the window by
    // reference, so it must outlive every call made through them.
    ReportCommandHooks hooks;
    hooks.writeDumpFile = [&d](const std::string& path) { return d.WriteDumpFile(path); };
    hooks.trace = [&d](const std::string& text) { d.DlgTrace(text.c_str()); };
    hooks.checkReady = [&d] { return d.CheckReady(); };
    hooks.updateTree = [&d](int reportMode) { UpdateTreeForReport(d, reportMode); };
    // Standing notes alone are no network to report on.
    hooks.treeItemCount = [&d] { return d.HasDeviceItems() ? d.Tree().GetCount() : 0; };
    hooks.showFYI = [](int fyi)
    { theFYIMessages.ShowFYI(static_cast<unsigned>(fyi), true, ui::MB_ICONWARNING); };
    hooks.isBusy = [&d] { return d.IsBusy(); };
    hooks.setBusy = [&d](bool busy) { d.SetBusy(busy); };
    hooks.setStatus = [&d](const std::string& text, uint16_t level) { d.SetStatus(text, level); };
    // The command object is a temporary that is destroyed at the end of this statement, after the
    // click handler returns. The hooks are moved into it and must not be used here afterwards.
    CReportCommand(d.GetContext(), std::move(hooks)).OnBnClickedReportButton();
}

// Refresh of the one property of the chosen item; an item that names no property
// ("Last updated", "IP Address", ...) is refused rather than read as some property.
void RefreshProperty(CQuarrowDlg& d, const BACnetTreeObject& o)
{
    // Tested before the property is used, so an item without one ends with a status text and no
    // request.
    if (NamesNoProperty(o))
    {
        // The text goes in as an argument to "%s", so a percent sign in it would not be taken as a
        // format.
        d.StatusMessage("%s", kNoPropertyText);
        return;
    }
    // Narrowest of the three refreshes: this item and this property. The "Refresh object" row
    // passes the same item with kPropertyAll, and the "Refresh" row passes an empty item with
    // kPropertyAll.
    d.Refresh(false, o.objectItem, o.property);
}

// clang-format off
const std::vector<MainCommandRow> kMainCommands = {
    {ID_FILE_SETTINGS, "File > Settings", "OnMenuSettings", true, [](CQuarrowDlg& d) { d.DlgTrace("OnMenuSettings()"); d.ShowSettings(0); }},
    {IDC_BUTTON_SETTINGS, "button Settings", "OnMenuSettings", true, [](CQuarrowDlg& d) { d.DlgTrace("OnMenuSettings()"); d.ShowSettings(0); }},
    {ID_FILE_SAVEPROFILE, "File > Save profile", "SaveProfile", false, [](CQuarrowDlg& d) { d.SaveProfile(); }},
    {ID_FILE_LOADPROFILE, "File > Load profile", "LoadProfile", false, [](CQuarrowDlg& d) { d.LoadProfile(); }},
    {ID_COMMANDS_CLEAR, "File > Clear tree", "OnCommandsClear", true, [](CQuarrowDlg& d) { d.DlgTrace("OnCommandsClear()"); d.OnMenuClear(); }},
    {ID_MENU_CLEAR, "command without a menu item", "OnMenuClear", true, [](CQuarrowDlg& d) { d.OnMenuClear(); }},
    {ID_MENU_EXIT, "File > Quit", "OnMenuExit", true, [](CQuarrowDlg& d) { d.OnMenuExit(); }},
    {ui::IDCANCEL, "button Close, Escape, close box", "OnBnClickedCancel", true, [](CQuarrowDlg& d) { d.DlgTrace("OnBnClickedCancel()"); d.OnMenuExit(); }},
    {ui::IDOK, "Enter key", "OnBnClickedOk", false, [](CQuarrowDlg&) {}},
    {ID_ADVANCED_WHOIS, "Advanced > Who Is", "OnAdvancedWhoIs", false, [](CQuarrowDlg& d) { d.OnAdvancedWhoIs(); }},
    {ID_ADVANCED_READPROPERTY, "Advanced > Read Property", "OnAdvancedReadProperty", false, [](CQuarrowDlg& d) { d.OnAdvancedReadProperty(); }},
    {ID_ADVANCED_READPROPERTYINDEX, "Advanced > Read Property Index", "OnAdvancedReadPropertyIndex", false, [](CQuarrowDlg& d) { d.OnAdvancedReadPropertyIndex(); }},
    {ID_ADVANCED_WRITE, "Advanced > Write", "OnAdvancedWrite", false, [](CQuarrowDlg& d) { d.OnAdvancedWrite(); }},
    {IDC_WHO_IS_COMMAND, "command without a control", "OnAdvancedWhoIs", false, [](CQuarrowDlg& d) { d.OnAdvancedWhoIs(); }},
    {IDC_READ_PROPERTY_COMMAND, "command without a control", "OnAdvancedReadProperty", false, [](CQuarrowDlg& d) { d.OnAdvancedReadProperty(); }},
    {ID_FILE_MSTPSETTINGS, "Diagnostics > MSTP Network Status", "OnFileMstpsettings", true, [](CQuarrowDlg& d) { d.OnFileMstpsettings(); }},
    {IDC_ICON_MSTP, "icon MS/TP", "OnStnClickedIconMstp", true, [](CQuarrowDlg& d) { d.DlgTrace("OnStnClickedIconMstp()"); d.OnFileMstpsettings(); }},
    {ID_DIAGNOSTICS_VIEWDEBUGLOG, "Diagnostics > View debug log", "OnDiagnosticsViewDebugLog", false, [](CQuarrowDlg& d) { d.OnDiagnosticsViewDebugLog(); }},
    {IDC_VIEW_LOG_COMMAND, "command without a control", "OnBnClickedViewLog", true, [](CQuarrowDlg& d) { d.DlgTrace("OnBnClickedViewLog()"); d.OnDiagnosticsViewDebugLog(); }},
    {ID_DIAGNOSTICS_NETWORKSTATS, "Diagnostics > Network stats", "OnDiagnosticsNetworkstats", true, [](CQuarrowDlg& d) { d.DlgTrace("OnDiagnosticsNetworkstats()"); d.OnStnClickedIconEth(); }},
    {IDC_ICON_ETH, "icon Eth", "OnStnClickedIconEth", true, [](CQuarrowDlg& d) { d.OnStnClickedIconEth(); }},
    {IDC_ICON_IP, "icon IP", "OnStnClickedIconIp", true, [](CQuarrowDlg& d) { d.DlgTrace("OnStnClickedIconIp()"); d.OnStnClickedIconEth(); }},
    {ID_DIAGNOSTICS_DEBUG, "Diagnostics > Debug", "OnDiagnosticsDebug", false, [](CQuarrowDlg& d) { d.OnDiagnosticsDebug(); }},
    {ID_HELP_ABOUT, "Help > About", "OnHelpAbout", true, [](CQuarrowDlg& d) { OnHelpAbout(d); }},
    {IDC_BUTTON_ABOUT, "button About", "OnBnClickedButtonAbout", true, [](CQuarrowDlg& d) { d.DlgTrace("OnBnClickedButtonAbout()"); OnHelpAbout(d); }},
    {ID_HELP_CHECKFORUPDATES, "Help > Check for updates...", "OnHelpCheckforupdates", true, [](CQuarrowDlg& d) { d.OnHelpCheckforupdates(); }},
    {ID_HELP_ONLINEMANUAL, "Help > Online manual", "", false, nullptr},
    {IDC_BANNER, "banner", "OnStnClickedBanner", false, [](CQuarrowDlg&) { theWebServiceClient.OpenReferral(); }},
    {IDC_BUTTON_DISCOVER, "button Discover", "OnBnClickedDiscover", true, [](CQuarrowDlg& d) { d.OnBnClickedDiscover(); }},
    {IDC_BUTTON_REFRESH, "button Refresh", "OnBnClickedRefreshButton", true, [](CQuarrowDlg& d) { d.OnBnClickedRefreshButton(); }},
    {IDC_BUTTON_REPORT, "button Report", "OnBnClickedReportButton", true, [](CQuarrowDlg& d) { OnBnClickedReportButton(d); }},
    {IDC_BUTTON_MONITOR_LIST, "button Monitor list", "OnBnClickedMonitorList", true, [](CQuarrowDlg& d) { d.OnBnClickedMonitorList(); }},
    {ID_VIEW_MONITORLIST, "command without a menu item", "OnViewMonitorlist", true, [](CQuarrowDlg& d) { d.DlgTrace("OnViewMonitorlist()"); d.OnBnClickedMonitorList(); }},
    {ID_FILE_COMPAREPROFILES, "command without a menu item", "OnFileCompareProfiles", true, [](CQuarrowDlg& d) { d.DlgTrace("OnFileCompareProfiles()"); }},
};

// Rows for the tree's context menu. The label is the text shown in the menu, and the function gets
// the window and the described item. Some rows ignore that item: "Copy as text" and "Discover"
// work on the tree's current selection instead. Several ids also occur in kMainCommands, which
// causes no clash because each table has its own lookup, but an id must be unique within this
// table or the later row is never found.
const std::vector<ContextCommandRow> kContextCommands = {
    {ID_TREE_CLEAR_ALL, "Clear all", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnMenuClear(); }},
    {ID_TREE_COPY_AS_TEXT, "Copy as text", [](CQuarrowDlg& d, BACnetTreeObject&) { d.CopyItemToClipboard(d.Tree().GetSelectedItem()); }},
    // An operator's refresh starts from the selected item whatever item it is given.
    {ID_TREE_DISCOVER, "Discover", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnDiscover(false, d.Tree().GetSelectedItem(), false); }},
    {ID_TREE_REFRESH, "Refresh", [](CQuarrowDlg& d, BACnetTreeObject&) { d.Refresh(false, {}, kPropertyAll); }},
    {ID_TREE_REFRESH_OBJECT, "Refresh object", [](CQuarrowDlg& d, BACnetTreeObject& o) { d.Refresh(false, o.objectItem, kPropertyAll); }},
    {ID_TREE_REFRESH_PROPERTY, "Refresh property", [](CQuarrowDlg& d, BACnetTreeObject& o) { RefreshProperty(d, o); }},
    {ID_TREE_WRITE_PROPERTY, "Write property", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnAdvancedWrite(); }},
    {ID_ADVANCED_WRITE, "Write Property", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnAdvancedWrite(); }},
    {ID_TREE_ADD_OBJECT_TO_MONITOR, "Add this object to monitor list", [](CQuarrowDlg& d, BACnetTreeObject&) { d.AddToMonitorList(false); }},
    {ID_TREE_ADD_DEVICE_OBJECTS_TO_MONITOR, "Add this device's object to monitor list", [](CQuarrowDlg& d, BACnetTreeObject&) { d.AddToMonitorList(true); }},
    {ID_ADVANCED_WHOIS, "Who Is", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnAdvancedWhoIs(); }},
    {ID_ADVANCED_READPROPERTY, "Read Property", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnAdvancedReadProperty(); }},
    {ID_ADVANCED_READPROPERTYINDEX, "Read Property Index", [](CQuarrowDlg& d, BACnetTreeObject&) { d.OnAdvancedReadPropertyIndex(); }},
};
// clang-format on

const MainCommandRow* FindMainCommand(int id)
{
    // The first row with the id wins. The pointer refers into the constant table, so it stays
    // valid while the program runs and must not be deleted; an unknown id gives null, which
    // callers have to test.
    for (const MainCommandRow& row : kMainCommands)
        if (row.id == id)
            return &row;
    return nullptr;
}

const ContextCommandRow* FindContextCommand(int id)
{
    // Same search over the context table. An id found only among the main commands gives null
    // here, so a command offered in both menus needs a row in both tables.
    for (const ContextCommandRow& row : kContextCommands)
        if (row.id == id)
            return &row;
    return nullptr;
}

bool ContextCommandAvailable(const ContextCommandRow& row)
{
    // One test serves both ends: AppendContextCommand greys an item by it and RunContextCommand
    // refuses to run by it, so what is shown and what is carried out cannot disagree.
    if (row.run == nullptr)
        return false;
    return true;
}

// A menu-bar item, greyed by design or while its command has no action.
void AppendMenuCommand(ui::Menu& menu, int id, const char* text, bool grayed = false)
{
    // A missing row greys the item instead of dropping it, so the menu bar keeps its layout. The
    // caller's flag can only add greying: passing false does not enable an item whose row has no
    // function.
    const MainCommandRow* row = FindMainCommand(id);
    menu.AppendItem(id, text, grayed || row == nullptr || row->run == nullptr);
}

void AppendContextCommand(ui::Menu& menu, int id)
{
    // Unlike the menu bar, an id without a row adds nothing at all, and the label comes from the
    // table, so it is changed in one place.
    const ContextCommandRow* row = FindContextCommand(id);
    if (row != nullptr)
        menu.AppendItem(id, row->text, !ContextCommandAvailable(*row));
}

// A button whose row has nothing to call is shown disabled.
void EnableButtons(CQuarrowDlg& dlg)
{
    // The cast gives every element the same type, which the braced list needs to be deduced. A new
    // button must be added here as well as to the table, or this function leaves its state alone.
    for (const int id : {IDC_BUTTON_DISCOVER, IDC_BUTTON_REFRESH, IDC_BUTTON_REPORT, IDC_BUTTON_MONITOR_LIST,
                         IDC_BUTTON_ABOUT, IDC_BUTTON_SETTINGS, static_cast<int>(ui::IDCANCEL)})
        if (ui::Control* button = dlg.GetDlgItem(id))
        {
            // The state is set in both directions, so a button that was disabled earlier is
            // enabled again if its row has a function. A control the dialog does not have is
            // skipped.
            const MainCommandRow* row = FindMainCommand(id);
            button->EnableWindow(row != nullptr && row->run != nullptr);
        }
}

} // namespace

// The table is a namespace-scope vector filled at start-up, so code that runs during another
// source file's static initialisation must not rely on it being ready.
const std::vector<MainCommandRow>& MainCommandTable()
{
    return kMainCommands;
}

const std::vector<ContextCommandRow>& ContextCommandTable()
{
    return kContextCommands;
}

std::unique_ptr<ui::Menu> BuildMainMenu()
{
    // Each submenu is filled before the next one is appended, so no reference from AppendSubmenu
    // is used after the menu has grown. The labels are written out here because the table's text
    // names the whole path, such as "File > Settings".
    auto menu = std::make_unique<ui::Menu>();
    ui::Menu& file = menu->AppendSubmenu("&File");
    AppendMenuCommand(file, ID_FILE_SETTINGS, "Settings");
    AppendMenuCommand(file, ID_FILE_SAVEPROFILE, "Save profile");
    AppendMenuCommand(file, ID_FILE_LOADPROFILE, "Load profile");
    AppendMenuCommand(file, ID_COMMANDS_CLEAR, "Clear tree");
    AppendMenuCommand(file, ID_MENU_EXIT, "Quit");
    ui::Menu& advanced = menu->AppendSubmenu("&Advanced");
    AppendMenuCommand(advanced, ID_ADVANCED_WHOIS, "Who Is");
    AppendMenuCommand(advanced, ID_ADVANCED_READPROPERTY, "Read Property");
    AppendMenuCommand(advanced, ID_ADVANCED_READPROPERTYINDEX, "Read Property Index");
    AppendMenuCommand(advanced, ID_ADVANCED_WRITE, "Write");
    ui::Menu& diagnostics = menu->AppendSubmenu("&Diagnostics");
    AppendMenuCommand(diagnostics, ID_FILE_MSTPSETTINGS, "MSTP Network Status");
    AppendMenuCommand(diagnostics, ID_DIAGNOSTICS_VIEWDEBUGLOG, "View debug log ");
    AppendMenuCommand(diagnostics, ID_DIAGNOSTICS_NETWORKSTATS, "Network stats");
    // Greyed by the flag alone: the row has a function, and InstallMainWindowCommands still maps
    // the id.
    AppendMenuCommand(diagnostics, ID_DIAGNOSTICS_DEBUG, "Debug", true);
    ui::Menu& help = menu->AppendSubmenu("&Help");
    AppendMenuCommand(help, ID_HELP_ABOUT, "About");
    AppendMenuCommand(help, ID_HELP_CHECKFORUPDATES, "Check for updates...");
    // Greyed twice over, by the flag and by the row's null function. Clearing the flag would not
    // enable it until the row gets something to call.
    AppendMenuCommand(help, ID_HELP_ONLINEMANUAL, "Online manual", true);
    return menu;
}

// Builds the menu for one tree item, or for a click on no item when the pointer is null. The first
// two commands are added in either case; the item's type then picks the rest. A writable
// ItemObjectProperty gets Discover, both narrow refreshes, Write property and Add this object,
// plus an Advanced submenu with Who Is, both reads and Write Property.
std::unique_ptr<ui::Menu> BuildContextMenu(const BACnetTreeObject* object)
{
    auto menu = std::make_unique<ui::Menu>();
    AppendContextCommand(*menu, ID_TREE_CLEAR_ALL);
    AppendContextCommand(*menu, ID_TREE_COPY_AS_TEXT);
    menu->AppendSeparator();
    // Must come before the first use of object, which is dereferenced just below.
    if (object == nullptr)
        return menu;

    // Filled apart from the main menu, because whether it has any entries is known only after the
    // switch.
    auto advanced = std::make_unique<ui::Menu>();
    // Write is offered where it can go: an item that is a property.
    const bool writable = NamesAProperty(*object);
    switch (object->type)
    {
    // A link or a network has no object to read from or monitor, so only discovery, a full refresh
    // and Who Is are offered.
    case ItemLinkRoot:
    case ItemNetwork:
        AppendContextCommand(*menu, ID_TREE_DISCOVER);
        AppendContextCommand(*menu, ID_TREE_REFRESH);
        AppendContextCommand(*advanced, ID_ADVANCED_WHOIS);
        break;
    // Devices and objects add the monitor and read commands. Write is left out, since these items
    // are not properties.
    case ItemDevice:
    case ItemObject:
        AppendContextCommand(*menu, ID_TREE_DISCOVER);
        AppendContextCommand(*menu, ID_TREE_REFRESH);
        menu->AppendSeparator();
        AppendContextCommand(*menu, ID_TREE_ADD_OBJECT_TO_MONITOR);
        AppendContextCommand(*menu, ID_TREE_ADD_DEVICE_OBJECTS_TO_MONITOR);
        AppendContextCommand(*advanced, ID_ADVANCED_WHOIS);
        AppendContextCommand(*advanced, ID_ADVANCED_READPROPERTY);
        AppendContextCommand(*advanced, ID_ADVANCED_READPROPERTYINDEX);
        break;
    case ItemDeviceProperty:
    case ItemObjectProperty:
        AppendContextCommand(*menu, ID_TREE_DISCOVER);
        menu->AppendSeparator();
        // Property items get the two narrow refreshes in place of the general one, so the operator
        // chooses between the whole object and the single value.
        AppendContextCommand(*menu, ID_TREE_REFRESH_OBJECT);
        AppendContextCommand(*menu, ID_TREE_REFRESH_PROPERTY);
        if (writable)
            AppendContextCommand(*menu, ID_TREE_WRITE_PROPERTY);
        menu->AppendSeparator();
        AppendContextCommand(*menu, ID_TREE_ADD_OBJECT_TO_MONITOR);
        // Adding all of a device's objects is offered on the device's own properties, not on those
        // of its other objects.
        if (object->type == ItemDeviceProperty)
            AppendContextCommand(*menu, ID_TREE_ADD_DEVICE_OBJECTS_TO_MONITOR);
        AppendContextCommand(*advanced, ID_ADVANCED_WHOIS);
        AppendContextCommand(*advanced, ID_ADVANCED_READPROPERTY);
        AppendContextCommand(*advanced, ID_ADVANCED_READPROPERTYINDEX);
        // A writable device property has Write in the main part of the menu only; an object
        // property has it in both places.
        if (object->type == ItemObjectProperty && writable)
            AppendContextCommand(*advanced, ID_ADVANCED_WRITE);
        break;
    // Other item types keep just the common commands and the separator after them.
    default:
        break;
    }
    // Tested before the move, which leaves the pointer null. With no entries, the empty submenu is
    // left out and freed on return.
    if (!advanced->Empty())
        menu->AppendSubmenu("Advanced", std::move(advanced));
    return menu;
}

// Connects the tables to the live window. The buttons must exist by now, because EnableButtons
// looks them up, and the window must outlive its mapped commands and both seams, since they all
// hold it by reference.
void InstallMainWindowCommands(CQuarrowDlg& dlg)
{
    EnableButtons(dlg);
    // Rows with a null function get no mapping, as with the online manual. The Enter row has an
    // empty function instead, so it is mapped and does nothing when run.
    for (const MainCommandRow& row : kMainCommands)
        if (row.run != nullptr)
            dlg.MapCommand(row.id, [&dlg, run = row.run] { run(dlg); });

    // The update check opens the notes it adds; the settings sheet brings the
    // standing notes up to date when it closes.
    theMainWindowSeams.openSelectedTreeItem = [&dlg] { dlg.OnDblclkTree(); };
    // The seams are shared objects, so calling this for a second window would redirect both
    // callbacks to that one.
    theMainWindowSeams.updateFYINotes = [&dlg] { dlg.UpdateFYINotes(); };
}

// The context menu's chosen command, carried out on the described item.
void RunContextCommand(CQuarrowDlg& dlg, int id, BACnetTreeObject& object)
{
    // Context commands are run through this lookup and not through MapCommand, because they need
    // the item as well as the window. An unknown id or a row without a function is ignored. The
    // item is a reference, so the caller must have one even for commands that do not look at it,
    // such as "Clear all".
    const ContextCommandRow* row = FindContextCommand(id);
    if (row != nullptr && ContextCommandAvailable(*row))
        row->run(dlg, object);
}

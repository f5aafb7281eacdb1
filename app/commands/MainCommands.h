// The main window's command table: the menu bar, the buttons, the clickable banner
// and status icons, the commands without a control, and the tree's context menu.
// Each row names its handler and what it calls; a row whose operation is not part
// of the program yet has no action and is shown greyed.
#pragma once

#include "app/tree/TreeObject.h"
#include "app/window/MainWindowLayout.h"
#include "platform/ui/Menu.h"

#include <memory>
#include <vector>

class CQuarrowDlg;

// Controls of the main window that carry commands (laid out by app/window).
inline constexpr int IDC_BANNER = mainwindow::kBanner;
inline constexpr int IDC_ICON_IP = mainwindow::kIconIP;
inline constexpr int IDC_ICON_ETH = mainwindow::kIconEth;
inline constexpr int IDC_ICON_MSTP = mainwindow::kIconMSTP;
inline constexpr int IDC_LABEL_MSTP = mainwindow::kLabelMSTP;
inline constexpr int IDC_LABEL_ETH = mainwindow::kLabelEth;
inline constexpr int IDC_LABEL_IP = mainwindow::kLabelIP;
inline constexpr int IDC_BUTTON_DISCOVER = mainwindow::kButtonDiscover;
inline constexpr int IDC_BUTTON_REFRESH = mainwindow::kButtonRefresh;
inline constexpr int IDC_BUTTON_REPORT = mainwindow::kButtonReport;
inline constexpr int IDC_BUTTON_MONITOR_LIST = mainwindow::kButtonMonitorList;
inline constexpr int IDC_BUTTON_ABOUT = mainwindow::kButtonAbout;
inline constexpr int IDC_BUTTON_SETTINGS = mainwindow::kButtonSettings;
// Commands without a control of their own.
inline constexpr int IDC_WHO_IS_COMMAND = 1045;
inline constexpr int IDC_VIEW_LOG_COMMAND = 1072;
inline constexpr int ID_MENU_CLEAR = 32782;
inline constexpr int ID_VIEW_MONITORLIST = 32787;
inline constexpr int ID_FILE_COMPAREPROFILES = 32802;
// Context menu of the tree.
inline constexpr int ID_TREE_CLEAR_ALL = 32793;
inline constexpr int ID_TREE_COPY_AS_TEXT = 32810;
inline constexpr int ID_TREE_DISCOVER = 32796;
inline constexpr int ID_TREE_REFRESH = 32795;
inline constexpr int ID_TREE_REFRESH_OBJECT = 32798;
inline constexpr int ID_TREE_REFRESH_PROPERTY = 32797;
inline constexpr int ID_TREE_WRITE_PROPERTY = 32805;
inline constexpr int ID_TREE_ADD_OBJECT_TO_MONITOR = 32789;
inline constexpr int ID_TREE_ADD_DEVICE_OBJECTS_TO_MONITOR = 32791;

// Link status pictures: off, on, MS/TP on without a working token ring, and on
// but lost (opened again by itself).
inline constexpr int kIconLinkOff = mainwindow::kPictureLinkOff;
inline constexpr int kIconMstpAlone = mainwindow::kPictureLinkAlone;
inline constexpr int kIconLinkOn = mainwindow::kPictureLinkOn;
inline constexpr int kIconLinkLost = mainwindow::kPictureLinkLost;

// One command of the main window's message map.
struct MainCommandRow
{
    int id;
    const char* source;        // where the operator finds it
    const char* handler;       // the handler's name, as the debug log shows it
    bool logs;                 // the handler writes "<handler>()" to the debug log first
    void (*run)(CQuarrowDlg&); // null: greyed, the operation is not in the program yet
};
const std::vector<MainCommandRow>& MainCommandTable();

// One entry of the tree's context menu; it acts on the described selected item.
struct ContextCommandRow
{
    int id;
    const char* text;
    void (*run)(CQuarrowDlg&, BACnetTreeObject&); // null: greyed
};
const std::vector<ContextCommandRow>& ContextCommandTable();

// The menu bar; items whose command has no action are greyed.
std::unique_ptr<ui::Menu> BuildMainMenu();
// The context menu for a described item (none: the three fixed entries only).
std::unique_ptr<ui::Menu> BuildContextMenu(const BACnetTreeObject* object);

// Adds the buttons, banner and status icons, maps every command of the table and
// connects the tree's double click and the standing notes to the settings sheet and
// the update check.
void InstallMainWindowCommands(CQuarrowDlg& dlg);

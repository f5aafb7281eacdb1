// The main window's commands of Who-Is, discovery, refresh and reading by index:
// their ids and the one call that maps them onto the window's handlers.
#pragma once

class CQuarrowDlg;

namespace DiscoveryCommand
{
// The buttons "Discover" and "Refresh".
inline constexpr int kDiscoverButton = 1093;
inline constexpr int kRefreshButton = 1094;
// The context menu's "Discover" and "Refresh", which do not log their names.
inline constexpr int kDiscoverMenu = 32796;
inline constexpr int kRefreshMenu = 32795;
// Who-Is without a control of its own.
inline constexpr int kWhoIsCommand = 1045;
} // namespace DiscoveryCommand

// Advanced > Who Is, Advanced > Read Property Index, and the Discover and Refresh
// buttons and menu entries, each onto its CQuarrowDlg handler.
void MapDiscoveryCommands(CQuarrowDlg& dlg);

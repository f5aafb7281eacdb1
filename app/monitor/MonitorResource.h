// Command and control ids of the main window that reach the monitor list and the
// statistics windows.
#pragma once

namespace MonitorCommands
{

inline constexpr int IDC_MONITOR_LIST_BUTTON = 1077;
inline constexpr int ID_VIEW_MONITORLIST = 32787;
inline constexpr int ID_ADD_OBJECT_TO_MONITOR_LIST = 32789;
inline constexpr int ID_ADD_DEVICE_OBJECTS_TO_MONITOR_LIST = 32791;
inline constexpr int IDC_ICON_IP = 1066;
inline constexpr int IDC_ICON_ETH = 1067;
inline constexpr int IDC_ICON_MSTP = 1068;

} // namespace MonitorCommands

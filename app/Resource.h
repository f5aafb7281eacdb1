// Control, menu and command ids of the program's windows.
#pragma once

// Main window.
inline constexpr int IDC_TREE = 1005;
inline constexpr int IDC_STATUS = 1044;

// Commands of the main window without a control of their own.
inline constexpr int IDC_READ_PROPERTY_COMMAND = 1046;

// Main window menu: File.
inline constexpr int ID_FILE_SETTINGS = 32779;
inline constexpr int ID_FILE_SAVEPROFILE = 32806;
inline constexpr int ID_FILE_LOADPROFILE = 32800;
inline constexpr int ID_COMMANDS_CLEAR = 32783;
inline constexpr int ID_MENU_EXIT = 32772;
// Advanced.
inline constexpr int ID_ADVANCED_WHOIS = 32777;
inline constexpr int ID_ADVANCED_READPROPERTY = 32776;
inline constexpr int ID_ADVANCED_READPROPERTYINDEX = 32804;
inline constexpr int ID_ADVANCED_WRITE = 32786;
// Diagnostics.
inline constexpr int ID_FILE_MSTPSETTINGS = 32785;
inline constexpr int ID_DIAGNOSTICS_VIEWDEBUGLOG = 32803;
inline constexpr int ID_DIAGNOSTICS_NETWORKSTATS = 32807;
inline constexpr int ID_DIAGNOSTICS_DEBUG = 32809;
// Help.
inline constexpr int ID_HELP_ABOUT = 32773;
inline constexpr int ID_HELP_CHECKFORUPDATES = 32774;
inline constexpr int ID_HELP_ONLINEMANUAL = 32775;

// Main window timers.
inline constexpr unsigned kTimerStartup = 1;
inline constexpr unsigned kTimerPoll = 2;
inline constexpr unsigned kTimerUpdateCheck = 3;
inline constexpr unsigned kTimerStatusIcons = 5;

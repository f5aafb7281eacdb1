// Dialog numbers and control ids of the settings sheet and its pages, and the
// conversion of the pages' dialog-unit layout into pixels.
#pragma once

#include "platform/ui/UiTypes.h"

// Dialog numbers of the pages; ShowSettings takes one to choose the first page.
inline constexpr int IDD_SETTINGS_NETWORK = 134;
inline constexpr int IDD_SETTINGS_AUTOUPDATE = 136;
inline constexpr int IDD_SETTINGS_ABOUT = 137;
inline constexpr int IDD_SETTINGS_PREFERENCES = 168;

// Labels and group boxes that nothing addresses.
inline constexpr int IDC_SETTINGS_STATIC = -1;

// Network page.
inline constexpr int IDC_CHECK_MSTP = 1018;
inline constexpr int IDC_LIST_ADAPTERS = 1021;
inline constexpr int IDC_BUTTON_REFRESH_ADAPTERS = 1022;
inline constexpr int IDC_COMBO_COMPORT = 1023;
inline constexpr int IDC_COMBO_BAUDRATE = 1024;
inline constexpr int IDC_COMBO_MSTP_MAC = 1025;
inline constexpr int IDC_CHECK_BACNETIP = 1027;
inline constexpr int IDC_CHECK_BACNETETH = 1028;
inline constexpr int IDC_EDIT_BACNETIP_PORT = 1029;

// Preferences page.
inline constexpr int IDC_CHECK_OBJECT_INDEX = 1110;
inline constexpr int IDC_CHECK_READ_PROPERTY_MULTIPLE = 1111;

// Auto Update page.
inline constexpr int IDC_BUTTON_CHECK_FOR_UPDATES = 1052;
inline constexpr int IDC_CHECK_AUTO_UPDATE = 1053;

// About page.
inline constexpr int IDC_BUTTON_REFERRAL = 1058;
inline constexpr int IDC_EDIT_VERSION_INFO = 1059;
inline constexpr int IDC_EDIT_FEEDBACK = 1060;
inline constexpr int IDC_BUTTON_SEND_FEEDBACK = 1061;
inline constexpr int IDB_ABOUT_PICTURE = 136;

// The pages are laid out in dialog units of an 8-point dialog font (four units to
// the average character width of six pixels, eight to its height of thirteen).
inline constexpr ui::Rect Dlu(int x, int y, int width, int height)
{
    return ui::Rect{x * 3 / 2, y * 13 / 8, (x + width) * 3 / 2, (y + height) * 13 / 8};
}
inline constexpr ui::Point DluSize(int width, int height)
{
    return ui::Point{width * 3 / 2, height * 13 / 8};
}

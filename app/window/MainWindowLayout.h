// The main window's controls around the tree: the button row, the banner, the
// three data-link status icons with their labels, the status line and the size
// grip; where each sits and how each follows a resize of the window.
#pragma once

#include "platform/ui/Control.h"

class CResizeDlg;

namespace mainwindow
{

// Control ids of the main window.
inline constexpr int kTree = 1005;
inline constexpr int kStatusLine = 1044;
inline constexpr int kBanner = 1049;
inline constexpr int kIconIP = 1066;
inline constexpr int kIconEth = 1067;
inline constexpr int kIconMSTP = 1068;
inline constexpr int kLabelMSTP = 1069;
inline constexpr int kLabelEth = 1070;
inline constexpr int kLabelIP = 1071;
inline constexpr int kButtonDiscover = 1093;
inline constexpr int kButtonRefresh = 1094;
inline constexpr int kButtonReport = 1098;
inline constexpr int kButtonMonitorList = 1077;
inline constexpr int kButtonAbout = 1097;
inline constexpr int kButtonSettings = 1051;
inline constexpr int kButtonClose = 2;

// Picture numbers: the status icons' four states, the banner and the buttons.
inline constexpr int kPictureLinkOff = 139;
inline constexpr int kPictureLinkAlone = 140;
inline constexpr int kPictureLinkOn = 141;
inline constexpr int kPictureLinkLost = 142;
inline constexpr int kPictureBanner = 136;
inline constexpr int kPictureClose = 143;
inline constexpr int kPictureSettings = 145;
inline constexpr int kPictureAbout = 156;
inline constexpr int kPictureMonitorList = 159;
inline constexpr int kPictureReport = 160;
inline constexpr int kPictureRefresh = 161;
inline constexpr int kPictureDiscover = 162;

// Designed client size of the main window, in pixels.
inline constexpr int kClientWidth = 900;
inline constexpr int kClientHeight = 620;

// The tree's and the status line's rectangles in that client area.
ui::Rect TreeRect();
ui::Rect StatusLineRect();

// Adds the button row, the banner and the status icons with their labels
// (the tree and the status line are the window's own).
void AddControls(CResizeDlg& dlg);

// Registers every control that follows a resize: the tree stretches with the
// window, the banner and the Close button stay, the status line stretches
// sideways at the bottom, and the icons with their labels keep to the
// bottom-right corner. The other buttons keep their places.
void AddAnchors(CResizeDlg& dlg);

} // namespace mainwindow

// The main window's layout: a row of picture buttons and the banner above the
// tree, the status line below it with the link icons at its right end.
#include "app/window/MainWindowLayout.h"

#include "app/ResizeDlg.h"

#include <array>

namespace mainwindow
{

namespace
{

// Sizes are in pixels of the designed client area, 900 by 620; resizing is left to the anchors.
constexpr int kMargin = 6;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 56;
constexpr int kButtonGap = 4;
constexpr int kBannerWidth = 264;
constexpr int kStatusHeight = 24;
constexpr int kGripSize = 16;
constexpr int kIconSize = 13;

struct ButtonRow
{
    int id;
    const char* text;
    int picture;
};

// Array order is the order on screen. The seven buttons end at x = 618 and the banner starts at
// 630, so an eighth at this width would run into it.
constexpr std::array<ButtonRow, 7> kButtons = {{
    {kButtonDiscover, "Discover", kPictureDiscover},
    {kButtonRefresh, "Refresh", kPictureRefresh},
    {kButtonReport, "Report", kPictureReport},
    {kButtonMonitorList, "Monitor list", kPictureMonitorList},
    {kButtonAbout, "About", kPictureAbout},
    {kButtonSettings, "Settings", kPictureSettings},
    {kButtonClose, "Close", kPictureClose},
}};

// Icon and label of each link, left to right, with the label's width.
struct LinkIcon
{
    int icon;
    int label;
    const char* text;
    // Fixed pixels, not measured from the text: a longer label needs a larger number here, which
    // also shortens the status line.
    int labelWidth;
};

constexpr std::array<LinkIcon, 3> kLinks = {{
    {kIconIP, kLabelIP, "IP", 18},
    {kIconEth, kLabelEth, "Eth", 26},
    {kIconMSTP, kLabelMSTP, "MS/TP", 42},
}};

// 620 - 6 - 24 = 590; the tree, the status line and the icons all take their vertical place from
// this.
constexpr int StatusTop()
{
    return kClientHeight - kMargin - kStatusHeight;
}

// The icons and labels fill the space between the status line and the size grip.
constexpr int IconsLeft()
{
    int width = 0;
    // Each term must match the steps by which AddControls advances x, or the icons no longer end
    // at the grip. The links take 40 + 48 + 64 = 152, so the row starts at 900 - 16 - 152 = 732.
    for (const LinkIcon& link : kLinks)
        width += kIconSize + 3 + link.labelWidth + kMargin;
    return kClientWidth - kGripSize - width;
}

} // namespace

// Gives {6, 68, 894, 584}: one margin below the buttons and one above the status line.
ui::Rect TreeRect()
{
    const int top = kMargin + kButtonHeight + kMargin;
    return {kMargin, top, kClientWidth - kMargin, StatusTop() - kMargin};
}

ui::Rect StatusLineRect()
{
    return {kMargin, StatusTop(), IconsLeft() - kMargin, StatusTop() + kStatusHeight};
}

void AddControls(CResizeDlg& dlg)
{
    int x = kMargin;
    for (const ButtonRow& row : kButtons)
    {
        auto& button = dlg.AddControl<ui::Button>(
            row.id, ui::Rect{x, kMargin, x + kButtonWidth, kMargin + kButtonHeight}, row.text);
        button.SetImage(row.picture);
        x += kButtonWidth + kButtonGap;
    }
    const int bannerLeft = kClientWidth - kMargin - kBannerWidth;
    auto& banner = dlg.AddControl<ui::Image>(
        kBanner, ui::Rect{bannerLeft, kMargin, bannerLeft + kBannerWidth, kMargin + kButtonHeight},
        kPictureBanner);
    banner.SetNotifyClicks(true);

    // Centres the icon in the status line's height; the integer division rounds 5.5 down to 5,
    // giving 595.
    const int iconTop = StatusTop() + (kStatusHeight - kIconSize) / 2;
    x = IconsLeft();
    for (const LinkIcon& link : kLinks)
    {
        auto& icon = dlg.AddControl<ui::Image>(
            link.icon, ui::Rect{x, iconTop, x + kIconSize, iconTop + kIconSize}, kPictureLinkOff);
        icon.SetNotifyClicks(true);
        x += kIconSize + 3;
        dlg.AddControl<ui::StaticText>(
            link.label, ui::Rect{x, StatusTop() + 2, x + link.labelWidth, StatusTop() + kStatusHeight - 2},
            link.text);
        x += link.labelWidth + kMargin;
    }
}

// Works by control id, so the tree and the status line can be registered here although AddControls
// does not create them.
void AddAnchors(CResizeDlg& dlg)
{
    dlg.AddControl(kTree, Stretch, Stretch, Stretch, Stretch, 1, -1.0, -1.0, -1.0, -1.0);
    dlg.AddControl(kBanner, Fixed, Fixed, Fixed, Fixed, 1, -1.0, -1.0, -1.0, -1.0);
    dlg.AddControl(kButtonClose, Fixed, Fixed, Fixed, Fixed, 1, -1.0, -1.0, -1.0, -1.0);
    dlg.AddControl(kStatusLine, Stretch, Stretch, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);
    // Icon and label take the same anchors, so each pair keeps its spacing as it moves.
    for (const LinkIcon& link : kLinks)
    {
        dlg.AddControl(link.icon, Move, Move, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);
        dlg.AddControl(link.label, Move, Move, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);
    }
}

} // namespace mainwindow

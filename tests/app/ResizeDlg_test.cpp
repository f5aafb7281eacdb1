// Resizable dialog base: anchor rules, edge guessing, minimum size, re-registration.
#include "app/ResizeDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/TreeControl.h"

#include <gtest/gtest.h>

namespace
{

// Checks where CResizeDlg puts its controls when the dialog changes size. LayoutDlg creates
// controls at known places in a 400 by 300 dialog and registers them with different anchor modes;
// the fixture creates the dialog, and Drag sets the pointer near an edge before it resizes. The
// expected rectangles are worked out from the change in width or height. The last tests look at
// the registrations themselves: their order, packed modes, flag and ratios.
enum : int
{
    kTree = 1,
    kStatus = 2,
    kIcon = 3,
    kFixed = 4,
    kCentred = 5,
    kScaled = 6,
    kRatio = 7
};

class LayoutDlg : public CResizeDlg
{
  public:
    explicit LayoutDlg(ui::Context& ctx) : CResizeDlg(ctx, "Layout", {400, 300})
    {
        AddControl<ui::TreeControl>(kTree, ui::Rect{10, 10, 390, 250});
        AddControl<ui::Edit>(kStatus, ui::Rect{10, 260, 370, 280});
        AddControl<ui::Image>(kIcon, ui::Rect{300, 285, 313, 298}, 139);
        AddControl<ui::Button>(kFixed, ui::Rect{10, 285, 60, 298}, "Close");
        AddControl<ui::StaticText>(kCentred, ui::Rect{150, 100, 250, 120}, "centred");
        AddControl<ui::StaticText>(kScaled, ui::Rect{100, 50, 200, 80}, "scaled");
        AddControl<ui::StaticText>(kRatio, ui::Rect{0, 0, 100, 20}, "ratio");
    }

  protected:
    bool OnInitDialog() override
    {
        CResizeDlg::OnInitDialog();
        // Unlike the template used in the constructor, this overload creates nothing: it registers
        // the layout of an existing control. The modes come in the order left, right, top, bottom,
        // then the no-erase flag; a ratio of -1.0 means none is given.
        AddControl(kTree, Stretch, Stretch, Stretch, Stretch, 1, -1.0, -1.0, -1.0, -1.0);
        AddControl(kStatus, Stretch, Stretch, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);
        AddControl(kIcon, Move, Move, Move, Move, 1, -1.0, -1.0, -1.0, -1.0);
        AddControl(kFixed, Fixed, Fixed, Fixed, Fixed, 1, -1.0, -1.0, -1.0, -1.0);
        AddControl(kCentred, Center, Center, Center, Center, 1, -1.0, -1.0, -1.0, -1.0);
        AddControl(kScaled, Proportional, Proportional, Fixed, Fixed, 1, -1.0, -1.0, -1.0, -1.0);
        // Half of the extra width moves the left edge and the other half widens the control.
        AddControl(kRatio, Ratio, Ratio, Fixed, Fixed, 1, 0.5, 0.5, 0.0, 0.0);
        return true;
    }
};

class ResizeDlgTest : public ::testing::Test
{
  protected:
    ui::HeadlessBackend h;
    LayoutDlg dlg{h.GetContext()};

    // Creating the dialog runs OnInitDialog, so the controls are registered before a test resizes
    // or looks at Registered.
    void SetUp() override { dlg.Create(); }
    ui::Rect R(int id) const { return dlg.GetDlgItem(id)->GetRect(); }
    // Resizes with the pointer near one edge of the client area.
    void Drag(unsigned edge, int width, int height)
    {
        const ui::Rect c = dlg.GetClientRect();
        // Two pixels outside the chosen edge: the left uses the old client area, the right the new
        // width. The other coordinate stays in the middle, away from the corners.
        const int x = edge == EdgeLeft ? c.left - 2 : edge == EdgeRight ? width + 2 : c.Width() / 2;
        const int y = edge == EdgeTop ? c.top - 2 : edge == EdgeBottom ? height + 2 : c.Height() / 2;
        h.SetCursorPos({x, y});
        h.Resize(dlg, width, height);
        // Lets work queued by the resize finish before a test reads the rectangles.
        h.RunPending();
    }
};

TEST_F(ResizeDlgTest, MinimumSizeIsTheDesignedSizeAndTheGripSitsInTheCorner)
{
    EXPECT_EQ(dlg.GetMinTrackSize(), (ui::Point{400, 300}));
    const ui::Rect grip = R(CResizeDlg::kSizeGripId);
    EXPECT_EQ(grip.right, 400);
    EXPECT_EQ(grip.bottom, 300);
    Drag(EdgeRight, 450, 340);
    EXPECT_EQ(R(CResizeDlg::kSizeGripId).right, 450);
    EXPECT_EQ(R(CResizeDlg::kSizeGripId).bottom, 340);
}

TEST_F(ResizeDlgTest, DraggingTheLeftBorderOutwardsWidensAndMovesRightAnchoredControls)
{
    Drag(EdgeLeft, 440, 300);
    // Rectangles are in client coordinates, so even with the left border dragged the extra 40
    // pixels appear on the right: 390 becomes 430.
    EXPECT_EQ(R(kTree), (ui::Rect{10, 10, 430, 250}));
    EXPECT_EQ(R(kStatus), (ui::Rect{10, 260, 410, 280}));
    EXPECT_EQ(R(kIcon), (ui::Rect{340, 285, 353, 298}));
    EXPECT_EQ(R(kFixed), (ui::Rect{10, 285, 60, 298}));
}

TEST_F(ResizeDlgTest, TopAndBottomEdgesGiveTheSameResultForEqualModes)
{
    LayoutDlg other(h.GetContext());
    other.Create();
    Drag(EdgeTop, 400, 360);
    // Drag acts only on the fixture's dialog, so the pointer is placed by hand here, below the new
    // height of 360.
    h.SetCursorPos({200, 400});
    h.Resize(other, 400, 360);
    h.RunPending();
    for (int id : {kTree, kStatus, kIcon, kFixed})
        EXPECT_EQ(R(id), other.GetDlgItem(id)->GetRect()) << id;
    // The height grew by 60: the tree's bottom goes from 250 to 310, the icon's top from 285 to
    // 345.
    EXPECT_EQ(R(kTree).bottom, 310);
    EXPECT_EQ(R(kIcon).top, 345);
}

TEST_F(ResizeDlgTest, SizeWithoutChangeMovesNothingButRecordsTheSize)
{
    Drag(EdgeRight, 440, 300);
    Drag(EdgeRight, 440, 300);
    EXPECT_EQ(R(kTree).right, 430);
    Drag(EdgeRight, 460, 300);
    EXPECT_EQ(R(kTree).right, 450); // +20 from the last size, not from the first
    Drag(EdgeRight, 400, 300);
    EXPECT_EQ(R(kTree), (ui::Rect{10, 10, 390, 250}));
}

TEST_F(ResizeDlgTest, CentredControlKeepsItsSizeAndItsFraction)
{
    Drag(EdgeLeft, 500, 300);
    EXPECT_EQ(R(kCentred), (ui::Rect{200, 100, 300, 120}));
    Drag(EdgeTop, 500, 400);
    // 110/300 of 400 is 146.67; less half the height of 20 that gives 136.67, cut to 136.
    EXPECT_EQ(R(kCentred), (ui::Rect{200, 136, 300, 156})); // centred at 110/300 of the height
}

TEST_F(ResizeDlgTest, ProportionalAndRatioWorkFromTheInitialSize)
{
    Drag(EdgeRight, 800, 300);
    // Twice the width doubles both edges: 100 and 200 become 200 and 400.
    EXPECT_EQ(R(kScaled), (ui::Rect{200, 50, 400, 80}));
    // Of the 400 extra pixels 200 move the left edge and 200 widen the control, from 100 to 300,
    // so it ends at 500.
    EXPECT_EQ(R(kRatio), (ui::Rect{200, 0, 500, 20}));
    Drag(EdgeRight, 500, 300);
    // 100 * 500 / 400 = 125, taken from the designed place and not from the 200 reached at width
    // 800, so rounding cannot build up over many resizes.
    EXPECT_EQ(R(kScaled), (ui::Rect{125, 50, 250, 80}));
    EXPECT_EQ(R(kRatio), (ui::Rect{50, 0, 200, 20}));
    Drag(EdgeRight, 400, 300);
    EXPECT_EQ(R(kScaled), (ui::Rect{100, 50, 200, 80}));
    EXPECT_EQ(R(kRatio), (ui::Rect{0, 0, 100, 20}));
}

TEST_F(ResizeDlgTest, RegisteringAgainReplacesInPlace)
{
    // A copy, since the next call changes the list; a reference would compare the list with
    // itself.
    const auto before = dlg.Registered();
    dlg.AddControl(kIcon, Fixed, Fixed, Fixed, Fixed, 0, 1.0, 1.0, 1.0, 1.0);
    const auto& after = dlg.Registered();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].id, before[i].id);
    const auto it =
        std::find_if(after.begin(), after.end(), [](const ResizeCtrlInfo& r) { return r.id == kIcon; });
    EXPECT_EQ(it->LeftMode(), Fixed);
    EXPECT_EQ(it->flags & ResizeCtrlInfo::kNoErase, 0u);
    Drag(EdgeRight, 440, 300);
    EXPECT_EQ(R(kIcon), (ui::Rect{300, 285, 313, 298}));
}

TEST_F(ResizeDlgTest, RegistrationStoresModesFlagsAndCentreRatios)
{
    const auto& regs = dlg.Registered();
    EXPECT_EQ(regs.front().id, static_cast<uint32_t>(CResizeDlg::kSizeGripId));
    EXPECT_EQ(regs.front().flags, 0x2222u); // Move on every edge, not kept out of the erase
    const auto status =
        std::find_if(regs.begin(), regs.end(), [](const ResizeCtrlInfo& r) { return r.id == kStatus; });
    // Four bits for each edge, from the lowest: left, right, top, bottom. 0x2211 is Stretch (1)
    // for left and right, Move (2) for top and bottom.
    EXPECT_EQ(status->flags, ResizeCtrlInfo::kNoErase | 0x2211u);
    EXPECT_EQ(status->xRatio, -1.0);
    const auto centred =
        std::find_if(regs.begin(), regs.end(), [](const ResizeCtrlInfo& r) { return r.id == kCentred; });
    // For Center the given -1.0 is replaced by the control's middle as a share of the dialog: (150
    // + 250) / 2 / 400 = 0.5.
    EXPECT_DOUBLE_EQ(centred->xRatio, 0.5);
    EXPECT_DOUBLE_EQ(centred->yRatio, 110.0 / 300.0);
}

} // namespace

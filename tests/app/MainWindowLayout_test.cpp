// The main window's layout through the headless back end: every control inside the
// window without overlapping another, and each one following its anchors when the
// operator makes the window larger from either side.
#include "AppTestSupport.h"
#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/window/MainWindowLayout.h"
#include "platform/ui/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using namespace mainwindow;

// The tests drive the real application through the headless back end. Each one first queues a
// handler for the window titled "Quarrow", then calls InitInstance, which opens the window and
// lets the handler measure its controls. The handler's last step is the exit command, which ends
// the window so that InitInstance can return.
class MainWindowLayoutTest : public apptest::AppTest
{
  protected:
    CQuarrowApp app{h.GetContext()};
};

// The comparisons are strict, so controls that only touch do not overlap: with a.right = 50 and
// b.left = 50, the test 50 < 50 fails.
bool Overlap(const ui::Rect& a, const ui::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(MainWindowLayoutTest, EveryControlSitsInsideTheWindowWithoutOverlap)
{
    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            const ui::Rect client = d.GetClientRect();
            const auto& controls = d.Controls();
            for (const auto& c : controls)
            {
                const ui::Rect r = c->GetRect();
                // The right and bottom edges may equal the client's, as they lie one past the last
                // pixel.
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << "control " << c->Id();
                for (const auto& other : controls)
                {
                    // Ordering by address takes each pair once and skips the control itself: four
                    // controls give six checks, not sixteen.
                    if (other.get() < c.get())
                    {
                        EXPECT_FALSE(Overlap(r, other->GetRect())) << c->Id() << " and " << other->Id();
                    }
                }
            }
            for (int id : {kButtonDiscover, kButtonRefresh, kButtonReport, kButtonMonitorList, kButtonAbout,
                           kButtonSettings, kButtonClose})
            {
                auto* button = d.GetItem<ui::Button>(id);
                // A null button ends the handler here, before the next line would dereference it.
                ASSERT_NE(button, nullptr) << id;
                EXPECT_NE(button->GetImage(), 0) << id;
            }
            for (int id : {kIconIP, kIconEth, kIconMSTP})
                EXPECT_EQ(d.GetItem<ui::Image>(id)->GetImage(), kPictureLinkOff);
            EXPECT_EQ(d.GetDlgItem(kLabelIP)->GetWindowText(), "IP");
            EXPECT_EQ(d.GetDlgItem(kLabelEth)->GetWindowText(), "Eth");
            EXPECT_EQ(d.GetDlgItem(kLabelMSTP)->GetWindowText(), "MS/TP");
            EXPECT_NE(d.GetDlgItem(CResizeDlg::kSizeGripId), nullptr);
            h.Command(d, ID_MENU_EXIT);
        });
    app.InitInstance();
}

// Dragging the left or the right border, the top or the bottom one: the same result,
// as every registered control has the same rule on both edges of an axis.
class MainWindowAnchorTest : public MainWindowLayoutTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MainWindowAnchorTest, ControlsFollowTheirAnchors)
{
    const bool fromTopLeft = GetParam();
    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            const ui::Rect client = d.GetClientRect();
            // Keyed by control id and filled before the resize, since the same controls are
            // measured again afterwards.
            std::map<int, ui::Rect> before;
            for (const auto& c : d.Controls())
                before[c->Id()] = c->GetRect();
            // Resize is given only a size, so the cursor, 5 outside one corner or the other, is
            // all that differs between the two runs.
            h.SetCursorPos(fromTopLeft ? ui::Point{-5, -5} : ui::Point{client.right + 5, client.bottom + 5});
            // Width and height grow by different amounts, so a rule applied to the wrong axis
            // shows up.
            const int dw = 40;
            const int dh = 30;
            h.Resize(d, client.Width() + dw, client.Height() + dh);
            h.RunPending();

            struct Rule
            {
                int id;
                // How far each edge moves. Equal shifts on opposite edges move a control and keep
                // its size; a shift on the far edge alone stretches it.
                int dLeft, dTop, dRight, dBottom;
            };
            // A tree at 10, 20, 200, 300 must become 10, 20, 240, 330, while the status line moves
            // down by 30 and widens by 40.
            const Rule rules[] = {
                {kTree, 0, 0, dw, dh},
                {kStatusLine, 0, dh, dw, dh},
                {kBanner, 0, 0, 0, 0},
                {kButtonClose, 0, 0, 0, 0},
                {kButtonDiscover, 0, 0, 0, 0},
                {kButtonMonitorList, 0, 0, 0, 0},
                {kIconIP, dw, dh, dw, dh},
                {kIconEth, dw, dh, dw, dh},
                {kIconMSTP, dw, dh, dw, dh},
                {kLabelIP, dw, dh, dw, dh},
                {kLabelEth, dw, dh, dw, dh},
                {kLabelMSTP, dw, dh, dw, dh},
                {CResizeDlg::kSizeGripId, dw, dh, dw, dh},
            };
            for (const Rule& rule : rules)
            {
                const ui::Rect was = before[rule.id];
                EXPECT_EQ(d.GetDlgItem(rule.id)->GetRect(),
                          (ui::Rect{was.left + rule.dLeft, was.top + rule.dTop, was.right + rule.dRight,
                                    was.bottom + rule.dBottom}))
                    << "control " << rule.id;
            }
            h.Command(d, ID_MENU_EXIT);
        });
    app.InitInstance();
}

// Bool() yields false and true; the lambda turns them into distinct, readable test names.
INSTANTIATE_TEST_SUITE_P(BothSides, MainWindowAnchorTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FromTopLeft" : "FromBottomRight"; });

} // namespace
